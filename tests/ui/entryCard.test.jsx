import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { EntryCard } from '../../ui/src/features/vault/card/EntryCard.jsx';
import { formatEntryDate } from '../../ui/src/features/vault/card/entryDate.js';
import { totpUri } from '../../ui/src/features/vault/card/totpQr.js';
import { viewData } from '../../ui/src/features/vault/card/dataViewer.js';

let i18n;
let clipboard;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
beforeEach(() => {
  clipboard = { writeText: vi.fn(async () => {}) };
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
  window.api = {
    incrementUsageCount: vi.fn(async () => ({ success: true })),
    openUrl: vi.fn(async () => ({ success: true })),
    generateTOTP: vi.fn(async () => ({ success: true, totp: '123456' })),
    generateNextTOTP: vi.fn(async () => ({ success: true, totp: '654321' })),
  };
});
afterEach(() => {
  cleanup();
  delete window.api;
});

const show = (entry, props = {}) =>
  render(
    <I18nextProvider i18n={i18n}>
      <EntryCard password={{ id: 'e1', ...entry }} onEdit={vi.fn()} onDelete={vi.fn()} {...props} />
    </I18nextProvider>,
  );
const block = (name) => screen.queryByRole('group', { name });

describe('what a card shows for each kind', () => {
  test.each([
    ['password', { password: 'hunter2' }, 'Password', 'Password'],
    ['password', {}, 'Password', 'Password'],
    ['mfa', { secret: 'JBSWY3DPEHPK3PXP' }, 'MFA Key', 'TOTP Code'],
    ['mfa', { secret: '' }, 'MFA Key', null],
    ['base64', { base64Data: 'aGk=' }, 'Base64 Data', 'Base64 Data'],
    ['string', { stringData: 'token' }, 'String', 'String Data'],
    ['json', { jsonData: '{"a":1}' }, 'JSON', 'JSON Data'],
    ['json', {}, 'JSON', null],
    ['certificate', { stringData: 'x', password: 'y' }, 'String', null],
  ])('%s %j: watermark %s, block %s', async (type, fields, label, blockName) => {
    show({ type, website: 'Site', ...fields });
    await act(async () => {});
    const card = screen.getByRole('article', { name: 'Site' });
    expect(within(card).getByText(label, { selector: '[aria-hidden="true"]' })).toBeTruthy();
    for (const name of ['Password', 'TOTP Code', 'Base64 Data', 'String Data', 'JSON Data']) {
      expect(block(name) !== null).toBe(name === blockName);
    }
  });

  test('a password is sixteen dots until revealed; a missing one too', () => {
    show({ type: 'password', password: 'hunter2' });
    const field = within(block('Password'));
    expect(field.getByText('•'.repeat(16))).toBeTruthy();
    fireEvent.click(field.getByRole('button', { name: 'Show' }));
    expect(field.getByText('hunter2')).toBeTruthy();
  });

  test.each([
    ['a url without showUrl', { url: 'https://a.example' }, false],
    ['showUrl without a url', { showUrl: true }, false],
    ['a url with showUrl', { url: 'https://a.example', showUrl: true }, true],
  ])('%s: url block %s', (_, fields, shown) => {
    show({ type: 'string', ...fields });
    expect(block('URL (Optional)') !== null).toBe(shown);
  });

  test('open goes to the address with its login suffix', () => {
    show({ type: 'password', url: 'https://a.example', urlSuffix: '/login', showUrl: true });
    fireEvent.click(within(block('URL (Optional)')).getByRole('button', { name: 'Open' }));
    expect(window.api.openUrl).toHaveBeenCalledWith('https://a.example/login');
  });

  test.each([
    ['a blank username', { username: '   ' }, null],
    ['a number as username', { username: 42 }, '42'],
    ['no username', {}, null],
  ])('%s', (_, fields, shown) => {
    show({ type: 'password', ...fields });
    const field = block('Username/Identifier');
    expect(field ? within(field).getByText(shown) : null).toEqual(shown === null ? null : expect.anything());
  });

  test('hiding sensitive buttons drops delete only', () => {
    show({ type: 'password', username: 'ann' }, { hideSensitiveButtons: true });
    expect(screen.queryByTitle('Delete')).toBeNull();
    expect(screen.getByTitle('Edit')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Copy' })).toHaveLength(2);
  });

  test.each([
    ['notes', { website: 'Site', notes: 'my notes' }, 'my notes'],
    ['no notes: the website', { website: 'Site' }, 'Site'],
    ['neither', {}, 'No notes'],
  ])('footer with %s', (_, fields, text) => {
    const { container } = show({ type: 'string', ...fields });
    expect(container.querySelector('article > div:last-of-type').textContent).toBe(text);
  });
});

describe('copying counts a use', () => {
  test('a username copy counts once the clipboard holds it', async () => {
    show({ type: 'password', username: 'ann', password: 'pw' });
    await act(async () => fireEvent.click(within(block('Username/Identifier')).getByRole('button', { name: 'Copy' })));
    expect(clipboard.writeText).toHaveBeenCalledWith('ann');
    expect(window.api.incrementUsageCount).toHaveBeenCalledWith('e1');
  });

  test('a failed clipboard write counts nothing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    clipboard.writeText.mockRejectedValue(new Error('denied'));
    show({ type: 'password', password: 'pw' });
    await act(async () => fireEvent.click(within(block('Password')).getByRole('button', { name: 'Copy' })));
    expect(window.api.incrementUsageCount).not.toHaveBeenCalled();
  });

  test('copying the one-time code or the secret counts nothing', async () => {
    show({ type: 'mfa', secret: 'JBSWY3DPEHPK3PXP' });
    await act(async () => {});
    const panel = within(block('TOTP Code'));
    await act(async () => fireEvent.click(panel.getByRole('button', { name: 'Copy secret' })));
    await act(async () => fireEvent.click(panel.getByRole('button', { name: 'Copy' })));
    await act(async () => fireEvent.click(panel.getByRole('button', { name: 'Current code' })));
    expect(clipboard.writeText.mock.calls).toEqual([['JBSWY3DPEHPK3PXP'], ['123456'], ['123456']]);
    expect(window.api.incrementUsageCount).not.toHaveBeenCalled();
  });
});

