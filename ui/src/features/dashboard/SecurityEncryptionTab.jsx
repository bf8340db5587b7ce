import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { ATTACKS, CIPHER_SPECS, ENCRYPTION_STEPS, KDF_SPECS, TONES } from './securityFacts.js';

function SpecCard({ specs }) {
  const { t } = useTranslation();
  const text = (key, values) => t(`modals.security.encryption.specs.${key}`, values);
  return (
    <div className="rounded-xl border border-gray-200 p-4">
      <h4 className="mb-2 font-mono font-semibold text-gray-900">{specs.title}</h4>
      <dl className="space-y-1 text-sm">
        {specs.rows.map((row) => (
          <div key={row.labelKey ?? row.label} className="flex justify-between gap-3">
            <dt className="text-gray-500">{row.labelKey ? text(row.labelKey) : row.label}</dt>
            <dd className={row.highlight ? 'font-medium text-green-600' : 'font-mono text-gray-900'}>{row.valueKey ? text(row.valueKey, row.values) : row.value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

export function SecurityEncryptionTab() {
  const { t } = useTranslation();
  return (
    <div className="space-y-6">
      <div>
        <h3 className="mb-3 font-semibold text-gray-900">{t('modals.security.encryption.title')}</h3>
        <ol className="space-y-3">
          {ENCRYPTION_STEPS.map(({ step, tone, icon, formula }, index) => (
            <li key={step} className={`flex gap-3 rounded-xl border p-4 ${TONES[tone].border} ${TONES[tone].soft}`}>
              <span className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-full ${TONES[tone].tile}`}>
                <PathIcon path={icon} className={`h-5 w-5 ${TONES[tone].text}`} />
              </span>
              <div className="min-w-0">
                <h4 className="font-semibold text-gray-900">
                  {index + 1}. {t(`modals.security.encryption.${step}.title`)}
                </h4>
                <p className="text-sm text-gray-600">{t(`modals.security.encryption.${step}.desc`)}</p>
                <code className="mt-2 block overflow-x-auto rounded bg-white/80 px-2 py-1 font-mono text-xs text-gray-800">{formula}</code>
              </div>
            </li>
          ))}
        </ol>
      </div>

      <div>
        <h3 className="mb-3 font-semibold text-gray-900">{t('modals.security.encryption.specs.title')}</h3>
        <div className="grid gap-3 sm:grid-cols-2">
          <SpecCard specs={CIPHER_SPECS} />
          <SpecCard specs={KDF_SPECS} />
        </div>
      </div>

      <div>
        <h3 className="mb-3 font-semibold text-gray-900">{t('modals.security.attacks.title')}</h3>
        <ul className="divide-y divide-gray-100 rounded-xl border border-gray-200">
          {ATTACKS.map(({ attack, icon }) => (
            <li key={attack} className="flex items-center gap-3 p-3 text-sm">
              <PathIcon path={icon} className="h-5 w-5 shrink-0 text-green-600" />
              <span className="font-medium text-gray-900">{t(`modals.security.attacks.${attack}`)}</span>
              <span className="ml-auto text-right text-gray-600">{t(`modals.security.attacks.${attack}Prot`)}</span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
