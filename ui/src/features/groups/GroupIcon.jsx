import { groupIconUrl, splitIconValue } from './catalogue.js';

// A group icon drawn as a CSS mask: a box of `size` pixels in `color`, shaped by the icon
// file, so any icon takes any colour. `bare` says how a value without "/" is shown:
// "system" draws the System icon of that name, "text" shows the value as text.
// A missing file leaves the box empty (the server answers it as not found).
export function GroupIcon({ icon, color, size = 16, bare = 'system', className = '' }) {
  const value = typeof icon === 'string' ? icon : '';
  if (bare === 'text' && !value.includes('/')) {
    return (
      <span className={className} style={{ color, fontSize: size, lineHeight: 1 }}>
        {value}
      </span>
    );
  }
  const { folder, name } = splitIconValue(value);
  const mask = `url("${groupIconUrl(folder, name)}")`;
  return (
    <span
      aria-hidden="true"
      className={className}
      style={{
        display: 'inline-block',
        flexShrink: 0,
        width: size,
        height: size,
        backgroundColor: color,
        maskImage: mask,
        WebkitMaskImage: mask,
        maskSize: '100% 100%',
        WebkitMaskSize: '100% 100%',
        maskRepeat: 'no-repeat',
        WebkitMaskRepeat: 'no-repeat',
      }}
    />
  );
}
