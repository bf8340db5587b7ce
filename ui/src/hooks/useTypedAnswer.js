import { useState } from 'react';
import { confirmOrCancelKeys } from '../utils/dialogKeys.js';

// The typed text of a dialog that asks for one answer. Cancelling clears it and closes;
// confirming needs a text that is not blank after trimming and that `accepts` lets
// through, then hands it over exactly as typed, clears it and closes. Enter confirms,
// Escape cancels.
export function useTypedAnswer({ onConfirm, onClose, accepts = () => true }) {
  const [text, setText] = useState('');
  const canConfirm = text.trim() !== '';
  const cancel = () => {
    setText('');
    onClose?.();
  };
  const confirm = () => {
    if (!accepts(text) || !canConfirm) return;
    const typed = text;
    setText('');
    onConfirm?.(typed);
    onClose?.();
  };
  return { text, setText, canConfirm, cancel, confirm, onKeyDown: confirmOrCancelKeys(confirm, cancel) };
}
