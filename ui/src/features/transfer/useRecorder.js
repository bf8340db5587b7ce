import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { currentFramesPerSecond } from '../../lib/cimbar.js';
import { encodeGif } from '../../lib/gif.js';
import {
  GIF_FRAME_DELAY_MS,
  VIDEO_CAPTURE_FPS,
  WEBP_QUALITY,
  pickVideoMime,
  recordingTargetSeconds,
  saveTarget,
  videoExtension,
} from './sendRules.js';

async function blobBytes(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

// Offers the bytes through the save dialog and writes them where the user chose. A
// cancelled dialog or a failed write is only logged.
async function saveRecording(bytes, formatId, extension, densityMode, stillName) {
  const { filters, name } = saveTarget(formatId, extension, densityMode, stillName);
  const answer = await window.api.saveFile(filters, name);
  if (!answer?.success) {
    console.log('Recording not saved:', answer?.message);
    return;
  }
  await window.api.writeBinaryFile(answer.filePath, bytes);
}

function canvasToBlob(canvas, type, quality) {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

// Recording of an encoder view's canvas: video through MediaRecorder, an animated GIF from
// copies taken at 12 per second, or one WebP still. `phase` is "idle", "recording",
// "saving", "gif" (encoding, `gifPercent` done) or "exporting" (the still).
// `videoUnavailable` is set when this web view cannot record video (no recorder or encoder
// for any offered type, or a recording that came back empty), until the next start or
// format change.
export function useRecorder({ canvasRef, densityMode, payloadLength, active }) {
  const { t } = useTranslation();
  const [format, setFormat] = useState('mp4');
  const [phase, setPhase] = useState('idle');
  const [seconds, setSeconds] = useState(0);
  const [gifPercent, setGifPercent] = useState(0);
  const [videoUnavailable, setVideoUnavailable] = useState(false);
  const session = useRef(null);
  const target = recordingTargetSeconds(payloadLength, densityMode, currentFramesPerSecond());

  const finishWith = useCallback(async (work) => {
    try {
      await work();
    } catch (e) {
      console.error('Recording failed:', e);
    }
    session.current = null;
    setPhase('idle');
  }, []);

  const startVideo = useCallback(
    (canvas) => {
      const mime = pickVideoMime(format, (type) => window.MediaRecorder.isTypeSupported(type));
      const extension = videoExtension(mime);
      const stream = canvas.captureStream(VIDEO_CAPTURE_FPS);
      let recorder;
      try {
        recorder = new window.MediaRecorder(stream, { mimeType: mime });
      } catch (e) {
        for (const track of stream.getTracks()) track.stop();
        throw e;
      }
      const chunks = [];
      let keep = true;
      recorder.ondataavailable = (event) => {
        if (event.data?.size) chunks.push(event.data);
      };
      recorder.onstop = () => {
        for (const track of stream.getTracks()) track.stop();
        if (!keep) return;
        setPhase('saving');
        finishWith(async () => {
          // A recorder that never got a frame encoded (a busy machine, a canvas that did not
          // paint) hands back nothing; an empty file must not pass for a recording.
          const bytes = await blobBytes(new Blob(chunks, { type: mime }));
          if (bytes.length === 0) {
            setVideoUnavailable(true);
            throw new Error('the recorder gave no data');
          }
          await saveRecording(bytes, format, extension, densityMode);
        });
      };
      recorder.start(1000);
      return {
        finish: () => recorder.state !== 'inactive' && recorder.stop(),
        cancel: () => {
          keep = false;
          if (recorder.state !== 'inactive') recorder.stop();
        },
      };
    },
    [format, densityMode, finishWith],
  );

  const startGif = useCallback(
    (canvas) => {
      const frames = [];
      const take = () => {
        if (canvas.width === 0 || canvas.height === 0) return;
        const frame = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        if (frames.length === 0 || (frame.width === frames[0].width && frame.height === frames[0].height)) frames.push(frame);
      };
      take();
      const copier = window.setInterval(take, GIF_FRAME_DELAY_MS);
      return {
        finish: () => {
          window.clearInterval(copier);
          if (frames.length === 0) {
            finishWith(async () => {
              throw new Error('no frame to encode');
            });
            return;
          }
          setGifPercent(0);
          setPhase('gif');
          const { width, height } = frames[0];
          finishWith(async () => {
            const blob = await encodeGif(frames, { width, height, delay: GIF_FRAME_DELAY_MS, onProgress: (share) => setGifPercent(Math.round(share * 100)) });
            await saveRecording(await blobBytes(blob), 'gif', 'gif', densityMode);
          });
        },
        cancel: () => window.clearInterval(copier),
      };
    },
    [densityMode, finishWith],
  );

  const start = useCallback(() => {
    const canvas = canvasRef.current;
    if (!canvas || session.current || phase !== 'idle') return;
    setVideoUnavailable(false);
    if (format === 'webp') {
      setPhase('exporting');
      session.current = { finish: () => {}, cancel: () => {} };
      finishWith(async () => {
        const blob = await canvasToBlob(canvas, 'image/webp', WEBP_QUALITY);
        // A web view without a WebP encoder hands back PNG instead of failing.
        if (blob?.type !== 'image/webp') throw new Error(`the canvas gave ${blob?.type ?? 'nothing'} instead of image/webp`);
        await saveRecording(await blobBytes(blob), 'webp', 'webp', densityMode, t('cimbar.webpImage'));
      });
      return;
    }
    try {
      session.current = format === 'gif' ? startGif(canvas) : startVideo(canvas);
    } catch (e) {
      console.error('Recording failed:', e);
      session.current = null;
      if (format !== 'gif') setVideoUnavailable(true);
      return;
    }
    setSeconds(0);
    setPhase('recording');
  }, [canvasRef, format, phase, densityMode, startGif, startVideo, finishWith, t]);

  const stop = useCallback(() => {
    if (phase === 'recording') session.current?.finish();
  }, [phase]);

  useEffect(() => {
    if (phase !== 'recording') return undefined;
    const counter = window.setInterval(() => setSeconds((s) => s + 1), 1000);
    return () => window.clearInterval(counter);
  }, [phase]);

  // Hiding the view (closing the overlay, locking) abandons a running recording unsaved.
  useEffect(() => {
    if (active || phase !== 'recording') return;
    session.current?.cancel();
    session.current = null;
    setPhase('idle');
  }, [active, phase]);

  useEffect(
    () => () => {
      session.current?.cancel();
      session.current = null;
    },
    [],
  );

  const chooseFormat = useCallback((next) => {
    setVideoUnavailable(false);
    setFormat(next);
  }, []);

  return { format, setFormat: chooseFormat, phase, seconds, target, gifPercent, videoUnavailable, start, stop };
}
