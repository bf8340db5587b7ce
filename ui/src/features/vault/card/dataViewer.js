// What the data viewer shows for an entry's data: Base64 decoded (each byte as the character
// of the same code, no UTF-8 decoding) or JSON indented by two spaces.
export function viewData(data, type) {
  const text = data ?? '';
  if (type === 'base64') {
    try {
      return { result: atob(text), error: '' };
    } catch (e) {
      return { result: '', error: `Base64解码失败: ${e?.message ?? e}` };
    }
  }
  if (type === 'json') {
    try {
      return { result: JSON.stringify(JSON.parse(text), null, 2), error: '' };
    } catch (e) {
      return { result: '', error: `JSON格式化失败: ${e?.message ?? e}` };
    }
  }
  return { result: '', error: '' };
}
