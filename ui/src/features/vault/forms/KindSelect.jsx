import { useTranslation } from 'react-i18next';
import { ENTRY_KINDS } from './entryRules.js';
import { Label } from './Label.jsx';
import { Select } from './select/Select.jsx';
import { SelectContent } from './select/SelectContent.jsx';
import { SelectItem } from './select/SelectItem.jsx';
import { SelectTrigger } from './select/SelectTrigger.jsx';
import { SelectValue } from './select/SelectValue.jsx';

// The entry's kind; a kind outside the five shows the placeholder.
export function KindSelect({ value, onChange }) {
  const { t } = useTranslation();
  return (
    <div>
      <Label id="entry-kind-label">{t('fields.dataType')}</Label>
      <Select value={value} onValueChange={onChange}>
        <SelectTrigger aria-labelledby="entry-kind-label">
          <SelectValue placeholder={t('placeholders.dataType')} />
        </SelectTrigger>
        <SelectContent label={t('fields.dataType')}>
          {ENTRY_KINDS.map((kind) => (
            <SelectItem key={kind} value={kind}>
              {t(`dataTypes.${kind}`)}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
