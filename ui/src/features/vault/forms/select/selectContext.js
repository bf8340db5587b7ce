import { createContext, useContext } from 'react';

// What a Select shares with its parts: the chosen value, the options, whether the list is
// open, and the functions that open, close and choose.
export const SelectContext = createContext(null);

export function useSelect() {
  return useContext(SelectContext);
}
