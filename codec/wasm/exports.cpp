// The entry points the page (encoder) and its worker (decoder) call by name. Every
// argument and result is a 32-bit integer; pointers are byte offsets into linear memory
// and are checked against its current size before any access.
#include <emscripten.h>

#include <cstdint>
#include <span>
#include <vector>

#include "core/packet.h"
#include "core/receiver.h"
#include "core/scanner.h"
#include "core/transmitter.h"

namespace {

using namespace korvane::codec;

constexpr int32_t kEncodeChunk = 65536;
// Room for the largest number of packets one frame can yield. The scan call refuses a smaller
// output buffer, so the caller should allocate what cimbard_get_bufsize reports.
constexpr int32_t kDecodeBuffer = kMaxPacketsPerFrame * static_cast<int32_t>(kPacketSize);
constexpr int32_t kReadChunk = 65536;

// Supplies the receiver's time in milliseconds from the Emscripten runtime, behind the Clock
// interface.
class EmscriptenClock : public Clock {
  public:
    double now_ms() override { return emscripten_get_now(); }
};

// Everything that must survive between two calls from JavaScript. Members are built in declaration
// order, so clock has to stay above receiver, which is constructed from it.
struct State {
    Transmitter transmitter;
    EmscriptenClock clock;
    Receiver receiver{clock};
    FrameScanner scanner;  // keeps where the symbol was for the next frame
    int mode_hint = 0;
};

State& state() {
    // Built on the first call and then shared by all entry points of this module instance. An
    // encoder and a decoder in separate instances therefore share nothing.
    static State s;
    return s;
}

// True when [ptr, ptr + len) lies inside linear memory.
bool in_memory(int32_t ptr, int64_t len) {
    if (len < 0) return false;
    // A pointer above 2 GiB arrives as a negative int32_t, so it is first read as unsigned: -65536
    // becomes 4294901760. The sum is made in 64 bits and cannot wrap past the end of memory. An
    // empty range ending exactly at the limit passes.
    const uint64_t end =
        static_cast<uint64_t>(static_cast<uint32_t>(ptr)) + static_cast<uint64_t>(len);
    return end <= static_cast<uint64_t>(__builtin_wasm_memory_size(0)) * 65536u;
}

// Makes a view without copying or checking, so callers must first pass the same pointer and length
// to in_memory. The view is valid only as long as the caller's buffer is.
template <typename T>
std::span<T> memory(int32_t ptr, int64_t len) {
    return {reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint32_t>(ptr))),
            static_cast<size_t>(len)};
}

}  // namespace

// clang-format off
// Uploads the RGBA raster into Module.canvas through WebGL 1 and draws it on a
// full-screen quad. Returns 0 when drawn, -1 without a canvas or a usable context.
EM_JS(int, korvane_blit, (const uint8_t* px, int w, int h), {
    var canvas = Module['canvas'];
    if (!canvas || !canvas.getContext) return -1;
    var gl = canvas.getContext('webgl');
    if (!gl || gl.isContextLost()) return -1;
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    var st = Module['korvaneBlit'];
    if (!st || st.gl !== gl) {
        // The program, buffer and texture are built on the first draw and cached beside the
        // context that made them, because WebGL objects cannot be used with another context.
        var compile = function(type, src) {
            var s = gl.createShader(type);
            gl.shaderSource(s, src);
            gl.compileShader(s);
            return s;
        };
        var prog = gl.createProgram();
        // Clip coordinates from -1 to 1 become texture coordinates from 0 to 1 with y turned over:
        // p.y = 1 gives t.y = 0. The first raster row uploaded therefore appears at the top of the
        // canvas.
        gl.attachShader(
            prog,
            compile(
                gl.VERTEX_SHADER,
                'attribute vec2 p;varying vec2 t;void main(){t=vec2((p.x+1.0)*0.5,(1.0-p.y)*0.5);gl_Position=vec4(p,0.0,1.0);}'));
        gl.attachShader(
            prog,
            compile(
                gl.FRAGMENT_SHADER,
                'precision mediump float;varying vec2 t;uniform sampler2D s;void main(){gl_FragColor=texture2D(s,t);}'));
        gl.linkProgram(prog);
        var buf = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buf);
        // Four corners in strip order: the first three make one triangle and the last three the
        // other, together covering the whole canvas.
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([ -1, -1, 1, -1, -1, 1, 1, 1 ]),
                      gl.STATIC_DRAW);
        var tex = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, tex);
        // The default minifying filter needs mipmaps, which are never made here, and the texture
        // would then sample as black. Nearest sampling also keeps cell colours unmixed.
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        // WebGL 1 accepts a texture whose sides are not powers of two only with clamped edges, and
        // the raster may have any size.
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        st = {gl : gl, prog : prog, buf : buf, tex : tex, loc : gl.getAttribLocation(prog, 'p')};
        Module['korvaneBlit'] = st;
    }
    gl.viewport(0, 0, w, h);
    gl.useProgram(st.prog);
    gl.bindBuffer(gl.ARRAY_BUFFER, st.buf);
    gl.enableVertexAttribArray(st.loc);
    gl.vertexAttribPointer(st.loc, 2, gl.FLOAT, false, 0, 0);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, st.tex);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                  HEAPU8.subarray(px, px + w * h * 4));
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    return 0;
});
// clang-format on

