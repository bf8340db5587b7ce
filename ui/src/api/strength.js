// The five-point password score used by the command layer and the strength meter.

const LEVELS = ['很弱', '弱', '中等', '强', '很强'];

// One point each: at least 8 characters, at least 12, lower and upper case ASCII letters,
// a digit, a character that is neither an ASCII letter nor a digit.
export function scorePassword(password) {
  const text = typeof password === 'string' ? password : '';
  const checks = [
    text.length >= 8,
    text.length >= 12,
    /[a-z]/.test(text) && /[A-Z]/.test(text),
    /[0-9]/.test(text),
    /[^A-Za-z0-9]/.test(text),
  ];
  const strength = checks.filter(Boolean).length;
  return { strength, level: LEVELS[Math.min(strength, 4)], score: 20 * strength };
}

// The meter's three tiers and bar width (score out of 5) for a five-point count: 0-2 weak,
// 3 medium, 4 strong, 5 very strong.
export function meterReading(strength) {
  const tier = strength <= 2 ? 'weak' : strength === 3 ? 'medium' : strength === 4 ? 'strong' : 'veryStrong';
  return { tier, percent: (Math.max(0, Math.min(strength, 5)) / 5) * 100 };
}
