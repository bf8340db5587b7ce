import { qrPngDataUrl } from '../../../lib/qr.js';
import { DEFAULT_ACCOUNT, DEFAULT_ISSUER } from '../totp/panelTexts.js';

export function totpIssuer(entry) {
  return entry.website || DEFAULT_ISSUER;
}

export function totpAccount(entry) {
  return entry.username || DEFAULT_ACCOUNT;
}

// The Key URI of an entry's secret. Issuer and account are percent-encoded; the secret goes
// in as stored. Algorithm, digits and period are left at their defaults (SHA-1, 6, 30 s),
// which is what the host computes.
export function totpUri(entry) {
  const issuer = encodeURIComponent(totpIssuer(entry));
  const account = encodeURIComponent(totpAccount(entry));
  return `otpauth://totp/${issuer}:${account}?secret=${entry.secret}&issuer=${issuer}`;
}

// The QR image of the entry's secret as a PNG data URL (256 pixels, a 2-module margin), or
// null when it cannot be drawn.
export async function buildTotpQrDataUrl(entry) {
  try {
    return await qrPngDataUrl(totpUri(entry), { width: 256, margin: 2 });
  } catch (e) {
    console.error('前端生成二维码失败:', e);
    return null;
  }
}
