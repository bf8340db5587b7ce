// The page-wide barcode engine: the codec's WebAssembly module (loaded once per page as the
// global `window.Module`), its hidden drawing canvas, the frame loop that hands every
// rendered frame to the encoder views, and the feeding of a file into the encoder.
//
// Frames for tools and tests: the engine draws into the element with id "canvas" (WebGL,
// drawing buffer preserved, so `drawImage` and `toDataURL` read the current frame); each
// encoder view copies it into its own canvas, which `captureStream` can record. The engine
// only draws while at least one encoder view shows a payload.

export const ENGINE_SCRIPT_ID = 'cimbar-engine-singleton';
export const ENGINE_SCRIPT_URL = '/wasm/cimbar.js';
export const ENGINE_WASM_URL = '/wasm/cimbar.wasm';
export const ENGINE_CANVAS_ID = 'canvas';
export const ENGINE_CANVAS_SIZE = 488;
export const LOAD_TIMEOUT_MS = 15000;
export const LOAD_TIMEOUT_TEXT = '加载超时';
export const FORCE_RESET_EVENT = 'cimbar-force-reset';
export const ASPECT_RATIO_EVENT = 'cimbar-aspect-ratio';
export const FPS_KEY = 'cimbar_fps';
export const DENSITY_KEY = 'cimbar_densityMode';
export const DEFAULT_FPS = 12;
export const DEFAULT_DENSITY = 'bu';

// In button order.
export const DENSITY_MODES = ['b', 'bm', 'bu', '4c'];
const DENSITY_MODE_NUMBERS = { b: 68, bm: 67, bu: 66, '4c': 4 };
export const DENSITY_ASPECT_RATIOS = { b: 1, bm: 1040 / 736, bu: 752 / 653, '4c': 1 };

// The encoder's mode number of a density mode, matched without regard to case; 68 (B)
// for anything unknown.
export function densityModeNumber(mode) {
  return DENSITY_MODE_NUMBERS[String(mode ?? '').toLowerCase()] ?? 68;
}

export function densityAspectRatio(mode) {
  return DENSITY_ASPECT_RATIOS[String(mode ?? '').toLowerCase()] ?? 1;
}

