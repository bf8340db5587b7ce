// A click on a target="_blank" link to http(s), mailto or tel opens it in the system's
// handler instead of the web view. Other links are not touched (navigation stays locked).
(() => {
  const ipc = window.__KORVANE_IPC__;
  if (!ipc) return;
  document.addEventListener(
    'click',
    (e) => {
      const a = e.target && e.target.closest ? e.target.closest('a') : null;
      if (a && a.target === '_blank' && /^(https?:\/\/|mailto:|tel:)/.test(a.href)) {
        e.preventDefault();
        ipc
          .post(JSON.stringify({ cmd: 'plugin:shell|open', args: { url: a.href } }))
          .catch(() => {});
      }
    },
    true,
  );
})();
