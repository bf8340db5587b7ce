// The receiving view in a window with neither camera nor screen source (Xvfb, no desktop
// portal, no mock devices): both say so in the page's language instead of doing nothing.
import { before, test } from 'node:test';
import { windowForFile } from './harness/index.mjs';
import { logInThroughPage, openTransferReceiveTab } from '../browser/harness/screens.mjs';

const world = await windowForFile({ language: 'zh' });
const { page } = world;

before(async () => {
  await world.bridge.invoke('setup_master_password', { password: 'pw' });
  await world.reload();
  await logInThroughPage(page, 'pw', { welcome: '欢迎回来', field: '主密码', unlock: '解锁保险库', vault: '保险库' });
  await openTransferReceiveTab(page, { dashboard: '操作面板', cardName: '二维码传输', card: '开始传输', receive: '接收' });
});

test('screen capture without a portal says it is not available', async () => {
  await page.getByRole('button', { name: '屏幕录制' }).click();
  await page.getByText('此窗口无法录制屏幕').waitFor({ timeout: 60000 });
});

test('the camera without a device says access failed', async () => {
  await page.getByRole('button', { name: '打开摄像头' }).click();
  await page.getByText('访问失败').waitFor({ timeout: 60000 });
  await world.screenshot('capture-unavailable-zh');
});
