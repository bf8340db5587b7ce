import { useTranslation } from 'react-i18next';
import { GroupIcon } from '../../groups/GroupIcon.jsx';
import { Label } from './Label.jsx';
import { Select } from './select/Select.jsx';
import { SelectContent } from './select/SelectContent.jsx';
import { SelectItem } from './select/SelectItem.jsx';
import { SelectTrigger } from './select/SelectTrigger.jsx';
import { SelectValue } from './select/SelectValue.jsx';

const UNGROUPED = 'ungrouped';
// The folder icon of "no group" lives in the set's Document folder.
const UNGROUPED_ICON = 'Document/folder-open-fill';

// The group's icon sits on a small tile of its colour, as in the group manager, so that a
// white icon (the default icon colour) stays visible on the white list.
function GroupOption({ group }) {
  return (
    <span className="flex items-center gap-2" style={{ color: group.color }}>
      <span className="flex h-5 w-5 shrink-0 items-center justify-center rounded" style={{ backgroundColor: group.color, color: group.iconColor || '#ffffff' }}>
        <GroupIcon icon={group.icon} color={group.iconColor || '#ffffff'} size={14} bare="text" />
      </span>
      <span className="truncate">{group.name}</span>
    </span>
  );
}

// The entry's group: "ungrouped" (stored as null) or one of the groups in their order.
export function GroupSelect({ value, onChange, groups }) {
  const { t } = useTranslation();
  return (
    <div>
      <Label id="entry-group-label">{t('fields.group')}</Label>
      <Select value={value ?? UNGROUPED} onValueChange={(next) => onChange(next === UNGROUPED ? null : next)}>
        <SelectTrigger aria-labelledby="entry-group-label">
          <SelectValue placeholder={t('fields.selectGroup')} />
        </SelectTrigger>
        <SelectContent label={t('fields.group')}>
          <SelectItem value={UNGROUPED}>
            <span className="flex items-center gap-2 text-gray-600">
              <GroupIcon icon={UNGROUPED_ICON} color="#6B7280" size={16} />
              {t('common.ungrouped')}
            </span>
          </SelectItem>
          {groups.map((group) => (
            <SelectItem key={group.id} value={group.id}>
              <GroupOption group={group} />
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
