// The barcode decoder worker. It keeps the decoder's reassembly state for its whole life;
// the page starts a new worker to start over. Messages: "ready" once the module runs,
// then one "frame_result" or "file_complete" for every "decode_frame".
'use strict';

var frameDecoder = null;

self.Module = {
  locateFile: function (path) {
    return /\.wasm$/.test(path) ? '/wasm/cimbar.wasm' : '/wasm/' + path;
  },
  onRuntimeInitialized: function () {
    frameDecoder = self.KorvaneCimbarFrame.createFrameDecoder(self.Module);
    // A camera's picture size: the first real frames then run at full speed.
    try {
      frameDecoder.warmUp(1280, 720, 3);
    } catch (e) {
      // Only speed is lost.
    }
    self.postMessage({ type: 'ready' });
  },
};

importScripts('/wasm/cimbar-frame.js', '/wasm/cimbar.js');

self.onmessage = function (event) {
  var msg = event.data;
  if (!msg || msg.type !== 'decode_frame') return;
  var out;
  try {
    out = frameDecoder
      ? frameDecoder.decodeFrame(msg)
      : { message: { type: 'frame_result', id: msg.id, progress: null }, transfer: [] };
  } catch (e) {
    out = { message: { type: 'frame_result', id: msg.id, progress: null }, transfer: [] };
  }
  self.postMessage(out.message, out.transfer);
};
