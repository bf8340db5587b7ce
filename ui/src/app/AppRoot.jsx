import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { failureText, hostMessage } from '../i18n/hostMessages.js';
import { useResponsive } from '../hooks/useResponsive.js';
import { useAutoLock, useWindowLock } from '../hooks/useAutoLock.js';
import { ErrorBoundary } from '../components/ErrorBoundary.jsx';
import { SetupScreen } from '../features/unlock/SetupScreen.jsx';
import { LoginScreen } from '../features/unlock/LoginScreen.jsx';
import { Dashboard } from '../features/dashboard/Dashboard.jsx';
import { VaultList } from '../features/vault/VaultList.jsx';
import { AddEntryForm } from '../features/vault/AddEntryForm.jsx';
import { EditEntryForm } from '../features/vault/EditEntryForm.jsx';
import { SettingsPage } from '../features/settings/SettingsPage.jsx';
import { BarcodeTransferPage } from '../features/transfer/TransferPage.jsx';
import { ImportExportDialog, ImportExportModals, ImportPreviewDialog, useImportExportFlows } from '../features/import-export/index.js';
import { Splash } from './Splash.jsx';
import { DesktopHeader } from './DesktopHeader.jsx';
import { MobileBottomNav } from './MobileBottomNav.jsx';
import { firstScreen, normaliseEntries, withDataType } from './rootRules.js';

const API_POLL_MS = 100;
const API_POLLS = 31;

async function waitForApi() {
  for (let i = 0; i < API_POLLS && !window.api; i += 1) {
    await new Promise((resolve) => setTimeout(resolve, API_POLL_MS));
  }
  return window.api ?? null;
}

