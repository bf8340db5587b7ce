import { CardTextsContext, useCardTexts } from './cardTexts.js';

// Looks the card texts up once for every card inside it.
export function CardTextsProvider({ children }) {
  return <CardTextsContext.Provider value={useCardTexts()}>{children}</CardTextsContext.Provider>;
}
