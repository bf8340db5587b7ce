import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ArrowDownTrayIcon, ArrowUpTrayIcon, PlusCircleIcon, QrCodeIcon } from '@heroicons/react/24/outline';
import { FeatureGrid } from '../../components/FeatureGrid.jsx';
import { FeatureCard } from '../../components/FeatureCard.jsx';
import { useResponsive } from '../../hooks/useResponsive.js';
import { ImportExportDialog } from '../import-export/index.js';

// The summary screen; its import, export and security cards join it with their flows.
export function Dashboard({ onAddPassword, onImportPasswords, onExportPasswords, passwordCount, onShowCimbar }) {
  const { t } = useTranslation();
  const { isMobile } = useResponsive();
  const [importOpen, setImportOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  return (
    <section className={isMobile ? 'p-3 pb-24' : 'p-8'} aria-label={t('header.dashboard')}>
      <FeatureGrid>
        <FeatureCard
          name={t('dashboard.passwordCount.name')}
          description={t('dashboard.passwordCount.description')}
          className="col-span-3 lg:col-span-1"
          background={<p className="absolute right-6 top-4 text-7xl font-bold text-green-500">{passwordCount}</p>}
        />
        <FeatureCard
          name={t('dashboard.addPassword.name')}
          description={t('dashboard.addPassword.description')}
          cta={t('dashboard.addPassword.cta')}
          Icon={PlusCircleIcon}
          onClick={onAddPassword}
          className="col-span-3 lg:col-span-1"
        />
        <FeatureCard
          name={t('dashboard.exportBackup.name')}
          description={t('dashboard.exportBackup.description')}
          cta={t('dashboard.exportBackup.cta')}
          Icon={ArrowUpTrayIcon}
          onClick={() => setExportOpen(true)}
          className="col-span-3 lg:col-span-1"
        />
        <FeatureCard
          name={t('dashboard.importData.name')}
          description={t('dashboard.importData.description')}
          cta={t('dashboard.importData.cta')}
          Icon={ArrowDownTrayIcon}
          onClick={() => setImportOpen(true)}
          className="col-span-3 lg:col-span-1"
        />
        <FeatureCard
          name={t('dashboard.cimbar.name')}
          description={t('dashboard.cimbar.description')}
          cta={t('dashboard.cimbar.cta')}
          Icon={QrCodeIcon}
          onClick={onShowCimbar}
          className="col-span-3 lg:col-span-1"
        />
      </FeatureGrid>
      <ImportExportDialog type="import" isOpen={importOpen} onClose={() => setImportOpen(false)} onImport={onImportPasswords} />
      <ImportExportDialog type="export" isOpen={exportOpen} onClose={() => setExportOpen(false)} onExport={onExportPasswords} />
    </section>
  );
}
