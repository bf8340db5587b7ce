import { useTranslation } from 'react-i18next';
import { GroupSelect } from './GroupSelect.jsx';
import { KindSelect } from './KindSelect.jsx';
import { Label } from './Label.jsx';
import { PasswordRow } from './PasswordRow.jsx';
import { SecretField } from './SecretField.jsx';
import { isKnownKind, kindInputs } from './entryRules.js';

const INPUT = 'w-full rounded-xl border border-gray-300 px-4 py-2.5 text-gray-900 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';

// The large text inputs, by kind: rows and whether the text is code.
const DATA_AREAS = {
  base64Data: { rows: 4, mono: true },
  stringData: { rows: 4, mono: false },
  jsonData: { rows: 6, mono: true },
};

function TextField({ name, label, value, onChange, placeholder, required = false, ...rest }) {
  return (
    <div>
      <Label htmlFor={`entry-${name}`}>{label}</Label>
      <input
        id={`entry-${name}`}
        type="text"
        value={value}
        required={required}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
        className={INPUT}
        {...rest}
      />
    </div>
  );
}

function TextArea({ name, label, value, onChange, placeholder, rows, mono = false, required = false }) {
  return (
    <div>
      <Label htmlFor={`entry-${name}`}>{label}</Label>
      <textarea
        id={`entry-${name}`}
        rows={rows}
        value={value}
        required={required}
        placeholder={placeholder}
        spellCheck={false}
        onChange={(e) => onChange(e.target.value)}
        className={`${INPUT} resize-y ${mono ? 'font-mono text-sm' : ''}`}
      />
    </div>
  );
}

// Every input of an entry form for the chosen kind. `entry` is the useEntryForm state and
// its handlers; `passwordMeter` goes under the password; `accountName` labels the codes.
export function EntryFields({ entry, groups, passwordMeter, accountName }) {
  const { t } = useTranslation();
  const { form, setField, typeUrl, pasteUrl, generate, captureSecret } = entry;
  const field = (key) => (value) => setField(key, value);
  const inputs = kindInputs(form.type);
  const required = isKnownKind(form.type);

  return (
    <div className="space-y-4">
      <KindSelect value={form.type} onChange={field('type')} />
      <TextField
        name="website"
        label={t('fields.website')}
        value={form.website}
        onChange={field('website')}
        placeholder={t(`placeholders.website.${form.type}`, { defaultValue: '' })}
        required
      />
      {inputs.includes('username') && (
        <TextField
          name="username"
          label={t('fields.username')}
          value={form.username}
          onChange={field('username')}
          placeholder={t(`placeholders.username.${form.type}`, { defaultValue: '' })}
          required={required}
          autoComplete="off"
        />
      )}
      {inputs.includes('password') && (
        <PasswordRow value={form.password} onChange={field('password')} onGenerate={generate} meter={passwordMeter} />
      )}
      {inputs.includes('secret') && (
        <SecretField
          value={form.secret}
          onChange={field('secret')}
          onCapture={captureSecret}
          issuer={form.website || 'Korvane'}
          accountName={accountName}
        />
      )}
      {inputs
        .filter((key) => Object.hasOwn(DATA_AREAS, key))
        .map((key) => (
          <TextArea
            key={key}
            name={key}
            label={t(`fields.${key}`)}
            value={form[key]}
            onChange={field(key)}
            placeholder={t(`placeholders.${key}`)}
            rows={DATA_AREAS[key].rows}
            mono={DATA_AREAS[key].mono}
            required
          />
        ))}
      <div>
        <Label htmlFor="entry-url">{t('fields.url')}</Label>
        <input
          id="entry-url"
          type="text"
          value={form.url}
          placeholder={t('placeholders.url')}
          onChange={(e) => typeUrl(e.target.value)}
          onPaste={pasteUrl}
          className={INPUT}
        />
      </div>
      {form.url !== '' && (
        <>
          <TextField name="urlSuffix" label={t('fields.urlSuffix')} value={form.urlSuffix} onChange={field('urlSuffix')} placeholder={t('placeholders.urlSuffix')} />
          <label className="flex items-center gap-2 text-sm text-gray-700">
            <input type="checkbox" checked={form.showUrl === true} onChange={(e) => setField('showUrl', e.target.checked)} className="h-4 w-4 rounded border-gray-300" />
            {t('fields.showUrl')}
          </label>
        </>
      )}
      <TextArea name="notes" label={t('fields.notes')} value={form.notes} onChange={field('notes')} placeholder={t('placeholders.notes')} rows={3} />
      <GroupSelect value={form.groupId} onChange={field('groupId')} groups={groups} />
    </div>
  );
}
