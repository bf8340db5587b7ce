import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { joinClasses } from '../../utils/joinClasses.js';
import { ConflictBlock } from './ConflictBlock.jsx';
import { DialogHeader } from './DialogHeader.jsx';
import { NewEntryRow } from './NewEntryRow.jsx';
import { INITIAL_MODE, PREVIEW_MODES, decisionsForMode, timeFilledIn } from './previewRules.js';

const NO_CONFLICTS = [];

// Lists an import before it is written and collects one decision per conflict, keyed by
// the incoming entry's id. It calls no host command: `onConfirm` receives
// {mode: "update", conflicts: decisions}, and the caller writes the import and closes the
// dialog. State lasts while the dialog stays mounted, so a caller that keeps one instance
// sends the decisions left from its previous preview when the next one has no conflict.
// `existingData` (the stored entries) is accepted for the callers' sake and not shown.
// `analysedAt` (milliseconds) is when the analysis of a file began: under the smart choice a
// conflict whose incoming time the file did not carry is marked, since its time is the
// analysis's own.
export function ImportPreviewDialog({ isOpen, onClose, onConfirm, importData = [], conflicts = NO_CONFLICTS, analysedAt }) {
  const { t } = useTranslation();
  const titleId = useId();
  const [decisions, setDecisions] = useState({});
  const [mode, setMode] = useState(INITIAL_MODE);
  const [revealed, setRevealed] = useState({});
  const [wasOpen, setWasOpen] = useState(false);

  const applyMode = (next) => {
    setMode(next);
    setDecisions(decisionsForMode(next, conflicts));
  };

  // Every opening with conflicts starts from the smart choice; one without keeps the state.
  // The state is set while rendering, so the first frame of an opening already shows it.
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen && conflicts.length > 0) applyMode('smart');
  }

  if (!isOpen) return null;

  const conflictById = new Map(conflicts.map((c) => [c.imported?.id, c]));
  const decide = (id, decision) => setDecisions((current) => ({ ...current, [id]: decision }));
  const revealKey = (id, side) => `${id}_${side}`;
  const isRevealed = (id, side) => revealed[revealKey(id, side)] === true;
  const toggleReveal = (id, side) => setRevealed((current) => ({ ...current, [revealKey(id, side)]: !current[revealKey(id, side)] }));

  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="flex max-h-[85vh] w-full max-w-4xl flex-col overflow-hidden rounded-2xl bg-white shadow-2xl animate-fade-in"
      >
        <DialogHeader
          icon="Document/file-list-3-fill"
          tile="bg-blue-100"
          iconColour="text-blue-600"
          titleId={titleId}
          title={t('modals.importPreview.title')}
          subtitle={
            t('modals.importPreview.countEntries', { count: importData.length }) +
            (conflicts.length > 0 ? ` · ${t('modals.importPreview.conflictCount', { count: conflicts.length })}` : '')
          }
          onClose={onClose}
        />

        <div role="group" className="flex flex-wrap gap-2 bg-gray-50 px-6 py-3">
          {PREVIEW_MODES.map((m) => {
            const active = mode === m.id;
            return (
              <button
                key={m.id}
                type="button"
                aria-pressed={active}
                onClick={() => applyMode(m.id)}
                className={joinClasses(
                  'flex items-center gap-1.5 rounded-lg border-2 px-3 py-1.5 text-sm font-medium transition-all',
                  active ? `${m.border} scale-105 bg-white text-gray-900 shadow` : 'border-transparent text-gray-500 hover:bg-white',
                )}
              >
                <PathIcon path={m.icon} className={joinClasses('w-4 h-4', active ? m.iconColour : 'text-gray-400')} />
                {t(`modals.importPreview.${m.labelKey}`)}
              </button>
            );
          })}
        </div>

        <ul className="min-h-0 flex-1 space-y-3 overflow-y-auto px-6 py-4">
          {importData.map((entry, index) => {
            const conflict = conflictById.get(entry?.id);
            return conflict ? (
              <ConflictBlock
                key={index}
                conflict={conflict}
                decision={decisions[entry.id]}
                timeNotInFile={mode === 'smart' && timeFilledIn(conflict.imported, analysedAt)}
                onDecide={decide}
                isRevealed={isRevealed}
                onToggleReveal={toggleReveal}
              />
            ) : (
              <NewEntryRow
                key={index}
                entry={entry}
                revealed={isRevealed(entry?.id, 'new')}
                onToggleReveal={() => toggleReveal(entry?.id, 'new')}
              />
            );
          })}
        </ul>

        <div className="flex justify-end gap-3 border-t border-gray-100 px-6 py-4">
          <button type="button" onClick={() => onClose?.()} className="rounded-lg bg-gray-100 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200">
            {t('common.cancel')}
          </button>
          <button
            type="button"
            onClick={() => onConfirm({ mode: 'update', conflicts: decisions })}
            className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700"
          >
            {t('modals.importPreview.confirmImport')}
          </button>
        </div>
      </div>
    </div>
  );
}
