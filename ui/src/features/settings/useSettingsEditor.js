import { useCallback, useEffect, useRef, useState } from 'react';
import { DEFAULT_SETTINGS, isEmptySettings, withSectionChanges } from './settingsRules.js';

// The settings page's copy of the settings. A change is shown at once and written as its
// whole section; the host's reply replaces the copy and goes to the root, while a refused
// change puts back the settings of the host's last successful reply, so the screen never
// shows a value that is not stored.
export function useSettingsEditor({ settings: given, onSettingsUpdate }) {
  const [settings, setSettings] = useState(() => (isEmptySettings(given) ? DEFAULT_SETTINGS : given));
  const stored = useRef(settings);
  const report = useRef(onSettingsUpdate);
  report.current = onSettingsUpdate;

  const adopt = useCallback((next) => {
    stored.current = next;
    setSettings(next);
  }, []);

  useEffect(() => {
    if (!isEmptySettings(given)) {
      adopt(given);
      return undefined;
    }
    let live = true;
    (async () => {
      const reply = await window.api.getSettings();
      if (!live) return;
      if (reply?.success && reply.settings) {
        adopt(reply.settings);
        report.current?.(reply.settings);
      } else {
        console.error('加载设置失败:', reply?.message);
      }
    })();
    return () => {
      live = false;
    };
  }, [given, adopt]);

  // Works on the settings shown when the control was used. Resolves to {saved} and, for a
  // refused change, the host's error text as `message`.
  const updateSettingField = async (name, changes) => {
    const next = withSectionChanges(settings, name, changes);
    setSettings(next.settings);
    try {
      const reply = await window.api.updateSetting(name, next.section);
      if (reply?.success && reply.settings) {
        adopt(reply.settings);
        report.current?.(reply.settings);
        return { saved: true };
      }
      console.error('保存设置失败:', reply?.message);
      setSettings(stored.current);
      return { saved: false, message: reply?.message ?? '' };
    } catch (e) {
      console.error('保存设置失败:', e);
      setSettings(stored.current);
      return { saved: false, message: typeof e === 'string' ? e : (e?.message ?? '') };
    }
  };

  // Settings that came from elsewhere (a reset) and are already stored by the host.
  const replaceSettings = (next) => {
    adopt(next);
    report.current?.(next);
  };

  return { settings, updateSettingField, replaceSettings };
}
