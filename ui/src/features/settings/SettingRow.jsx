import { useId } from 'react';
import { joinClasses } from '../../utils/joinClasses.js';

// One setting: its name and description on the left, its control on the right. The
// control receives the ids of the name and the description to label itself with.
export function SettingRow({ name, description, children, className }) {
  const nameId = useId();
  const descriptionId = useId();
  return (
    <div className={joinClasses('flex items-center justify-between gap-4 py-4', className)}>
      <div className="min-w-0">
        <p id={nameId} className="font-medium text-gray-900">
          {name}
        </p>
        {description && (
          <p id={descriptionId} className="text-sm text-gray-500">
            {description}
          </p>
        )}
      </div>
      <div className="shrink-0">{children({ nameId, descriptionId: description ? descriptionId : undefined })}</div>
    </div>
  );
}
