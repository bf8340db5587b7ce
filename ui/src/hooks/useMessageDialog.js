import { useCallback, useState } from 'react';

const CLOSED = { isOpen: false, title: '', message: '', detail: '', type: 'warning', buttons: [], onButton: null };

// The state of one MessageDialog: `open` shows it with its texts and a handler that gets
// the index of the pressed button; `dialogProps` is spread onto the dialog.
export function useMessageDialog() {
  const [dialog, setDialog] = useState(CLOSED);
  const close = useCallback(() => setDialog(CLOSED), []);
  const open = useCallback((fields, onButton) => setDialog({ ...CLOSED, ...fields, isOpen: true, onButton }), []);
  const { onButton, ...shown } = dialog;
  return { open, close, dialogProps: { ...shown, onClose: close, onButtonClick: (index) => onButton?.(index) } };
}
