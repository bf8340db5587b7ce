// Steps through the set-up and login screens as a person would, in English.
export async function setUpThroughPage(page, password) {
  await page.getByRole('heading', { name: 'Set Master Password' }).waitFor();
  await page.getByLabel('Master Password', { exact: true }).fill(password);
  await page.getByLabel('Confirm Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Get Started' }).click();
  await page.getByRole('tab', { name: 'Dashboard', selected: true }).waitFor();
}

export async function logInThroughPage(page, password) {
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  await page.getByLabel('Master Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Unlock Vault' }).click();
  await page.getByRole('tab', { name: 'Vault', selected: true }).waitFor();
}

export function masterPasswordHeld(page) {
  return page.evaluate(() => window.__masterPassword);
}
