import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hostMessage } from '../../i18n/hostMessages.js';
import { SettingRow } from './SettingRow.jsx';
import { Switch } from './Switch.jsx';
import {
  CARD_ORDERS,
  TIMEOUT_MINUTES,
  autoLockToggle,
  cardOrderShown,
  defaultLengthChange,
  pageSizeChange,
  pageSizeShown,
  paginationToggle,
  sectionOf,
  timeoutFromMinutes,
  timeoutLabel,
  timeoutMinutesShown,
} from './settingsRules.js';

// Shown with their own names, whatever the interface language.
export const LANGUAGES = [
  { code: 'zh-CN', label: '简体中文' },
  { code: 'en', label: 'English' },
];

// The catalogue the interface shows: a stored or detected tag such as "en-US" or "zh" shows
// as the language whose texts are on screen.
export function shownLanguage(i18n) {
  const code = i18n.resolvedLanguage ?? i18n.language;
  return LANGUAGES.some((l) => l.code === code) ? code : 'en';
}

const GENERATOR_OPTIONS = [
  ['includeUppercase', 'settings.general.generatorOptions.uppercase'],
  ['includeLowercase', 'settings.general.generatorOptions.lowercase'],
  ['includeNumbers', 'settings.general.generatorOptions.numbers'],
  ['includeSymbols', 'settings.general.generatorOptions.symbols'],
  ['excludeSimilar', 'settings.general.generatorOptions.similar'],
];

const FIELD = 'rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';

