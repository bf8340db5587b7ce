import { useState } from 'react';
import { EyeIcon, EyeSlashIcon } from '@heroicons/react/24/outline';
import { joinClasses } from '../utils/joinClasses.js';

// A password input with an eye button that shows or hides its text.
export function PasswordInput({ id, value, onChange, placeholder, toggleLabel, autoFocus = false, required = false, readOnly = false, ariaLabel, onKeyDown, className }) {
  const [visible, setVisible] = useState(false);
  return (
    <div className="relative">
      <input
        id={id}
        type={visible ? 'text' : 'password'}
        required={required}
        readOnly={readOnly}
        aria-label={ariaLabel}
        autoFocus={autoFocus}
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
        className={joinClasses(
          'w-full border border-gray-300 bg-white pr-12 text-gray-900 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200',
          className,
        )}
      />
      <button
        type="button"
        onClick={() => setVisible((v) => !v)}
        aria-label={toggleLabel}
        aria-controls={id}
        aria-pressed={visible}
        className="absolute inset-y-0 right-0 flex items-center px-4 text-gray-400 hover:text-gray-600"
      >
        {visible ? <EyeSlashIcon className="w-5 h-5" aria-hidden="true" /> : <EyeIcon className="w-5 h-5" aria-hidden="true" />}
      </button>
    </div>
  );
}
