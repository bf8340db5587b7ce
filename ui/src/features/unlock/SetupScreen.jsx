import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LockClosedIcon } from '@heroicons/react/24/solid';
import { PasswordField } from './PasswordField.jsx';
import { Spinner } from './Spinner.jsx';
import { setupProblem } from './rules.js';

// Creates the first master password. Any non-empty password is accepted; the host's own
// failure text (for example an already existing master password) is shown as it comes.
export function SetupScreen({ onComplete }) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const canSubmit = !busy && setupProblem(password, confirmation) === null;

  const submit = async (e) => {
    e.preventDefault();
    setError('');
    const problem = setupProblem(password, confirmation);
    if (problem) {
      setError(t(problem));
      return;
    }
    setBusy(true);
    try {
      const answer = await window.api.initialize(password);
      if (answer?.success) {
        window.__masterPassword = password;
        setBusy(false);
        onComplete?.();
        return;
      }
      setError(answer?.message || t('setup.initFailed'));
    } catch (err) {
      console.error('初始化失败:', err);
      setError(t('setup.initError'));
    }
    setBusy(false);
  };

  return (
    <div className="flex min-h-full items-center justify-center bg-gradient-to-br from-blue-500 via-indigo-500 to-violet-600 p-4">
      <main className="w-full max-w-md rounded-3xl bg-white/95 p-8 shadow-2xl">
        <div className="mb-6 flex flex-col items-center">
          <div className="mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-gradient-to-br from-blue-500 to-violet-600">
            <LockClosedIcon className="h-8 w-8 text-white" aria-hidden="true" />
          </div>
          <h1 className="text-2xl font-bold text-gray-900">{t('setup.title')}</h1>
        </div>
        <form onSubmit={submit} className="space-y-5" noValidate>
          <PasswordField
            id="masterPassword"
            label={t('setup.masterPassword')}
            placeholder={t('setup.masterPasswordPlaceholder')}
            value={password}
            onChange={setPassword}
            autoFocus
          />
          <PasswordField
            id="confirmPassword"
            label={t('setup.confirmPassword')}
            placeholder={t('setup.confirmPasswordPlaceholder')}
            value={confirmation}
            onChange={setConfirmation}
          />
          {error && (
            <div role="alert" className="rounded-xl border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700">
              {error}
            </div>
          )}
          <button
            type="submit"
            disabled={!canSubmit}
            className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-to-r from-blue-600 to-violet-600 px-4 py-3 font-semibold text-white shadow-lg transition hover:from-blue-700 hover:to-violet-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {busy ? (
              <>
                <Spinner />
                {t('setup.initializing')}
              </>
            ) : (
              t('setup.startUsing')
            )}
          </button>
        </form>
        <p className="mt-6 text-center text-xs text-gray-500">{t('setup.tagline')}</p>
      </main>
    </div>
  );
}
