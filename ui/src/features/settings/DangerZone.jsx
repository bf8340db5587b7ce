import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ExclamationTriangleIcon } from '@heroicons/react/24/outline';
import { MessageDialog } from '../../components/MessageDialog.jsx';
import { useMessageDialog } from '../../hooks/useMessageDialog.js';
import { RESET_CONFIRMATION } from '../../api/createApi.js';
import { failureText, hostMessage } from '../../i18n/hostMessages.js';
import { TypedConfirmDialog } from './TypedConfirmDialog.jsx';

const CLEAR_CONFIRMATION = 'DELETE ALL';

// Ends the host session and reloads, which locks the vault; the page's own stored
// preferences (language choice, transfer options) go with it, so the page starts as on first
// use. The vault and the host's settings are left alone: the other boxes of the danger zone
// handle those.
async function resetPage() {
  try {
    await window.api.logout();
  } catch (e) {
    console.error('退出失败:', e);
  }
  try {
    window.localStorage.clear();
  } catch (e) {
    console.error('重置应用失败:', e);
  }
  window.location.reload();
}

// The destructive operations, each behind its own confirmation.
export function DangerZone({ onLogout, onSettingsReset }) {
  const { t } = useTranslation();
  const [typedOpen, setTypedOpen] = useState(false);
  const { open: openDialog, close: closeDialog, dialogProps } = useMessageDialog();

  const clearAll = async (typed) => {
    if (typed !== CLEAR_CONFIRMATION) return;
    try {
      const reply = await window.api.clearPasswords();
      if (reply?.success) {
        alert(t('settings.danger.clearPasswords.success'));
        onLogout?.();
      } else {
        alert(`${t('common.error')}: ${hostMessage(t, reply?.message)}`);
      }
    } catch (e) {
      console.error('清除密码失败:', e);
      alert(t('common.error'));
    }
  };

  const resetApp = async () => {
    if ((await window.confirm(t('settings.danger.resetApp.confirm'))) !== true) return;
    await resetPage();
  };

  const resetSettings = async () => {
    if ((await window.confirm(t('settings.danger.resetSettings.confirm'))) !== true) return;
    try {
      const reply = await window.api.resetSettings();
      if (!reply?.success || !reply.settings) return;
      onSettingsReset(reply.settings);
      alert(t('settings.danger.resetSettings.success'));
    } catch (e) {
      console.error('重置设置失败:', e);
    }
  };

  const runFullReset = async () => {
    try {
      const reply = await window.api.resetAllData(RESET_CONFIRMATION);
      if (reply?.success) {
        openDialog(
          {
            title: t('login.resetSuccessTitle'),
            message: t('login.resetSuccessMessage'),
            detail: t('login.resetSuccessDetail'),
            type: 'success',
            buttons: [t('common.confirm')],
          },
          () => {
            closeDialog();
            window.location.reload();
          },
        );
        return;
      }
      openDialog(
        {
          title: t('login.resetFailedTitle'),
          message: t('login.resetFailedMessage'),
          detail: hostMessage(t, reply?.message),
          type: 'error',
          buttons: [t('common.confirm')],
        },
        closeDialog,
      );
    } catch (e) {
      console.error('重置数据失败:', e);
      openDialog(
        { title: t('common.error'), message: t('login.resetError'), detail: failureText(t, e), type: 'error', buttons: [t('common.confirm')] },
        closeDialog,
      );
    }
  };

  const askFullReset = () =>
    openDialog(
      {
        title: t('settings.danger.resetAllData.name'),
        message: t('settings.danger.resetAllData.description'),
        detail: t('settings.danger.resetAllData.hint'),
        type: 'warning',
        buttons: [t('common.continue'), t('common.cancel')],
      },
      (index) =>
        index === 0
          ? openDialog(
              {
                title: t('login.resetConfirmTitle'),
                message: t('login.resetConfirmMessage'),
                detail: t('login.resetConfirmDetail'),
                type: 'error',
                buttons: [t('login.confirmReset'), t('common.cancel')],
              },
              (second) => (second === 0 ? runFullReset() : closeDialog()),
            )
          : closeDialog(),
    );

  const box = (name, description, action, hint) => (
    <section aria-label={name} className="flex items-center justify-between gap-4 rounded-xl border border-red-200 bg-white p-4">
      <div className="min-w-0">
        <h3 className="font-medium text-red-700">{name}</h3>
        {hint && <p className="text-sm font-bold text-red-600">{hint}</p>}
        <p className="text-sm text-gray-600">{description}</p>
      </div>
      <button type="button" onClick={action} className="shrink-0 rounded-lg bg-red-600 px-4 py-2 text-sm font-medium text-white hover:bg-red-700">
        {name}
      </button>
    </section>
  );

  return (
    <div className="space-y-4 rounded-2xl border border-red-200 bg-red-50/60 p-5">
      <div className="flex items-start gap-3">
        <ExclamationTriangleIcon className="h-6 w-6 shrink-0 text-red-600" aria-hidden="true" />
        <p className="text-sm text-red-700">{t('settings.danger.description')}</p>
      </div>
      {box(t('settings.danger.clearPasswords.name'), t('settings.danger.clearPasswords.description'), () => setTypedOpen(true))}
      {box(t('settings.danger.resetApp.name'), t('settings.danger.resetApp.description'), resetApp)}
      {box(t('settings.danger.resetSettings.name'), t('settings.danger.resetSettings.description'), resetSettings)}
      {box(t('settings.danger.resetAllData.name'), t('settings.danger.resetAllData.description'), askFullReset, t('settings.danger.resetAllData.hint'))}

      <TypedConfirmDialog
        isOpen={typedOpen}
        onClose={() => setTypedOpen(false)}
        onConfirm={clearAll}
        title={t('settings.danger.confirmModal.title')}
        message={t('settings.danger.confirmModal.message')}
        placeholder={t('settings.danger.confirmModal.placeholder')}
        confirmText={t('settings.danger.confirmModal.confirmButton')}
        requiredText={CLEAR_CONFIRMATION}
      />
      <MessageDialog {...dialogProps} />
    </div>
  );
}
