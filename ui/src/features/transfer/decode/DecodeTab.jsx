import { useTranslation } from 'react-i18next';
import { joinClasses } from '../../../utils/joinClasses.js';
import { BarcodeDecoderView } from './BarcodeDecoderView.jsx';
import { useReceivedImport } from './useReceivedImport.js';

const STATUS_COLOUR = { success: 'text-green-600', error: 'text-red-600', info: 'text-gray-700' };

// The receiving tab's content: the receiving view and the road from a received payload
// through the import preview into the vault. Mounted only while the tab shows in the open
// overlay, so leaving it stops any capture and forgets what was received. `ImportPreview`
// is the import preview dialog, handed in by the root.
export function DecodeTab({ onRefresh, ImportPreview }) {
  const { t } = useTranslation();
  const received = useReceivedImport({ onRefresh });
  const { status, preview } = received;
  return (
    <div className="flex min-h-0 flex-1 flex-col p-6">
      <BarcodeDecoderView onDecoded={received.handleDecoded} />
      {status.text && (
        <p role="status" className={joinClasses('mt-4 text-center text-sm', STATUS_COLOUR[status.style])}>
          {status.text}
        </p>
      )}
      {ImportPreview && (
        <ImportPreview
          isOpen={preview.isOpen}
          importData={preview.importData}
          existingData={[]}
          conflicts={preview.conflicts}
          onClose={received.closePreview}
          onConfirm={received.confirmPreview}
        />
      )}
    </div>
  );
}
