import { memo, useState } from 'react';
import {
  ArrowTopRightOnSquareIcon as ArrowTopRightOnSquareOutline,
  ClockIcon as ClockOutline,
  DocumentTextIcon as DocumentTextOutline,
  GlobeAltIcon as GlobeAltOutline,
  KeyIcon as KeyOutline,
  PencilSquareIcon as PencilSquareOutline,
  QrCodeIcon as QrCodeOutline,
  Square2StackIcon as Square2StackOutline,
  TrashIcon as TrashOutline,
  UserIcon as UserOutline,
  XMarkIcon as XMarkOutline,
} from '@heroicons/react/24/outline';
import { CopyButton } from '../../../components/CopyButton.jsx';
import { maskIcon } from '../../../components/maskIcon.jsx';
import { RevealButton } from '../../../components/RevealButton.jsx';
import { joinClasses } from '../../../utils/joinClasses.js';
import { OneTimeCodePanel } from '../totp/OneTimeCodePanel.jsx';
import { MASKED } from '../totp/panelTexts.js';
import { withTexts } from '../../../i18n/listTexts.jsx';
import { DataViewerModal } from './DataViewerModal.jsx';
import { formatEntryDate } from './entryDate.js';
import { hasUsername, kindBlock, kindOf } from './entryKinds.js';
import { buildTotpQrDataUrl, totpAccount, totpIssuer } from './totpQr.js';

const ArrowTopRightOnSquareIcon = maskIcon(ArrowTopRightOnSquareOutline);
const ClockIcon = maskIcon(ClockOutline);
const DocumentTextIcon = maskIcon(DocumentTextOutline);
const GlobeAltIcon = maskIcon(GlobeAltOutline);
const KeyIcon = maskIcon(KeyOutline);
const PencilSquareIcon = maskIcon(PencilSquareOutline);
const QrCodeIcon = maskIcon(QrCodeOutline);
const Square2StackIcon = maskIcon(Square2StackOutline);
const TrashIcon = maskIcon(TrashOutline);
const UserIcon = maskIcon(UserOutline);
const XMarkIcon = maskIcon(XMarkOutline);

const CLOSED_VIEWER = { isOpen: false, title: '', data: '', type: 'text' };

// A use of the entry: counted on the host once the clipboard holds the field. Not awaited;
// the command layer logs a failure.
function countUse(id) {
  window.api?.incrementUsageCount?.(id);
}

function openLink(url) {
  if (typeof window.api?.openUrl === 'function') window.api.openUrl(url);
  else window.open(url, '_blank', 'noopener');
}

function FieldBlock({ Icon, label, children }) {
  return (
    <div role="group" aria-label={label} className="space-y-1">
      <div className="flex items-center gap-1.5 text-xs font-medium text-gray-500">
        <Icon className="h-4 w-4" />
        <span>{label}</span>
      </div>
      {children}
    </div>
  );
}

function DataBox({ text, breakAnywhere }) {
  return (
    <pre
      className={joinClasses(
        'max-h-32 overflow-auto whitespace-pre-wrap rounded-md bg-gray-50 p-2 font-mono text-xs text-gray-800',
        breakAnywhere ? 'break-all' : 'break-words',
      )}
    >
      {text}
    </pre>
  );
}

function SmallButton({ onClick, children, className, title }) {
  return (
    <button
      type="button"
      onClick={onClick}
      title={title}
      className={joinClasses('inline-flex items-center gap-1 rounded-md px-2 py-1 text-xs font-medium', className ?? 'bg-gray-100 text-gray-700 hover:bg-gray-200')}
    >
      {children}
    </button>
  );
}

