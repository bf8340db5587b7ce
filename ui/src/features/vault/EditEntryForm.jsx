import { useTranslation } from 'react-i18next';
import { EntryFormFrame } from './EntryFormFrame.jsx';

export function EditEntryForm({ onClose }) {
  const { t } = useTranslation();
  return <EntryFormFrame title={t('vault.editRecord')} onClose={onClose} />;
}
