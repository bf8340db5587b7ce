import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { AddEntryForm } from '../../ui/src/features/vault/AddEntryForm.jsx';
import { EditEntryForm } from '../../ui/src/features/vault/EditEntryForm.jsx';
import { decodeQrImage } from '../../ui/src/lib/qr.js';

vi.mock('../../ui/src/lib/qr.js', () => ({ decodeQrImage: vi.fn() }));

const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
const GROUPS = [
  { id: 'g1', name: 'Work', color: '#EF4444', icon: 'Finance/wallet-fill', iconColor: '#ffffff', order: 0 },
  { id: 'g2', name: 'Home', color: '#10B981', icon: 'H', iconColor: '', order: 1 },
];

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
beforeEach(() => {
  decodeQrImage.mockReset();
  window.api = {
    getGroups: vi.fn(async () => GROUPS),
    getSettings: vi.fn(async () => ({ success: true, settings: { ui: { showPasswordStrength: true } } })),
    generatePassword: vi.fn(async () => 'Host-Generated-16'),
    checkPasswordStrength: vi.fn(async (p) => ({ strength: p.length >= 12 ? 5 : 1, level: '', score: 0 })),
    generateTOTP: vi.fn(async () => ({ success: true, totp: '123456' })),
    generateNextTOTP: vi.fn(async () => ({ success: true, totp: '654321' })),
  };
  vi.spyOn(window, 'alert').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  delete window.api;
});

const show = (ui) => render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>);

function openAdd() {
  const onSave = vi.fn();
  show(<AddEntryForm onClose={vi.fn()} onSave={onSave} />);
  return onSave;
}

function openEdit(entry) {
  const onSave = vi.fn();
  show(<EditEntryForm password={entry} onClose={vi.fn()} onSave={onSave} />);
  return onSave;
}

async function choose(selectLabel, optionText) {
  fireEvent.click(screen.getByRole('button', { name: selectLabel }));
  const list = await screen.findByRole('listbox', { name: selectLabel });
  fireEvent.click(within(list).getByText(optionText));
}

const type = (label, value) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const submit = () => fireEvent.submit(screen.getByRole('button', { name: /Save/ }).closest('form'));
const paste = (label, data) => fireEvent.paste(screen.getByLabelText(label), { clipboardData: data });
const textClipboard = (text) => ({ getData: (kind) => (kind === 'text/plain' ? text : ''), items: [] });

