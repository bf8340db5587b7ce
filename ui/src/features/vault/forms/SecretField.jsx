import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { PhotoIcon } from '@heroicons/react/24/outline';
import { decodeQrImage } from '../../../lib/qr.js';
import { OneTimeCodePanel } from '../totp/OneTimeCodePanel.jsx';
import { Label } from './Label.jsx';

// The one-time-code secret: typed, or read from a QR image pasted into the input or chosen
// as a file. A read text goes to `onCapture`; the live codes show under a non-empty secret.
export function SecretField({ value, onChange, onCapture, issuer, accountName }) {
  const { t } = useTranslation();
  const fileInput = useRef(null);

  // Only an image is taken over; pasted text goes into the input unchanged.
  const pasteImage = async (event) => {
    try {
      const items = [...(event.clipboardData?.items ?? [])];
      const image = items.find((item) => item.type.startsWith('image/'));
      if (!image) return;
      event.preventDefault();
      let text;
      try {
        text = await decodeQrImage(image.getAsFile());
      } catch (e) {
        console.error('二维码解析失败:', e);
        alert(t('errors.qrCodeParseFailed'));
        return;
      }
      if (text === null) alert(t('errors.noQrCodeDetected'));
      else onCapture(text);
    } catch (e) {
      console.error('粘贴处理失败:', e);
    }
  };

  const chooseImage = async (event) => {
    const input = event.target;
    const file = input.files?.[0];
    if (file) {
      try {
        const text = await decodeQrImage(file);
        if (text === null) alert(t('errors.noQrCodeInFile'));
        else onCapture(text);
      } catch (e) {
        console.error('文件解析失败:', e);
        alert(t('errors.fileParseFailed'));
      }
    }
    // Emptied so that choosing the same file again is a change.
    input.value = '';
  };

  return (
    <div>
      <Label htmlFor="entry-secret">{t('fields.secret')}</Label>
      <div className="flex gap-2">
        <input
          id="entry-secret"
          type="text"
          required
          value={value}
          onChange={(e) => onChange(e.target.value)}
          onPaste={pasteImage}
          placeholder={t('placeholders.secret')}
          autoComplete="off"
          spellCheck={false}
          className="min-w-0 flex-1 rounded-xl border border-gray-300 px-4 py-2.5 font-mono text-gray-900 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200"
        />
        <button
          type="button"
          onClick={() => fileInput.current?.click()}
          className="flex shrink-0 items-center gap-1 rounded-xl border border-gray-300 px-3 text-sm text-gray-700 hover:bg-gray-50"
        >
          <PhotoIcon className="h-4 w-4" aria-hidden="true" />
          {t('actions.uploadImage')}
        </button>
        <input ref={fileInput} type="file" accept="image/*" hidden onChange={chooseImage} />
      </div>
      <div className="mt-2 rounded-xl bg-blue-50 px-3 py-2 text-xs text-blue-800">
        <p className="font-medium">{t('common.qrCodeAnalysis')}</p>
        <p>• {t('common.pasteInstructions')}</p>
        <p>• {t('common.selectImageInstructions')}</p>
      </div>
      {value !== '' && (
        <div className="mt-3 rounded-xl border border-gray-200 p-3">
          <OneTimeCodePanel secret={value} issuer={issuer} accountName={accountName} />
        </div>
      )}
    </div>
  );
}
