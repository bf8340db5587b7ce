// Writes barcode frames as a Y4M video that Chromium's fake camera plays in a loop: each
// frame is warped with a perspective tilt into a 1280 x 720 scene, blurred like an
// out-of-focus lens and stored as 4:2:0 (BT.601 full range, as C420jpeg expects).
import { openSync, writeSync, closeSync } from 'node:fs';

// The homography that maps the unit square's corners (0,0) (1,0) (1,1) (0,1) onto `quad`
// (four [x, y] points in the same order); from Heckbert's square-to-quad mapping.
function squareToQuad([[x0, y0], [x1, y1], [x2, y2], [x3, y3]]) {
  const sx = x0 - x1 + x2 - x3;
  const sy = y0 - y1 + y2 - y3;
  const dx1 = x1 - x2;
  const dx2 = x3 - x2;
  const dy1 = y1 - y2;
  const dy2 = y3 - y2;
  const det = dx1 * dy2 - dx2 * dy1;
  const g = (sx * dy2 - dx2 * sy) / det;
  const h = (dx1 * sy - sx * dy1) / det;
  return [x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1];
}

function invert3([a, b, c, d, e, f, g, h, i]) {
  const A = e * i - f * h;
  const B = -(d * i - f * g);
  const C = d * h - e * g;
  const det = a * A + b * B + c * C;
  return [A, -(b * i - c * h), b * f - c * e, B, a * i - c * g, -(a * f - c * d), C, -(a * h - b * g), a * e - b * d].map((v) => v / det);
}

function gaussianKernel(sigma) {
  const radius = Math.ceil(sigma * 3);
  const k = [];
  for (let i = -radius; i <= radius; i += 1) k.push(Math.exp(-(i * i) / (2 * sigma * sigma)));
  const sum = k.reduce((a, b) => a + b, 0);
  return k.map((v) => v / sum);
}

// Separable blur, in place, of the box [x0, x1) x [y0, y1) of an RGB float image.
function blur(rgb, w, h, kernel, [x0, y0, x1, y1]) {
  const r = (kernel.length - 1) / 2;
  const tmp = rgb.slice();
  const pass = (src, dst, step, limit, along) => {
    for (let y = y0; y < y1; y += 1)
      for (let x = x0; x < x1; x += 1) {
        const at = along === 'x' ? x : y;
        const o = (y * w + x) * 3;
        let s0 = 0;
        let s1 = 0;
        let s2 = 0;
        for (let k = -r; k <= r; k += 1) {
          const q = o + (Math.min(limit - 1, Math.max(0, at + k)) - at) * step;
          const f = kernel[k + r];
          s0 += f * src[q];
          s1 += f * src[q + 1];
          s2 += f * src[q + 2];
        }
        dst[o] = s0;
        dst[o + 1] = s1;
        dst[o + 2] = s2;
      }
  };
  pass(rgb, tmp, 3, w, 'x');
  pass(tmp, rgb, 3 * w, h, 'y');
}

// The integer box around `quad`, widened by `margin` and kept inside the picture.
function boxAround(quad, margin, w, h) {
  const xs = quad.map(([x]) => x);
  const ys = quad.map(([, y]) => y);
  return [
    Math.max(0, Math.floor(Math.min(...xs)) - margin),
    Math.max(0, Math.floor(Math.min(...ys)) - margin),
    Math.min(w, Math.ceil(Math.max(...xs)) + margin),
    Math.min(h, Math.ceil(Math.max(...ys)) + margin),
  ];
}

// A grey desk, lighter to the right and the bottom.
function background(w, h) {
  const rgb = new Float32Array(w * h * 3);
  for (let y = 0; y < h; y += 1)
    for (let x = 0; x < w; x += 1) {
      const o = (y * w + x) * 3;
      const shade = 70 + (40 * x) / w + (20 * y) / h;
      rgb[o] = shade;
      rgb[o + 1] = shade;
      rgb[o + 2] = shade + 8;
    }
  return rgb;
}

