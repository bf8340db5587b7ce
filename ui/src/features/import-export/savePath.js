const NO_SAVE_PATH = '未选择保存位置';

// The path the user picked in a save dialog, or null when the dialog was cancelled. Any
// other failure of the dialog is thrown with its message.
export async function pickSavePath(filters, defaultName) {
  const picked = await window.api.saveFile(filters, defaultName);
  if (picked?.success) return picked.filePath;
  if (picked?.message === NO_SAVE_PATH) return null;
  throw new Error(picked?.message ?? '');
}
