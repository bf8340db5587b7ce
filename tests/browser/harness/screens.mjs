// Steps through the set-up and login screens as a person would, in English.
export async function setUpThroughPage(page, password) {
  await page.getByRole('heading', { name: 'Set Master Password' }).waitFor();
  await page.getByLabel('Master Password', { exact: true }).fill(password);
  await page.getByLabel('Confirm Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Get Started' }).click();
  await page.getByRole('tab', { name: 'Dashboard', selected: true }).waitFor();
}

// `texts` are the login screen's visible names; the defaults are the English ones.
export async function logInThroughPage(page, password, texts = {}) {
  const { welcome = 'Welcome Back', field = 'Master Password', unlock = 'Unlock Vault', vault = 'Vault' } = texts;
  await page.getByRole('heading', { name: welcome }).waitFor();
  await page.getByLabel(field, { exact: true }).fill(password);
  await page.getByRole('button', { name: unlock }).click();
  await page.getByRole('tab', { name: vault, selected: true }).waitFor();
}

export function masterPasswordHeld(page) {
  return page.evaluate(() => window.__masterPassword);
}

// Opens the transfer overlay from the dashboard's card; the names are the visible texts in
// the page's language. The card's button slides in while the pointer is over the card.
export async function openTransfer(page, { dashboard = 'Dashboard', cardName = 'QR Code Transfer', card = 'Start Transfer' } = {}) {
  await page.getByRole('tab', { name: dashboard }).click();
  await page.getByRole('heading', { name: cardName }).hover({ force: true });
  await page.getByRole('button', { name: card }).click();
  // The overlay slides up; on a busy machine a click aimed at it while it moves can land
  // elsewhere, so wait until it has arrived.
  await page.waitForFunction(() => {
    const overlay = document.querySelector('div.fixed.inset-0[aria-hidden="false"]');
    return overlay !== null && overlay.getBoundingClientRect().top === 0 && overlay.getAnimations().length === 0;
  });
}

// Opens the transfer overlay, then its receiving tab.
export async function openTransferReceiveTab(page, { receive = 'Receive', ...texts } = {}) {
  await openTransfer(page, texts);
  await page.getByRole('tab', { name: receive }).click();
  await page.getByRole('tab', { name: receive, selected: true }).waitFor();
}

// Resolves once every finite animation of the page has ended, so a screenshot shows the
// dialog that just opened rather than its fade-in.
export function animationsDone(page) {
  return page.waitForFunction(() =>
    document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity),
  );
}
