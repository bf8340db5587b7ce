// A small W3C WebDriver client over plain HTTP, for WebKitWebDriver.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(error, message) {
    super(`${error}: ${message}`);
    this.error = error;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// No WebDriver call of these tests takes minutes: one that does has hung, and fails here
// rather than at the test's time limit.
const CALL_LIMIT_MS = 150000;

async function request(base, method, path, body, signal = AbortSignal.timeout(CALL_LIMIT_MS)) {
  const response = await fetch(base + path, {
    method,
    signal,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = JSON.parse(await response.text());
  if (reply.value && typeof reply.value === 'object' && 'error' in reply.value) {
    throw new WebDriverError(reply.value.error, reply.value.message);
  }
  return reply.value;
}

// Starts WebKitWebDriver with `env` (the launched program inherits it) and waits until it
// answers.
export async function startDriver(env) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${stderr}`);
    try {
      await request(base, 'GET', '/status');
      break;
    } catch (e) {
      if (i > 200) throw e;
      await sleep(50);
    }
  }
  return {
    base,
    stderr: () => stderr,
    async session(capabilities) {
      const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
      return new Session(base, value.sessionId, value.capabilities);
    },
    stop() {
      child.kill('SIGTERM');
    },
  };
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  send(method, path, body, signal) {
    return request(this.base, method, `/session/${this.id}${path}`, body, signal);
  }

  // Runs `body` (the body of a function that gets `arguments`) in the page. Elements come
  // back as references, which `element(ref)` wraps.
  execute(body, args = []) {
    return this.send('POST', '/execute/sync', { script: body, args });
  }

  // As execute, for a body whose last argument is the callback that ends it.
  executeAsync(body, args = []) {
    return this.send('POST', '/execute/async', { script: body, args });
  }

  setTimeouts(t) {
    return this.send('POST', '/timeouts', t);
  }

  url() {
    return this.send('GET', '/url');
  }

  click(ref) {
    return this.send('POST', `/element/${ref[ELEMENT]}/click`, {});
  }

  sendKeys(ref, text) {
    return this.send('POST', `/element/${ref[ELEMENT]}/value`, { text });
  }

  // Moves the pointer to the centre of `ref` (a real pointer event: :hover and mouse events).
  async hover(ref) {
    const { x, y } = await this.execute(
      `const [el] = arguments; el.scrollIntoView({ block: 'center', inline: 'center' }); const r = el.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      [ref],
    );
    await this.send('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }] }],
    });
  }

  // A pointer click at the centre of `ref`, or of its label when the control itself is
  // hidden under a styled label (WebDriver's element click refuses such controls).
  async clickAt(ref) {
    const { x, y } = await this.execute(
      `const [el] = arguments; const r0 = el.getBoundingClientRect(); const target = (r0.width < 2 || r0.height < 2) && el.labels && el.labels[0] ? el.labels[0] : el;
       target.scrollIntoView({ block: 'center', inline: 'center' }); const r = target.getBoundingClientRect();
       return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      [ref],
    );
    await this.send('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ] }],
    });
  }

  // Minimises the window (this needs a window manager in the X session) and puts it back.
  minimize() {
    return this.send('POST', '/window/minimize', {});
  }

  setRect(rect) {
    return this.send('POST', '/window/rect', rect);
  }

  keys(text) {
    const actions = [];
    for (const ch of text) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    return this.send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // WebKit's snapshot can stall on a loaded machine: give up after `ms`.
  async screenshot(ms = 20000) {
    return Buffer.from(await this.send('GET', '/screenshot', undefined, AbortSignal.timeout(ms)), 'base64');
  }

  close() {
    return this.send('DELETE', '').catch(() => {});
  }
}

export const isElementRef = (v) => v !== null && typeof v === 'object' && ELEMENT in v;
