// Interface texts in English and Simplified Chinese, looked up by dotted keys. The
// language is taken from local storage, else from the web view's languages, and stored.
import i18next from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import { initReactI18next } from 'react-i18next';
import en from './locales/en.json';
import zhCN from './locales/zh-CN.json';

export const LANGUAGE_KEY = 'i18nextLng';
export const resources = { en: { translation: en }, 'zh-CN': { translation: zhCN } };

// Sets up a library instance synchronously; the catalogue is part of the page.
export function createI18n(instance = i18next.createInstance()) {
  instance
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      resources,
      fallbackLng: 'en',
      interpolation: { escapeValue: false },
      detection: {
        order: ['localStorage', 'navigator'],
        lookupLocalStorage: LANGUAGE_KEY,
        caches: ['localStorage'],
      },
      initAsync: false,
    });
  return instance;
}

function storedLanguage(storage) {
  try {
    return storage.getItem(LANGUAGE_KEY);
  } catch {
    return null;
  }
}

// Adopts the operating system's language when nothing is stored yet (first start, or
// local storage cleared since the page started).
export async function adoptSystemLanguage(instance, api, storage = window.localStorage) {
  if (typeof api?.getSystemLocale !== 'function') return;
  try {
    const code = await api.getSystemLocale();
    console.log('System locale detected:', code);
    if (code && !storedLanguage(storage)) await instance.changeLanguage(code);
  } catch (e) {
    console.error('Failed to get locale:', e);
  }
}

// The document and the window follow the interface language: `lang` lets the web view pick
// fonts for the script, and the window words its own prompts (camera, screen, crash notice)
// in it.
export function followLanguage(instance, win = window) {
  const apply = (code) => {
    if (!code) return;
    win.document.documentElement.lang = code;
    try {
      win.__KORVANE_IPC__?.language?.(code);
    } catch (e) {
      console.error('Failed to tell the window the language:', e);
    }
  };
  instance.on('languageChanged', apply);
  apply(instance.language);
}
