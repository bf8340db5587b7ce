import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { COMMITMENTS } from './securityFacts.js';

const FEATURES = [
  { feature: 'aes', icon: 'System/lock-fill', tone: 'text-blue-600' },
  { feature: 'argon2', icon: 'System/shield-keyhole-fill', tone: 'text-green-600' },
  { feature: 'totp', icon: 'System/time-fill', tone: 'text-purple-600' },
];

export function SecurityOverviewTab() {
  const { t } = useTranslation();
  return (
    <div className="space-y-6">
      <div className="rounded-2xl bg-gradient-to-br from-blue-600 to-indigo-600 p-5 text-white">
        <h3 className="text-lg font-semibold">{t('modals.security.overview.title')}</h3>
        <p className="text-sm text-blue-100">{t('modals.security.overview.subtitle')}</p>
        <p className="mt-3 text-sm leading-relaxed">{t('modals.security.overview.desc')}</p>
      </div>

      <div className="grid gap-3 sm:grid-cols-3">
        {FEATURES.map(({ feature, icon, tone }) => (
          <div key={feature} className="rounded-xl border border-gray-100 bg-gray-50 p-4">
            <PathIcon path={icon} className={`mb-2 h-6 w-6 ${tone}`} />
            <h4 className="font-semibold text-gray-900">{t(`modals.security.features.${feature}.name`)}</h4>
            <p className="mt-1 text-sm text-gray-600">{t(`modals.security.features.${feature}.desc`)}</p>
          </div>
        ))}
      </div>

      <div>
        <h3 className="mb-3 font-semibold text-gray-900">{t('modals.security.commitments.title')}</h3>
        <ul className="space-y-2">
          {COMMITMENTS.map(({ item, icon }) => (
            <li key={item} className="flex items-start gap-3 rounded-lg bg-green-50 p-3 text-sm text-gray-700">
              <PathIcon path={icon} className="mt-0.5 h-5 w-5 shrink-0 text-green-600" />
              <span>{t(`modals.security.commitments.${item}`)}</span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
