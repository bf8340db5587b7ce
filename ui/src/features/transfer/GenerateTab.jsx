import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ArrowsPointingOutIcon, ExclamationTriangleIcon, SparklesIcon, XMarkIcon } from '@heroicons/react/24/outline';
import { PasswordInput } from '../../components/PasswordInput.jsx';
import { useGroups } from '../groups/useGroups.js';
import { joinClasses } from '../../utils/joinClasses.js';
import {
  DENSITY_MODES,
  DEFAULT_DENSITY,
  DENSITY_KEY,
  configureDensityMode,
  densityAspectRatio,
  currentFramesPerSecond,
  forceReset,
  setFramesPerSecond,
} from '../../lib/cimbar.js';
import { BarcodeEncoderView } from './BarcodeEncoderView.jsx';
import { EntryChooser } from './EntryChooser.jsx';
import { generateSharePassword, usePayload } from './usePayload.js';
import { PASSWORD_MODES, PASSWORD_MODE_KEY, entryKey, groupEntries, passwordModeFrom, sendableEntries } from './sendRules.js';

const MODE_TEXT_KEYS = { none: 'cimbar.encryptionNone', fixed: 'cimbar.encryptionFixed', auto: 'cimbar.encryptionAuto' };
const MIN_FPS = 1;
const MAX_FPS = 30;

