// QR codes in the page: drawing a text as a PNG image (qrcode) and reading the text back
// from an image the user pasted or chose (jsQR).
import QRCode from 'qrcode';
import jsQR from 'jsqr';

// The text as a PNG data URL, `width` pixels wide with a quiet margin of `margin` modules,
// at the library's default error-correction level M. Rejects with the library's error
// (for example a text too long for any QR version).
export function qrPngDataUrl(text, { width = 256, margin = 2, dark = '#000000', light = '#FFFFFF' } = {}) {
  return QRCode.toDataURL(text, { errorCorrectionLevel: 'M', width, margin, color: { dark, light } });
}

// The text of the first QR code found in RGBA pixels ({data, width, height}, as a canvas's
// getImageData gives them), or null when there is none.
export function decodeQrPixels({ data, width, height }) {
  const found = jsQR(data, width, height);
  return found ? found.data : null;
}

function loadImage(url) {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => resolve(null);
    image.src = url;
  });
}

// The text of the QR code in an image file or blob, or null when the image does not load
// or holds no code. Drawing and reading the pixels happen at the image's own size; a
// failure there rejects.
export async function decodeQrImage(blob) {
  const url = URL.createObjectURL(blob);
  try {
    const image = await loadImage(url);
    if (!image || image.naturalWidth === 0 || image.naturalHeight === 0) return null;
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    return decodeQrPixels(context.getImageData(0, 0, canvas.width, canvas.height));
  } finally {
    URL.revokeObjectURL(url);
  }
}
