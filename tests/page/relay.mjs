// The page in Debian's Chromium against the real backend: a loopback HTTP
// relay serves ui/ and forwards every invoke to an orvane-driver process with
// its own data folders. window.orvane is defined by an init script with the
// same shape as the host's bridge.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.env.ORVANE_BUILD || path.join(ROOT, 'build'));
const DRIVER = path.join(BUILD, 'src', 'app', 'orvane-driver');
const UI = path.join(ROOT, 'ui');
// The served script is the bundle the build made of ui/src, and the text table its copy beside it.
const BUNDLE = path.join(BUILD, 'ui', 'main.js');
const TABLE = path.join(BUILD, 'ui', 'i18n.js');
const FONTSOURCE = path.join(ROOT, 'node_modules', '@fontsource');
const FONTS = {
  'inter-400.woff2': 'inter/files/inter-latin-400-normal.woff2',
  'inter-600.woff2': 'inter/files/inter-latin-600-normal.woff2',
  'space-grotesk-600.woff2': 'space-grotesk/files/space-grotesk-latin-600-normal.woff2',
  'ibm-plex-mono-400.woff2': 'ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2',
};
// The program's policy, so a page that breaks it fails here too.
const CSP = "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'";
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };
// The product's identity as the build configured it.
export const IDENTIFIER = JSON.parse(fs.readFileSync(path.join(BUILD, 'product.json'), 'utf8')).identifier;
// The longest any wait for a state may take before the test fails.
export const WAIT_MS = 120_000;

/** One orvane-driver process with a fresh user's folders. */
export class Backend {
  /** `extraEnv` is added to the driver's environment (e.g. faketime's variables). */
  constructor(extraEnv = {}) {
    for (const built of [DRIVER, BUNDLE, TABLE]) {
      if (!fs.existsSync(built)) throw new Error(`build ${built} first (ORVANE_BUILD selects the build folder)`);
    }
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-page-'));
    const env = {
      ...process.env,
      HOME: path.join(this.home, 'home'),
      XDG_DATA_HOME: path.join(this.home, 'data'),
      XDG_CONFIG_HOME: path.join(this.home, 'config'),
      ...extraEnv,
    };
    fs.mkdirSync(env.HOME, { recursive: true });
    this.proc = spawn(DRIVER, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    this.exited = new Promise((resolve) => this.proc.on('exit', resolve));
    this.nextId = 1;
    this.pending = new Map();
    readline.createInterface({ input: this.proc.stdout }).on('line', (line) => {
      const answer = JSON.parse(line);
      const resolve = this.pending.get(answer.id);
      this.pending.delete(answer.id);
      if (resolve) resolve(answer);
    });
  }

  get dataDir() {
    return path.join(this.home, 'data', IDENTIFIER);
  }

  /** Sends one request line; resolves with the driver's answer object. */
  send(request) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.proc.stdin.write(`${JSON.stringify({ id, ...request })}\n`);
    });
  }

  /** A command as the page would send it; resolves with its result, rejects with its text. */
  async call(cmd, args = {}) {
    const answer = await this.send({ cmd, args });
    if ('err' in answer) throw new Error(answer.err);
    return answer.ok;
  }

  /** The headless window and tray as the driver reports them. */
  async window() {
    return (await this.send({ window: true })).ok;
  }

  async clipboard() {
    return (await this.send({ clipboard: true })).ok;
  }

  async close() {
    this.proc.stdin.end();
    await this.exited;
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}

/** Serves ui/ and relays invokes and window operations; records both in page order. */
export async function startRelay(backend) {
  const calls = [];
  const windowOps = [];
  const served = [];
  const readBody = (req) =>
    new Promise((resolve) => {
      const chunks = [];
      req.on('data', (c) => chunks.push(c));
      req.on('end', () => resolve(JSON.parse(Buffer.concat(chunks).toString('utf8'))));
    });
  const reply = (res, status, type, body, headers = {}) => {
    res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...headers });
    res.end(body);
  };
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://relay');
    if (req.method === 'POST' && url.pathname === '/__relay/invoke') {
      const { seq, name, args } = await readBody(req);
      calls.push({ seq, name, args });
      const answer = await backend.send({ cmd: name, args });
      delete answer.id;
      reply(res, 200, 'application/json', JSON.stringify(answer));
      return;
    }
    if (req.method === 'POST' && url.pathname === '/__relay/window') {
      const { seq, op } = await readBody(req);
      windowOps.push({ seq, op });
      reply(res, 200, 'application/json', '{"ok":null}');
      return;
    }
    if (url.pathname === '/__relay/blank') {
      reply(res, 200, 'text/html', '<!doctype html><title>blank</title>', { 'Content-Security-Policy': CSP });
      return;
    }
    served.push(url.pathname);
    let file;
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    if (name.startsWith('fonts/') && FONTS[name.slice(6)]) file = path.join(FONTSOURCE, FONTS[name.slice(6)]);
    else if (name === 'main.js') file = BUNDLE;
    else if (name === 'i18n.js') file = TABLE;
    else if (['index.html', 'styles.css'].includes(name)) file = path.join(UI, name);
    else file = path.join(UI, 'index.html'); // as the host: unknown paths get the page
    const type = TYPES[path.extname(file)];
    const headers = type === 'text/html' ? { 'Content-Security-Policy': CSP } : {};
    reply(res, 200, type, fs.readFileSync(file), headers);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const bySeq = (a, b) => a.seq - b.seq;
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    /** Invokes in the order the page made them, as {name, args}. */
    calls: () => [...calls].sort(bySeq).map(({ name, args }) => ({ name, args })),
    names: () => [...calls].sort(bySeq).map((c) => c.name),
    windowOps: () => [...windowOps].sort(bySeq).map((w) => w.op),
    /** The page's own files as requested, in order. */
    served: () => [...served],
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