// `set` with `key` added, or taken out where it was in.
function toggled(set, key) {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

function stored(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function ChoiceButtons({ label, choices, value, onChoose, text }) {
  return (
    <div role="group" aria-label={label} className="flex gap-1 rounded-lg bg-gray-100 p-1">
      {choices.map((choice) => (
        <button
          key={choice}
          type="button"
          aria-pressed={value === choice}
          onClick={() => onChoose(choice)}
          className={joinClasses(
            'flex-1 rounded-md px-2 py-1.5 text-xs font-medium transition-colors',
            value === choice ? 'bg-white text-blue-600 shadow-sm' : 'text-gray-600 hover:text-gray-900',
          )}
        >
          {text(choice)}
        </button>
      ))}
    </div>
  );
}

// The sending tab: which entries, how they are protected, how dense and fast the barcode
// is, and the barcode itself with its recording controls and full-screen zoom.
export function GenerateTab({ passwords, visible, active }) {
  const { t } = useTranslation();
  const { groups } = useGroups();
  const sendable = useMemo(() => sendableEntries(passwords), [passwords]);
  const [selection, setSelection] = useState(() => new Set());
  // Labels are listed open unless folded; groups may arrive after the entries.
  const [folded, setFolded] = useState(() => new Set());
  const [search, setSearch] = useState('');
  const [mode, setMode] = useState(() => passwordModeFrom(stored(PASSWORD_MODE_KEY)));
  const [sharePassword, setSharePassword] = useState('');
  const [density, setDensity] = useState(() => (stored(DENSITY_KEY) || DEFAULT_DENSITY).toLowerCase());
  const [fps, setFps] = useState(currentFramesPerSecond);
  const [zoomOpen, setZoomOpen] = useState(false);
  const [generation, setGeneration] = useState(0);
  const seeded = useRef(false);

  const grouped = useMemo(
    () => groupEntries(sendable, groups, { unknownGroup: t('common.unknownGroup'), unbound: t('common.unbound') }),
    [sendable, groups, t],
  );

  useEffect(() => {
    if (seeded.current || sendable.length === 0) return;
    seeded.current = true;
    setSelection(new Set(sendable.map(entryKey)));
    setFolded(new Set());
  }, [sendable]);

  useEffect(() => {
    if (!visible) setZoomOpen(false);
  }, [visible]);

  const { payload, status } = usePayload({ active, sendableCount: sendable.length, selection, mode, sharePassword, setSharePassword });

  // Stable, so that a click re-renders only the chooser's row that changed.
  const toggleEntry = useCallback((key) => setSelection((set) => toggled(set, key)), []);

  const toggleAll = () => {
    const all = sendable.map(entryKey);
    setSelection(all.every((key) => selection.has(key)) ? new Set() : new Set(all));
  };

  const chooseDensity = useCallback((next) => {
    configureDensityMode(next);
    forceReset();
    setDensity(next);
    setGeneration((g) => g + 1);
  }, []);

  const chooseFps = (value) => {
    setFramesPerSecond(value);
    setFps(currentFramesPerSecond());
  };

  const fillPassword = async () => {
    try {
      setSharePassword(await generateSharePassword());
    } catch (e) {
      console.error('Failed to generate the share password:', e);
    }
  };

  return (
    <div className="grid min-h-0 flex-1 grid-cols-1 gap-6 overflow-y-auto p-6 md:grid-cols-[minmax(0,1fr)_minmax(0,1.2fr)]">
      <section className="flex min-h-0 flex-col">
        <EntryChooser
          grouped={grouped}
          sendableCount={sendable.length}
          selection={selection}
          onToggle={toggleEntry}
          onToggleAll={toggleAll}
          folded={folded}
          onToggleGroup={(label) => setFolded((set) => toggled(set, label))}
          search={search}
          onSearch={setSearch}
        />
      </section>

      <section className="flex min-h-0 flex-col gap-4">
        <div className="space-y-2">
          <ChoiceButtons label={t('cimbar.securityLabel')} choices={PASSWORD_MODES} value={mode} onChoose={setMode} text={(m) => t(MODE_TEXT_KEYS[m])} />
          {mode !== 'none' && (
            <div className="flex items-center gap-2">
              <div className="flex-1">
                <PasswordInput
                  id="cimbar-send-password"
                  ariaLabel={t('cimbar.sharePassword')}
                  value={sharePassword}
                  onChange={setSharePassword}
                  readOnly={mode === 'auto'}
                  placeholder={t('cimbar.passwordPlaceholder')}
                  toggleLabel={t('actions.show')}
                  className="rounded-lg py-2 pl-3 text-sm"
                />
              </div>
              {mode === 'auto' && (
                <button
                  type="button"
                  onClick={fillPassword}
                  className="flex items-center gap-1 rounded-lg bg-blue-600 px-3 py-2 text-sm font-medium text-white hover:bg-blue-700"
                >
                  <SparklesIcon className="h-4 w-4" aria-hidden="true" />
                  {t('actions.generate')}
                </button>
              )}
            </div>
          )}
        </div>

        <div className="flex flex-wrap items-center gap-4">
          <div className="min-w-[12rem] flex-1">
            <ChoiceButtons label={t('cimbar.densityLabel')} choices={DENSITY_MODES} value={density} onChoose={chooseDensity} text={(m) => m.toUpperCase()} />
          </div>
          <label className="flex items-center gap-2 text-xs text-gray-600">
            <span>{t('cimbar.frameRate')}</span>
            <input type="range" min={MIN_FPS} max={MAX_FPS} step={1} value={fps} onChange={(e) => chooseFps(e.target.value)} className="accent-blue-600" />
            <span className="w-12 tabular-nums">{fps} fps</span>
          </label>
        </div>

        {payload && !payload.encrypted && (
          <p role="alert" className="flex items-center gap-2 rounded-lg bg-amber-50 px-3 py-2 text-sm text-amber-800">
            <ExclamationTriangleIcon className="h-5 w-5 shrink-0" aria-hidden="true" />
            {t('cimbar.unencryptedWarning')}
          </p>
        )}

        <div className="relative mx-auto w-full max-w-md">
          <BarcodeEncoderView
            key={`main-${generation}`}
            data={payload?.bytes ?? null}
            filename={payload?.name}
            visible={active && !zoomOpen}
            densityMode={density}
            className="w-full"
            style={{ aspectRatio: densityAspectRatio(density) }}
          />
          {payload && (
            <button
              type="button"
              onClick={() => setZoomOpen(true)}
              className="absolute right-2 top-2 flex items-center gap-1 rounded-md bg-white/90 px-2 py-1 text-xs font-medium text-gray-800 hover:bg-white"
            >
              <ArrowsPointingOutIcon className="h-4 w-4" aria-hidden="true" />
              {t('cimbar.zoom')}
            </button>
          )}
        </div>

        {status.text && (
          <p role="status" className={joinClasses('text-sm', status.success ? 'text-green-600' : 'text-gray-800')}>
            {status.text}
          </p>
        )}
      </section>

      {zoomOpen && payload && visible && (
        <div role="dialog" aria-modal="true" aria-label={t('cimbar.zoom')} className="fixed inset-0 z-[200] flex items-center justify-center bg-black p-4">
          <BarcodeEncoderView
            key={`zoom-${generation}`}
            data={payload.bytes}
            filename={payload.name}
            visible={zoomOpen}
            densityMode={density}
            className="h-full w-full"
          />
          <button
            type="button"
            onClick={() => setZoomOpen(false)}
            aria-label={t('common.close')}
            className="absolute right-4 top-4 rounded-full bg-white/20 p-2 text-white hover:bg-white/30"
          >
            <XMarkIcon className="h-6 w-6" aria-hidden="true" />
          </button>
        </div>
      )}
    </div>
  );
}
