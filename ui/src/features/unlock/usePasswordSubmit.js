import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hostMessage } from '../../i18n/hostMessages.js';

// The submit road shared by set-up and login: a local check, then the host call. On
// success the page holds the master password until the next lock; a failure shows the
// answer's message (else `failedKey`), a thrown error `errorKey` followed by the host's
// error text when there is one (an unreadable data file blocks unlocking, and says why).
export function usePasswordSubmit({ problem, call, failedKey, errorKey, logPrefix, onDone }) {
  const { t } = useTranslation();
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (event, password) => {
    event.preventDefault();
    setError('');
    const key = problem();
    if (key) {
      setError(t(key));
      return;
    }
    setBusy(true);
    try {
      const answer = await call(password);
      if (answer?.success) {
        window.__masterPassword = password;
        setBusy(false);
        onDone?.();
        return;
      }
      setError(hostMessage(t, answer?.message) || t(failedKey));
    } catch (e) {
      console.error(logPrefix, e);
      setError(typeof e === 'string' && e !== '' ? `${t(errorKey)}: ${hostMessage(t, e)}` : t(errorKey));
    }
    setBusy(false);
  };

  return { error, setError, busy, setBusy, submit };
}
