import { useState } from 'react';
import { unpackArgs } from './decoderRules.js';

const errorText = (e) => (typeof e === 'string' ? e : (e?.message ?? ''));

// The received panel's request: the host unpacks the share reply with the typed password.
// A failure keeps the payload, so another password can be tried.
export function useShareUnpack({ pendingPayload, onUnpacked }) {
  const [password, setPassword] = useState('');
  const [importing, setImporting] = useState(false);
  const [result, setResult] = useState(null);

  const confirm = async () => {
    if (!pendingPayload || importing) return;
    setImporting(true);
    setResult(null);
    try {
      const args = unpackArgs(pendingPayload, password, window.__masterPassword);
      const reply = await window.api.invoke('prepare_cimbar_import', args);
      if (reply?.success === true) {
        setResult({ success: true });
        onUnpacked({ filename: pendingPayload.filename, data: reply.passwords, isPayload: true, raw: pendingPayload.raw });
      } else {
        setResult({ success: false, message: reply?.message ?? '' });
      }
    } catch (e) {
      setResult({ success: false, message: errorText(e) });
    } finally {
      setImporting(false);
    }
  };

  const clear = () => {
    setPassword('');
    setResult(null);
  };

  return { password, setPassword, importing, result, confirm, clear };
}
