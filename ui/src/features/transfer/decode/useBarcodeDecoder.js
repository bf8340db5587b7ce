import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FALLBACK_FILENAME, frameMode, frameSize, holdsNoBarcode, isStuck, raisedProgress, safeBaseName, sharePayloadOf } from './decoderRules.js';
import { WORKER_NO_ANSWER, startDecoderWorker } from './decoderWorker.js';
import { loadBarcodeEngine } from '../../../lib/cimbar.js';
import { gifPlayer } from '../../../lib/gifFrames.js';

const STUCK_CHECK_MS = 3000;
const MEDIA_EXTENSIONS = ['webm', 'mp4', 'mkv', 'mov', 'gif'];
const CAMERA_CONSTRAINTS = {
  audio: false,
  video: { facingMode: 'environment', width: { min: 720, ideal: 1280 }, height: { min: 720, ideal: 720 } },
};
// The screen at its own resolution: the barcode shows at its CSS size on the desktop, and a
// capture scaled down would lose its cells.
const SCREEN_CONSTRAINTS = { audio: false, video: true };

const status = (key, values) => ({ key, values });
const NO_STATUS = status('');

function stopTracks(stream) {
  for (const track of stream?.getTracks?.() ?? []) track.stop();
}

function liveStream(stream) {
  return !!stream && stream.getTracks().some((track) => track.readyState === 'live');
}

