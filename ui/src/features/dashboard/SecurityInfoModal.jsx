import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { Tabs } from '../../components/Tabs.jsx';
import { TabsList } from '../../components/TabsList.jsx';
import { TabTrigger } from '../../components/TabTrigger.jsx';
import { SecurityOverviewTab } from './SecurityOverviewTab.jsx';
import { SecurityEncryptionTab } from './SecurityEncryptionTab.jsx';
import { SecurityArchitectureTab } from './SecurityArchitectureTab.jsx';

const TABS = [
  { tab: 'overview', icon: 'System/shield-check-fill', Content: SecurityOverviewTab },
  { tab: 'encryption', icon: 'System/lock-fill', Content: SecurityEncryptionTab },
  { tab: 'architecture', icon: 'Device/cpu-fill', Content: SecurityArchitectureTab },
];

// A read-only window on how the vault is protected. It stays mounted while closed, so the
// tab chosen last is shown again when it reopens; only its two close buttons close it.
export function SecurityInfoModal({ isOpen, onClose }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState('overview');
  const titleId = useId();
  if (!isOpen) return null;
  const { Content } = TABS.find((entry) => entry.tab === tab);

  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-black/50 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="flex max-h-[90vh] w-full max-w-3xl flex-col overflow-hidden rounded-2xl bg-white shadow-2xl animate-fade-in"
      >
        <header className="flex items-center gap-3 border-b border-gray-100 px-6 py-4">
          <span className="flex h-10 w-10 items-center justify-center rounded-xl bg-blue-100">
            <PathIcon path="System/shield-check-fill" className="h-6 w-6 text-blue-600" />
          </span>
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="text-lg font-semibold text-gray-900">
              {t('modals.security.title')}
            </h2>
            <p className="text-sm text-gray-500">{t('modals.security.subtitle')}</p>
          </div>
          <button type="button" onClick={onClose} aria-label={t('common.close')} className="rounded-full p-2 hover:bg-gray-100">
            <PathIcon path="System/close-line" className="h-5 w-5 text-gray-500" />
          </button>
        </header>

        <Tabs defaultValue={tab} onChange={setTab} className="px-6">
          <TabsList variant="line">
            {TABS.map((entry) => (
              <TabTrigger key={entry.tab} tabValue={entry.tab}>
                <PathIcon path={entry.icon} className="h-4 w-4 text-gray-400" />
                {t(`modals.security.tabs.${entry.tab}`)}
              </TabTrigger>
            ))}
          </TabsList>
        </Tabs>

        <div role="tabpanel" className="min-h-0 flex-1 overflow-y-auto px-6 py-5">
          <Content />
        </div>

        <footer className="flex justify-end border-t border-gray-100 px-6 py-4">
          <button type="button" onClick={onClose} className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700">
            {t('common.close')}
          </button>
        </footer>
      </div>
    </div>
  );
}
