// The texts of the cards: looked up once per language for a whole list, since every card
// asks for the same few dozen texts and a long list has thousands of cards.
import { createContext, useMemo } from 'react';
import { useTranslation } from 'react-i18next';

// The texts of a list of cards, set by the list around them; null for a card on its own.
export const CardTextsContext = createContext(null);

// `t` with each plain key looked up only once; calls with values go straight to `t`.
function lookUpOnce(t) {
  const found = new Map();
  return (key, values) => {
    if (values !== undefined) return t(key, values);
    if (!found.has(key)) found.set(key, t(key));
    return found.get(key);
  };
}

// The card texts of the interface language: `t` and the language's code. A new language
// gives a new value, so the cards that read it show the new texts.
export function useCardTexts() {
  const { t, i18n } = useTranslation();
  const { language } = i18n;
  return useMemo(() => ({ t: lookUpOnce(t), language }), [t, language]);
}
