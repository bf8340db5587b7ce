// Decoded Base64 as text: UTF-8 where the bytes are UTF-8, else each byte as the character
// of the same code, so binary data still shows byte for byte.
function decodedText(binary) {
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return binary;
  }
}

// What the data viewer shows for an entry's data: Base64 decoded or JSON indented by two
// spaces. A failure names the catalogue sentence to show and the browser's own message as
// its detail.
export function viewData(data, type) {
  const text = data ?? '';
  if (type === 'base64') {
    try {
      return { result: decodedText(atob(text)), error: null };
    } catch (e) {
      return { result: '', error: { key: 'viewer.base64Failed', detail: String(e?.message ?? e) } };
    }
  }
  if (type === 'json') {
    try {
      return { result: JSON.stringify(JSON.parse(text), null, 2), error: null };
    } catch (e) {
      return { result: '', error: { key: 'viewer.jsonFailed', detail: String(e?.message ?? e) } };
    }
  }
  return { result: '', error: null };
}