function storedValue(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storeValue(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch (e) {
    console.error('Failed to store', key, e);
  }
}

// A whole frame rate from its stored text, else the default.
export function parseFramesPerSecond(text) {
  const value = Number.parseInt(text ?? '', 10);
  return Number.isFinite(value) && value > 0 ? value : DEFAULT_FPS;
}

const initialFps = parseFramesPerSecond(storedValue(FPS_KEY));

const engine = {
  enginePromise: null,
  engineReady: false,
  loopRunning: false,
  frameListeners: new Set(),
  webglContext: null,
  lastFrameTime: 0,
  // The due time of the next frame, the last animation frame's time and the display's
  // measured refresh interval (frameDue).
  nextFrameTime: 0,
  lastTickTime: 0,
  refreshMs: 1000 / 60,
  framesPerSecond: initialFps,
  frameIntervalMs: 1000 / initialFps,
  densityMode: storedValue(DENSITY_KEY) || DEFAULT_DENSITY,
  encodeBusy: false,
  lastEncodedData: null,
  // The bytes of the file the engine is animating now (null before the first file). A view
  // draws frames only while this is its own data, so nothing stale or half-fed shows.
  shownData: null,
  // Raised by every encoding start and every reset; a feed that sees a newer value stops.
  encodeToken: 0,
  encoding: null,
};

function engineModule() {
  return typeof window === 'undefined' ? undefined : window.Module;
}

export function isEngineReady() {
  return engine.engineReady;
}

export function currentDensityMode() {
  return engine.densityMode;
}

export function currentFramesPerSecond() {
  return engine.framesPerSecond;
}

// True when the engine is animating exactly `data` (compared by identity).
export function isShowing(data) {
  return data != null && engine.shownData === data && !engine.encodeBusy;
}

// Sets the animation's frame rate and stores it for the next start.
export function setFramesPerSecond(fps) {
  const value = parseFramesPerSecond(String(fps));
  engine.framesPerSecond = value;
  engine.frameIntervalMs = 1000 / value;
  engine.nextFrameTime = 0;
  storeValue(FPS_KEY, String(value));
}

// The engine's drawing canvas: never visible on screen and never hit by the pointer, but
// part of the document so the WebGL context stays a normal, readable canvas context.
export function getEngineCanvas() {
  let canvas = document.getElementById(ENGINE_CANVAS_ID);
  if (!canvas) {
    canvas = document.createElement('canvas');
    canvas.id = ENGINE_CANVAS_ID;
    canvas.width = ENGINE_CANVAS_SIZE;
    canvas.height = ENGINE_CANVAS_SIZE;
    canvas.setAttribute('aria-hidden', 'true');
    Object.assign(canvas.style, {
      position: 'fixed',
      top: '0',
      left: '0',
      width: `${ENGINE_CANVAS_SIZE}px`,
      height: `${ENGINE_CANVAS_SIZE}px`,
      pointerEvents: 'none',
      zIndex: '-9999',
      opacity: '0',
      visibility: 'hidden',
    });
    document.body.appendChild(canvas);
  }
  if (!canvas.__korvaneWrapped) {
    const original = canvas.getContext.bind(canvas);
    canvas.getContext = (kind, attributes) => {
      if (kind !== 'webgl' && kind !== 'experimental-webgl') return original(kind, attributes);
      if (!engine.webglContext) engine.webglContext = original('webgl', { preserveDrawingBuffer: true, alpha: false });
      return engine.webglContext;
    };
    canvas.__korvaneWrapped = true;
  }
  return canvas;
}

// Sets the density mode of the following frames. Does nothing before the module runs.
export function configureDensityMode(mode) {
  const module = engineModule();
  if (typeof module?._cimbare_configure !== 'function') return;
  module._cimbare_configure(densityModeNumber(mode), -1);
  engine.densityMode = String(mode ?? '').toLowerCase();
  storeValue(DENSITY_KEY, engine.densityMode);
  window.dispatchEvent(new CustomEvent(ASPECT_RATIO_EVENT, { detail: { ratio: densityAspectRatio(mode) } }));
}

// Whether the animation frame at `time` shows the next barcode frame. Frames fall due every
// `frameIntervalMs` on a clock of their own, and each is shown at the display refresh
// nearest its due time, so the rate is the chosen one on any display instead of snapping
// to a whole number of refreshes. A loop that fell behind (a hidden window) starts afresh.
export function frameDue(state, time) {
  const refresh = state.refreshMs ?? 1000 / 60;
  if (state.lastTickTime) {
    const delta = time - state.lastTickTime;
    if (delta > 0 && delta < 100) state.refreshMs = refresh + (delta - refresh) / 8;
  }
  state.lastTickTime = time;
  if (state.nextFrameTime && time < state.nextFrameTime - (state.refreshMs ?? refresh) / 2) return false;
  const interval = state.frameIntervalMs;
  state.nextFrameTime = state.nextFrameTime && time - state.nextFrameTime < interval ? state.nextFrameTime + interval : time + interval;
  state.lastFrameTime = time;
  return true;
}

function tick(time) {
  const module = engineModule();
  if (engine.frameListeners.size === 0 || !engine.engineReady || !module) {
    engine.loopRunning = false;
    return;
  }
  if (frameDue(engine, time)) {
    const canvas = getEngineCanvas();
    try {
      if (module.canvas !== canvas) module.canvas = canvas;
      const drawn = module._cimbare_render();
      for (const listener of [...engine.frameListeners]) {
        try {
          listener(canvas, drawn);
        } catch {
          // One view's failure must not stop the others.
        }
      }
      module._cimbare_next_frame();
    } catch {
      // A failing engine call skips this frame; the next one tries again.
    }
  }
  window.requestAnimationFrame(tick);
}

// Starts the frame loop unless it runs, the engine is not ready or nobody listens.
export function startFrameLoop() {
  if (engine.loopRunning || !engine.engineReady || engine.frameListeners.size === 0) return;
  engine.loopRunning = true;
  window.requestAnimationFrame(tick);
}

// Registers a callback that gets (engine canvas, render result) after every rendered
// frame; the loop runs while at least one is registered. Returns the removal function.
export function addFrameListener(listener) {
  engine.frameListeners.add(listener);
  startFrameLoop();
  return () => engine.frameListeners.delete(listener);
}

function forgetEncoding() {
  engine.encodeToken += 1;
  engine.encodeBusy = false;
  engine.lastEncodedData = null;
}

function markReady(module) {
  engine.engineReady = true;
  configureDensityMode(engine.densityMode);
  startFrameLoop();
  return module;
}

// Loads the engine once per page and resolves with the module; `force` makes every view
// encode again. Rejects with "加载超时" when the module has not started within 15 s.
export function loadBarcodeEngine(force = false) {
  if (force) {
    engine.engineReady = false;
    engine.enginePromise = null;
    engine.webglContext = null;
    forgetEncoding();
    window.dispatchEvent(new Event(FORCE_RESET_EVENT));
    const module = engineModule();
    if (typeof module?._cimbare_init_encode === 'function') {
      engine.enginePromise = Promise.resolve(markReady(module));
      return engine.enginePromise;
    }
  }
  if (engine.enginePromise) return engine.enginePromise;

  const promise = new Promise((resolve, reject) => {
    const timer = window.setTimeout(() => {
      if (engine.enginePromise === promise) engine.enginePromise = null;
      reject(new Error(LOAD_TIMEOUT_TEXT));
    }, LOAD_TIMEOUT_MS);
    const canvas = getEngineCanvas();
    if (!window.Module) window.Module = {};
    const module = window.Module;
    module.canvas = canvas;
    module.locateFile = (path) => (path.endsWith('.wasm') ? ENGINE_WASM_URL : path);
    module.onRuntimeInitialized = () => {
      window.clearTimeout(timer);
      configureDensityMode(engine.densityMode);
      if (typeof module._cimbare_init_encode === 'function') resolve(markReady(module));
    };
    if (document.getElementById(ENGINE_SCRIPT_ID)) {
      if (typeof module._cimbare_init_encode === 'function') module.onRuntimeInitialized();
      return;
    }
    const script = document.createElement('script');
    script.id = ENGINE_SCRIPT_ID;
    script.src = ENGINE_SCRIPT_URL;
    script.async = true;
    document.head.appendChild(script);
  });
  engine.enginePromise = promise;
  promise.catch(() => {});
  return promise;
}

// Every encoder view forgets its last encoding, so the next request feeds the file again.
export function forceReset() {
  forgetEncoding();
  window.dispatchEvent(new Event(FORCE_RESET_EVENT));
}

function copyIntoModule(module, bytes) {
  const pointer = module._malloc(Math.max(1, bytes.length));
  if (!pointer) throw new Error('malloc failed');
  // Growth replaces the heap view, so it is read after the allocation.
  module.HEAPU8.set(bytes, pointer);
  return pointer;
}

function checked(result, call) {
  if (typeof result !== 'number' || result < 0) throw new Error(`${call} returned ${result}`);
  return result;
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

async function feed(module, data, filename, token, { onProgress, isMounted }) {
  const stillCurrent = () => engine.encodeToken === token && isMounted();
  const chunk = checked(module._cimbare_encode_bufsize(), '_cimbare_encode_bufsize');
  if (chunk <= 0) throw new Error('_cimbare_encode_bufsize returned 0');
  const name = new TextEncoder().encode(filename);
  const namePointer = copyIntoModule(module, name);
  try {
    checked(module._cimbare_init_encode(namePointer, name.length, -1), '_cimbare_init_encode');
  } finally {
    module._free(namePointer);
  }
  const buffer = module._malloc(chunk);
  if (!buffer) throw new Error('malloc failed');
  try {
    let offered = 0;
    while (offered < data.length) {
      const slice = data.subarray(offered, offered + chunk);
      await nextTurn();
      if (!stillCurrent()) return false;
      module.HEAPU8.set(slice, buffer);
      checked(module._cimbare_encode(buffer, slice.length), '_cimbare_encode');
      offered += slice.length;
      onProgress?.(Math.min(100, Math.round((offered / data.length) * 100)));
    }
    if (!stillCurrent()) return false;
    checked(module._cimbare_encode(buffer, 0), '_cimbare_encode');
    return true;
  } finally {
    module._free(buffer);
  }
}

// Feeds `data` (bytes) under `filename` to the encoder in the current density `mode`.
// Resolves "ready" when the engine animates it, "unavailable" while the engine or the data
// is missing, "stopped" when the view went away or a reset took over; rejects when the
// codec refuses the file (a negative return), after which nothing counts as encoded.
export async function encodePayload(data, filename, mode, { onProgress, onStart, isMounted = () => true } = {}) {
  const module = engineModule();
  if (!data || !engine.engineReady || typeof module?._cimbare_encode !== 'function') return 'unavailable';
  while (engine.encodeBusy) {
    await engine.encoding;
    if (!isMounted()) return 'stopped';
  }
  const mustConfigure = String(mode).toLowerCase() !== engine.densityMode;
  if (data === engine.lastEncodedData && engine.shownData === data && !mustConfigure) return 'ready';
  if (mustConfigure) configureDensityMode(mode);
  engine.encodeToken += 1;
  const token = engine.encodeToken;
  engine.encodeBusy = true;
  engine.lastEncodedData = data;
  onStart?.();
  const run = feed(module, data, filename, token, { onProgress, isMounted });
  engine.encoding = run.then(
    () => {},
    () => {},
  );
  try {
    const finished = await run;
    if (engine.encodeToken !== token) return 'stopped';
    if (!finished) {
      // A feed abandoned half-way leaves nothing encoded and the encoder free.
      forgetEncoding();
      return 'stopped';
    }
    engine.shownData = data;
    engine.encodeBusy = false;
    return 'ready';
  } catch (e) {
    if (engine.encodeToken === token) forgetEncoding();
    throw e;
  }
}

// Drops the engine's file: the encoder switches to an empty file and the drawing canvas is
// cleared, so no frame of a dropped payload can be read back from it.
export function dropEngineFile() {
  forgetEncoding();
  engine.shownData = null;
  const module = engineModule();
  if (engine.engineReady && typeof module?._cimbare_init_encode === 'function') {
    try {
      if (module._cimbare_init_encode(0, 0, -1) >= 0) module._cimbare_encode(0, 0);
    } catch (e) {
      console.error('Failed to drop the barcode file', e);
    }
  }
  const gl = engine.webglContext;
  if (gl && !gl.isContextLost()) {
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  }
}
