import { useTranslation } from 'react-i18next';
import { Camera, CircleCheck, FileVideo, Monitor, ScanLine, Square, TriangleAlert } from 'lucide-react';
import { PasswordInput } from '../../../components/PasswordInput.jsx';
import { hostMessage } from '../../../i18n/hostMessages.js';
import { joinClasses } from '../../../utils/joinClasses.js';
import { DECODER_MODES, FALLBACK_FILENAME } from './decoderRules.js';
import { useBarcodeDecoder } from './useBarcodeDecoder.js';
import { useShareUnpack } from './useShareUnpack.js';

const PANEL = 'absolute inset-0 z-10 flex flex-col items-center justify-center gap-4 bg-gray-900/90 p-6 text-center text-white';
const BUTTON = 'inline-flex items-center gap-2 rounded-lg px-4 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50';

// The "decode" tab: films or plays an animated barcode, decodes it in the worker and hands
// the result to the transfer page: unpacked entries of a share reply, or any other file.
// `startWorker` is a seam for tests.
export function BarcodeDecoderView({ onDecoded, startWorker }) {
  const { t } = useTranslation();
  const decoder = useBarcodeDecoder({ onDecoded, ...(startWorker ? { startWorker } : {}) });
  const unpack = useShareUnpack({ pendingPayload: decoder.pendingPayload, onUnpacked: (result) => onDecoded?.(result) });
  const { scanning, received, failed, progress, statusText, workerState, pendingPayload } = decoder;

  const reset = () => {
    unpack.clear();
    decoder.reset();
  };

  const succeeded = unpack.result?.success === true;
  const showReceived = received && pendingPayload && !succeeded;
  const panelShown = failed || showReceived || succeeded;
  const idle = !scanning && !received && !failed;
  const passwordRequired = pendingPayload?.meta?.sharePasswordSet === true;
  const status = statusText.key ? t(statusText.key, statusText.values) : '';
  const loadingWorker = workerState === 'loading';

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-4">
      <div className="relative min-h-[320px] flex-1 overflow-hidden rounded-xl bg-black">
        <video ref={decoder.videoRef} muted playsInline className="h-full w-full object-contain" aria-hidden="true" />
        {idle && (
          <div className="absolute inset-0 flex items-center justify-center text-gray-500">
            <ScanLine className="h-24 w-24" aria-hidden="true" />
          </div>
        )}

        {failed && (
          <div className={PANEL} role="alert">
            <TriangleAlert className="h-12 w-12 text-red-400" aria-hidden="true" />
            <h3 className="text-lg font-semibold">{t('cimbar.decodeFailed', '解码失败')}</h3>
            {status && <p className="text-sm text-gray-300">{status}</p>}
            <button type="button" onClick={reset} className={joinClasses(BUTTON, 'bg-blue-600 text-white hover:bg-blue-700')}>
              {t('cimbar.retry', '重试')}
            </button>
          </div>
        )}

        {showReceived && (
          <div className={PANEL}>
            <CircleCheck className="h-12 w-12 text-green-400" aria-hidden="true" />
            <h3 className="text-lg font-semibold">{t('cimbar.received')}</h3>
            <p className="text-sm text-gray-300">
              {t('cimbar.payloadLabel')}: <span className="font-mono text-white">{pendingPayload.filename || FALLBACK_FILENAME}</span>
            </p>
            <div className="w-full max-w-sm text-left">
              <label htmlFor="cimbar-share-password" className="mb-1 block text-sm text-gray-200">
                {passwordRequired ? t('cimbar.passwordRequired', 'Password Required') : t('cimbar.passwordIfSet', 'Password (if set)')}
              </label>
              <PasswordInput
                id="cimbar-share-password"
                value={unpack.password}
                onChange={unpack.setPassword}
                placeholder="••••••••"
                toggleLabel={t('actions.show')}
                onKeyDown={(e) => e.key === 'Enter' && unpack.confirm()}
                className="rounded-lg px-3 py-2"
              />
              {unpack.result && !unpack.result.success && (
                <p role="alert" className="mt-2 text-sm text-red-400">
                  {hostMessage(t, unpack.result.message) || t('errors.importFailed')}
                </p>
              )}
            </div>
            <div className="flex gap-3">
              <button type="button" onClick={reset} className={joinClasses(BUTTON, 'bg-gray-700 text-white hover:bg-gray-600')}>
                {t('cimbar.reset')}
              </button>
              <button
                type="button"
                onClick={unpack.confirm}
                disabled={unpack.importing}
                className={joinClasses(BUTTON, 'bg-blue-600 text-white hover:bg-blue-700')}
              >
                {unpack.importing ? t('common.loading') : t('actions.confirmImport', 'Import')}
              </button>
            </div>
          </div>
        )}

        {succeeded && (
          <div className={PANEL}>
            <CircleCheck className="h-12 w-12 text-green-400" aria-hidden="true" />
            <h3 className="text-lg font-semibold">{t('cimbar.decryptSuccess')}</h3>
            <p className="text-sm text-gray-300">{t('cimbar.importSuccessDesc', '解密成功，正在打开预览页面')}</p>
            <button type="button" onClick={reset} className={joinClasses(BUTTON, 'bg-gray-700 text-white hover:bg-gray-600')}>
              {t('cimbar.reset')}
            </button>
          </div>
        )}

        {!panelShown && (
          <div role="group" aria-label={t('cimbar.densityLabel')} className="absolute right-3 top-3 z-10 flex gap-1 rounded-lg bg-black/60 p-1">
            {DECODER_MODES.map((m) => (
              <button
                key={m}
                type="button"
                aria-pressed={decoder.mode === m}
                onClick={() => decoder.setMode(m)}
                className={joinClasses(
                  'rounded px-2 py-1 font-mono text-xs uppercase',
                  decoder.mode === m ? 'bg-blue-600 text-white' : 'text-gray-300 hover:bg-white/10',
                )}
              >
                {m}
              </button>
            ))}
          </div>
        )}
      </div>

      <div className="flex flex-wrap items-center justify-center gap-3">
        <button
          type="button"
          onClick={scanning ? decoder.stop : decoder.startCamera}
          disabled={loadingWorker}
          className={joinClasses(BUTTON, scanning ? 'bg-red-600 text-white hover:bg-red-700' : 'bg-blue-600 text-white hover:bg-blue-700')}
        >
          {scanning ? <Square className="h-4 w-4" aria-hidden="true" /> : <Camera className="h-4 w-4" aria-hidden="true" />}
          {scanning ? t('cimbar.stop') : t('cimbar.openCamera')}
        </button>
        {!scanning &&
          [
            { label: t('cimbar.screenRecord'), Icon: Monitor, onClick: decoder.startScreen },
            { label: t('cimbar.importFile'), Icon: FileVideo, onClick: decoder.startFile },
          ].map(({ label, Icon, onClick }) => (
            <button
              key={label}
              type="button"
              onClick={onClick}
              disabled={loadingWorker}
              className={joinClasses(BUTTON, 'bg-gray-100 text-gray-800 hover:bg-gray-200')}
            >
              <Icon className="h-4 w-4" aria-hidden="true" />
              {label}
            </button>
          ))}
      </div>

      {progress > 0 && (
        <div
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={progress}
          aria-label={t('cimbar.decode')}
          className="h-2 w-full overflow-hidden rounded-full bg-gray-200"
        >
          <div className={joinClasses('h-full transition-all', progress >= 100 ? 'bg-green-500' : 'bg-blue-500')} style={{ width: `${progress}%` }} />
        </div>
      )}
      {status && !failed && (
        <p role="status" className={joinClasses('text-center text-sm', progress >= 100 ? 'text-green-600' : 'text-blue-600')}>
          {status}
        </p>
      )}
    </div>
  );
}
