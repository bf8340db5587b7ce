import { joinClasses } from '../utils/joinClasses.js';

// Icons drawn as a mask over the text colour: one plain element each instead of an inline
// SVG. A browser visits every SVG root of the document at each frame it draws, on screen or
// not, so a list of thousands of cards with a handful of inline icons each pays for tens of
// thousands of them at every frame, also while nobody touches the page. The drawing is the
// icon component's own (a Heroicons outline), turned into markup once per icon.

// React prop names whose SVG attribute is not the kebab-case spelling.
const KEPT_NAMES = new Set(['viewBox']);
const SKIPPED_PROPS = new Set(['children', 'className', 'ref', 'title', 'titleId']);

const attributeName = (prop) => (KEPT_NAMES.has(prop) ? prop : prop.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`));
const escapeAttribute = (value) => String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// The SVG markup of a React element tree of plain SVG elements. The drawing is a mask, so it
// is drawn in black wherever the icon takes the current colour.
export function svgMarkup(element) {
  if (element === null || element === undefined || element === false) return '';
  if (Array.isArray(element)) return element.map(svgMarkup).join('');
  if (typeof element !== 'object') return escapeAttribute(element);
  const { type, props } = element;
  const attributes = Object.entries(props ?? {})
    .filter(([name, value]) => !SKIPPED_PROPS.has(name) && !name.startsWith('aria-') && !name.startsWith('data-') && value !== undefined && value !== null)
    .map(([name, value]) => ` ${attributeName(name)}="${escapeAttribute(value === 'currentColor' ? '#000' : value)}"`)
    .join('');
  const xmlns = type === 'svg' && !props?.xmlns ? ' xmlns="http://www.w3.org/2000/svg"' : '';
  return `<${type}${xmlns}${attributes}>${svgMarkup(props?.children)}</${type}>`;
}

// The element tree an icon component draws with no props: a forwardRef component (the
// Heroicons) or a plain function component.
function drawingOf(Icon) {
  return typeof Icon.render === 'function' ? Icon.render({}, null) : Icon({});
}

let sheet = null;
let made = 0;

// A class whose `--mask-icon` is the icon's drawing, made on first use.
function maskClass(Icon) {
  if (!sheet) {
    const style = document.createElement('style');
    style.dataset.maskIcons = '';
    document.head.append(style);
    sheet = style.sheet;
  }
  made += 1;
  const name = `mask-icon-${made}`;
  const url = `url("data:image/svg+xml,${encodeURIComponent(svgMarkup(drawingOf(Icon)))}")`;
  sheet.insertRule(`.${name} { --mask-icon: ${url}; }`, sheet.cssRules.length);
  return name;
}

const components = new WeakMap();

// The component drawing `Icon` as a mask of the size `className` gives (h-5 w-5 without one),
// hidden from assistive technology as the inline icons were; one per icon.
export function maskIcon(Icon) {
  if (components.has(Icon)) return components.get(Icon);
  let name = null;
  function MaskIcon({ className = 'h-5 w-5' }) {
    name ??= maskClass(Icon);
    return <span aria-hidden="true" className={joinClasses('mask-icon', name, className)} />;
  }
  MaskIcon.displayName = `MaskIcon(${Icon.displayName ?? Icon.name ?? 'icon'})`;
  components.set(Icon, MaskIcon);
  return MaskIcon;
}
