// Labels of the import preview that read the same in every interface language.
export const CONFLICT_LABEL = 'Conflict';
export const NEW_LABEL = 'New';
export const RENAME_NOTE = 'Will rename imported entry';
