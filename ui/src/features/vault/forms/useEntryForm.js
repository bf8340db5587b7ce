import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { applyMfaInfo, drawPassword, extractMfaInfo, fallbackPassword, generatorPlan, splitUrlSuffix } from './entryRules.js';

// The state of an open entry form and its input rules. `mode` is "add" or "edit": the add
// form turns "Show URL on card" on with every non-empty address, the edit form only when
// the address was empty before. `onPasswordChange` hears each new non-empty password.
export function useEntryForm(initial, { mode, onPasswordChange }) {
  const { t } = useTranslation();
  const [form, setForm] = useState(initial);

  const setField = useCallback(
    (key, value) => {
      setForm((f) => ({ ...f, [key]: value }));
      if (key === 'password' && value && onPasswordChange) onPasswordChange(value);
    },
    [onPasswordChange],
  );

  const showUrlAfter = (before) => mode === 'add' || before.url === '';

  const typeUrl = (value) =>
    setForm((f) => ({ ...f, url: value, showUrl: value !== '' && showUrlAfter(f) ? true : f.showUrl }));

  // A pasted address replaces the whole input, split into base and login suffix; an empty
  // suffix leaves the suffix input as it was.
  const pasteUrl = (event) => {
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (text === '') return;
    event.preventDefault();
    const { base, suffix } = splitUrlSuffix(text);
    setForm((f) => ({
      ...f,
      url: base,
      urlSuffix: suffix !== '' ? suffix : f.urlSuffix,
      showUrl: showUrlAfter(f) ? true : f.showUrl,
    }));
  };

  // Under the generator settings as stored when the button is pressed: the host generator
  // where it makes exactly what they ask, else a local draw; a local fallback when the host
  // fails. The user is not told which.
  const generate = async () => {
    let password;
    try {
      let generator;
      try {
        const reply = await window.api.getSettings();
        if (reply?.success) generator = reply.settings?.passwordGenerator;
        else console.error('加载设置失败:', reply?.message);
      } catch (e) {
        console.error('加载设置失败:', e);
      }
      const plan = generatorPlan(generator);
      password = plan.host ? await window.api.generatePassword(plan.host) : drawPassword(plan.characters, plan.length);
      if (typeof password !== 'string' || password === '') throw new Error(`unexpected reply: ${typeof password}`);
    } catch (e) {
      console.error('生成密码失败:', e);
      password = fallbackPassword();
    }
    setField('password', password);
  };

  // A text read from a QR code: its secret (and issuer and account) fill the form.
  const captureSecret = (text) => {
    const info = extractMfaInfo(text);
    if (!info || !info.secret) {
      alert(t('errors.invalidMfaKey'));
      return;
    }
    setForm((f) => applyMfaInfo(f, info));
  };

  return { form, setForm, setField, typeUrl, pasteUrl, generate, captureSecret };
}
