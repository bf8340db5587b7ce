import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import {
  GROUP_ICON_CATALOGUE,
  categoryOfIcon,
  groupIconUrl,
  iconTitle,
  tileIconValue,
} from '../../ui/src/features/groups/catalogue.js';
import { useGroups } from '../../ui/src/features/groups/useGroups.js';
import { GroupManagerModal } from '../../ui/src/features/groups/GroupManagerModal.jsx';
import { GroupFilterDropdown } from '../../ui/src/features/vault/list/GroupFilterDropdown.jsx';

const ICON_SET = join(__dirname, '..', '..', 'ui', 'node_modules', 'remixicon', 'icons');

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
afterEach(() => {
  cleanup();
  delete window.api;
});

describe('icon catalogue', () => {
  test('every offered icon has its file in the icon set, under the value a tile stores', () => {
    const missing = [];
    for (const [, folder, names] of GROUP_ICON_CATALOGUE) {
      for (const name of names) {
        const value = tileIconValue(folder, name);
        if (!existsSync(join(ICON_SET, `${value}.svg`))) missing.push(value);
      }
    }
    expect(missing).toEqual([]);
  });

  test('categories keep their order and sizes, and no icon sits in two of them', () => {
    expect(GROUP_ICON_CATALOGUE.map(([key, folder, names]) => [key, folder, names.length])).toEqual([
      ['System', 'System', 111],
      ['Business', 'Business', 92],
      ['Buildings', 'Buildings', 31],
      ['Finance', 'Finance', 87],
      ['Device', 'Device', 96],
      ['Map', 'Map', 84],
      ['User & Faces', 'User & Faces', 68],
      ['Game & Sports', 'Game & Sports', 25],
      ['Others', 'Others', 57],
    ]);
    const all = GROUP_ICON_CATALOGUE.flatMap(([, , names]) => names);
    expect(new Set(all).size).toBe(all.length);
  });

  test.each([
    ['Finance', 'luggage-deposit-fill', 'Map/luggage-deposit-fill'],
    ['User & Faces', 'voice-recognition-fill', 'Others/voice-recognition-fill'],
    ['User & Faces', 'account-box-fill', 'User & Faces/account-box-fill'],
  ])('a %s tile for %s stores %s', (folder, name, value) => {
    expect(tileIconValue(folder, name)).toBe(value);
  });

  test.each([
    ['User & Faces', 'account-box-fill', '/icons/User%20&%20Faces/account-box-fill.svg'],
    ['Game & Sports', 'football-fill', '/icons/Game%20&%20Sports/football-fill.svg'],
    ['System', 'apps-2-fill', '/icons/System/apps-2-fill.svg'],
  ])('the file of %s/%s is at %s', (folder, name, url) => {
    expect(groupIconUrl(folder, name)).toBe(url);
  });

  test.each([
    ['apps-2-fill', 'apps 2'],
    ['money-dollar-circle-fill', 'money dollar circle'],
    ['24-hours-fill', '24 hours'],
  ])('tile %s is titled %j', (name, title) => {
    expect(iconTitle(name)).toBe(title);
  });

  test.each([
    ['User & Faces/user-smile-fill', 'User & Faces'],
    ['Map/luggage-deposit-fill', 'Map'],
    ['Game & Sports/dice-fill', 'Game & Sports'],
    ['star', null],
    ['Weather/sun-fill', null],
    ['', null],
  ])('icon %j belongs to tab %j', (icon, category) => {
    expect(categoryOfIcon(icon)).toBe(category);
  });
});

