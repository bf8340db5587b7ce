// The page's only way to the host: window.__KORVANE_IPC__.post(text) -> Promise<string>, and
// window.__KORVANE_IPC__.language(code), which tells the window the page's language.
// window.__KORVANE_IPC__.compositing is false: the web view paints without GPU compositing
// (src/gtk/window.cpp), so the page's animations run on its own thread, frame by frame.
// Runs at document start in the top frame of our own origin, before any page script, so the
// handler reference it keeps cannot have been replaced by the page.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.korvane;
  if (!handler) return;
  const postMessage = handler.postMessage.bind(handler);
  // The page names its interface language; the window speaks it in its own prompts.
  const languageHandler = handlers.korvaneLanguage;
  const postLanguage = languageHandler ? languageHandler.postMessage.bind(languageHandler) : () => {};
  const bridge = Object.freeze({
    post: (text) => postMessage(String(text)),
    language: (code) => {
      postLanguage(String(code));
    },
    compositing: false,
  });
  Object.defineProperty(window, '__KORVANE_IPC__', {
    value: bridge,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
