import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ArrowDownTrayIcon, ArrowUpTrayIcon, PlusCircleIcon, QrCodeIcon, ShieldCheckIcon } from '@heroicons/react/24/outline';
import { FeatureGrid } from '../../components/FeatureGrid.jsx';
import { FeatureCard } from '../../components/FeatureCard.jsx';
import { useResponsive } from '../../hooks/useResponsive.js';
import { SecurityInfoModal } from './SecurityInfoModal.jsx';

// Places on a wide window (three columns, three rows sharing the height); below 1024 px
// every card spans the row and the cards stand in the order of this list.
const PLACES = {
  add: 'lg:col-span-1 lg:col-start-2 lg:row-span-3 lg:row-start-1',
  count: 'lg:col-span-1 lg:col-start-1 lg:row-span-2 lg:row-start-1',
  security: 'lg:col-span-1 lg:col-start-1 lg:row-start-3',
  export: 'lg:col-span-1 lg:col-start-3 lg:row-start-2',
  import: 'lg:col-span-1 lg:col-start-3 lg:row-start-1',
  transfer: 'lg:col-span-1 lg:col-start-3 lg:row-start-3',
};

const BACKDROPS = {
  add: 'from-blue-100 via-white to-indigo-50',
  count: 'from-green-50 via-white to-emerald-50',
  security: 'from-violet-100 via-white to-purple-50',
  export: 'from-emerald-100 via-white to-teal-50',
  import: 'from-sky-100 via-white to-cyan-50',
  transfer: 'from-orange-100 via-white to-amber-50',
};

function Backdrop({ card, children }) {
  return <div className={`absolute inset-0 bg-gradient-to-br ${BACKDROPS[card]} opacity-80`}>{children}</div>;
}

// The summary screen: six cards that lead to the main actions. What a chosen import or
// export format starts is the root's; `FormatChooser` is the format chooser it hands in.
export function Dashboard({ onAddPassword, onImportPasswords, onExportPasswords, onShowCimbar, passwordCount = 0, FormatChooser }) {
  const { t } = useTranslation();
  const { isMobile } = useResponsive();
  const [importOpen, setImportOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [securityOpen, setSecurityOpen] = useState(false);

  const cards = [
    { card: 'add', Icon: PlusCircleIcon, texts: 'dashboard.addPassword', onClick: () => onAddPassword?.() },
    {
      card: 'count',
      texts: 'dashboard.passwordCount',
      background: (
        <Backdrop card="count">
          <p className="absolute right-6 top-4 text-8xl font-bold text-green-500">
            {passwordCount}
          </p>
        </Backdrop>
      ),
    },
    { card: 'security', Icon: ShieldCheckIcon, texts: 'dashboard.security', onClick: () => setSecurityOpen(true) },
    { card: 'export', Icon: ArrowUpTrayIcon, texts: 'dashboard.exportBackup', onClick: () => setExportOpen(true) },
    { card: 'import', Icon: ArrowDownTrayIcon, texts: 'dashboard.importData', onClick: () => setImportOpen(true) },
    { card: 'transfer', Icon: QrCodeIcon, texts: 'dashboard.cimbar', onClick: () => onShowCimbar?.(), ctaClassName: 'px-4 py-2 text-base' },
  ];

  return (
    <section className={isMobile ? 'p-3' : 'h-full p-8'} aria-label={t('header.dashboard')}>
      <FeatureGrid className="lg:h-full lg:min-h-[36rem] lg:auto-rows-auto lg:grid-rows-3">
        {cards.map(({ card, Icon, texts, onClick, background, ctaClassName }) => (
          <FeatureCard
            key={card}
            name={t(`${texts}.name`)}
            description={t(`${texts}.description`)}
            cta={onClick ? t(`${texts}.cta`) : undefined}
            Icon={Icon}
            onClick={onClick}
            ctaClassName={ctaClassName}
            className={PLACES[card]}
            background={background ?? <Backdrop card={card} />}
          />
        ))}
      </FeatureGrid>

      {FormatChooser && (
        <>
          <FormatChooser type="import" isOpen={importOpen} onClose={() => setImportOpen(false)} onImport={(format) => onImportPasswords?.(format)} />
          <FormatChooser type="export" isOpen={exportOpen} onClose={() => setExportOpen(false)} onExport={(format) => onExportPasswords?.(format)} />
        </>
      )}
      <SecurityInfoModal isOpen={securityOpen} onClose={() => setSecurityOpen(false)} />
    </section>
  );
}
