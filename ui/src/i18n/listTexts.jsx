// Texts for the many small parts of a long list (cards, copy buttons, code panels): looked
// up once per language for the whole list instead of by every part. Each part that asks the
// text library itself costs a subscription and a copy of the library's state when it is
// built, which with thousands of cards is most of the cost of drawing them.
import { createContext, useContext, useMemo } from 'react';
import { useTranslation } from 'react-i18next';

const TextsContext = createContext(null);

// `t` with each plain key looked up only once; calls with values go straight to `t`.
function lookUpOnce(t) {
  const found = new Map();
  return (key, values) => {
    if (values !== undefined) return t(key, values);
    if (!found.has(key)) found.set(key, t(key));
    return found.get(key);
  };
}

// The texts of the interface language: `t` and the language's code. A new language gives a
// new value, so the parts that read it show the new texts.
function useOwnTexts() {
  const { t, i18n } = useTranslation();
  const { language } = i18n;
  return useMemo(() => ({ t: lookUpOnce(t), language }), [t, language]);
}

// Gives every part inside it the same texts.
export function SharedTexts({ children }) {
  return <TextsContext.Provider value={useOwnTexts()}>{children}</TextsContext.Provider>;
}

// `Body` with a `texts` prop: the shared texts inside SharedTexts, else its own.
export function withTexts(Body) {
  function OwnTexts(props) {
    return <Body {...props} texts={useOwnTexts()} />;
  }
  return function WithTexts(props) {
    const texts = useContext(TextsContext);
    return texts ? <Body {...props} texts={texts} /> : <OwnTexts {...props} />;
  };
}
