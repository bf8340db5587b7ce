import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ExclamationTriangleIcon, VideoCameraIcon } from '@heroicons/react/24/outline';
import {
  FORCE_RESET_EVENT,
  addFrameListener,
  encodePayload,
  isEngineReady,
  isShowing,
  loadBarcodeEngine,
} from '../../lib/cimbar.js';
import { joinClasses } from '../../utils/joinClasses.js';
import { DEFAULT_PAYLOAD_NAME, EXPORT_FORMATS } from './sendRules.js';
import { useRecorder } from './useRecorder.js';

const ENCODE_DELAY_MS = 100;

function engineLoaded() {
  return typeof window.Module?._cimbare_encode_bufsize === 'function';
}

function RecordControls({ recorder }) {
  const { t } = useTranslation();
  const { format, setFormat, phase, seconds, target, gifPercent, start, stop } = recorder;
  if (phase === 'gif' || phase === 'exporting') {
    return (
      <div className="absolute inset-0 flex items-center justify-center bg-black/60 text-sm font-medium text-white">
        {phase === 'gif' ? t('cimbar.encodingGif', { percent: gifPercent }) : t('cimbar.exporting')}
      </div>
    );
  }
  if (phase === 'recording') {
    const complete = seconds >= target;
    return (
      <div className="absolute inset-x-2 bottom-2 flex items-center gap-2 rounded-lg bg-black/60 p-2">
        <div
          role="progressbar"
          aria-label={t('cimbar.recording')}
          aria-valuemin={0}
          aria-valuemax={target}
          aria-valuenow={Math.min(seconds, target)}
          className="h-2 flex-1 overflow-hidden rounded-full bg-white/30"
        >
          <div className="h-full bg-white" style={{ width: `${Math.min(100, (seconds / target) * 100)}%` }} />
        </div>
        <button
          type="button"
          onClick={stop}
          className={joinClasses(
            'rounded-md px-3 py-1 text-xs font-semibold text-white',
            complete ? 'bg-green-600 hover:bg-green-700' : 'animate-pulse bg-red-600 hover:bg-red-700',
          )}
        >
          {complete ? t('cimbar.done') : format.toUpperCase()}
        </button>
      </div>
    );
  }
  if (phase !== 'idle') return null;
  const still = format === 'webp';
  return (
    <div className="absolute inset-x-2 bottom-2 flex items-center justify-end gap-2 opacity-0 transition-opacity focus-within:opacity-100 group-hover:opacity-100">
      <select
        aria-label={t('cimbar.recordFormat')}
        value={format}
        onChange={(e) => setFormat(e.target.value)}
        className="rounded-md border border-gray-300 bg-white px-2 py-1 text-xs text-gray-800"
      >
        {EXPORT_FORMATS.map((f) => (
          <option key={f.id} value={f.id}>
            {f.label}
          </option>
        ))}
      </select>
      <button
        type="button"
        onClick={start}
        title={still ? t('cimbar.snapshotTitle') : t('cimbar.recordTitle')}
        className="flex items-center gap-1 rounded-md bg-red-600 px-3 py-1 text-xs font-semibold text-white hover:bg-red-700"
      >
        <VideoCameraIcon className="h-4 w-4" aria-hidden="true" />
        {still ? t('cimbar.snapshot') : t('cimbar.record')}
      </button>
    </div>
  );
}

