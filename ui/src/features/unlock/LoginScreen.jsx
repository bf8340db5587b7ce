import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ArchiveBoxIcon, LockClosedIcon, TrashIcon } from '@heroicons/react/24/outline';
import { MessageDialog } from '../../components/MessageDialog.jsx';
import { RESET_CONFIRMATION } from '../../api/createApi.js';
import { PasswordField } from './PasswordField.jsx';
import { Spinner } from './Spinner.jsx';
import { loginProblem, spaceLabel } from './rules.js';

const CLOSED = { isOpen: false, title: '', message: '', detail: '', type: 'warning', buttons: [], onButton: null };

// Unlocks the vault, and manages archived vaults: switch to one, delete one, or archive
// the current vault and start anew when the master password is forgotten.
export function LoginScreen({ onSuccess }) {
  const { t, i18n } = useTranslation();
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [spaces, setSpaces] = useState([]);
  const [currentSpace, setCurrentSpace] = useState('');
  const [dialog, setDialog] = useState(CLOSED);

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
      setError(answer?.message ?? '');
      setBusy(false);
      closeDialog();
    }
  };

  const submit = async (e) => {
    e.preventDefault();
    setError('');
    const problem = loginProblem(password);
    if (problem) {
      setError(t(problem));
      return;
    }
    setBusy(true);
    try {
      const answer = await window.api.login(password);
      if (answer?.success) {
        window.__masterPassword = password;
        setBusy(false);
        onSuccess?.();
        return;
      }
      setError(answer?.message || t('login.loginFailed'));
    } catch (err) {
      console.error('登录失败:', err);
      setError(t('login.loginError'));
    }
    setBusy(false);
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
        message: `确定要永久删除密码本 [${spaceLabel(name)}] 吗？`,
        detail: '此操作不可撤销，其中的所有密码数据将永久丢失。',
        type: 'error',
        buttons: [t('common.delete'), t('common.cancel')],
      },
      async () => {
        const answer = await window.api.deleteSpace(name);
        if (!answer?.success) setError(answer?.message ?? '');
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
    <div className="flex min-h-full items-center justify-center bg-gradient-to-br from-blue-500 via-indigo-500 to-violet-600 p-4">
      <main className="w-full max-w-md rounded-3xl bg-white/95 p-8 shadow-2xl">
        <div className="mb-6 flex flex-col items-center">
          <div className="mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-gradient-to-br from-blue-500 to-violet-600">
            <LockClosedIcon className="h-8 w-8 text-white" aria-hidden="true" />
          </div>
          <h1 className="text-2xl font-bold text-gray-900">{t('login.welcomeBack')}</h1>
          {currentSpace && currentSpace !== 'default' && (
            <p className="mt-2 text-sm text-gray-500">{`📂 ${t('login.currentVault')}: ${spaceLabel(currentSpace)}`}</p>
          )}
        </div>
        <form onSubmit={submit} className="space-y-5" noValidate>
          <PasswordField
            id="loginPassword"
            label={t('setup.masterPassword')}
            placeholder={t('setup.masterPasswordPlaceholder')}
            value={password}
            onChange={setPassword}
            autoFocus
          />
          {error && (
            <div role="alert" className="rounded-xl border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700">
              {error}
            </div>
          )}
          <button
            type="submit"
            disabled={busy}
            className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-to-r from-blue-600 to-violet-600 px-4 py-3 font-semibold text-white shadow-lg transition hover:from-blue-700 hover:to-violet-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {busy ? (
              <>
                <Spinner />
                {t('login.verifying')}
              </>
            ) : (
              t('login.unlockVault')
            )}
          </button>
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
      </main>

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
    </div>
  );
}
