// Reading RFC 3339 date-times the way the host does, so the page and the host agree on
// which texts are times. The web view's own Date parser is not used: JavaScriptCore and V8
// disagree on forms such as a lower-case "z" or a U+2212 minus in the offset.
//
// Accepted form, nothing before or after it: YYYY-MM-DD, then "T", "t" or a space, then
// hh:mm:ss, then optionally "." and one or more digits (digits past the ninth are read and
// ignored), then "Z", "z" or a sign ("+", "-" or U+2212) with hh:mm. All digits are ASCII.
// Ranges: month 01-12, day within its month (Gregorian leap years), hour 00-23, minute
// 00-59, second 00-60 (60 is a leap second), offset hours 00-23 and minutes 00-59.

const FORM =
  /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:([Zz])|([+\-\u2212])(\d{2}):(\d{2}))$/;

const DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function isLeapYear(year) {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year, month) {
  return month === 2 && isLeapYear(year) ? 29 : DAYS[month - 1];
}

// The instant `text` names, as {seconds, nanos}: whole seconds since 1970-01-01T00:00:00Z
// (negative before it) and nanoseconds. A leap second is held as the last ordinary second
// of its minute with nanos from 1,000,000,000 up. Anything outside the form gives null.
export function parseRfc3339(text) {
  if (typeof text !== 'string') return null;
  const m = FORM.exec(text);
  if (!m) return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 60) return null;
  let offset = 0;
  if (m[9] !== undefined) {
    const offsetHours = Number(m[10]);
    const offsetMinutes = Number(m[11]);
    if (offsetHours > 23 || offsetMinutes > 59) return null;
    offset = (m[9] === '+' ? 1 : -1) * (offsetHours * 3600 + offsetMinutes * 60);
  }
  let nanos = m[7] === undefined ? 0 : Number(m[7].slice(0, 9).padEnd(9, '0'));
  let wholeSecond = second;
  if (second === 60) {
    wholeSecond = 59;
    nanos += 1e9;
  }
  // Date.UTC reads years 0-99 as 1900-1999, so the year is set on its own.
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  date.setUTCHours(hour, minute, wholeSecond, 0);
  return { seconds: date.getTime() / 1000 - offset, nanos };
}

// Milliseconds since the Unix epoch of `text`, or NaN when it is not an RFC 3339 date-time.
export function rfc3339Millis(text) {
  const instant = parseRfc3339(text);
  return instant === null ? NaN : instant.seconds * 1000 + Math.floor(instant.nanos / 1e6);
}