function CardBody({ texts, password: entry, onEdit, onDelete, className = '', hideSensitiveButtons = false }) {
  const { t, language } = texts;
  const [revealed, setRevealed] = useState(false);
  const [qrImage, setQrImage] = useState(null);
  const [viewer, setViewer] = useState(CLOSED_VIEWER);

  const kind = kindOf(entry.type);
  const block = kindBlock(entry);
  const counted = () => countUse(entry.id);
  const date = (value) => formatEntryDate(value, language, t('common.unknown'));

  const showQr = async () => {
    const image = await buildTotpQrDataUrl(entry);
    if (image) setQrImage(image);
    else alert(t('errors.qrCodeGenerateFailed'));
  };

  const dataBlock = (field, labelKey, copyLabel, viewerTitleKey, viewerType) => (
    <FieldBlock Icon={DocumentTextIcon} label={t(labelKey)}>
      <DataBox text={entry[field]} breakAnywhere={viewerType === 'base64'} />
      <div className="flex flex-wrap items-center gap-2">
        <CopyButton text={entry[field]} label={copyLabel} onCopy={counted} />
        {viewerTitleKey && (
          <SmallButton onClick={() => setViewer({ isOpen: true, title: t(viewerTitleKey), data: entry[field], type: viewerType })}>
            {t('actions.showInModal')}
          </SmallButton>
        )}
      </div>
    </FieldBlock>
  );

  const KindIcon = kind.Icon;

  // The kind's name is drawn behind the card's content (below it in the isolated card)
  // instead of the content's boxes being positioned above it: fewer render layers per card.
  return (
    <article
      aria-label={entry.website || t('common.unknown')}
      className={joinClasses(
        'relative isolate overflow-hidden rounded-2xl border border-gray-100 bg-white p-4 shadow-[0_1px_0_0_rgb(0_0_0/0.05)]',
        className,
      )}
    >
      <span
        aria-hidden="true"
        className={joinClasses('pointer-events-none absolute right-3 top-2 -z-10 select-none whitespace-nowrap text-3xl font-black opacity-10 resting:hidden', kind.colour)}
      >
        {t(kind.labelKey)}
      </span>

      <header className="flex items-center gap-3">
        <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-gray-100 text-gray-600">
          <KindIcon className="h-5 w-5" />
        </div>
        <h3 className="min-w-0 flex-1 truncate text-base font-semibold text-gray-900 resting:overflow-visible">{entry.website}</h3>
        <button type="button" onClick={() => onEdit?.(entry)} title={t('common.edit')} className="rounded-md p-1.5 text-gray-500 hover:bg-gray-100">
          <PencilSquareIcon className="h-4 w-4" />
        </button>
        {!hideSensitiveButtons && (
          <button type="button" onClick={() => onDelete?.(entry)} title={t('common.delete')} className="rounded-md p-1.5 text-red-500 hover:bg-red-50">
            <TrashIcon className="h-4 w-4" />
          </button>
        )}
      </header>

      <hr className="my-3 border-dashed border-gray-200" />

      <div className="space-y-3">
        {entry.url && entry.showUrl && (
          <FieldBlock Icon={GlobeAltIcon} label={t('fields.url')}>
            <div className="flex items-center gap-2">
              <span className="min-w-0 flex-1 truncate text-sm text-blue-700 resting:overflow-visible">{entry.url}</span>
              <SmallButton onClick={() => openLink(`${entry.url}${entry.urlSuffix || ''}`)} className="bg-blue-50 text-blue-700 hover:bg-blue-100">
                <ArrowTopRightOnSquareIcon className="h-4 w-4" />
                {t('actions.open')}
              </SmallButton>
            </div>
          </FieldBlock>
        )}

        {hasUsername(entry) && (
          <FieldBlock Icon={UserIcon} label={t('fields.username')}>
            <div className="flex items-center gap-2">
              <span className="min-w-0 flex-1 truncate font-mono text-sm text-gray-800 resting:overflow-visible">{String(entry.username)}</span>
              <CopyButton text={String(entry.username)} label={t('common.copy')} onCopy={counted} />
            </div>
          </FieldBlock>
        )}

        {block === 'password' && (
          <FieldBlock Icon={KeyIcon} label={t('fields.password')}>
            <div className="flex items-center gap-2">
              <span className={joinClasses('min-w-0 flex-1 truncate font-mono text-sm text-gray-800 resting:overflow-visible', !revealed && 'select-none')} data-secret>
                {revealed ? entry.password : MASKED}
              </span>
              <RevealButton revealed={revealed} onToggle={() => setRevealed((v) => !v)} label={t('actions.show')} />
              <CopyButton text={entry.password ?? ''} label={t('common.copy')} onCopy={counted} />
            </div>
          </FieldBlock>
        )}
        {block === 'string' && dataBlock('stringData', 'fields.stringData', t('common.copy'))}
        {block === 'base64' && dataBlock('base64Data', 'fields.base64Data', t('actions.copyRaw'), 'vault.base64FullDisplay', 'base64')}
        {block === 'json' && dataBlock('jsonData', 'fields.jsonData', t('common.copy'), 'vault.jsonFullDisplay', 'json')}
        {block === 'mfa' && (
          <div role="group" aria-label={t('fields.totpCode')} className="space-y-2">
            <div className="flex items-center justify-between">
              <div className="flex items-center gap-1.5 text-xs font-medium text-gray-500">
                <ClockIcon className="h-4 w-4" />
                <span>{t('fields.totpCode')}</span>
              </div>
              <SmallButton onClick={showQr} title={t('actions.qrCode')} className="bg-green-100 text-green-700 hover:bg-green-200">
                <QrCodeIcon className="h-4 w-4" />
                {t('actions.qrCode')}
              </SmallButton>
            </div>
            <OneTimeCodePanel secret={entry.secret} issuer={totpIssuer(entry)} accountName={totpAccount(entry)} />
            {qrImage && (
              <div role="group" aria-label={t('vault.totpQrCode')} className="rounded-lg border border-gray-200 bg-white p-3 text-center">
                <div className="mb-2 flex items-center justify-between">
                  <span className="text-sm font-medium text-gray-800">{t('vault.totpQrCode')}</span>
                  <button type="button" onClick={() => setQrImage(null)} aria-label={t('common.close')} className="rounded-full p-1 text-gray-400 hover:bg-gray-100">
                    <XMarkIcon className="h-4 w-4" />
                  </button>
                </div>
                <div id={`qrcode-container-${entry.id}`} className="flex justify-center">
                  <img src={qrImage} alt={t('vault.totpQrCode')} className="h-48 w-48" />
                </div>
                <p className="mt-2 text-xs text-gray-500">{t('vault.totpQrCodeDesc')}</p>
              </div>
            )}
          </div>
        )}
      </div>

      <div className="mt-4 grid grid-cols-2 gap-2">
        {[
          ['fields.createdAt', entry.createdAt],
          ['fields.updatedAt', entry.updatedAt],
        ].map(([key, value]) => (
          <div key={key}>
            <div className="text-[10px] font-medium uppercase tracking-wide text-gray-400">{t(key)}</div>
            <div className="text-xs text-gray-700">{date(value)}</div>
          </div>
        ))}
      </div>
      <hr className="my-3 border-dashed border-gray-200" />
      {entry.notes ? (
        <div className="flex items-center gap-1.5 text-xs text-gray-600">
          <Square2StackIcon className="h-4 w-4 shrink-0" />
          <span className="min-w-0 truncate resting:overflow-visible">{entry.notes}</span>
        </div>
      ) : (
        <div className="flex items-center gap-1.5 text-xs text-gray-600 opacity-50 resting:opacity-100">
          <GlobeAltIcon className="h-4 w-4 shrink-0" />
          <span className="min-w-0 truncate resting:overflow-visible">{entry.website || t('vault.noNotes')}</span>
        </div>
      )}

      {viewer.isOpen && (
        <DataViewerModal
          isOpen={viewer.isOpen}
          onClose={() => setViewer(CLOSED_VIEWER)}
          title={viewer.title}
          data={viewer.data}
          type={viewer.type}
        />
      )}
    </article>
  );
}

// One vault entry: its kind, title, the fields its kind carries with copy and reveal
// buttons, live one-time codes with a QR image of the secret, its times and notes. Inside a
// list the card takes the list's texts; on its own it looks them up itself. It draws again
// only when its props or the texts change, so a list of thousands stays quick to redraw.
export const EntryCard = memo(withTexts(CardBody));
