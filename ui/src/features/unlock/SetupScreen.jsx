import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PasswordField } from './PasswordField.jsx';
import { ErrorBox, SubmitButton, UnlockCard } from './UnlockCard.jsx';
import { usePasswordSubmit } from './usePasswordSubmit.js';
import { setupProblem } from './rules.js';

// Creates the first master password. Any non-empty password is accepted; the host's own
// failure text (for example an already existing master password) is shown as it comes.
export function SetupScreen({ onComplete }) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const { error, busy, submit } = usePasswordSubmit({
    problem: () => setupProblem(password, confirmation),
    call: (text) => window.api.initialize(text),
    failedKey: 'setup.initFailed',
    errorKey: 'setup.initError',
    logPrefix: '初始化失败:',
    onDone: onComplete,
  });

  // Said as soon as a typed confirmation differs, since the button stays off until they agree.
  const mismatch = confirmation !== '' && password !== confirmation;

  return (
    <UnlockCard title={t('setup.title')}>
      <form onSubmit={(e) => submit(e, password)} className="space-y-5" noValidate>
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
        <ErrorBox error={error || (mismatch ? t('setup.passwordMismatch') : null)} />
        <SubmitButton
          busy={busy}
          disabled={busy || setupProblem(password, confirmation) !== null}
          label={t('setup.startUsing')}
          busyLabel={t('setup.initializing')}
        />
      </form>
      <p className="mt-6 text-center text-xs text-gray-500">{t('setup.tagline')}</p>
    </UnlockCard>
  );
}