// Everything of the receiving view but its look: the worker, the three sources, one frame
// per animation frame, the stuck check and the completion. A failure of the worker to
// start or to answer puts the view into the failure state, from which a reset starts over
// with a new worker (the worker holds the reassembly state). The page's barcode engine is
// asked for on mount so its script is in the page; whether it loads does not matter here.
export function useBarcodeDecoder({ onDecoded, startWorker = startDecoderWorker, loadEngine = loadBarcodeEngine }) {
  const { t } = useTranslation();
  const [scanning, setScanning] = useState(false);
  const [received, setReceived] = useState(false);
  const [failed, setFailed] = useState(false);
  const [progress, setProgress] = useState(0);
  const [statusText, setStatusText] = useState(NO_STATUS);
  const [workerState, setWorkerState] = useState('idle');
  const [mode, setMode] = useState('auto');
  const [pendingPayload, setPendingPayload] = useState(null);

  const videoRef = useRef(null);
  const mounted = useRef(false);
  const worker = useRef(null);
  const workerGeneration = useRef(0);
  const session = useRef(0);
  const decoding = useRef(false);
  const stream = useRef(null);
  const gif = useRef(null); // { player, canvas } of a GIF file being read
  const objectUrl = useRef(null);
  const canvas = useRef(null);
  const frameCounter = useRef(0);
  const maxProgress = useRef(0);
  const lastRiseAt = useRef(Date.now());
  const stuckTimer = useRef(null);
  const frameRequest = useRef(null);
  const modeRef = useRef(mode);
  modeRef.current = mode;
  const onDecodedRef = useRef(onDecoded);
  onDecodedRef.current = onDecoded;

  const clearStuckCheck = () => {
    clearInterval(stuckTimer.current);
    stuckTimer.current = null;
  };

  const releaseSource = () => {
    stopTracks(stream.current);
    stream.current = null;
    gif.current = null;
    cancelAnimationFrame(frameRequest.current);
    videoRef.current?.pause();
  };

  const stopDecoding = () => {
    decoding.current = false;
    session.current += 1;
    clearStuckCheck();
    releaseSource();
    setScanning(false);
    if (worker.current) setWorkerState('ready');
  };

  const spawnWorker = useCallback(async () => {
    worker.current?.terminate();
    worker.current = null;
    const generation = ++workerGeneration.current;
    setWorkerState('loading');
    try {
      const client = await startWorker();
      if (!mounted.current || generation !== workerGeneration.current) {
        client.terminate();
        return;
      }
      worker.current = client;
      setWorkerState('ready');
    } catch {
      if (mounted.current && generation === workerGeneration.current) setWorkerState('error');
    }
  }, [startWorker]);

  const fail = (key) => {
    stopDecoding();
    setFailed(true);
    setStatusText(status(key));
  };

  const dropWorker = () => {
    worker.current?.terminate();
    worker.current = null;
    workerGeneration.current += 1;
    setWorkerState('error');
  };

  const complete = (answer) => {
    stopDecoding();
    setReceived(true);
    setProgress(100);
    maxProgress.current = 100;
    const raw = new Uint8Array(answer.data ?? new ArrayBuffer(0));
    const filename = typeof answer.filename === 'string' && answer.filename !== '' ? answer.filename : FALLBACK_FILENAME;
    const payload = sharePayloadOf(raw);
    if (payload) {
      setPendingPayload({ filename, ...payload, raw });
      setStatusText(NO_STATUS);
      return;
    }
    onDecodedRef.current?.({ filename: safeBaseName(filename), data: new Blob([raw]), raw, isPayload: false });
    setStatusText(status('cimbar.decodeSuccess'));
  };

  const frameCanvas = ({ width, height }) => {
    if (!canvas.current) canvas.current = document.createElement('canvas');
    const c = canvas.current;
    if (c.width !== width || c.height !== height) {
      c.width = width;
      c.height = height;
    }
    return c;
  };

  // One frame per animation frame, and only after the worker answered the one before.
  const grab = async (mine) => {
    if (!decoding.current || session.current !== mine || !mounted.current) return;
    const next = () => {
      if (decoding.current && session.current === mine) frameRequest.current = requestAnimationFrame(() => grab(mine));
    };
    let source = null;
    let size = null;
    if (gif.current) {
      // A GIF gives its frames in order, one per grab, and starts over after the last.
      const { player, canvas: picture } = gif.current;
      const frame = player.next();
      picture.getContext('2d').putImageData(new ImageData(frame.data, frame.width, frame.height), 0, 0);
      source = picture;
      size = frameSize(frame.width, frame.height);
    } else {
      const video = videoRef.current;
      if (!video) return;
      if (video.ended && !liveStream(stream.current) && maxProgress.current < 100) {
        fail('cimbar.videoEndedUnfinished');
        return;
      }
      size = frameSize(video.videoWidth, video.videoHeight);
      if (!size) {
        next();
        return;
      }
      source = video;
    }
    if (!size) {
      next();
      return;
    }
    // The picture at its own size (scaled only past MAX_FRAME_SIDE): squashing it into a
    // fixed square threw away most of a wide camera's columns and the barcode's cells.
    const c = frameCanvas(size);
    const ctx = c.getContext('2d', { willReadFrequently: true });
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(source, 0, 0, size.width, size.height);
    const pixels = ctx.getImageData(0, 0, size.width, size.height).data.buffer;
    const sentBefore = frameCounter.current;
    frameCounter.current += 1;
    const id = frameCounter.current;
    let answer;
    try {
      answer = await worker.current.decode(id, {
        pixels,
        width: size.width,
        height: size.height,
        mode: frameMode(modeRef.current, sentBefore),
        frameCount: id,
      });
    } catch (e) {
      if (!decoding.current || session.current !== mine) return;
      dropWorker();
      fail(e?.message === WORKER_NO_ANSWER ? 'cimbar.workerNoAnswer' : 'cimbar.workerUnavailable');
      return;
    }
    if (!decoding.current || session.current !== mine) return;
    if (answer.type === 'file_complete') {
      complete(answer);
      return;
    }
    const raised = raisedProgress(maxProgress.current, answer.progress);
    if (raised !== null) {
      maxProgress.current = raised;
      lastRiseAt.current = Date.now();
      setProgress(raised);
      setStatusText(status('cimbar.analyzing', { frame: id }));
    }
    next();
  };

  const beginDecoding = () => {
    decoding.current = true;
    session.current += 1;
    frameCounter.current = 0;
    maxProgress.current = 0;
    lastRiseAt.current = Date.now();
    setScanning(true);
    setFailed(false);
    setWorkerState('decoding');
    return session.current;
  };

  // Without a worker nothing could be decoded; say so instead of doing nothing.
  const workerMissing = () => {
    if (worker.current) return false;
    setFailed(true);
    setStatusText(status('cimbar.workerUnavailable'));
    return true;
  };

  const decodeStream = async (media, { watchStuck }) => {
    if (workerMissing()) {
      stopTracks(media);
      return;
    }
    releaseSource();
    const mine = beginDecoding();
    stream.current = media;
    const video = videoRef.current;
    video.muted = true;
    video.playsInline = true;
    video.autoplay = true;
    video.srcObject = media;
    if (watchStuck) {
      stuckTimer.current = setInterval(() => {
        if (isStuck(maxProgress.current, lastRiseAt.current, Date.now())) fail('cimbar.timeoutStuck');
      }, STUCK_CHECK_MS);
    }
    try {
      await video.play();
    } catch {
      if (session.current === mine) stopDecoding();
      return;
    }
    grab(mine);
  };

  const startCamera = async () => {
    let media;
    try {
      media = await navigator.mediaDevices.getUserMedia(CAMERA_CONSTRAINTS);
    } catch (e) {
      setStatusText(status('cimbar.cameraError', { error: e?.message ?? String(e) }));
      return;
    }
    if (!mounted.current) return stopTracks(media);
    await decodeStream(media, { watchStuck: true });
  };

  const startScreen = async () => {
    let media;
    try {
      media = await navigator.mediaDevices.getDisplayMedia(SCREEN_CONSTRAINTS);
    } catch (e) {
      // The person's refusal needs no words; a window that cannot capture the screen at all
      // (WebKitGTK without a desktop portal, as under Xvfb) must say so.
      if (e?.name !== 'NotAllowedError') setStatusText(status('cimbar.screenUnavailable'));
      return;
    }
    if (!mounted.current) return stopTracks(media);
    const [track] = media.getVideoTracks();
    if (track) track.addEventListener('ended', () => decoding.current && stream.current === media && stopDecoding());
    await decodeStream(media, { watchStuck: true });
  };

  const clearReceived = () => {
    setReceived(false);
    setFailed(false);
    setPendingPayload(null);
    setProgress(0);
    setStatusText(NO_STATUS);
  };

  const startFile = async () => {
    const picked = await window.api.selectFile([{ name: t('cimbar.mediaFiles'), extensions: MEDIA_EXTENSIONS }]);
    if (!picked?.success || !picked.filePath || !mounted.current) return;
    if (workerMissing()) return;
    releaseSource();
    clearReceived();
    const mine = beginDecoding();
    setStatusText(status('cimbar.videoParsingFile'));
    const path = picked.filePath;
    try {
      const bytes = await window.api.readBinaryFile(path);
      if (session.current !== mine) return;
      if (/\.gif$/i.test(path)) {
        const player = gifPlayer(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
        const picture = document.createElement('canvas');
        picture.width = player.width;
        picture.height = player.height;
        gif.current = { player, canvas: picture };
      } else {
        URL.revokeObjectURL(objectUrl.current);
        objectUrl.current = URL.createObjectURL(new Blob([bytes]));
        const video = videoRef.current;
        video.srcObject = null;
        video.loop = false;
        video.muted = true;
        video.playsInline = true;
        video.src = objectUrl.current;
        await video.play();
        if (session.current !== mine) return;
      }
    } catch (e) {
      console.error('Media file failed:', e);
      if (session.current === mine) fail('cimbar.mediaUnreadable');
      return;
    }
    // The clock starts once the file plays: a file that shows nothing readable ends with the
    // failure panel instead of reading for ever.
    lastRiseAt.current = Date.now();
    clearStuckCheck();
    stuckTimer.current = setInterval(() => {
      const now = Date.now();
      if (holdsNoBarcode(maxProgress.current, lastRiseAt.current, now)) fail('cimbar.noBarcodeInFile');
      else if (isStuck(maxProgress.current, lastRiseAt.current, now)) fail('cimbar.timeoutStuck');
    }, STUCK_CHECK_MS);
    grab(mine);
  };

  const stop = () => stopDecoding();

  const reset = () => {
    stopDecoding();
    clearReceived();
    frameCounter.current = 0;
    maxProgress.current = 0;
    const video = videoRef.current;
    if (video) {
      video.srcObject = null;
      video.removeAttribute('src');
      video.load();
    }
    spawnWorker();
  };

  useEffect(() => {
    mounted.current = true;
    Promise.resolve()
      .then(() => loadEngine())
      .catch(() => {});
    spawnWorker();
    return () => {
      mounted.current = false;
      decoding.current = false;
      session.current += 1;
      clearStuckCheck();
      releaseSource();
      worker.current?.terminate();
      worker.current = null;
      workerGeneration.current += 1;
      URL.revokeObjectURL(objectUrl.current);
    };
  }, [spawnWorker]);

  return {
    videoRef,
    scanning,
    received,
    failed,
    progress,
    statusText,
    workerState,
    mode,
    setMode,
    pendingPayload,
    startCamera,
    startScreen,
    startFile,
    stop,
    reset,
  };
}
