import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { joinClasses } from '../../utils/joinClasses.js';
import { SecretValue } from './SecretValue.jsx';
import { EntryTime } from './EntryTime.jsx';
import { kindLabel } from './previewRules.js';

const CHOSEN_BLUE = 'border-blue-500 bg-blue-50 ring-2 ring-blue-200';
const CHOSEN_GREEN = 'border-green-500 bg-green-50 ring-2 ring-green-200';

// One card of a conflict; a click anywhere on it chooses it. Its heading is a button too,
// so the choice can be made from the keyboard.
function ChoiceCard({ label, icon, chosen, chosenClasses, onChoose, children }) {
  return (
    <div
      onClick={onChoose}
      className={joinClasses(
        'flex min-w-0 cursor-pointer flex-col gap-2 rounded-lg border-2 p-3 transition-all',
        chosen ? chosenClasses : 'border-gray-200 bg-white hover:border-gray-300',
      )}
    >
      <button type="button" aria-pressed={chosen} className="flex items-center gap-1.5 text-left text-sm font-semibold text-gray-800">
        <PathIcon path={icon} className="w-4 h-4 text-gray-600" />
        {label}
      </button>
      {children}
    </div>
  );
}

function EntrySide({ entry, revealed, onToggle }) {
  const { t } = useTranslation();
  return (
    <>
      <SecretValue entry={entry} revealed={revealed} onToggle={onToggle} />
      <EntryTime entry={entry} />
      {entry?.notes ? (
        <p className="truncate text-xs text-gray-500" title={String(entry.notes)}>
          {t('fields.notes')}: {String(entry.notes)}
        </p>
      ) : null}
    </>
  );
}

// A stored entry and its incoming namesake side by side, with the three ways to settle it.
// `timeNotInFile` marks an incoming entry whose time the file did not carry.
export function ConflictBlock({ conflict, decision, onDecide, isRevealed, onToggleReveal, timeNotInFile = false }) {
  const { t } = useTranslation();
  const { imported, existing } = conflict;
  const id = imported?.id;
  const website = imported?.website || t('common.unknown');
  const username = imported?.username || t('common.optional');
  return (
    <li aria-label={`${website} · ${username}`} className="rounded-xl border-2 border-amber-300 bg-amber-50/50 p-4">
      <div className="mb-3 flex flex-wrap items-center gap-2 text-sm">
        <PathIcon path="System/error-warning-fill" className="w-4 h-4 text-amber-500" />
        <span className="font-semibold text-gray-900">{website}</span>
        <span className="text-gray-500">{username}</span>
        <span className="rounded bg-gray-100 px-1.5 py-0.5 text-xs text-gray-600">{kindLabel(t, imported?.type)}</span>
        <span className="ml-auto rounded bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-700">{t('modals.importPreview.conflict')}</span>
      </div>
      {timeNotInFile && (
        <p role="note" className="mb-3 rounded-lg bg-orange-100 px-3 py-2 text-xs font-medium text-orange-800">
          {t('modals.importPreview.timeNotInFile')}
        </p>
      )}
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <ChoiceCard
          label={t('modals.importPreview.keepExisting')}
          icon="Map/pushpin-fill"
          chosen={decision === 'keep'}
          chosenClasses={CHOSEN_BLUE}
          onChoose={() => onDecide(id, 'keep')}
        >
          <EntrySide entry={existing} revealed={isRevealed(id, 'existing')} onToggle={() => onToggleReveal(id, 'existing')} />
        </ChoiceCard>
        <ChoiceCard
          label={t('modals.importPreview.useImported')}
          icon="System/download-2-fill"
          chosen={decision === 'replace'}
          chosenClasses={CHOSEN_BLUE}
          onChoose={() => onDecide(id, 'replace')}
        >
          <EntrySide entry={imported} revealed={isRevealed(id, 'imported')} onToggle={() => onToggleReveal(id, 'imported')} />
        </ChoiceCard>
        <ChoiceCard
          label={t('modals.importPreview.keepBoth')}
          icon="System/add-circle-fill"
          chosen={decision === 'both'}
          chosenClasses={CHOSEN_GREEN}
          onChoose={() => onDecide(id, 'both')}
        >
          <p className="text-xs text-gray-600">{t('modals.importPreview.renameNote')}</p>
          <p className="text-xs font-medium text-green-700">{t('common.newAccount')}</p>
        </ChoiceCard>
      </div>
    </li>
  );
}
