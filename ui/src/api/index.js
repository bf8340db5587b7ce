// Publishes the command layer on the window before the first screen is drawn. Screens
// reach the host only through `window.api` (the same object is `window.electronAPI`).
import * as host from '../framework/index.js';
import { createApi } from './createApi.js';

export const api = createApi({ host, inHost: host.inHost, win: window });

window.api = api;
window.electronAPI = api;
if (typeof window.__masterPassword !== 'string') window.__masterPassword = '';