// One scene picture: the barcode frame warped onto `quad` over the desk, sampled bilinearly.
function scene(frame, desk, toSource, [bx0, by0, bx1, by1], w) {
  const rgb = desk.slice();
  const [a, b, c, d, e, f, g, hh, i] = toSource;
  const { width: fw, height: fh, rgba } = frame;
  for (let y = by0; y < by1; y += 1)
    for (let x = bx0; x < bx1; x += 1) {
      const z = g * x + hh * y + i;
      const u = (a * x + b * y + c) / z;
      const v = (d * x + e * y + f) / z;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      const sx = Math.min(fw - 1, Math.max(0, u * fw - 0.5));
      const sy = Math.min(fh - 1, Math.max(0, v * fh - 0.5));
      const x0 = Math.floor(sx);
      const y0 = Math.floor(sy);
      const x1 = Math.min(fw - 1, x0 + 1);
      const y1 = Math.min(fh - 1, y0 + 1);
      const fx = sx - x0;
      const fy = sy - y0;
      const p00 = (y0 * fw + x0) * 4;
      const p01 = (y0 * fw + x1) * 4;
      const p10 = (y1 * fw + x0) * 4;
      const p11 = (y1 * fw + x1) * 4;
      const o = (y * w + x) * 3;
      for (let ch = 0; ch < 3; ch += 1) {
        const top = rgba[p00 + ch] * (1 - fx) + rgba[p01 + ch] * fx;
        const bottom = rgba[p10 + ch] * (1 - fx) + rgba[p11 + ch] * fx;
        rgb[o + ch] = top * (1 - fy) + bottom * fy;
      }
    }
  return rgb;
}

function yuv420(rgb, w, h) {
  const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));
  const out = Buffer.alloc(w * h * 1.5);
  for (let i = 0; i < w * h; i += 1) out[i] = clamp(0.299 * rgb[i * 3] + 0.587 * rgb[i * 3 + 1] + 0.114 * rgb[i * 3 + 2]);
  const cw = w / 2;
  const ch = h / 2;
  for (let y = 0; y < ch; y += 1)
    for (let x = 0; x < cw; x += 1) {
      let cb = 0;
      let cr = 0;
      for (let k = 0; k < 4; k += 1) {
        const o = ((2 * y + (k >> 1)) * w + 2 * x + (k & 1)) * 3;
        cb += 128 - 0.168736 * rgb[o] - 0.331264 * rgb[o + 1] + 0.5 * rgb[o + 2];
        cr += 128 + 0.5 * rgb[o] - 0.418688 * rgb[o + 1] - 0.081312 * rgb[o + 2];
      }
      out[w * h + y * cw + x] = clamp(cb / 4);
      out[w * h + cw * ch + y * cw + x] = clamp(cr / 4);
    }
  return out;
}

// `frames`: [{width, height, rgba}]. The barcode fills about 60 % of the picture height, its
// left edge leaning away (a tilt of about 15 degrees) and the whole turned by 3 degrees.
export function writeCameraY4m(path, frames, { width = 1280, height = 720, fps = 24, repeat = 2, blurSigma = 1 } = {}) {
  const { width: fw, height: fh } = frames[0];
  const tall = height * 0.6;
  const wide = (tall * fw) / fh;
  const cx = width / 2;
  const cy = height / 2;
  const lean = 0.88;
  const corners = [
    [-wide / 2, (-tall / 2) * lean],
    [wide / 2, -tall / 2],
    [wide / 2, tall / 2],
    [-wide / 2, (tall / 2) * lean],
  ];
  const turn = (3 * Math.PI) / 180;
  const quad = corners.map(([x, y]) => [cx + x * Math.cos(turn) - y * Math.sin(turn), cy + x * Math.sin(turn) + y * Math.cos(turn)]);
  const kernel = gaussianKernel(blurSigma);
  const toSource = invert3(squareToQuad(quad));
  const box = boxAround(quad, kernel.length, width, height);
  const desk = background(width, height);
  const fd = openSync(path, 'w');
  try {
    writeSync(fd, `YUV4MPEG2 W${width} H${height} F${fps}:1 Ip A1:1 C420jpeg\n`);
    for (const frame of frames) {
      const rgb = scene(frame, desk, toSource, box, width);
      blur(rgb, width, height, kernel, box);
      const planes = yuv420(rgb, width, height);
      for (let i = 0; i < repeat; i += 1) {
        writeSync(fd, 'FRAME\n');
        writeSync(fd, planes);
      }
    }
  } finally {
    closeSync(fd);
  }
}
