import { afterEach, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Select } from '../../ui/src/features/vault/forms/select/Select.jsx';
import { SelectContent } from '../../ui/src/features/vault/forms/select/SelectContent.jsx';
import { SelectItem } from '../../ui/src/features/vault/forms/select/SelectItem.jsx';
import { SelectTrigger } from '../../ui/src/features/vault/forms/select/SelectTrigger.jsx';
import { SelectValue } from '../../ui/src/features/vault/forms/select/SelectValue.jsx';

afterEach(cleanup);

function Fruit({ value, defaultValue, onValueChange, shown }) {
  return (
    <div>
      <span>outside</span>
      <Select value={value} defaultValue={defaultValue} onValueChange={onValueChange}>
        <SelectTrigger aria-label="Fruit">
          <SelectValue placeholder="Pick one">{shown}</SelectValue>
        </SelectTrigger>
        <SelectContent label="Fruits">
          <SelectItem value="a">Apple</SelectItem>
          <SelectItem value="b">Banana</SelectItem>
        </SelectContent>
      </Select>
    </div>
  );
}

const trigger = () => screen.getByRole('button', { name: 'Fruit' });

test.each([
  ['the chosen option label', { value: 'b' }, 'Banana'],
  ['the default value when no value is given', { defaultValue: 'a' }, 'Apple'],
  ['the placeholder for a value no option has', { value: 'zz' }, 'Pick one'],
  ['its own children first', { value: 'a', shown: 'Custom' }, 'Custom'],
])('the trigger shows %s', (_, props, text) => {
  render(<Fruit {...props} />);
  expect(trigger().textContent).toBe(text);
});

test('choosing an option reports it, closes the list and marks it chosen', () => {
  const onValueChange = vi.fn();
  render(<Fruit defaultValue="a" onValueChange={onValueChange} />);
  fireEvent.click(trigger());
  expect(trigger().getAttribute('aria-expanded')).toBe('true');
  fireEvent.click(screen.getByRole('option', { name: 'Banana' }));
  expect(onValueChange).toHaveBeenCalledWith('b');
  expect(screen.queryByRole('listbox')).toBeNull();
  fireEvent.click(trigger());
  expect(screen.getByRole('option', { name: 'Banana' }).getAttribute('aria-selected')).toBe('true');
});

test('a mouse-down outside closes the list; one inside does not', () => {
  render(<Fruit value="a" />);
  fireEvent.click(trigger());
  fireEvent.mouseDown(screen.getByRole('option', { name: 'Apple' }));
  expect(screen.getByRole('listbox')).toBeTruthy();
  fireEvent.mouseDown(screen.getByText('outside'));
  expect(screen.queryByRole('listbox')).toBeNull();
});

test('it follows later changes of its value', () => {
  const { rerender } = render(<Fruit value="a" />);
  rerender(<Fruit value="b" />);
  expect(trigger().textContent).toBe('Banana');
});