describe('AddEntryForm', () => {
  test('switching from password to mfa after typing a password sends no password', async () => {
    const onSave = openAdd();
    type('Website/Name', 'site');
    type('Password', 'typed secret');
    await choose('Data Type', 'MFA Key');
    expect(screen.queryByLabelText('Password')).toBeNull();
    expect(screen.queryByLabelText('Username/Identifier')).toBeNull();
    type('MFA Secret', SECRET);
    submit();
    expect(onSave).toHaveBeenCalledTimes(1);
    const record = onSave.mock.calls[0][0];
    expect(record).toMatchObject({ type: 'mfa', secret: SECRET, website: 'site', description: 'site', groupId: null });
    expect(record).not.toHaveProperty('password');
    expect(record).not.toHaveProperty('username');
  });

  test('choosing a group stores its id; choosing ungrouped stores null', async () => {
    const onSave = openAdd();
    await waitFor(() => expect(window.api.getGroups).toHaveBeenCalled());
    await choose('Group (Optional)', 'Work');
    submit();
    expect(onSave.mock.calls[0][0].groupId).toBe('g1');
    await choose('Group (Optional)', 'Ungrouped');
    submit();
    expect(onSave.mock.calls[1][0].groupId).toBeNull();
  });

  test.each([
    ['shown when the setting is on', true, 'Very Strong'],
    ['never shown when the setting is off', false, null],
  ])('the strength meter is %s', async (_, setting, word) => {
    window.api.getSettings = vi.fn(async () => ({ success: true, settings: { ui: { showPasswordStrength: setting } } }));
    openAdd();
    await waitFor(() => expect(window.api.getSettings).toHaveBeenCalledTimes(1));
    type('Password', 'Long-enough-1234');
    await waitFor(() => expect(window.api.checkPasswordStrength).toHaveBeenCalledWith('Long-enough-1234'));
    if (word) expect(await screen.findByText(word)).toBeTruthy();
    else expect(screen.queryByRole('meter')).toBeNull();
    type('Password', '');
    expect(screen.queryByRole('meter')).toBeNull();
  });

  test('Generate fills the password from the host, or locally when the host fails', async () => {
    openAdd();
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    await waitFor(() => expect(screen.getByLabelText('Password').value).toBe('Host-Generated-16'));
    window.api.generatePassword = vi.fn(async () => {
      throw 'password_length_too_large';
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    await waitFor(() => expect(screen.getByLabelText('Password').value).toMatch(/^[a-zA-Z0-9!@#$%^&*]{16}$/));
    expect(log).toHaveBeenCalledWith('生成密码失败:', 'password_length_too_large');
    expect(window.alert).not.toHaveBeenCalled();
  });

  test.each([
    ['look-alikes excluded, short, no capitals or symbols', { defaultLength: 8, includeUppercase: false, includeSymbols: false, excludeSimilar: true }, /^[a-km-z2-9]{8}$/, false],
    ['a custom set', { defaultLength: 12, customCharset: 'ab' }, /^[ab]{12}$/, false],
    ['every class, nothing excluded', { defaultLength: 24, excludeSimilar: false }, /^Host-Generated-16$/, true],
  ])('Generate follows the stored generator settings: %s', async (_name, generator, shape, host) => {
    const stored = { includeUppercase: true, includeLowercase: true, includeNumbers: true, includeSymbols: true, customCharset: '', ...generator };
    window.api.getSettings = vi.fn(async () => ({ success: true, settings: { ui: {}, passwordGenerator: stored } }));
    openAdd();
    fireEvent.click(screen.getByRole('button', { name: 'Generate' }));
    await waitFor(() => expect(screen.getByLabelText('Password').value).toMatch(shape));
    expect(window.api.generatePassword.mock.calls).toEqual(host ? [[{ length: 24, includeUppercase: true, includeNumbers: true, includeSymbols: true }]] : []);
  });

  test('Escape in a field closes the form', () => {
    const onClose = vi.fn();
    show(<AddEntryForm onClose={onClose} onSave={vi.fn()} />);
    fireEvent.keyDown(screen.getByLabelText('Website/Name'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('a pasted address is split and shows the suffix input and the card switch', () => {
    openAdd();
    expect(screen.queryByLabelText('Login Suffix (Optional)')).toBeNull();
    paste('URL (Optional)', textClipboard(' https://ex.com/app/Login '));
    expect(screen.getByLabelText('URL (Optional)').value).toBe('https://ex.com/app');
    expect(screen.getByLabelText('Login Suffix (Optional)').value).toBe('/Login');
    fireEvent.click(screen.getByLabelText('Show URL on card'));
    expect(screen.getByLabelText('Show URL on card').checked).toBe(false);
    type('URL (Optional)', 'https://ex.com/other');
    expect(screen.getByLabelText('Show URL on card').checked).toBe(true);
  });
});

describe('EditEntryForm', () => {
  const entry = { id: 'e1', type: 'password', website: 'site', username: 'me', password: 'old', url: '', showUrl: false, description: 'd' };

  test('turns the card switch on only for the first character or a paste into an empty address', () => {
    openEdit(entry);
    type('URL (Optional)', 'h');
    expect(screen.getByLabelText('Show URL on card').checked).toBe(true);
    fireEvent.click(screen.getByLabelText('Show URL on card'));
    type('URL (Optional)', 'ht');
    expect(screen.getByLabelText('Show URL on card').checked).toBe(false);
    paste('URL (Optional)', textClipboard('https://ex.com/a?b=1'));
    expect(screen.getByLabelText('URL (Optional)').value).toBe('https://ex.com');
    expect(screen.getByLabelText('Login Suffix (Optional)').value).toBe('/a?b=1');
    expect(screen.getByLabelText('Show URL on card').checked).toBe(false);
  });

  test('a kind outside the five shows the placeholder and the username only', () => {
    openEdit({ id: 'e2', type: 'note', website: 'w', username: 'u' });
    expect(screen.getByRole('button', { name: 'Data Type' }).textContent).toBe('Select Data Type');
    expect(screen.getByLabelText('Username/Identifier').value).toBe('u');
    expect(screen.queryByLabelText('Password')).toBeNull();
    expect(screen.queryByLabelText('MFA Secret')).toBeNull();
  });

  test('switching to mfa still sends the old password, and keys the form does not know', async () => {
    const onSave = openEdit(entry);
    await choose('Data Type', 'MFA Key');
    type('MFA Secret', SECRET);
    type('Website/Name', 'renamed');
    submit();
    expect(onSave.mock.calls[0][0]).toMatchObject({ id: 'e1', type: 'mfa', password: 'old', secret: SECRET, website: 'renamed', description: 'd' });
  });

  test('nothing is drawn without an entry', () => {
    openEdit(null);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('secret from a QR image', () => {
  const imageClipboard = () => ({
    getData: () => '',
    items: [
      { type: 'text/html', getAsFile: () => null },
      { type: 'image/png', getAsFile: () => new Blob(['png'], { type: 'image/png' }) },
    ],
  });

  async function mfaAddForm() {
    const onSave = openAdd();
    await choose('Data Type', 'MFA Key');
    return onSave;
  }

  test('a pasted key-URI image fills secret, website, username and notes', async () => {
    decodeQrImage.mockResolvedValueOnce(`otpauth://totp/ACME:ann?secret=${SECRET}&issuer=ACME%20Inc`);
    await mfaAddForm();
    paste('MFA Secret', imageClipboard());
    await waitFor(() => expect(screen.getByLabelText('MFA Secret').value).toBe(SECRET));
    expect(screen.getByLabelText('Website/Name').value).toBe('ACME Inc');
    expect(screen.getByLabelText('Notes').value).toBe('ACME Inc - ann');
    expect(await screen.findByText('123456')).toBeTruthy();
  });

  test('a chosen file is read, and the file input emptied for the next choice', async () => {
    decodeQrImage.mockResolvedValueOnce(SECRET);
    await mfaAddForm();
    const input = document.querySelector('input[type="file"]');
    expect(input.accept).toBe('image/*');
    const file = new File(['png'], 'qr.png', { type: 'image/png' });
    fireEvent.change(input, { target: { files: [file] } });
    await waitFor(() => expect(screen.getByLabelText('MFA Secret').value).toBe(SECRET));
    expect(decodeQrImage).toHaveBeenCalledWith(file);
    expect(input.value).toBe('');
  });

  test.each([
    ['pasted image without a code', 'paste', () => Promise.resolve(null), 'No QR code detected, ensure the image contains a clear QR code'],
    ['pasted image that fails to decode', 'paste', () => Promise.reject(new Error('canvas')), 'QR code parsing failed, please try again or enter secret manually'],
    ['chosen file without a code', 'file', () => Promise.resolve(null), 'No QR code detected, please select an image containing a QR code'],
    ['chosen file that fails to decode', 'file', () => Promise.reject(new Error('canvas')), 'File parsing failed, please try again'],
    ['a code without a valid secret', 'paste', () => Promise.resolve('secret=JBSWY3DP'), 'No valid MFA secret detected, ensure QR code is in correct format'],
  ])('%s alerts and changes nothing', async (_, how, result, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    decodeQrImage.mockImplementationOnce(result);
    await mfaAddForm();
    type('MFA Secret', 'TYPED');
    if (how === 'paste') paste('MFA Secret', imageClipboard());
    else fireEvent.change(document.querySelector('input[type="file"]'), { target: { files: [new File(['x'], 'x.png')] } });
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith(message));
    expect(screen.getByLabelText('MFA Secret').value).toBe('TYPED');
  });

  test('pasted text goes in unchanged and is not parsed', async () => {
    await mfaAddForm();
    const event = paste('MFA Secret', textClipboard(`otpauth://totp/x?secret=${SECRET}`));
    expect(event).toBe(true);
    expect(decodeQrImage).not.toHaveBeenCalled();
  });
});
