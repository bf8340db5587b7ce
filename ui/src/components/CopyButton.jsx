import { useEffect, useRef, useState } from 'react';
import { CheckCircleIcon, ClipboardDocumentIcon } from '@heroicons/react/24/outline';
import { withTexts } from '../i18n/listTexts.jsx';
import { maskIcon } from './maskIcon.jsx';
import { joinClasses } from '../utils/joinClasses.js';

const COPIED_MS = 2000;
const CopyIcon = maskIcon(ClipboardDocumentIcon);
const CopiedIcon = maskIcon(CheckCircleIcon);

// Copies `text` to the clipboard; each click starts its own timer back to the idle look.
// Timers still pending when the button goes away are dropped with it.
function CopyButtonBody({ texts, text, label, className, onCopy }) {
  const { t } = texts;
  const [copied, setCopied] = useState(false);
  const timers = useRef(new Set());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const id of pending) clearTimeout(id);
      pending.clear();
    };
  }, []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
      onCopy?.();
      const id = setTimeout(() => {
        timers.current.delete(id);
        setCopied(false);
      }, COPIED_MS);
      timers.current.add(id);
    } catch (e) {
      console.error('Failed to copy text: ', e);
    }
  };

  const Icon = copied ? CopiedIcon : CopyIcon;
  return (
    <button
      type="button"
      onClick={copy}
      className={joinClasses(
        'inline-flex items-center gap-1 rounded-md px-2 py-1 text-xs font-medium transition-colors',
        copied ? 'bg-green-100 text-green-700' : 'bg-blue-100 hover:bg-blue-200 text-blue-700',
        className,
      )}
    >
      <Icon className="w-4 h-4" />
      <span>{copied ? t('common.copied') : label}</span>
    </button>
  );
}

export const CopyButton = withTexts(CopyButtonBody);
