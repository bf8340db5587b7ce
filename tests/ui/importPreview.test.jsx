import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { ImportPreviewDialog } from '../../ui/src/features/import-export/ImportPreviewDialog.jsx';
import { decisionsForMode, formatUpdatedAt, secretOf, timeFilledIn } from '../../ui/src/features/import-export/previewRules.js';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
afterEach(cleanup);

const entry = (id, website, updatedAt, extra = {}) => ({ id, website, username: 'u', type: 'password', password: `pw-${id}`, updatedAt, ...extra });
const conflict = (incoming, stored) => ({ key: `${incoming.website}|u`, imported: incoming, existing: stored });

describe('decisionsForMode', () => {
  // Stored entries are all stamped 2024-06-01T12:00:00Z; the incoming stamp varies.
  const stored = (id) => entry(`s${id}`, 'x', '2024-06-01T12:00:00Z');
  test.each([
    ['a later instant', '2024-06-01T12:00:00.001Z', 'replace'],
    ['the same instant under another offset', '2024-06-01T14:00:00+02:00', 'keep'],
    ['an earlier instant that reads later as local time', '2024-06-01T13:00:00+02:00', 'keep'],
    ['a lower-case z that some engines refuse', '2024-06-02t00:00:00z', 'replace'],
    ['a U+2212 minus offset', '2024-06-01T12:00:00\u221201:00', 'replace'],
    ['a text that is no time', 'yesterday', 'keep'],
    ['a date without a time', '2025-01-01', 'keep'],
    ['a number instead of text', 1900000000000, 'keep'],
  ])('smart: an incoming stamp of %s (%j) gives %s', (_name, stamp, decision) => {
    expect(decisionsForMode('smart', [conflict(entry('i1', 'x', stamp), stored(1))])).toEqual({ i1: decision });
  });

  test('smart: a missing stamp counts as the epoch on either side', () => {
    const conflicts = [
      conflict(entry('i1', 'x', undefined), entry('s1', 'x', undefined)),
      conflict(entry('i2', 'x', '1970-01-01T00:00:00.001Z'), entry('s2', 'x', undefined)),
      conflict(entry('i3', 'x', '2024-01-01T00:00:00Z'), entry('s3', 'x', 'garbled')),
    ];
    expect(decisionsForMode('smart', conflicts)).toEqual({ i1: 'keep', i2: 'replace', i3: 'keep' });
  });

  test.each([
    ['keep', 'keep'],
    ['latest', 'replace'],
    ['both', 'both'],
  ])('%s decides %s for every conflict whatever the times', (mode, decision) => {
    const conflicts = [conflict(entry('i1', 'a', '2030-01-01T00:00:00Z'), entry('s1', 'a', '2020-01-01T00:00:00Z')), conflict(entry('i2', 'b', undefined), entry('s2', 'b', '2020-01-01T00:00:00Z'))];
    expect(decisionsForMode(mode, conflicts)).toEqual({ i1: decision, i2: decision });
  });
});

describe('secretOf', () => {
  test.each([
    ['mfa', { secret: 'JBSWY3DP' }, 'fields.secret', 'JBSWY3DP'],
    ['base64', { base64Data: 'QUJD' }, 'fields.base64Data', 'QUJD'],
    ['string', { stringData: 's' }, 'fields.stringData', 's'],
    ['json', { jsonData: '{"a":1}', password: 'no' }, 'fields.jsonData', '{"a":1}'],
    ['password', { password: 12345 }, 'fields.password', '12345'],
    ['note', { password: 'p', secret: 'no' }, 'fields.password', 'p'],
    ['mfa', { password: 'no' }, 'fields.secret', ''],
  ])('type %s with %j', (type, fields, labelKey, value) => {
    expect(secretOf({ type, ...fields })).toEqual({ labelKey, value });
  });
});

