// The placeholder of a code that is still on its way from the host.
export const LOADING_CODE = '...';

export const DEFAULT_ISSUER = 'Korvane';
export const DEFAULT_ACCOUNT = 'Account';
export const MASKED = '•'.repeat(16);