describe('useGroups', () => {
  const group = (id, order) => ({ id, name: id, color: '#3B82F6', icon: 'System/star-fill', iconColor: '#ffffff', order });

  test('a change reloads the list and hands back the host answer', async () => {
    const stored = [group('a', 0)];
    window.api = {
      getGroups: vi.fn(async () => stored.slice()),
      addGroup: vi.fn(async (name) => {
        const g = group(name, stored.length);
        stored.push(g);
        return g;
      }),
    };
    const { result } = renderHook(() => useGroups());
    await waitFor(() => expect(result.current.groups.map((g) => g.id)).toEqual(['a']));
    let added;
    await act(async () => {
      added = await result.current.addGroup('b', '#EF4444', 'System/lock-fill', '#ffffff');
    });
    expect(added.id).toBe('b');
    expect(window.api.addGroup).toHaveBeenCalledWith('b', '#EF4444', 'System/lock-fill', '#ffffff');
    expect(result.current.groups.map((g) => g.id)).toEqual(['a', 'b']);
  });

  test('a failed change rethrows the host error unchanged and does not reload', async () => {
    window.api = {
      getGroups: vi.fn(async () => [group('a', 0)]),
      updateGroup: vi.fn(async () => {
        throw 'group_not_found';
      }),
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useGroups());
    await waitFor(() => expect(result.current.groups).toHaveLength(1));
    const loads = window.api.getGroups.mock.calls.length;
    await expect(result.current.updateGroup('x', 'n', '#3B82F6', 'System/star-fill', '#ffffff')).rejects.toBe('group_not_found');
    expect(window.api.getGroups.mock.calls.length).toBe(loads);
    expect(console.error).toHaveBeenCalledWith('更新分组失败:', 'group_not_found');
  });

  test('a failed load keeps the list as it was; an empty answer empties it', async () => {
    let answer = async () => [group('a', 0)];
    window.api = { getGroups: vi.fn(() => answer()) };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useGroups());
    await waitFor(() => expect(result.current.groups).toHaveLength(1));
    answer = async () => {
      throw new Error('broken');
    };
    await act(() => result.current.loadGroups());
    expect(result.current.groups).toHaveLength(1);
    expect(result.current.loading).toBe(false);
    answer = async () => undefined;
    await act(() => result.current.loadGroups());
    expect(result.current.groups).toEqual([]);
  });
});