// The single top-level component: chooses the screen, holds what outlives a screen (the
// unlocked flag, the entries, the settings, the open modals) and locks the vault.
export function AppRoot() {
  const { t } = useTranslation();
  const { isMobile } = useResponsive();
  const [screen, setScreen] = useState(null);
  const [unlocked, setUnlocked] = useState(false);
  const [entries, setEntries] = useState([]);
  const [loading, setLoading] = useState(false);
  const [settings, setSettings] = useState(null);
  // Counts the settings the settings screen has stored, so the read at unlock, when answered
  // after such a change, does not put back what the host had before it.
  const settingsStored = useRef(0);
  const adoptStoredSettings = useCallback((next) => {
    settingsStored.current += 1;
    setSettings(next);
  }, []);
  const [addFormOpen, setAddFormOpen] = useState(false);
  const [editingEntry, setEditingEntry] = useState(null);
  const [transferMounted, setTransferMounted] = useState(false);
  const [transferVisible, setTransferVisible] = useState(false);

  useEffect(() => {
    let live = true;
    (async () => {
      let next = 'setup';
      try {
        const api = await waitForApi();
        if (api) next = firstScreen(await api.checkInitializationStatus());
      } catch (e) {
        console.error('应用初始化失败:', e);
      }
      if (live) setScreen(next);
    })();
    return () => {
      live = false;
    };
  }, []);

  const loadEntries = useCallback(async () => {
    setLoading(true);
    try {
      const list = await window.api.getPasswords();
      if (Array.isArray(list)) setEntries(normaliseEntries(list));
      else {
        console.error('获取密码失败:', list);
        setEntries([]);
      }
    } catch (e) {
      console.error('加载密码失败:', e);
      setEntries([]);
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    if (!unlocked) return;
    const storedBefore = settingsStored.current;
    (async () => {
      const reply = await window.api.getSettings();
      if (settingsStored.current !== storedBefore) return;
      if (reply?.success) setSettings(reply.settings);
      else console.error('加载设置失败:', reply?.message);
    })();
    loadEntries();
  }, [unlocked, loadEntries]);

  const fileFlows = useImportExportFlows({ onVaultChanged: loadEntries, entryCount: entries.length });
  const resetFileFlows = fileFlows.reset;

  // Locking, by hand, by idle time or by the window, ends the host session, forgets the
  // master password and the entries, and closes everything that could still show a secret:
  // the forms, the import preview with the backup prompt, and the transfer page with its
  // payload and capture.
  const lock = useCallback(async () => {
    try {
      await window.api.logout();
    } catch (e) {
      console.error('退出失败:', e);
    }
    window.__masterPassword = '';
    setEntries([]);
    setAddFormOpen(false);
    setEditingEntry(null);
    resetFileFlows();
    setTransferVisible(false);
    setTransferMounted(false);
    setUnlocked(false);
    setScreen('login');
  }, [resetFileFlows]);

  const autoLock = settings?.autoLock;
  useAutoLock({
    active: unlocked && autoLock?.enabled === true,
    timeout: Number(autoLock?.timeout) || 0,
    onLock: lock,
  });
  useWindowLock({
    active: unlocked,
    onMinimize: autoLock?.onMinimize === true,
    onBlur: autoLock?.onBlur === true,
    onLock: lock,
  });

  const showTransfer = () => {
    setTransferMounted(true);
    setTransferVisible(true);
  };

  const saveNewEntry = async (entry) => {
    setLoading(true);
    try {
      const answer = await window.api.addPassword(withDataType(entry));
      if (answer?.success) {
        await loadEntries();
        setAddFormOpen(false);
      } else {
        alert(`${t('errors.addFailed')}: ${hostMessage(t, answer?.message)}`);
      }
    } catch (e) {
      alert(`${t('errors.addError')}: ${failureText(t, e)}`);
    }
    setLoading(false);
  };

  const saveEditedEntry = async (entry) => {
    setLoading(true);
    const answer = await window.api.updatePassword(editingEntry?.id, withDataType(entry));
    if (answer?.success) {
      await loadEntries();
      setEditingEntry(null);
    } else {
      console.error('更新密码失败:', answer?.message);
    }
    setLoading(false);
  };

  const deleteEntry = async (id) => {
    setLoading(true);
    const answer = await window.api.deletePassword(id);
    if (answer?.success) await loadEntries();
    else console.error('删除密码失败:', answer?.message);
    setLoading(false);
  };

  if (screen === null) return <Splash />;

  const unlockedAs = (next) => () => {
    setUnlocked(true);
    setScreen(next);
  };

  if (screen === 'setup' || screen === 'login') {
    return (
      <div className="h-screen overflow-hidden">
        <ErrorBoundary key={screen}>
          {screen === 'setup' ? <SetupScreen onComplete={unlockedAs('dashboard')} /> : <LoginScreen onSuccess={unlockedAs('main')} />}
        </ErrorBoundary>
      </div>
    );
  }

  return (
    <div className="h-screen overflow-hidden bg-gradient-to-br from-blue-50 via-white to-indigo-50">
      <div className="flex h-full flex-col">
        {!isMobile && <DesktopHeader onLogout={lock} currentView={screen} onViewChange={setScreen} />}
        <div className="clear-of-bottom-nav min-h-0 flex-1 overflow-y-auto">
          <ErrorBoundary key={screen}>
            {screen === 'dashboard' && (
              <Dashboard
                onAddPassword={() => setAddFormOpen(true)}
                onImportPasswords={fileFlows.startImport}
                onExportPasswords={fileFlows.startExport}
                passwordCount={entries.length}
                onShowCimbar={showTransfer}
                FormatChooser={ImportExportDialog}
              />
            )}
            {screen === 'main' && (
              <VaultList
                passwords={entries}
                isLoading={loading}
                onAddPassword={() => setAddFormOpen(true)}
                onEditPassword={setEditingEntry}
                onDeletePassword={deleteEntry}
                onRefresh={loadEntries}
                settings={settings}
                hideSensitiveButtons={settings?.ui?.hideSensitiveButtons ?? false}
              />
            )}
            {screen === 'settings' && <SettingsPage onLogout={lock} settings={settings} onSettingsUpdate={adoptStoredSettings} />}
          </ErrorBoundary>
        </div>
        {isMobile && <MobileBottomNav currentView={screen} onViewChange={setScreen} onShowCimbar={showTransfer} />}
      </div>

      {addFormOpen && (
        <ErrorBoundary>
          <AddEntryForm onClose={() => setAddFormOpen(false)} onSave={saveNewEntry} />
        </ErrorBoundary>
      )}
      <ErrorBoundary>
        <ImportExportModals flows={fileFlows} />
      </ErrorBoundary>
      {editingEntry && (
        <ErrorBoundary>
          <EditEntryForm password={editingEntry} onClose={() => setEditingEntry(null)} onSave={saveEditedEntry} />
        </ErrorBoundary>
      )}

      <div
        aria-hidden={!transferVisible}
        className={`fixed inset-0 z-[100] transition-transform duration-500 ease-in-out ${
          transferVisible ? 'translate-y-0' : 'pointer-events-none translate-y-full'
        }`}
      >
        {transferMounted && (
          <ErrorBoundary>
            <BarcodeTransferPage
              passwords={entries}
              onRefresh={loadEntries}
              onClose={() => setTransferVisible(false)}
              visible={transferVisible}
              ImportPreview={ImportPreviewDialog}
            />
          </ErrorBoundary>
        )}
      </div>
    </div>
  );
}