extern "C" {

// The second argument is accepted but has no effect, and the result is 0 for every mode.
EMSCRIPTEN_KEEPALIVE int32_t cimbare_configure(int32_t mode, int32_t /*compression*/) {
    state().transmitter.configure(mode);
    return 0;
}

EMSCRIPTEN_KEEPALIVE int32_t cimbare_init_encode(int32_t name_ptr, int32_t name_len,
                                                 int32_t encode_id) {
    // The length is tested before the memory range. An empty name passes this check and is left to
    // the transmitter to judge.
    if (name_len < 0 || name_len > 255 || !in_memory(name_ptr, name_len)) return -1;
    return state().transmitter.init(memory<const uint8_t>(name_ptr, name_len), encode_id);
}

EMSCRIPTEN_KEEPALIVE int32_t cimbare_encode_bufsize() { return kEncodeChunk; }

// Feeds the file in pieces: call it after cimbare_init_encode, once per chunk, then once with len
// 0 to finish. That last call ignores buf_ptr and returns the result of finish instead of that of
// append.
EMSCRIPTEN_KEEPALIVE int32_t cimbare_encode(int32_t buf_ptr, int32_t len) {
    if (len < 0) return -1;
    if (len == 0) return state().transmitter.finish();
    if (!in_memory(buf_ptr, len)) return -1;
    return state().transmitter.append(memory<const uint8_t>(buf_ptr, len));
}

EMSCRIPTEN_KEEPALIVE int32_t cimbare_render() {
    Transmitter& tx = state().transmitter;
    const std::vector<uint8_t>* raster = tx.render();
    // No raster to draw gives 1, which keeps it apart from the blit's own results, 0 for drawn and
    // -1 for no usable canvas.
    if (raster == nullptr) return 1;
    return korvane_blit(raster->data(), tx.raster_width(), tx.raster_height());
}

EMSCRIPTEN_KEEPALIVE int32_t cimbare_next_frame() { return state().transmitter.next_frame(); }

EMSCRIPTEN_KEEPALIVE int32_t cimbard_configure_decode(int32_t mode) {
    // Any mode outside these four is stored as 0 rather than refused. The hint is handed to every
    // later scan until the next configure call.
    state().mode_hint = (mode == 68 || mode == 67 || mode == 66 || mode == 4) ? mode : 0;
    return 0;
}

EMSCRIPTEN_KEEPALIVE int32_t cimbard_get_bufsize() { return kDecodeBuffer; }

EMSCRIPTEN_KEEPALIVE int32_t cimbard_scan_extract_decode(int32_t img_ptr, int32_t w, int32_t h,
                                                         int32_t format, int32_t out_ptr,
                                                         int32_t out_cap) {
    // Format 4 means four bytes a pixel, as the size computation below assumes. The side limits
    // also reject zero and negative sizes before they are multiplied.
    if (format != 4 || w < kMinImageSide || h < kMinImageSide || w > kMaxImageSide ||
        h > kMaxImageSide)
        return -1;
    if (out_cap < kDecodeBuffer || !in_memory(out_ptr, out_cap)) return -1;
    // Widened before multiplying, so the product is not computed in 32 bits.
    const int64_t image_bytes = static_cast<int64_t>(w) * h * 4;
    if (!in_memory(img_ptr, image_bytes)) return -1;
    // The scanner is part of the shared state, so successive camera frames should go through the
    // same instance to profit from the last known position.
    return state().scanner.scan(memory<const uint8_t>(img_ptr, image_bytes).data(), w, h,
                                state().mode_hint, memory<uint8_t>(out_ptr, out_cap));
}

EMSCRIPTEN_KEEPALIVE int32_t cimbard_fountain_decode(int32_t buf_ptr, int32_t len) {
    // Only whole packets are accepted: an empty buffer or one with a partial packet at its end is
    // refused before the receiver sees it.
    if (len <= 0 || len % static_cast<int32_t>(kPacketSize) != 0 || !in_memory(buf_ptr, len))
        return -1;
    return state().receiver.feed(memory<const uint8_t>(buf_ptr, len));
}

EMSCRIPTEN_KEEPALIVE int32_t cimbard_get_filesize(int32_t id) {
    return state().receiver.file_size(id);
}

EMSCRIPTEN_KEEPALIVE int32_t cimbard_get_filename(int32_t id, int32_t buf_ptr, int32_t cap) {
    // A capacity of 0 is let through here, unlike in cimbard_decompress_read, but the pointer must
    // still lie within memory.
    if (cap < 0 || !in_memory(buf_ptr, cap)) return -1;
    return state().receiver.file_name(id, memory<uint8_t>(buf_ptr, cap));
}

EMSCRIPTEN_KEEPALIVE int32_t cimbard_get_decompress_bufsize() { return kReadChunk; }

// Hands out the content of file id in pieces of at most cap bytes. The suggested size is 65536,
// though any positive capacity that fits in memory is accepted.
EMSCRIPTEN_KEEPALIVE int32_t cimbard_decompress_read(int32_t id, int32_t buf_ptr, int32_t cap) {
    if (cap <= 0 || !in_memory(buf_ptr, cap)) return -1;
    return state().receiver.read(id, memory<uint8_t>(buf_ptr, cap));
}

EMSCRIPTEN_KEEPALIVE int32_t cimbard_get_report(int32_t buf_ptr, int32_t cap) {
    // A negative capacity gives 0 here, while a range outside memory gives -1, so callers can tell
    // the two apart.
    if (cap < 0) return 0;
    if (!in_memory(buf_ptr, cap)) return -1;
    return state().receiver.report(memory<uint8_t>(buf_ptr, cap));
}

}  // extern "C"
