// A short text that changes every second, drawn into a canvas instead of the document: a
// changed text in the document is laid out again, a canvas is only painted again. The
// canvas draws in the font and colour its own style gives it, at the screen's pixel ratio,
// with the text's baseline where a line box of the canvas's height puts it. The style is
// read once per canvas.
const looks = new WeakMap();

function lookOf(canvas) {
  let look = looks.get(canvas);
  if (!look) {
    const style = getComputedStyle(canvas);
    look = { font: `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`, color: style.color };
    looks.set(canvas, look);
  }
  return look;
}

// Draws `text` into `canvas`, whose box is `width` by `height` CSS pixels, at its left edge
// or, with `align` "right", ending at its right edge. Nothing here reads the layout: a read
// between the writes of one frame would make the browser lay out the page again for each
// canvas drawn. Where the browser gives no 2D context nothing is drawn.
export function drawText(canvas, text, { width, height, align = 'left' }) {
  const context = canvas.getContext('2d');
  if (!context) return;
  const ratio = window.devicePixelRatio || 1;
  const pixelsWide = Math.round(width * ratio);
  const pixelsHigh = Math.round(height * ratio);
  if (canvas.width !== pixelsWide || canvas.height !== pixelsHigh) {
    canvas.width = pixelsWide;
    canvas.height = pixelsHigh;
  }
  const { font, color } = lookOf(canvas);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, width, height);
  context.font = font;
  context.fillStyle = color;
  context.textAlign = align;
  context.textBaseline = 'alphabetic';
  const metrics = context.measureText(text);
  const ascent = Math.round(metrics.fontBoundingBoxAscent);
  const descent = Math.round(metrics.fontBoundingBoxDescent);
  context.fillText(text, align === 'right' ? width : 0, Math.floor((height - ascent - descent) / 2) + ascent);
}