// The everyday settings; every control writes its section at once through `update`.
export function GeneralSettings({ settings, update }) {
  const { t, i18n } = useTranslation();
  const charsetId = useId();
  const [lengthNote, setLengthNote] = useState('');
  const ui = sectionOf(settings, 'ui');
  const autoLock = sectionOf(settings, 'autoLock');
  const generator = sectionOf(settings, 'passwordGenerator');
  const timeoutTexts = {
    oneMinute: t('settings.general.autoLockTimeout.1min'),
    fiveMinutes: t('settings.general.autoLockTimeout.5min'),
    oneHour: t('settings.general.autoLockTimeout.1hour'),
    never: t('settings.general.autoLockTimeout.never'),
  };

  const switchRow = (nameKey, descriptionKey, checked, onToggle) => (
    <SettingRow name={t(nameKey)} description={t(descriptionKey)}>
      {({ nameId, descriptionId }) => <Switch checked={checked} onToggle={onToggle} labelledBy={nameId} describedBy={descriptionId} />}
    </SettingRow>
  );

  // The limits are the spinner's only: a typed value beyond them is sent as typed.
  const numberRow = (nameKey, descriptionKey, [min, max], value, onChange) => (
    <SettingRow name={t(nameKey)} description={t(descriptionKey)}>
      {({ nameId, descriptionId }) => (
        <input
          type="number"
          min={min}
          max={max}
          aria-labelledby={nameId}
          aria-describedby={descriptionId}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          className={`${FIELD} w-24`}
        />
      )}
    </SettingRow>
  );

  // A refused length goes back to the stored one; the note below the field says why.
  const changeLength = async (text) => {
    const stored = generator.defaultLength;
    const changes = defaultLengthChange(text);
    const answer = await update('passwordGenerator', changes);
    if (answer?.saved !== false) setLengthNote('');
    else if (changes.defaultLength === null) setLengthNote(t('settings.general.defaultLength.emptyReverted', { length: stored }));
    else setLengthNote(t('settings.general.defaultLength.refused', { reason: hostMessage(t, answer.message) }));
  };

  const updatePageSize = (text) => {
    const changes = pageSizeChange(ui, text);
    if (changes) update('ui', changes);
  };

  return (
    <div className="divide-y divide-gray-100 rounded-2xl bg-white px-5 shadow-sm">
      <SettingRow name={t('settings.language')} description={t('settings.languageDescription')}>
        {({ nameId, descriptionId }) => (
          <select
            aria-labelledby={nameId}
            aria-describedby={descriptionId}
            value={shownLanguage(i18n)}
            onChange={(e) => i18n.changeLanguage(e.target.value)}
            className={FIELD}
          >
            {LANGUAGES.map((l) => (
              <option key={l.code} value={l.code}>
                {l.label}
              </option>
            ))}
          </select>
        )}
      </SettingRow>

      {switchRow('settings.general.hideSensitiveButtons.name', 'settings.general.hideSensitiveButtons.description', ui.hideSensitiveButtons, () =>
        update('ui', { hideSensitiveButtons: !ui.hideSensitiveButtons }),
      )}
      {switchRow('settings.general.showPasswordStrength.name', 'settings.general.showPasswordStrength.description', ui.showPasswordStrength, () =>
        update('ui', { showPasswordStrength: !ui.showPasswordStrength }),
      )}
      {switchRow('settings.general.autoLock.name', 'settings.general.autoLock.description', autoLock.enabled, () =>
        update('autoLock', autoLockToggle(autoLock)),
      )}

      {autoLock.enabled && (
        <SettingRow name={t('settings.general.autoLockTimeout.name')} description={t('settings.general.autoLockTimeout.description')}>
          {({ nameId, descriptionId }) => (
            <select
              aria-labelledby={nameId}
              aria-describedby={descriptionId}
              value={String(timeoutMinutesShown(autoLock.timeout))}
              onChange={(e) => update('autoLock', { timeout: timeoutFromMinutes(Number(e.target.value)) })}
              className={FIELD}
            >
              {!TIMEOUT_MINUTES.includes(timeoutMinutesShown(autoLock.timeout)) && <option value={String(timeoutMinutesShown(autoLock.timeout))} hidden />}
              {TIMEOUT_MINUTES.map((minutes) => (
                <option key={minutes} value={String(minutes)}>
                  {timeoutLabel(minutes, timeoutTexts)}
                </option>
              ))}
            </select>
          )}
        </SettingRow>
      )}

      <SettingRow name={t('settings.general.cardOrder.name')} description={t('settings.general.cardOrder.description')}>
        {({ nameId, descriptionId }) => (
          <select
            aria-labelledby={nameId}
            aria-describedby={descriptionId}
            value={cardOrderShown(ui)}
            onChange={(e) => update('ui', { cardOrder: e.target.value })}
            className={FIELD}
          >
            {CARD_ORDERS.map((order) => (
              <option key={order} value={order}>
                {t(`settings.general.cardOrder.${order}`)}
              </option>
            ))}
          </select>
        )}
      </SettingRow>

      {switchRow('settings.general.pagination.enable.name', 'settings.general.pagination.enable.description', ui.pagination?.enabled === true, () =>
        update('ui', paginationToggle(ui)),
      )}
      {ui.pagination?.enabled === true &&
        numberRow('settings.general.pagination.pageSize.name', 'settings.general.pagination.pageSize.description', [1, 100], pageSizeShown(ui), updatePageSize)}
      {numberRow('settings.general.defaultLength.name', 'settings.general.defaultLength.description', [4, 128], generator.defaultLength ?? '', changeLength)}
      {lengthNote && (
        <p role="status" className="-mt-2 pb-3 text-sm text-amber-700">
          {lengthNote}
        </p>
      )}

      <div className="py-4">
        <h3 className="mb-3 font-medium text-gray-900">{t('settings.general.generatorOptions.title')}</h3>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          {GENERATOR_OPTIONS.map(([field, key]) => (
            <div key={field} className="flex items-center gap-3 text-sm text-gray-700">
              <Switch small checked={generator[field]} onToggle={() => update('passwordGenerator', { [field]: !generator[field] })} label={t(key)} />
              <span aria-hidden="true">{t(key)}</span>
            </div>
          ))}
        </div>
        <label htmlFor={charsetId} className="mb-1 mt-4 block text-sm font-medium text-gray-700">
          {t('settings.general.generatorOptions.custom')}
        </label>
        <input
          id={charsetId}
          type="text"
          value={generator.customCharset ?? ''}
          placeholder={t('settings.general.generatorOptions.customPlaceholder')}
          onChange={(e) => update('passwordGenerator', { customCharset: e.target.value })}
          className={`${FIELD} w-full font-mono`}
        />
      </div>
    </div>
  );
}
