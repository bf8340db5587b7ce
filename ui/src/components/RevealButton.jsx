import { EyeIcon, EyeSlashIcon } from '@heroicons/react/24/outline';
import { maskIcon } from './maskIcon.jsx';

const ShowIcon = maskIcon(EyeIcon);
const HideIcon = maskIcon(EyeSlashIcon);

// The eye button beside a masked secret: pressed while the secret shows.
export function RevealButton({ revealed, onToggle, label }) {
  const Icon = revealed ? HideIcon : ShowIcon;
  return (
    <button type="button" onClick={onToggle} aria-label={label} aria-pressed={revealed} className="rounded p-1 text-gray-500 hover:bg-gray-100">
      <Icon className="h-4 w-4" />
    </button>
  );
}
