// alert() shows a native message box and returns at once; confirm() returns a Promise that
// resolves to true only when the user pressed OK (so page code must await it).
(() => {
  const ipc = window.__KORVANE_IPC__;
  if (!ipc) return;
  const message = (text, buttons) =>
    ipc
      .post(JSON.stringify({ cmd: 'plugin:dialog|message', args: { message: text, buttons } }))
      .then((reply) => {
        const envelope = JSON.parse(reply);
        return envelope.ok === true && envelope.value === true;
      });
  window.alert = (m) => {
    message(m === undefined ? '' : String(m), 'ok').catch(() => {});
    return undefined;
  };
  window.confirm = (m) => message(String(m), 'okCancel').catch(() => false);
})();
