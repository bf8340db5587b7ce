import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hostMessage } from '../../i18n/hostMessages.js';
import { BUILD_DELAY_MS, GENERATED_PASSWORD_LENGTH, payloadFile } from './sendRules.js';

// A fresh share password from the host's generator.
export async function generateSharePassword() {
  const generated = await window.api.generatePassword({ length: GENERATED_PASSWORD_LENGTH });
  if (typeof generated !== 'string' || generated === '') throw new Error('no password generated');
  return generated;
}

// Builds the barcode payload from the chosen entries 800 ms after the last change, while
// `active` (the page shows its generate tab). In "auto" an empty share password is first
// filled with a generated one, so a payload is encrypted unless the user says otherwise.
// Only the newest build's reply counts.
export function usePayload({ active, sendableCount, selection, mode, sharePassword, setSharePassword }) {
  const { t } = useTranslation();
  const [payload, setPayload] = useState(null);
  const [status, setStatus] = useState({ text: '', success: false });
  const builds = useRef(0);
  const filling = useRef(false);

  const say = (text, success = false) => setStatus((old) => ({ text, success: success || old.success }));

  const needsFill = active && mode === 'auto' && sharePassword === '';
  useEffect(() => {
    if (!needsFill || filling.current) return;
    filling.current = true;
    (async () => {
      try {
        setSharePassword(await generateSharePassword());
      } catch (e) {
        console.error('Failed to generate the share password:', e);
        say(t('cimbar.generateFailed'));
      }
      filling.current = false;
    })();
  }, [needsFill, setSharePassword, t]);

  const selectedIds = [...selection];
  const selectionKey = selectedIds.join('\u0000');
  useEffect(() => {
    if (!active) return undefined;
    const timer = window.setTimeout(async () => {
      const build = ++builds.current;
      if (sendableCount === 0) {
        setStatus((old) => ({ ...old, text: '' }));
        setPayload(null);
        return;
      }
      if (selectedIds.length === 0) {
        say(t('cimbar.selectAtLeastOne'));
        setPayload(null);
        return;
      }
      // The auto mode's password is on its way; its arrival starts the next build.
      if (mode === 'auto' && sharePassword === '') return;
      say(t('cimbar.updatingStream'));
      const reply = await window.api.prepareCimbarPayload({
        selectedIds,
        sharePassword: mode === 'none' || sharePassword === '' ? undefined : sharePassword,
      });
      if (build !== builds.current) return;
      if (!reply || reply.success !== true) {
        say(reply?.message ? `${t('cimbar.generateFailed')}: ${hostMessage(t, reply.message)}` : t('cimbar.generateFailed'));
        setPayload(null);
        return;
      }
      setPayload({ ...payloadFile(reply), encrypted: reply.meta?.sharePasswordSet === true });
      say(t('cimbar.transferReady', { count: selectedIds.length }), true);
    }, BUILD_DELAY_MS);
    return () => window.clearTimeout(timer);
    // The selection is compared by its ids in order, not by the set object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active, sendableCount, selectionKey, mode, sharePassword, t]);

  return { payload, status, dropPayload: () => setPayload(null) };
}
