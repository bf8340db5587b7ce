import { iconDrawing } from '../utils/iconDrawing.js';

// An icon of the page's icon set; tinted by its text colour when `className` names one.
export function PathIcon({ path, className = 'w-5 h-5' }) {
  const drawing = iconDrawing(path, className);
  if (drawing.kind === 'image') return <img src={drawing.url} alt="" className={drawing.className} />;
  const mask = `url("${drawing.url}") center / contain no-repeat`;
  return (
    <span
      aria-hidden="true"
      className={drawing.className}
      style={{ display: 'inline-block', backgroundColor: 'currentColor', mask, WebkitMask: mask }}
    />
  );
}
