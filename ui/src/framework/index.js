// The bridge of the window this page runs in. The host mode is decided once, when this
// module is evaluated: the host installs its bridge object before any page script runs.
import { createBridge } from './bridge.js';

const ipc = typeof window !== 'undefined' ? window.__KORVANE_IPC__ : undefined;

export const inHost = ipc !== undefined;
// False where the window paints without GPU compositing: CSS animations and transitions are
// then drawn on the page's thread at every frame of the screen.
export const compositesAnimations = ipc?.compositing !== false;
export const { invoke, dialog, dialogOpen, fs, shell } = createBridge(ipc);
export { createBridge, bytesToBase64, base64ToBytes } from './bridge.js';
