import { describe, expect, test } from 'vitest';
import { PNG } from 'pngjs';
import { decodeQrPixels, qrPngDataUrl } from '../../ui/src/lib/qr.js';

function pixelsOf(dataUrl) {
  expect(dataUrl.startsWith('data:image/png;base64,')).toBe(true);
  return PNG.sync.read(Buffer.from(dataUrl.slice('data:image/png;base64,'.length), 'base64'));
}

describe('QR images', () => {
  test.each([
    ['an otpauth address', 'otpauth://totp/Example%20Co%3A:alice%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example%20Co%3A'],
    ['text outside ASCII', '密码 – ü'],
    ['a single character', 'x'],
  ])('%s reads back from its PNG', async (_, text) => {
    const png = pixelsOf(await qrPngDataUrl(text));
    expect([png.width, png.height]).toEqual([256, 256]);
    expect(decodeQrPixels({ data: new Uint8ClampedArray(png.data), width: png.width, height: png.height })).toBe(text);
  });

  test('the image is black on white with a quiet border', async () => {
    const png = pixelsOf(await qrPngDataUrl('border'));
    const at = (x, y) => Array.from(png.data.slice((y * png.width + x) * 4, (y * png.width + x) * 4 + 4));
    expect(at(0, 0)).toEqual([255, 255, 255, 255]);
    // The top-left finder pattern starts right after the two-module margin.
    const colours = new Set();
    for (let x = 0; x < png.width; x += 1) colours.add(at(x, 40).join(','));
    expect([...colours].sort()).toEqual(['0,0,0,255', '255,255,255,255']);
  });

  test('a text too long for any QR code rejects', async () => {
    await expect(qrPngDataUrl('x'.repeat(5000))).rejects.toThrow();
  });

  test('pixels without a code give null', () => {
    const width = 64;
    const data = new Uint8ClampedArray(width * width * 4).fill(255);
    expect(decodeQrPixels({ data, width, height: width })).toBeNull();
  });
});
