// Page start-up: texts and language, the keyboard guard, the interface, then the
// operating system's language.
import './index.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import i18next from 'i18next';
import { api } from './api/index.js';
import { adoptSystemLanguage, createI18n, followLanguage } from './i18n/index.js';
import { installKeyboardGuard } from './app/keyboardGuard.js';
import { AppRoot } from './app/AppRoot.jsx';

const i18n = createI18n(i18next);
followLanguage(i18n);
installKeyboardGuard();

createRoot(document.getElementById('app')).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);

adoptSystemLanguage(i18n, api);
