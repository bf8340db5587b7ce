// How an icon file is drawn: a colour class such as "text-blue-500" turns the icon into a
// mask filled with the text colour; without one it is a plain image.
const COLOUR_CLASS = /^text-[a-z]+-\d+$/;

export function iconDrawing(path, className = 'w-5 h-5') {
  const url = `/icons/${path}.svg`;
  const classes = className.split(/\s+/).filter(Boolean);
  const colours = classes.filter((c) => COLOUR_CLASS.test(c));
  if (colours.length === 0) return { kind: 'image', url, className };
  return { kind: 'mask', url, className: [...classes.filter((c) => !COLOUR_CLASS.test(c)), colours[0]].join(' ') };
}