describe('formatUpdatedAt', () => {
  test.each([
    [undefined, 'en', 'None'],
    ['', 'en', 'None'],
    ['yesterday', 'en', 'yesterday'],
    ['2024-01-01T10:00:00', 'en', '2024-01-01T10:00:00'],
  ])('%j shows %j', (stamp, language, shown) => {
    expect(formatUpdatedAt(stamp, language, 'None')).toBe(shown);
  });

  test('a time is shown in the interface language with its year', () => {
    const stamp = '2024-03-05T10:07:00Z';
    const date = new Date(Date.UTC(2024, 2, 5, 10, 7));
    const options = { year: 'numeric', month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' };
    expect(formatUpdatedAt(stamp, 'en', 'None')).toBe(date.toLocaleString('en-US', options));
    expect(formatUpdatedAt(stamp, 'zh-CN', 'None')).toBe(date.toLocaleString('zh-CN', options));
    expect(formatUpdatedAt(stamp, 'en', 'None')).toContain('2024');
    expect(formatUpdatedAt(stamp, 'zh-CN', 'None')).toContain('2024');
  });
});

describe('timeFilledIn', () => {
  const analysedAt = Date.UTC(2026, 0, 10, 12, 0, 0);
  test.each([
    ['filled in by the analysis', '2026-01-10T12:00:00.250+00:00', analysedAt, true],
    ['a clock reading a moment before', '2026-01-10T11:59:59.500+00:00', analysedAt, true],
    ['carried by the file', '2025-12-24T08:00:00+00:00', analysedAt, false],
    ['no analysis time known', '2026-01-10T12:00:00.250+00:00', undefined, false],
    ['not a time', 'yesterday', analysedAt, false],
  ])('%s', (_name, updatedAt, at, filled) => {
    expect(timeFilledIn({ updatedAt }, at)).toBe(filled);
  });

  test('under the smart choice only a conflict whose file gave no time is marked', () => {
    const at = Date.UTC(2026, 0, 10, 12, 0, 0);
    const noTime = conflict(entry('i1', 'a.com', '2026-01-10T12:00:00.100+00:00'), entry('s1', 'a.com', '2025-01-01T00:00:00Z'));
    const withTime = conflict(entry('i2', 'b.com', '2025-06-01T00:00:00Z'), entry('s2', 'b.com', '2025-01-01T00:00:00Z'));
    render(<Preview isOpen conflicts={[noTime, withTime]} importData={[noTime.imported, withTime.imported]} analysedAt={at} />);
    const notes = screen.getAllByRole('note');
    expect(notes.map((n) => n.closest('li').getAttribute('aria-label'))).toEqual(['a.com · u']);
    fireEvent.click(screen.getByRole('button', { name: /Keep existing/ }));
    expect(screen.queryAllByRole('note')).toEqual([]);
  });
});

function Preview(props) {
  return (
    <I18nextProvider i18n={i18n}>
      <ImportPreviewDialog onClose={() => {}} onConfirm={() => {}} existingData={[]} {...props} />
    </I18nextProvider>
  );
}

const pressed = (name) => screen.getByRole('button', { name, exact: true }).getAttribute('aria-pressed');
const confirmed = (onConfirm) => {
  fireEvent.click(screen.getByRole('button', { name: 'Confirm Import' }));
  return onConfirm.mock.calls.at(-1)[0];
};

describe('ImportPreviewDialog', () => {
  const newer = conflict(entry('i1', 'a.com', '2025-01-01T00:00:00Z'), entry('s1', 'a.com', '2024-01-01T00:00:00Z'));
  const older = conflict(entry('i2', 'b.com', '2023-01-01T00:00:00Z'), entry('s2', 'b.com', '2024-01-01T00:00:00Z'));

  test('renders nothing while closed', () => {
    render(<Preview isOpen={false} importData={[newer.imported]} conflicts={[newer]} />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('opening with conflicts starts in smart mode', () => {
    const onConfirm = vi.fn();
    render(<Preview isOpen importData={[newer.imported, older.imported]} conflicts={[newer, older]} onConfirm={onConfirm} />);
    expect(pressed('Smart merge')).toBe('true');
    expect(confirmed(onConfirm)).toEqual({ mode: 'update', conflicts: { i1: 'replace', i2: 'keep' } });
  });

  test('a fresh dialog without conflicts sends no decisions, even after a mode button', () => {
    const onConfirm = vi.fn();
    render(<Preview isOpen importData={[entry('n1', 'n.com')]} onConfirm={onConfirm} />);
    for (const name of ['Keep existing', 'Smart merge', 'Use imported', 'Keep both']) expect(pressed(name)).toBe('false');
    expect(confirmed(onConfirm)).toEqual({ mode: 'update', conflicts: {} });
    fireEvent.click(screen.getByRole('button', { name: 'Keep both' }));
    expect(pressed('Keep both')).toBe('true');
    expect(confirmed(onConfirm)).toEqual({ mode: 'update', conflicts: {} });
  });

  test('a conflict without a listed entry has no block, yet its decision is sent', () => {
    const onConfirm = vi.fn();
    render(<Preview isOpen importData={[newer.imported]} conflicts={[newer, older]} onConfirm={onConfirm} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Use imported' }));
    expect(confirmed(onConfirm).conflicts).toEqual({ i1: 'replace', i2: 'replace' });
  });

  test('an empty list shows the header with count 0, the modes and the footer', () => {
    render(<Preview isOpen importData={[]} />);
    expect(screen.getByText('0 entries total')).toBeTruthy();
    expect(screen.queryAllByRole('listitem')).toHaveLength(0);
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
  });

  test('revealing shows the secret of the entry kind without choosing its card', () => {
    const json = conflict(entry('i3', 'j.com', '2020-01-01T00:00:00Z', { type: 'json', jsonData: '{"k":"v"}' }), entry('s3', 'j.com', '2024-01-01T00:00:00Z', { type: 'json', jsonData: '{"old":1}' }));
    const onConfirm = vi.fn();
    render(<Preview isOpen importData={[json.imported]} conflicts={[json]} onConfirm={onConfirm} />);
    const block = screen.getByRole('listitem');
    expect(within(block).queryByText('{"k":"v"}')).toBeNull();
    expect(within(block).getAllByText('••••••••')).toHaveLength(2);
    fireEvent.click(within(block).getAllByRole('button', { name: 'Show' })[1]);
    expect(within(block).getByText('{"k":"v"}')).toBeTruthy();
    expect(within(block).queryByText('{"old":1}')).toBeNull();
    expect(within(block).getAllByText('JSON Data:')).toHaveLength(2);
    expect(confirmed(onConfirm).conflicts).toEqual({ i3: 'keep' });
  });

  test('reopening without conflicts keeps the decisions of the previous preview', () => {
    const onConfirm = vi.fn();
    const { rerender } = render(<Preview isOpen importData={[newer.imported]} conflicts={[newer]} onConfirm={onConfirm} />);
    fireEvent.click(screen.getByRole('button', { name: 'Keep both' }));
    rerender(<Preview isOpen={false} importData={[]} conflicts={[]} onConfirm={onConfirm} />);
    rerender(<Preview isOpen importData={[entry('n1', 'n.com')]} conflicts={[]} onConfirm={onConfirm} />);
    expect(pressed('Keep both')).toBe('true');
    expect(confirmed(onConfirm).conflicts).toEqual({ i1: 'both' });
  });

  test('reopening with conflicts starts from smart again', () => {
    const onConfirm = vi.fn();
    const { rerender } = render(<Preview isOpen importData={[newer.imported]} conflicts={[newer]} onConfirm={onConfirm} />);
    fireEvent.click(screen.getByRole('button', { name: 'Keep existing' }));
    rerender(<Preview isOpen={false} importData={[newer.imported]} conflicts={[newer]} onConfirm={onConfirm} />);
    rerender(<Preview isOpen importData={[older.imported]} conflicts={[older]} onConfirm={onConfirm} />);
    expect(pressed('Smart merge')).toBe('true');
    expect(confirmed(onConfirm).conflicts).toEqual({ i2: 'keep' });
  });

  test('the close icon and cancel call onClose with nothing', () => {
    const onClose = vi.fn();
    render(<Preview isOpen importData={[]} onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose.mock.calls).toEqual([[], []]);
  });
});