// Shows the engine's animation of `data` (the payload bytes) in its own canvas, and records
// it. It draws only while visible and while the engine animates exactly this data, so an
// earlier or half-fed file never shows; a file the codec refuses puts it in its error state.
export function BarcodeEncoderView({ data = null, filename = DEFAULT_PAYLOAD_NAME, className, style, visible = true, densityMode = 'bu' }) {
  const { t } = useTranslation();
  const canvasRef = useRef(null);
  const mounted = useRef(true);
  const [status, setStatus] = useState(() => (engineLoaded() ? 'ready' : 'initializing'));
  const [percent, setPercent] = useState(0);
  const [showing, setShowing] = useState(false);
  const latest = useRef({ data, filename, densityMode, visible });
  latest.current = { data, filename, densityMode, visible };

  useEffect(() => {
    mounted.current = true;
    if (!engineLoaded()) {
      loadBarcodeEngine().then(
        () => mounted.current && setStatus('ready'),
        () => mounted.current && setStatus('error'),
      );
    }
    const onReset = () => {
      if (!mounted.current) return;
      setShowing(false);
      setStatus(engineLoaded() ? 'ready' : 'initializing');
    };
    window.addEventListener(FORCE_RESET_EVENT, onReset);
    return () => {
      mounted.current = false;
      window.removeEventListener(FORCE_RESET_EVENT, onReset);
    };
  }, []);

  const requestEncode = useCallback(async () => {
    const current = latest.current;
    if (!current.data || !isEngineReady()) return;
    try {
      const outcome = await encodePayload(current.data, current.filename, current.densityMode, {
        isMounted: () => mounted.current,
        onStart: () => {
          setShowing(false);
          setPercent(0);
          setStatus('encoding');
        },
        onProgress: (value) => mounted.current && setPercent(value),
      });
      if (!mounted.current) return;
      if (outcome === 'ready') {
        setShowing(latest.current.data === current.data);
        setStatus('ready');
      }
    } catch (e) {
      console.error('Barcode encoding failed:', e);
      if (!mounted.current) return;
      setShowing(false);
      setStatus('error');
    }
  }, []);

  useEffect(() => {
    if (visible && data && status === 'ready') requestEncode();
  }, [visible, data, status, requestEncode]);

  useEffect(() => {
    setShowing(false);
    const timer = window.setTimeout(requestEncode, ENCODE_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [data, filename, densityMode, requestEncode]);

  const drawing = visible && status === 'ready' && showing && data !== null;

  useEffect(() => {
    if (!drawing) return undefined;
    return addFrameListener((engineCanvas, rendered) => {
      const canvas = canvasRef.current;
      if (!canvas || rendered !== 0 || !isShowing(latest.current.data)) return;
      if (canvas.width !== engineCanvas.width || canvas.height !== engineCanvas.height) {
        canvas.width = engineCanvas.width;
        canvas.height = engineCanvas.height;
      }
      const context = canvas.getContext('2d', { alpha: false });
      context.imageSmoothingEnabled = false;
      context.drawImage(engineCanvas, 0, 0);
    });
  }, [drawing]);

  const recorder = useRecorder({
    canvasRef,
    densityMode,
    payloadLength: data?.length ?? 0,
    active: drawing,
  });

  return (
    <div className={joinClasses('group relative flex items-center justify-center overflow-hidden rounded-xl bg-black', className)} style={style}>
      <canvas
        ref={canvasRef}
        role="img"
        aria-label={t('cimbar.barcode')}
        width={0}
        height={0}
        className={joinClasses('h-auto max-h-full w-full max-w-full object-contain', drawing ? '' : 'invisible')}
        style={{ imageRendering: 'pixelated' }}
      />
      {data && status === 'encoding' && (
        <div className="absolute inset-0 flex items-center justify-center text-sm font-medium text-white">{`${percent}%`}</div>
      )}
      {data && status === 'initializing' && (
        <div className="absolute inset-0 flex items-center justify-center">
          <div className="h-8 w-8 animate-spin rounded-full border-4 border-white/30 border-t-white" />
        </div>
      )}
      {data && status === 'error' && (
        <div className="absolute inset-0 flex items-center justify-center">
          <div role="img" aria-label={t('cimbar.encoderError')}>
            <ExclamationTriangleIcon className="h-12 w-12 text-red-400" aria-hidden="true" />
          </div>
        </div>
      )}
      {drawing && <RecordControls recorder={recorder} />}
      {drawing && recorder.videoUnavailable && (
        <div role="alert" className="absolute inset-x-2 top-2 rounded-lg bg-black/70 p-2 text-center text-xs font-medium text-white">
          {t('cimbar.videoUnavailable')}
        </div>
      )}
    </div>
  );
}
