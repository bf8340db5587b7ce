import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ArchiveBoxIcon, FolderOpenIcon, TrashIcon } from '@heroicons/react/24/outline';
import { MessageDialog } from '../../components/MessageDialog.jsx';
import { RESET_CONFIRMATION } from '../../api/createApi.js';
import { hostMessage } from '../../i18n/hostMessages.js';
import { PasswordField } from './PasswordField.jsx';
import { ErrorBox, SubmitButton, UnlockCard } from './UnlockCard.jsx';
import { usePasswordSubmit } from './usePasswordSubmit.js';
import { loginProblem, spaceLabel } from './rules.js';

const CLOSED = { isOpen: false, title: '', message: '', detail: '', type: 'warning', buttons: [], onButton: null };

// Unlocks the vault, and manages archived vaults: switch to one, delete one, or archive
// the current vault and start anew when the master password is forgotten.
export function LoginScreen({ onSuccess }) {
  const { t, i18n } = useTranslation();
  const [password, setPassword] = useState('');
  const [spaces, setSpaces] = useState([]);
  const [currentSpace, setCurrentSpace] = useState('');
  const [dialog, setDialog] = useState(CLOSED);
  const { error, setError, busy, setBusy, submit } = usePasswordSubmit({
    problem: () => loginProblem(password),
    call: (text) => window.api.login(text),
    failedKey: 'login.loginFailed',
    errorKey: 'login.loginError',
    logPrefix: '登录失败:',
    onDone: onSuccess,
  });

  useEffect(() => {
    let live = true;
    Promise.all([window.api.listSpaces(), window.api.getCurrentSpace()])
      .then(([names, current]) => {
        if (!live) return;
        setSpaces(Array.isArray(names) ? names : []);
        setCurrentSpace(typeof current === 'string' ? current : '');
      })
      .catch((e) => console.error('加载数据失败:', e));
    return () => {
      live = false;
    };
  }, []);

  // A confirm/cancel dialog follows a change of language while it is open.
  useEffect(() => {
    setDialog((d) => (d.isOpen && d.buttons.length === 2 ? { ...d, buttons: [t('common.confirm'), t('common.cancel')] } : d));
  }, [i18n.language, t]);

  const closeDialog = () => setDialog(CLOSED);

  const openDialog = (fields, onConfirm) =>
    setDialog({
      ...CLOSED,
      ...fields,
      isOpen: true,
      onButton: (index) => (index === 0 ? onConfirm() : closeDialog()),
    });

  // Runs a switch or reset; success reloads the page, failure shows its message.
  const runReloading = async (call) => {
    setBusy(true);
    const answer = await call();
    if (!answer?.success) {
      setError(hostMessage(t, answer?.message));
      setBusy(false);
      closeDialog();
    }
  };

  const askSwitch = (name) =>
    openDialog(
      {
        title: t('login.switchVaultTitle'),
        message: t('login.switchVaultMessage'),
        type: 'warning',
        buttons: [t('common.confirm'), t('common.cancel')],
      },
      () => runReloading(() => window.api.restoreSpace(name)),
    );

  const askDelete = (name) =>
    openDialog(
      {
        title: t('common.delete'),
        message: t('login.deleteVaultMessage', { name: spaceLabel(name) }),
        detail: t('login.deleteVaultDetail'),
        type: 'error',
        buttons: [t('common.delete'), t('common.cancel')],
      },
      async () => {
        const answer = await window.api.deleteSpace(name);
        if (!answer?.success) setError(hostMessage(t, answer?.message));
        const names = await window.api.listSpaces();
        setSpaces(Array.isArray(names) ? names : []);
        closeDialog();
      },
    );

  const askForgotten = () =>
    openDialog(
      {
        title: t('login.forgotTitle'),
        message: t('login.forgotMessage'),
        type: 'warning',
        buttons: [t('login.createNewVault'), t('common.cancel')],
      },
      () => runReloading(() => window.api.resetAllData(RESET_CONFIRMATION)),
    );

  return (
    <UnlockCard title={t('login.welcomeBack')}>
      {currentSpace && currentSpace !== 'default' && (
        <p className="-mt-4 mb-6 flex items-center justify-center gap-1.5 text-sm text-gray-500">
          <FolderOpenIcon className="h-4 w-4 shrink-0" aria-hidden="true" />
          {`${t('login.currentVault')}: ${spaceLabel(currentSpace)}`}
        </p>
      )}
      <form onSubmit={(e) => submit(e, password)} className="space-y-5" noValidate>
        <PasswordField
          id="loginPassword"
          label={t('setup.masterPassword')}
          placeholder={t('setup.masterPasswordPlaceholder')}
          value={password}
          onChange={setPassword}
          autoFocus
        />
        <ErrorBox error={error} />
        <SubmitButton busy={busy} disabled={busy} label={t('login.unlockVault')} busyLabel={t('login.verifying')} />
      </form>
      <p className="mt-6 text-center text-xs text-gray-500">{t('setup.tagline')}</p>

      {spaces.length > 0 && (
        <section className="mt-6 border-t border-gray-200 pt-4" aria-labelledby="archived-vaults">
          <h2 id="archived-vaults" className="mb-2 flex items-center gap-2 text-sm font-semibold text-gray-700">
            <ArchiveBoxIcon className="h-4 w-4" aria-hidden="true" />
            {t('login.archivedVaults')}
          </h2>
          <ul className="max-h-32 space-y-2 overflow-y-auto">
            {spaces.map((name) => (
              <li key={name} className="flex items-center gap-2">
                <button
                  type="button"
                  onClick={() => askSwitch(name)}
                  className="flex flex-1 items-center justify-between rounded-lg bg-gray-50 px-3 py-2 text-left text-sm text-gray-700 hover:bg-blue-50"
                >
                  <span className="font-mono">{spaceLabel(name)}</span>
                  <span className="text-blue-600">{`${t('login.open')} →`}</span>
                </button>
                <button
                  type="button"
                  onClick={() => askDelete(name)}
                  title={t('common.delete')}
                  aria-label={`${t('common.delete')} ${spaceLabel(name)}`}
                  className="rounded-lg p-2 text-gray-400 hover:bg-red-50 hover:text-red-600"
                >
                  <TrashIcon className="h-4 w-4" aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}

      <div className="mt-6 text-center">
        <button type="button" onClick={askForgotten} className="text-sm text-blue-600 hover:underline">
          {t('login.havingTrouble')}
        </button>
      </div>

      <MessageDialog
        isOpen={dialog.isOpen}
        onClose={closeDialog}
        title={dialog.title}
        message={dialog.message}
        detail={dialog.detail}
        type={dialog.type}
        buttons={dialog.buttons}
        onButtonClick={(index) => dialog.onButton?.(index)}
      />
    </UnlockCard>
  );
}