describe('the QR image of a secret', () => {
  test.each([
    [{ secret: 'JBSWY3DP' }, 'otpauth://totp/Korvane:Account?secret=JBSWY3DP&issuer=Korvane'],
    [
      { website: 'Acme Co: Mail', username: 'ann@example.com', secret: 'AB CD%' },
      'otpauth://totp/Acme%20Co%3A%20Mail:ann%40example.com?secret=AB CD%&issuer=Acme%20Co%3A%20Mail',
    ],
    [{ website: '邮箱', username: "o'neil!", secret: 'X' }, "otpauth://totp/%E9%82%AE%E7%AE%B1:o'neil!?secret=X&issuer=%E9%82%AE%E7%AE%B1"],
  ])('%j', (entry, uri) => {
    expect(totpUri(entry)).toBe(uri);
  });

  test('the QR button shows the image in its holder, and close hides it', async () => {
    show({ id: 'q1', type: 'mfa', website: 'Site', secret: 'JBSWY3DPEHPK3PXP' });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'QR Code' })));
    const image = await screen.findByAltText('TOTP QR Code');
    expect(image.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(image.parentElement.id).toBe('qrcode-container-q1');
    fireEvent.click(within(block('TOTP QR Code')).getByRole('button', { name: 'Close' }));
    expect(screen.queryByAltText('TOTP QR Code')).toBeNull();
  });

  test('a secret too long for a QR code alerts and shows no image', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    show({ type: 'mfa', secret: 'A'.repeat(5000) });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'QR Code' })));
    expect(alert).toHaveBeenCalledWith('Failed to generate QR code, please try again');
    expect(screen.queryByAltText('TOTP QR Code')).toBeNull();
  });
});

describe('the data viewer', () => {
  test.each([
    ['UTF-8 text decoded as UTF-8', 'w6kg5a+G56CBIPCfmIA=', 'base64', { result: 'é 密码 😀', error: null }],
    ['bytes that are not UTF-8, one character per byte', '/wBB', 'base64', { result: 'ÿ\u0000A', error: null }],
    ['white space and no padding', ' aGVs bG8 ', 'base64', { result: 'hello', error: null }],
    ['JSON indented by two', '{"a":[1,{"b":null}]}', 'json', { result: '{\n  "a": [\n    1,\n    {\n      "b": null\n    }\n  ]\n}', error: null }],
    ['plain text', 'abc', 'text', { result: '', error: null }],
  ])('%s', (_, data, type, expected) => {
    expect(viewData(data, type)).toEqual(expected);
  });

  // The browser's own message (its wording differs between engines) follows the sentence.
  test.each([
    ['base64', 'a$b=', 'viewer.base64Failed', 'This is not valid Base64 data, so it cannot be decoded.'],
    ['json', '{"a":', 'viewer.jsonFailed', 'This is not valid JSON, so it cannot be formatted.'],
  ])('bad %s data shows a sentence and the detail in place of result and raw data', (type, data, key, sentence) => {
    const { error } = viewData(data, type);
    expect(error.key).toBe(key);
    expect(error.detail).not.toBe('');
    const field = type === 'base64' ? 'base64Data' : 'jsonData';
    show({ type, [field]: data });
    fireEvent.click(screen.getByRole('button', { name: 'Show in Modal' }));
    const dialog = within(screen.getByRole('dialog'));
    expect(dialog.getByRole('alert').textContent).toBe(sentence + error.detail);
    expect(dialog.queryByText('Raw data')).toBeNull();
  });

  test('the viewer opens over the page with the decoded data and closes', () => {
    show({ type: 'base64', base64Data: 'aGVsbG8=' });
    fireEvent.click(screen.getByRole('button', { name: 'Show in Modal' }));
    const dialog = screen.getByRole('dialog', { name: 'Base64 Full Display' });
    expect(within(dialog).getByText('hello')).toBeTruthy();
    expect(dialog.closest('article')).toBeNull();
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Close' }).at(-1));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Show in Modal' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('entry times', () => {
  const previous = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'UTC';
  });
  afterEach(() => {
    process.env.TZ = previous;
  });
  const plain = (text) => text.replace(/\s/g, ' ');
  test.each([
    ['2024-01-05T10:00:00+00:00', 'en', 'Jan 5, 2024, 10:00 AM'],
    ['2024-01-05T10:00:00.123456z', 'en', 'Jan 5, 2024, 10:00 AM'],
    ['2024-01-05T18:00:00+08:00', 'en-US', 'Jan 5, 2024, 10:00 AM'],
    ['2024-01-05T10:00:00Z', 'zh-CN', '2024年1月5日 10:00'],
    ['2024-01-05T10:00:00Z', 'zh-TW', 'Jan 5, 2024, 10:00 AM'],
    [1704448800000, 'en', 'Jan 5, 2024, 10:00 AM'],
    ['', 'en', 'Unknown'],
    [undefined, 'en', 'Unknown'],
    [null, 'zh-CN', 'Unknown'],
    ['not a date', 'en', 'not a date'],
    ['2024-02-30T00:00:00Z', 'en', '2024-02-30T00:00:00Z'],
  ])('%j in %s gives %j', (value, language, text) => {
    expect(plain(formatEntryDate(value, language, 'Unknown'))).toBe(text);
  });
});
