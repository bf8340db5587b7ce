import { useTranslation } from 'react-i18next';
import { EntryFormFrame } from './EntryFormFrame.jsx';

export function AddEntryForm({ onClose }) {
  const { t } = useTranslation();
  return <EntryFormFrame title={t('vault.addNewRecord')} onClose={onClose} />;
}
