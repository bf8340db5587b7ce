import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { HOST_LAYER, PAGE_LAYER, PRINCIPLES, STORED_FILES, TONES } from './securityFacts.js';

function Layer({ tone, icon, heading, children }) {
  return (
    <div className={`rounded-xl border-2 p-4 ${TONES[tone].border} ${TONES[tone].soft}`}>
      <h4 className={`mb-3 flex items-center gap-2 font-semibold ${TONES[tone].text}`}>
        <PathIcon path={icon} className={`h-5 w-5 ${TONES[tone].text}`} />
        {heading}
      </h4>
      {children}
    </div>
  );
}

function Modules({ names }) {
  const { t } = useTranslation();
  return (
    <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
      {names.map((name) => (
        <span key={name} className="rounded-lg bg-white px-3 py-2 text-center text-sm text-gray-700 shadow-sm">
          {t(`modals.security.architecture.${name}`)}
        </span>
      ))}
    </div>
  );
}

function Chips({ names, tone }) {
  return (
    <div className="mt-3 flex flex-wrap gap-2">
      {names.map((name) => (
        <span key={name} className={`rounded-full px-2.5 py-0.5 font-mono text-xs ${TONES[tone].tile} ${TONES[tone].text}`}>
          {name}
        </span>
      ))}
    </div>
  );
}

function Connector({ label }) {
  return (
    <div className="flex flex-col items-center py-1 text-xs text-gray-500">
      <span className="h-3 w-px bg-gray-300" aria-hidden="true" />
      <span className="rounded-full border border-gray-200 bg-white px-2 py-0.5">{label}</span>
      <span className="h-3 w-px bg-gray-300" aria-hidden="true" />
    </div>
  );
}

export function SecurityArchitectureTab() {
  const { t } = useTranslation();
  return (
    <div className="space-y-6">
      <div>
        <h3 className="mb-3 font-semibold text-gray-900">{t('modals.security.architecture.title')}</h3>
        <Layer tone="blue" icon="Development/code-box-fill" heading={t('modals.security.architecture.frontend')}>
          <Modules names={PAGE_LAYER.modules} />
          <Chips names={PAGE_LAYER.chips} tone="blue" />
        </Layer>
        <Connector label={t('modals.security.architecture.bridge')} />
        <Layer tone="purple" icon="Development/bug-fill" heading={t('modals.security.architecture.backend')}>
          <Modules names={HOST_LAYER.modules} />
          <Chips names={HOST_LAYER.chips} tone="purple" />
        </Layer>
        <Connector label={t('modals.security.architecture.fileIo')} />
        <Layer tone="orange" icon="Document/file-shield-2-fill" heading={t('modals.security.architecture.storage')}>
          <ul className="grid gap-2 sm:grid-cols-3">
            {STORED_FILES.map(({ file, key }) => (
              <li key={file} className="rounded-lg bg-white px-3 py-2 shadow-sm">
                <p className="font-mono text-sm text-gray-900">{file}</p>
                <p className="text-xs text-gray-500">{t(`modals.security.architecture.${key}`)}</p>
              </li>
            ))}
          </ul>
        </Layer>
      </div>

      <div>
        <h3 className="mb-3 font-semibold text-gray-900">{t('modals.security.principles.title')}</h3>
        <div className="grid gap-3 sm:grid-cols-2">
          {PRINCIPLES.map(({ principle, tone, icon }) => (
            <div key={principle} className={`rounded-xl border p-4 ${TONES[tone].border} ${TONES[tone].soft}`}>
              <h4 className={`flex items-center gap-2 font-semibold ${TONES[tone].text}`}>
                <PathIcon path={icon} className={`h-5 w-5 ${TONES[tone].text}`} />
                {t(`modals.security.principles.${principle}.title`)}
              </h4>
              <p className="mt-1 text-sm text-gray-600">{t(`modals.security.principles.${principle}.desc`)}</p>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
