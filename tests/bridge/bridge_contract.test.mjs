// The test bridge's contract as the browser tests rely on it: the one stdout line, the
// token, Host and Origin checks, the envelope texts, scripted dialogs, held replies, assets,
// ending when standard input closes, one bridge per data folder, and the limits on how a
// request may arrive.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';

const executable = process.env.KORVANE_TEST_BRIDGE;
const kCsp =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: blob:; connect-src 'self' blob:; worker-src 'self' blob:; media-src 'self' data: blob:";

let root;
let bridge;

function environment() {
  return {
    ...process.env,
    HOME: join(root, 'home'),
    XDG_DATA_HOME: join(root, 'xdg-data'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
    LANG: 'C.UTF-8',
  };
}

async function start(dataDir = join(root, 'data')) {
  const child = spawn(executable, ['--data-dir', dataDir, '--locale', 'zh-CN'], {
    env: environment(),
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let out = '';
  child.stdout.setEncoding('utf8');
  const line = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(out.slice(0, out.indexOf('\n')));
    });
    child.once('exit', (code) => reject(new Error(`bridge exited with ${code}`)));
  });
  const m = /^listening on http:\/\/127\.0\.0\.1:(\d+) token ([0-9a-f]{32})$/.exec(line);
  assert.ok(m, `unexpected first line: ${line}`);
  return { child, port: Number(m[1]), token: m[2], stdout: () => out };
}

