import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { Dashboard } from '../../ui/src/features/dashboard/Dashboard.jsx';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
beforeEach(() => {
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1200);
});
afterEach(cleanup);

// Stands in for the format chooser: says which kind is open and offers one format.
function FakeChooser({ type, isOpen, onClose, onImport, onExport }) {
  if (!isOpen) return null;
  const choose = () => {
    (type === 'import' ? onImport : onExport)('csv');
    onClose();
  };
  return (
    <div role="dialog" aria-label={`chooser ${type}`}>
      <button type="button" onClick={choose}>
        choose csv
      </button>
    </div>
  );
}

function showDashboard(props = {}) {
  const handlers = {
    onAddPassword: vi.fn(),
    onImportPasswords: vi.fn(),
    onExportPasswords: vi.fn(),
    onShowCimbar: vi.fn(),
  };
  render(
    <I18nextProvider i18n={i18n}>
      <Dashboard {...handlers} FormatChooser={FakeChooser} {...props} />
    </I18nextProvider>,
  );
  return handlers;
}

describe('Dashboard', () => {
  test('an empty vault counts 0 and the count card has no button', () => {
    showDashboard({ passwordCount: undefined });
    expect(screen.getByText('0')).toBeTruthy();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Add Now', 'How it works', 'Create Backup', 'Import Data', 'Start Transfer']);
  });

  test.each([
    ['Add Now', 'onAddPassword'],
    ['Start Transfer', 'onShowCimbar'],
  ])('%s calls %s', (cta, handler) => {
    const handlers = showDashboard();
    fireEvent.click(screen.getByRole('button', { name: cta }));
    expect(handlers[handler]).toHaveBeenCalled();
    expect(Object.entries(handlers).filter(([name, fn]) => name !== handler && fn.mock.calls.length > 0)).toEqual([]);
  });

  test.each([
    ['Import Data', 'import', 'onImportPasswords'],
    ['Create Backup', 'export', 'onExportPasswords'],
  ])('%s opens the %s chooser, whose choice goes to %s', (cta, type, handler) => {
    const handlers = showDashboard();
    fireEvent.click(screen.getByRole('button', { name: cta }));
    const chooser = screen.getByRole('dialog', { name: `chooser ${type}` });
    expect(screen.getAllByRole('dialog')).toEqual([chooser]);
    fireEvent.click(screen.getByRole('button', { name: 'choose csv' }));
    expect(handlers[handler].mock.calls).toEqual([['csv']]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('the security window comes back on the tab chosen last and ignores clicks outside', () => {
    showDashboard();
    fireEvent.click(screen.getByRole('button', { name: 'How it works' }));
    const dialog = screen.getByRole('dialog', { name: 'Security & Encryption' });
    fireEvent.click(dialog.parentElement);
    expect(screen.getByRole('dialog', { name: 'Security & Encryption' })).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Architecture' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[1]);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'How it works' }));
    expect(screen.getByRole('tab', { name: 'Architecture' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('passwords.enc')).toBeTruthy();
  });
});
