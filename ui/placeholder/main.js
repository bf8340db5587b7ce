// Proves the road from the page to the host: one command through the bridge, reply shown.
const out = document.getElementById('reply');
const ipc = window.__KORVANE_IPC__;
if (ipc === undefined) {
  out.textContent = 'not running inside the Korvane window';
} else {
  ipc.post(JSON.stringify({ cmd: 'get_app_info', args: {} }))
    .then((text) => { out.textContent = String(text); })
    .catch((e) => { out.textContent = 'failed: ' + String(e && e.message ? e.message : e); });
}