// One request with full control over the headers (Host included).
function send({ method = 'GET', path = '/', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(
      { host: '127.0.0.1', port: bridge.port, method, path, headers: { Host: `127.0.0.1:${bridge.port}`, ...headers }, agent: false },
      (res) => {
        let data = '';
        res.setEncoding('utf8');
        res.on('data', (c) => (data += c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.end(body);
    else req.end();
  });
}

const token = () => ({ 'X-Korvane-Test-Token': bridge.token });
const ipc = (cmd, args = {}) =>
  send({ method: 'POST', path: '/__ipc', headers: token(), body: JSON.stringify({ cmd, args }) });
const control = (path, body) =>
  send({ method: body === undefined ? 'GET' : 'POST', path, headers: token(), body: body === undefined ? undefined : JSON.stringify(body) });

before(async () => {
  root = mkdtempSync(join(tmpdir(), 'korvane-bridge-'));
  mkdirSync(join(root, 'home'));
  bridge = await start();
});

after(() => {
  bridge.child.kill('SIGKILL');
  rmSync(root, { recursive: true, force: true });
});

test('get_app_info answers the exact envelope', async () => {
  const r = await ipc('get_app_info');
  assert.equal(r.status, 200);
  assert.equal(r.headers['content-type'], 'application/json; charset=utf-8');
  assert.equal(r.headers['cache-control'], 'no-store');
  assert.equal(r.body, '{"ok":true,"value":{"name":"korvane","version":"2.0.11"}}');
  assert.equal((await ipc('get_system_locale')).body, '{"ok":true,"value":"zh-CN"}');
});

test('refusals keep the window texts', async () => {
  const cases = [
    ['nope', {}, '{"ok":false,"error":"Command nope not found"}'],
    ['plugin:fs|size', { path: '/etc/passwd' }, '{"ok":false,"error":"Command plugin:fs|size not allowed by ACL"}'],
    ['plugin:fs|read_text_file', { path: '/etc/passwd' }, '{"ok":false,"error":"forbidden path: /etc/passwd"}'],
    ['plugin:shell|open', { url: 'file:///etc/passwd' }, '{"ok":false,"error":"url not allowed: file:///etc/passwd"}'],
  ];
  for (const [cmd, args, envelope] of cases) assert.equal((await ipc(cmd, args)).body, envelope, cmd);
  const bad = await send({ method: 'POST', path: '/__ipc', headers: token(), body: '{"cmd":1}' });
  assert.equal(bad.status, 200);
  assert.match(JSON.parse(bad.body).error, /^invalid IPC message: /);
});

test('token, Host, Origin, method and size checks', async () => {
  const body = JSON.stringify({ cmd: 'get_app_info', args: {} });
  const cases = [
    ['no token', { method: 'POST', path: '/__ipc', body }, 403],
    ['wrong token', { method: 'POST', path: '/__ipc', headers: { 'X-Korvane-Test-Token': '0'.repeat(32) }, body }, 403],
    ['wrong Host', { method: 'POST', path: '/__ipc', headers: { ...token(), Host: `localhost:${bridge.port}` }, body }, 403],
    ['foreign Origin', { method: 'POST', path: '/__ipc', headers: { ...token(), Origin: 'http://evil.example' }, body }, 403],
    ['GET /__ipc', { path: '/__ipc', headers: token() }, 405],
    ['unknown control', { path: '/__test/nope', headers: token() }, 404],
    ['control without token', { path: '/__test/calls' }, 403],
    ['POST asset', { method: 'POST', path: '/index.html', body: 'x' }, 405],
    ['test body over 1 MiB', { method: 'POST', path: '/__test/hold', headers: token(), body: 'x'.repeat((1 << 20) + 1) }, 413],
  ];
  for (const [name, options, status] of cases) assert.equal((await send(options)).status, status, name);
  const same = await send({ method: 'POST', path: '/__ipc', headers: { ...token(), Origin: `http://127.0.0.1:${bridge.port}` }, body });
  assert.equal(same.status, 200);
});

test('assets come from the table with the policy headers', async () => {
  for (const path of ['/', '/settings', '/%2e%2e/index.html?x=1']) {
    const r = await send({ path });
    assert.equal(r.status, 200, path);
    assert.equal(r.headers['content-type'], 'text/html', path);
    assert.equal(r.headers['content-security-policy'], kCsp, path);
    assert.equal(r.headers['x-content-type-options'], 'nosniff', path);
    assert.match(r.body, /<html/i, path);
  }
  const head = await send({ method: 'HEAD', path: '/' });
  assert.equal(head.status, 200);
  assert.ok(Number(head.headers['content-length']) > 0);
});

test('scripted dialogs admit picked files, a page load forgets them', async () => {
  const picked = join(root, 'home', 'picked.txt');
  writeFileSync(picked, 'picked text');
  assert.equal((await control('/__test/dialog', { kind: 'open', answer: picked })).body, '{"ok":true,"value":null}');
  assert.equal((await ipc('plugin:dialog|open', { title: 'Pick' })).body, JSON.stringify({ ok: true, value: picked }));
  assert.equal((await ipc('plugin:fs|read_text_file', { path: picked })).body, '{"ok":true,"value":"picked text"}');

  const history = JSON.parse((await control('/__test/dialog')).body).value;
  assert.deepEqual(history.at(-1), { kind: 'open', args: { title: 'Pick' }, answer: picked });

  await send({ path: '/', headers: { 'Sec-Fetch-Mode': 'navigate' } });
  assert.equal((await ipc('plugin:fs|read_text_file', { path: picked })).body,
    JSON.stringify({ ok: false, error: `forbidden path: ${picked}` }));

  for (const bad of [{ kind: 'open', answer: 'relative.txt' }, { kind: 'message', answer: 'yes' }, { kind: 'nope', answer: null }]) {
    const r = await control('/__test/dialog', bad);
    assert.equal(r.status, 400, JSON.stringify(bad));
    assert.equal(JSON.parse(r.body).ok, false);
  }
});

test('held replies wait for release and calls are recorded', async () => {
  assert.equal((await control('/__test/hold', { cmd: 'get_app_info' })).body, '{"ok":true,"value":null}');
  let settled = false;
  const pending = ipc('get_app_info').then((r) => { settled = true; return r; });
  // The two calls travel on separate connections: wait until the held one has arrived, so the
  // recorded order below is the order in which they were sent.
  for (;;) {
    const seen = JSON.parse((await control('/__test/calls')).body).value;
    if (seen.at(-1)?.cmd === 'get_app_info') break;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  // A later call of another name is not held and overtakes the held one.
  assert.equal((await ipc('get_system_locale')).body, '{"ok":true,"value":"zh-CN"}');
  assert.equal(settled, false);
  assert.equal((await control('/__test/release', {})).body, '{"ok":true,"value":1}');
  assert.equal((await pending).body, '{"ok":true,"value":{"name":"korvane","version":"2.0.11"}}');

  const calls = JSON.parse((await control('/__test/calls')).body).value;
  assert.deepEqual(calls.at(-2), { cmd: 'get_app_info', args: {} });
  assert.deepEqual(calls.at(-1), { cmd: 'get_system_locale', args: {} });
});

test('the clock control fixes the core clock until it is given back', async () => {
  // RFC 6238 appendix B, SHA-1: the seed "12345678901234567890" at 59 s and 1111111109 s.
  const seed = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ';
  const code = async (cmd) => JSON.parse((await ipc(cmd, { secret: seed })).body).value.totp;
  for (const [unixSeconds, current, next] of [[59, '287082', '359152'], [1111111109, '081804', '050471']]) {
    assert.equal((await control('/__test/clock', { unixSeconds })).body, '{"ok":true,"value":null}');
    assert.equal(await code('generate_totp'), current);
    assert.equal(await code('generate_next_totp'), next);
  }
  assert.equal((await control('/__test/clock', { unixSeconds: null })).status, 200);
  assert.notEqual(await code('generate_totp'), '081804');
  for (const bad of [{}, { unixSeconds: '59' }, { unixSeconds: 1.5 }, []]) {
    const r = await control('/__test/clock', bad);
    assert.equal(r.status, 400, JSON.stringify(bad));
    assert.equal(JSON.parse(r.body).ok, false);
  }
});

test('bad arguments exit 2 without a line on stdout', () => {
  for (const args of [[], ['--port', 'x', '--data-dir', root], ['--data-dir']]) {
    const r = spawnSync(executable, args, { env: environment(), input: '' });
    assert.equal(r.status, 2, args.join(' '));
    assert.equal(r.stdout.length, 0);
  }
});

test('closing standard input ends the bridge at once', async () => {
  const second = await start(join(root, 'data-second'));
  second.child.stdin.end();
  const [code] = await once(second.child, 'exit');
  assert.equal(code, 0);
  assert.equal(second.stdout(), `listening on http://127.0.0.1:${second.port} token ${second.token}\n`);
  assert.notEqual(second.token, bridge.token);
});

test('a second bridge on the same data folder exits at once and the first serves on', () => {
  const r = spawnSync(executable, ['--data-dir', join(root, 'data')], {
    env: environment(),
    input: '',
    timeout: 30000,
  });
  assert.equal(r.status, 1);
  assert.equal(r.stdout.length, 0);
  assert.equal(r.stderr.toString(), `korvane-test-bridge: data_folder_in_use: ${join(root, 'data')}\n`);
  return ipc('get_app_info').then((reply) => assert.equal(reply.status, 200));
});

// Writes `pieces` on a raw connection, then waits for the bridge to answer and close it.
function raw(pieces, pauseMs = 0) {
  return new Promise((resolve, reject) => {
    const socket = connect(bridge.port, '127.0.0.1');
    let data = '';
    socket.setEncoding('latin1');
    socket.on('data', (c) => (data += c));
    socket.on('error', (e) => (e.code === 'ECONNRESET' ? resolve(data) : reject(e)));
    socket.on('close', () => resolve(data));
    socket.on('connect', async () => {
      for (const piece of pieces) {
        if (socket.destroyed) break;
        socket.write(piece);
        if (pauseMs) await new Promise((r) => setTimeout(r, pauseMs));
      }
    });
  });
}

test('a body short of its Content-Length is dropped after the read time-out', async () => {
  const head =
    `POST /__ipc HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\nX-Korvane-Test-Token: ${bridge.token}\r\n` +
    'Content-Length: 100\r\n\r\n';
  const started = Date.now();
  const answer = await raw([head + '{"cmd":']);
  assert.match(answer, /^HTTP\/1\.1 408 Request Timeout\r\n/);
  // Dropped, not held: well before the test's own time limit.
  assert.ok(Date.now() - started < 60000);
  assert.equal((await ipc('get_app_info')).status, 200);
});

test('a head over 64 KiB is refused however it arrives', async () => {
  const start = `GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\n`;
  const filler = (bytes) => `X-Fill: ${'a'.repeat(bytes)}\r\n`;
  const over = start + filler(70 * 1024) + '\r\n';
  const cases = [
    ['in one piece', [over]],
    ['a piece under the cap, then its end past it', [start + filler(60 * 1024), filler(10 * 1024) + '\r\n']],
    ['in 4 KiB pieces', over.match(/[\s\S]{1,4096}/g)],
  ];
  for (const [name, pieces] of cases) {
    assert.match(await raw(pieces, 1), /^HTTP\/1\.1 431 /, name);
  }
  const under = start + filler(60 * 1024) + '\r\n';
  assert.match(await raw([under, 'GET /index.html HTTP/1.1\r\nConnection: close\r\n\r\n']), /^HTTP\/1\.1 200 /);
});