describe('GroupManagerModal', () => {
  const groups = [
    { id: 'g1', name: 'Faces', color: '#10B981', icon: 'User & Faces/user-smile-fill', iconColor: '', order: 0 },
    { id: 'g2', name: 'Bare', color: '#3B82F6', icon: 'star', iconColor: '#000000', order: 1 },
  ];

  function show(props = {}) {
    const handlers = { onAdd: vi.fn(async () => ({})), onUpdate: vi.fn(async () => ({})), onDelete: vi.fn(async () => {}), onClose: vi.fn() };
    const all = { isOpen: true, groups, ...handlers, ...props };
    const view = render(
      <I18nextProvider i18n={i18n}>
        <GroupManagerModal {...all} />
      </I18nextProvider>,
    );
    const rerender = (next) =>
      view.rerender(
        <I18nextProvider i18n={i18n}>
          <GroupManagerModal {...all} {...next} />
        </I18nextProvider>,
      );
    return { ...all, rerender };
  }

  const nameField = () => screen.getByPlaceholderText("Group name, e.g., 'Work', 'Personal'");
  const selectedTab = () => screen.getByRole('tab', { selected: true }).textContent;
  const rowOf = (name) => screen.getByText(name).closest('li');

  test('Escape in the name field closes the manager', () => {
    const { onClose } = show();
    fireEvent.keyDown(nameField(), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('a new form: System tab, apps 2 chosen, the custom icon colour ring chosen', () => {
    show({ groups: [] });
    expect(selectedTab()).toBe('System');
    expect(screen.getByRole('button', { name: 'apps 2' }).getAttribute('aria-pressed')).toBe('true');
    const iconColours = screen.getByRole('group', { name: 'Icon Color' });
    expect(within(iconColours).queryAllByRole('button', { pressed: true })).toEqual([]);
    expect(screen.getByText('No groups yet, create your first one')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Create Group' }).disabled).toBe(true);
  });

  test('Enter twice quickly creates one group, with the name as typed', async () => {
    let finish;
    const onAdd = vi.fn(() => new Promise((resolve) => (finish = resolve)));
    show({ onAdd });
    fireEvent.change(nameField(), { target: { value: '  Work  ' } });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    expect(onAdd.mock.calls).toEqual([['  Work  ', '#3B82F6', 'System/apps-2-fill', '#ffffff']]);
    expect(screen.getByRole('button', { name: 'Saving...' }).disabled).toBe(true);
    await act(async () => finish({}));
    expect(nameField().value).toBe('');
  });

  test('a name of blanks cannot be saved', () => {
    const { onAdd } = show();
    fireEvent.change(nameField(), { target: { value: '   ' } });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    expect(screen.getByRole('button', { name: 'Create Group' }).disabled).toBe(true);
    expect(onAdd).not.toHaveBeenCalled();
  });

  test('a colour from the picker equal to a palette colour but in lower case marks no swatch', () => {
    show();
    const background = screen.getByRole('group', { name: 'Tag Background' });
    fireEvent.click(within(background).getByRole('button', { name: 'red' }));
    expect(within(background).getByRole('button', { name: 'red' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.input(within(background).getByLabelText('Tag Background: Optional'), { target: { value: '#3b82f6' } });
    expect(within(background).queryAllByRole('button', { pressed: true })).toEqual([]);
  });

  test('editing switches to the icon tab, survives closing, and saves through onUpdate', async () => {
    const { onUpdate, rerender } = show();
    fireEvent.click(within(rowOf('Faces')).getByRole('button', { name: 'Edit' }));
    expect(screen.getByRole('heading', { name: 'Edit Group' })).toBeTruthy();
    expect(selectedTab()).toBe('User');
    expect(nameField().value).toBe('Faces');

    rerender({ isOpen: false });
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender({ isOpen: true });
    expect(nameField().value).toBe('Faces');
    expect(selectedTab()).toBe('User');

    fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(screen.getByRole('heading', { name: 'Manage Groups' })).toBeTruthy());
    expect(onUpdate).toHaveBeenCalledWith('g1', 'Faces', '#10B981', 'User & Faces/user-smile-fill', '#ffffff');
  });

  test('editing a group whose icon has no "/" leaves the tab where it was', () => {
    show();
    fireEvent.click(screen.getByRole('tab', { name: 'Finance' }));
    fireEvent.click(within(rowOf('Bare')).getByRole('button', { name: 'Edit' }));
    expect(selectedTab()).toBe('Finance');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel Edit' }));
    expect(screen.getByRole('heading', { name: 'Manage Groups' })).toBeTruthy();
    expect(nameField().value).toBe('');
  });

  test.each([
    ['add', 'Create Group', 'onAdd', 'Error: duplicate'],
    ['update', 'Save Changes', 'onUpdate', 'Error: duplicate'],
  ])('a failed %s alerts the host text and keeps the form', async (_, button, handler, shown) => {
    const failing = vi.fn(async () => {
      throw 'duplicate';
    });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    show({ [handler]: failing });
    if (handler === 'onUpdate') fireEvent.click(within(rowOf('Faces')).getByRole('button', { name: 'Edit' }));
    fireEvent.change(nameField(), { target: { value: 'Kept' } });
    fireEvent.click(screen.getByRole('button', { name: button }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith(shown));
    expect(nameField().value).toBe('Kept');
    expect(screen.getByRole('button', { name: button }).disabled).toBe(false);
  });

  test.each([
    [true, ['g2']],
    [false, []],
  ])('delete awaits the confirmation (answer %s)', async (answer, deleted) => {
    let reply;
    window.confirm = vi.fn(() => new Promise((resolve) => (reply = resolve)));
    const { onDelete } = show();
    fireEvent.click(within(rowOf('Bare')).getByRole('button', { name: 'Delete' }));
    expect(window.confirm).toHaveBeenCalledWith("Are you sure you want to delete this group? Passwords will be moved to 'Ungrouped'.");
    expect(onDelete).not.toHaveBeenCalled();
    await act(async () => reply(answer));
    expect(onDelete.mock.calls.map((c) => c[0])).toEqual(deleted);
  });

  test('a failed delete alerts the host text in the interface language', async () => {
    window.confirm = vi.fn(async () => true);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    show({
      onDelete: vi.fn(async () => {
        throw 'group_not_found';
      }),
    });
    fireEvent.click(within(rowOf('Faces')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith('Delete failed: The group no longer exists'));
  });
});

describe('the group filter', () => {
  // The colour the icon is drawn on: the first ancestor with a background of its own.
  const groundOf = (el) => {
    for (let node = el.parentElement; node; node = node.parentElement) if (node.style.backgroundColor) return node.style.backgroundColor;
    return 'rgb(255, 255, 255)';
  };

  test.each([
    ['a white icon', { color: '#3B82F6', icon: 'Business/briefcase-fill', iconColor: '#ffffff' }],
    ['an icon without its own colour', { color: '#10B981', icon: 'System/star-fill', iconColor: '' }],
  ])('draws %s on its colour tile, where it shows', (_name, look) => {
    const group = { id: 'g', name: 'Work', order: 0, ...look };
    render(
      <I18nextProvider i18n={i18n}>
        <GroupFilterDropdown selectedGroupIds={[]} onGroupFilterChange={vi.fn()} groups={[group]} onManageGroups={vi.fn()} passwords={[]} />
      </I18nextProvider>,
    );
    fireEvent.click(screen.getByRole('button', { expanded: false }));
    const row = screen.getByText('Work').closest('label');
    const icon = [...row.querySelectorAll('span')].find((s) => s.style.maskImage);
    expect(icon.style.backgroundColor).not.toBe(groundOf(icon));
  });
});
