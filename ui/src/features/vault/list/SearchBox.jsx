import { useTranslation } from 'react-i18next';
import { MagnifyingGlassIcon, XMarkIcon } from '@heroicons/react/24/outline';

// The search field: every keystroke reports the whole text at once. It sits in a search form
// of its own, which Enter leaves where it is: Chromium's form filling looks at the form of a
// field that changes, and for a field outside any form at every control of the document
// without one, some 70 ms a keystroke with the buttons of ten thousand cards.
const stay = (event) => event.preventDefault();

export function SearchBox({ value, onChange }) {
  const { t } = useTranslation();
  return (
    <form role="search" onSubmit={stay} className="relative flex items-center">
      <MagnifyingGlassIcon className="pointer-events-none absolute left-3 h-4 w-4 text-gray-400" aria-hidden="true" />
      <input
        type="search"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={t('placeholders.search')}
        aria-label={t('placeholders.search')}
        className="w-full rounded-lg border border-gray-200 bg-white py-2 pl-9 pr-8 text-sm text-gray-900 placeholder:text-gray-400 focus:border-blue-400 focus:outline-none focus:ring-2 focus:ring-blue-100"
      />
      {value !== '' && (
        <button type="button" onClick={() => onChange('')} aria-label={t('common.close')} className="absolute right-2 rounded p-0.5 text-gray-400 hover:text-gray-600">
          <XMarkIcon className="h-4 w-4" aria-hidden="true" />
        </button>
      )}
    </form>
  );
}