// The bridge as the page sees it. seq numbers record the page's call order,
// since parallel requests may reach the relay in any order.
const BRIDGE = `(() => {
  let seq = 0;
  const post = (where, body) => fetch(where, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  }).then((r) => r.json());
  const invoke = (name, args) => post('/__relay/invoke', { seq: seq++, name: String(name), args: args === undefined ? {} : args })
    .then((a) => { if ('ok' in a) return a.ok; throw a.err; }, (e) => { throw String(e); });
  const op = (name) => () => post('/__relay/window', { seq: seq++, op: name }).then(() => undefined);
  const current = Object.freeze({ label: 'main', minimize: op('minimize'), toggleMaximize: op('toggleMaximize'), close: op('close') });
  Object.defineProperty(window, 'orvane', {
    value: Object.freeze({ invoke, window: Object.freeze({ getCurrent: () => current }) }),
    writable: false, configurable: false, enumerable: true,
  });
})();`;

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: false,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/**
 * A fresh user: a driver, a relay and a browser context. `setup(backend)` runs
 * before the page loads; `storage` seeds local storage; the page's timers run
 * on Playwright's clock, which flows with real time until fast-forwarded;
 * `clockTime` starts that clock at a given time, `pauseClock` holds it still
 * from the first script on, `fakeClock: false` keeps the
 * browser's own (benchmarks need its fine performance.now and real frames)
 * and `env` is added to the driver's environment. The start-up update check
 * is off (`updates.on` "0") unless `storage` names that key; null there
 * leaves it absent.
 */
export async function openPage(
  browser,
  { setup, storage, locale = 'fr-FR', env, clockTime, fakeClock = true, pauseClock = false } = {},
) {
  const backend = new Backend(env);
  if (setup) await setup(backend);
  const relay = await startRelay(backend);
  const context = await browser.newContext({ locale, viewport: { width: 900, height: 640 } });
  const page = await context.newPage();
  // Waits follow the page's states; a key derivation on two loaded cores can take most of a minute.
  page.setDefaultTimeout(WAIT_MS);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.addInitScript(BRIDGE);
  // A silent check 2.5 s after load would land in the middle of other tests' call records.
  const seed = { 'updates.on': '0', ...storage };
  await page.goto(`${relay.url}/__relay/blank`);
  await page.evaluate((s) => {
    for (const [k, v] of Object.entries(s)) {
      if (v === null) localStorage.removeItem(k);
      else localStorage.setItem(k, v);
    }
  }, seed);
  if (fakeClock) {
    const start = clockTime ?? Date.now();
    await page.clock.install({ time: start });
    // The pause is replayed in the page before its first script.
    if (pauseClock) await page.clock.pauseAt(start + 1000);
  }
  await page.goto(`${relay.url}/`);
  const session = {
    page,
    backend,
    relay,
    errors,
    /** Waits until the page shows this element's id (and nothing else of the six screens). */
    async screen(id) {
      await page.locator(`#${id}`).waitFor({ state: 'visible' });
      return page.evaluate(() => [...document.querySelectorAll('.screen')].filter((s) => !s.hidden).map((s) => s.id));
    },
    /** Calls recorded after `mark` (a count from a former names() call). */
    since(mark) {
      return relay.calls().slice(mark);
    },
    async close() {
      await context.close();
      await relay.close();
      await backend.close();
    },
  };
  return session;
}

/** Polls `fn` in Node (real time) until it returns a truthy value. */
export async function until(fn, what = 'condition', timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Runs `body` on a fresh page and backend, then checks the page logged no errors.
export async function inPage(browser, options, body) {
  const s = await openPage(browser, options);
  try {
    await body(s);
    assert.deepEqual(s.errors, [], 'the page logged errors');
  } finally {
    await s.close();
  }
}
