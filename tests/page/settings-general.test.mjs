// The settings dialog's opening and its General section against the real
// backend: language, theme, start at login, auto-lock delay, discreet mode,
// the update checks (a loopback HTTPS update server with a throwaway CA) and
// the update dialog.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { I18N } from '../../ui/i18n.js';
import { Backend, inPage, launchBrowser, until } from './relay.mjs';
import { activeSection, openGeneral, openSettings } from './settings-helpers.mjs';

const PW = 'correct horse';
const fr = (key) => I18N[key].fr;
const sha256 = (text) => crypto.createHash('sha256').update(text, 'utf8').digest('hex');

let browser;
let pki;
let version;
let newer;

// A CA and a server certificate for 127.0.0.1, made for this run only.
function makePki() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-pki-'));
  const f = (name) => path.join(dir, name);
  const ssl = (...args) => execFileSync('openssl', args, { stdio: 'ignore' });
  ssl(
    'req',
    '-x509',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:P-256',
    '-nodes',
    '-keyout',
    f('ca.key'),
    '-out',
    f('ca.pem'),
    '-days',
    '2',
    '-subj',
    '/CN=Orvane page test CA',
    '-addext',
    'basicConstraints=critical,CA:TRUE',
    '-addext',
    'keyUsage=critical,keyCertSign',
  );
  ssl(
    'req',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:P-256',
    '-nodes',
    '-keyout',
    f('server.key'),
    '-out',
    f('server.csr'),
    '-subj',
    '/CN=127.0.0.1',
  );
  fs.writeFileSync(f('ext.cnf'), 'subjectAltName=IP:127.0.0.1\n');
  ssl(
    'x509',
    '-req',
    '-in',
    f('server.csr'),
    '-CA',
    f('ca.pem'),
    '-CAkey',
    f('ca.key'),
    '-CAcreateserial',
    '-out',
    f('server.pem'),
    '-days',
    '2',
    '-extfile',
    f('ext.cnf'),
  );
  return { dir, ca: f('ca.pem'), key: fs.readFileSync(f('server.key')), cert: fs.readFileSync(f('server.pem')) };
}

/**
 * The update server: every request gets `answer` ({status, body}); while
 * `hold()` is in force answers wait for `release()`.
 */
async function startUpdateServer() {
  const srv = { answer: { status: 204 }, requests: 0, answered: 0, gate: null };
  const server = https.createServer({ key: pki.key, cert: pki.cert }, async (req, res) => {
    srv.requests += 1;
    if (srv.gate) await srv.gate.promise;
    const { status, body } = srv.answer;
    res.writeHead(status, { 'Content-Type': 'application/json' });
    res.end(status === 204 ? undefined : typeof body === 'string' ? body : JSON.stringify(body));
    srv.answered += 1;
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  srv.env = { ORVANE_UPDATE_URL: `https://127.0.0.1:${server.address().port}/latest.json`, ORVANE_CA_FILE: pki.ca };
  srv.hold = () => {
    let release;
    const promise = new Promise((r) => {
      release = r;
    });
    srv.gate = { promise, release };
  };
  srv.release = () => {
    srv.gate?.release();
    srv.gate = null;
  };
  srv.close = () =>
    new Promise((resolve) => {
      srv.release();
      server.closeAllConnections();
      server.close(resolve);
    });
  return srv;
}

const manifestOf = (v, notes = '') => ({
  version: v,
  notes,
  platforms: { 'linux-x86_64': { url: 'https://127.0.0.1:1/orvane.deb', signature: 'c2ln' } },
});

before(async () => {
  browser = await launchBrowser();
  pki = makePki();
  const b = new Backend();
  version = await b.call('app_version');
  await b.close();
  const [major, minor, patch] = version.split('-')[0].split('.').map(Number);
  newer = `${major}.${minor}.${patch + 1}`;
});
after(async () => {
  await browser.close();
  fs.rmSync(pki.dir, { recursive: true, force: true });
});

const withPage = (options, body) => inPage(browser, options, body);

// With an update server of its own, shut down after the page; `unreachable`
// points the backend at a closed port instead.
async function withServer(options, body, { unreachable = false } = {}) {
  const srv = await startUpdateServer();
  const env = unreachable ? { ...srv.env, ORVANE_UPDATE_URL: 'https://127.0.0.1:1/latest.json' } : srv.env;
  try {
    await withPage({ ...options, env }, (s) => body(s, srv));
  } finally {
    await srv.close();
  }
}

const switchState = (page, id) =>
  page.evaluate((sel) => {
    const el = document.getElementById(sel);
    return { on: el.classList.contains('is-on'), aria: el.getAttribute('aria-checked') };
  }, id);
const on = { on: true, aria: 'true' };
const off = { on: false, aria: 'false' };

const sections = (page) =>
  page.evaluate(() => {
    const shown = (id) => !document.getElementById(id).hidden;
    return {
      visible: [...document.querySelectorAll('.settings-section')]
        .filter((b) => !b.hidden)
        .map((b) => b.dataset.section),
      vaultBody: shown('pw-settings-body'),
      vaultLocked: shown('pw-settings-locked'),
      totpBody: shown('totp-settings-body'),
      totpLocked: shown('totp-settings-locked'),
    };
  });

const count = (s, name) => s.relay.names().filter((n) => n === name).length;
const text = (page, id) => page.evaluate((sel) => document.getElementById(sel).textContent, id);
const storage = (page, ...keys) => page.evaluate((ks) => ks.map((k) => localStorage.getItem(k)), keys);

describe('opening the dialog', () => {
  test("it shows the section of the current space, never General, with the open stores' controls", () =>
    withPage(
      {
        setup: async (b) => {
          await b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false });
          await b.call('create_totp', { masterPassword: PW, withRecovery: false });
        },
      },
      async (s) => {
        await s.screen('screen-vault');
        await openSettings(s.page);
        assert.equal(await activeSection(s.page), 'vault');
        assert.deepEqual(await sections(s.page), {
          visible: ['vault'],
          vaultBody: true,
          vaultLocked: false,
          totpBody: true,
          totpLocked: false,
        });
        await s.page.click('#settings-nav [data-section="general"]');
        assert.deepEqual((await sections(s.page)).visible, ['general']);
        await s.page.click('#settings-close-x');
        assert.equal(await s.page.locator('#settings-modal').isVisible(), false);

        await s.page.click('#tab-totp');
        await s.screen('screen-totp');
        for (const close of ['Escape', 'backdrop']) {
          await openSettings(s.page);
          assert.equal(await activeSection(s.page), 'totp');
          assert.deepEqual((await sections(s.page)).visible, ['totp']);
          await s.page.click('#settings-nav [data-section="general"]');
          if (close === 'Escape') await s.page.keyboard.press('Escape');
          else await s.page.click('#settings-backdrop', { position: { x: 5, y: 5 } });
          assert.equal(await s.page.locator('#settings-modal').isVisible(), false);
        }
      },
    ));

  test('with both stores locked only the locked texts show, while General works as stored', () =>
    withPage({ storage: { idleSeconds: '900' } }, async (s) => {
      await s.screen('screen-create');
      await openSettings(s.page);
      assert.deepEqual(await sections(s.page), {
        visible: ['vault'],
        vaultBody: false,
        vaultLocked: true,
        totpBody: false,
        totpLocked: true,
      });
      assert.equal(await s.page.isVisible('#pw-settings-locked'), true);
      assert.equal(await text(s.page, 'pw-settings-locked'), fr('settings.lockedVault'));
      await s.page.click('#settings-nav [data-section="totp"]');
      assert.equal(await s.page.isVisible('#totp-settings-locked'), true);
      assert.equal(await s.page.isVisible('#totp-settings-body'), false);
      await s.page.click('#settings-nav [data-section="general"]');
      assert.equal(await s.page.inputValue('#idle-select'), '900');
      assert.deepEqual(await switchState(s.page, 'autostart-switch'), off);
      assert.deepEqual(await switchState(s.page, 'discreet-switch'), off);
      // The relay stores updates.on "0" unless told otherwise.
      assert.deepEqual(await switchState(s.page, 'updates-switch'), off);
      assert.equal(await text(s.page, 'update-current'), I18N['update.current'].fr.replace('{v}', version));
      assert.equal(await s.page.isVisible('#discreet-config'), false);
    }));
});

describe('language, theme and start at login', () => {
  test('the language and the theme are stored and applied at once', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      await s.page.click('#discreet-switch');
      await s.page.fill('#discreet-code', 'ab');
      await s.page.press('#discreet-code', 'Enter');
      await s.page.selectOption('#lang-select', 'en');
      const current = I18N['update.current'].en.replace('{v}', version);
      await until(async () => (await text(s.page, 'update-current')) === current, 'the version line in English');
      assert.deepEqual(
        await s.page.evaluate(() => ({
          root: document.documentElement.lang,
          stored: localStorage.getItem('lang'),
          tab: document.querySelector('#settings-nav [data-section="general"]').textContent,
          autostart: document.getElementById('autostart-label').textContent,
          placeholder: document.getElementById('discreet-code').placeholder,
          note: document.getElementById('discreet-note').textContent,
        })),
        {
          root: 'en',
          stored: 'en',
          tab: 'General',
          autostart: I18N['settings.autostart'].en,
          placeholder: I18N['discreet.codePh'].en,
          note: I18N['discreet.tooShort'].en,
        },
      );
      const themes = [];
      for (const expected of ['light', 'dark']) {
        const mark = s.relay.names().length;
        await s.page.click('#theme-toggle');
        themes.push(
          await s.page.evaluate(() => [
            document.documentElement.dataset.theme,
            localStorage.getItem('theme'),
            getComputedStyle(document.querySelector('.theme-toggle__sun')).display !== 'none',
          ]),
        );
        await until(
          () => s.since(mark).some((c) => c.name === 'set_level_icon' && c.args.theme === expected),
          'the icon',
        );
      }
      // The sun shows in the dark theme, the moon in the light one.
      assert.deepEqual(themes, [
        ['light', 'light', false],
        ['dark', 'dark', true],
      ]);
    }));

  test('the start-at-login switch shows what the backend reads back, also after a failed change', () =>
    withPage({}, async (s) => {
      const folder = path.join(s.backend.home, 'config', 'autostart');
      await s.screen('screen-create');
      await openGeneral(s.page);
      assert.deepEqual(await switchState(s.page, 'autostart-switch'), off);
      await s.page.click('#autostart-switch');
      await until(async () => (await switchState(s.page, 'autostart-switch')).on, 'the switch on');
      assert.equal(await s.backend.call('get_autostart'), true);
      const [file] = fs.readdirSync(folder);
      assert.match(fs.readFileSync(path.join(folder, file), 'utf8'), /^Exec=.* --startup$/m);
      await s.page.click('#autostart-switch');
      await until(async () => !(await switchState(s.page, 'autostart-switch')).on, 'the switch off');
      assert.deepEqual(fs.readdirSync(folder), []);
      assert.deepEqual(await switchState(s.page, 'autostart-switch'), off);

      // A file where the folder should be: the write fails and the switch stays off.
      fs.rmdirSync(folder);
      fs.writeFileSync(folder, '');
      const mark = s.relay.names().length;
      await s.page.click('#autostart-switch');
      await until(() => s.since(mark).filter((c) => c.name === 'get_autostart').length === 1, 'the read-back');
      assert.deepEqual(
        s.since(mark).map((c) => [c.name, c.args]),
        [
          ['set_autostart', { enabled: true }],
          ['get_autostart', {}],
        ],
      );
      await until(async () => (await switchState(s.page, 'autostart-switch')).aria === 'false', 'the state read back');
      assert.deepEqual(await switchState(s.page, 'autostart-switch'), off);
    }));
});

describe('auto-lock delay', () => {
  const openVault = (b) => b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false });

  test('a shorter delay restarts the running timer at once', () =>
    withPage({ setup: openVault }, async (s) => {
      await s.screen('screen-vault');
      await openGeneral(s.page);
      await s.page.clock.fastForward(100_000);
      await s.page.selectOption('#idle-select', '30');
      assert.deepEqual(await storage(s.page, 'idleSeconds'), ['30']);
      await s.page.clock.fastForward(29_000);
      assert.equal(await s.backend.call('is_unlocked'), true);
      await s.page.clock.fastForward(1_010);
      assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
      assert.equal(await s.backend.call('is_unlocked'), false);
      // The auto-lock leaves the dialog open.
      assert.equal(await s.page.locator('#settings-modal').isVisible(), true);
    }));

  test('"Never" stops the running timer', () =>
    withPage({ setup: openVault }, async (s) => {
      await s.screen('screen-vault');
      await openGeneral(s.page);
      await s.page.selectOption('#idle-select', '0');
      assert.deepEqual(await storage(s.page, 'idleSeconds'), ['0']);
      await s.page.clock.fastForward(3_600_000);
      assert.equal(await s.backend.call('is_unlocked'), true);
      assert.ok(!s.relay.names().includes('lock_vault'));
    }));

  test('a delay chosen over the create screen runs the auto-lock, which shows the notepad in discreet mode', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      await s.page.click('#discreet-switch');
      await s.page.fill('#discreet-code', 'Sesame 42');
      await s.page.press('#discreet-code', 'Enter');
      await until(async () => (await switchState(s.page, 'discreet-switch')).on, 'discreet mode on');
      await s.page.selectOption('#idle-select', '30');
      await s.page.clock.fastForward(29_000);
      assert.equal(await s.page.isVisible('#decoy'), false);
      await s.page.clock.fastForward(1_010);
      await s.page.locator('#decoy').waitFor({ state: 'visible' });
      assert.equal(await s.page.locator('#settings-modal').isVisible(), false);
      assert.ok(s.relay.names().includes('lock_vault'));
    }));
});

describe('discreet mode', () => {
  const configFlag = (s) => {
    try {
      return JSON.parse(fs.readFileSync(path.join(s.backend.dataDir, 'config.json'), 'utf8')).discreet;
    } catch {
      return undefined;
    }
  };
  const form = (page) =>
    page.evaluate(() => ({
      open: !document.getElementById('discreet-config').hidden,
      code: document.getElementById('discreet-code').value,
      note: document.getElementById('discreet-note').textContent,
    }));
  const keys = (page) => storage(page, 'discreet.on', 'discreet.hash');
  const discreetCalls = (s) =>
    s.relay
      .calls()
      .filter((c) => c.name === 'set_discreet')
      .map((c) => c.args.on);

  test('a code is refused when short after trimming, stored as the hash of the trimmed text, and removed with the switch', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      await s.page.click('#discreet-switch');
      assert.deepEqual(await form(s.page), { open: true, code: '', note: '' });
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'discreet-code');
      assert.deepEqual(await switchState(s.page, 'discreet-switch'), off);

      await s.page.fill('#discreet-code', '  ab  ');
      await s.page.press('#discreet-code', 'Enter');
      assert.deepEqual(await form(s.page), { open: true, code: '  ab  ', note: fr('discreet.tooShort') });
      assert.deepEqual(await keys(s.page), [null, null]);

      // Enter saves like the button; the inner space belongs to the code.
      await s.page.fill('#discreet-code', ' \tSesame 42  ');
      await s.page.press('#discreet-code', 'Enter');
      await until(async () => (await switchState(s.page, 'discreet-switch')).on, 'the switch on');
      assert.deepEqual(await keys(s.page), ['1', sha256('Sesame 42')]);
      assert.deepEqual(await form(s.page), { open: false, code: '', note: fr('discreet.active') });
      assert.equal(await s.page.isVisible('#discreet-note'), true);
      assert.equal(configFlag(s), true);

      // Reopening shows the stored state.
      await s.page.click('#settings-close-x');
      await openGeneral(s.page);
      assert.deepEqual(await switchState(s.page, 'discreet-switch'), on);
      assert.equal((await form(s.page)).note, fr('discreet.active'));

      // Off at once, without a question.
      await s.page.click('#discreet-switch');
      assert.deepEqual(await keys(s.page), [null, null]);
      assert.deepEqual(await switchState(s.page, 'discreet-switch'), off);
      assert.deepEqual(await form(s.page), { open: false, code: '', note: '' });
      await until(() => configFlag(s) === false, 'the settings file');

      // On again asks for a new code; Cancel stores nothing.
      await s.page.click('#discreet-switch');
      await s.page.fill('#discreet-code', 'xyz');
      await s.page.click('#discreet-cancel');
      assert.deepEqual(await form(s.page), { open: false, code: '', note: '' });
      assert.deepEqual(await keys(s.page), [null, null]);

      await s.page.click('#discreet-switch');
      await s.page.fill('#discreet-code', 'a b');
      await s.page.click('#discreet-save');
      await until(async () => (await keys(s.page))[0] === '1', 'the second code');
      assert.deepEqual(await keys(s.page), ['1', sha256('a b')]);
      await until(() => discreetCalls(s).length === 3, 'the backend told');
      assert.deepEqual(discreetCalls(s), [true, false, true]);
      await until(() => configFlag(s) === true, 'the settings file');
    }));

  test('the saved code with blanks around it brings the vault back from the notepad', () =>
    withPage(
      { setup: (b) => b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false }) },
      async (s) => {
        await s.screen('screen-vault');
        await openGeneral(s.page);
        await s.page.click('#discreet-switch');
        await s.page.fill('#discreet-code', '  open  sesame ');
        await s.page.click('#discreet-save');
        await until(async () => (await switchState(s.page, 'discreet-switch')).on, 'discreet mode on');
        // Switching on shows no notepad by itself.
        assert.equal(await s.page.isVisible('#decoy'), false);
        await s.page.click('#settings-close-x');
        await s.page.click('#lock-btn');
        await s.page.locator('#decoy').waitFor({ state: 'visible' });
        await s.page.focus('#decoy-text');
        await s.page.keyboard.type('   open  sesame');
        assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
      },
    ));
});

// Manifests as the update server sends them; a release needs a package for this platform.
const upToDate = () => ({ status: 200, body: { version } });
const offered = (notes = '') => ({ status: 200, body: manifestOf(newer, notes) });

describe('update checks', () => {
  // Answers are made when the test runs: the versions are known only then.
  const CASES = [
    { name: 'absent', stored: null, answer: () => offered('Faster.'), dialog: true },
    { name: '"1"', stored: '1', answer: upToDate },
    { name: 'any other text', stored: 'off', answer: () => ({ status: 204 }) },
    { name: 'absent, with an unreachable server', stored: null, unreachable: true },
    { name: '"0"', stored: '0', answer: offered, none: true },
  ];
  for (const c of CASES) {
    const outcome = c.none
      ? 'no check'
      : `one check 2500 ms after start-up${c.dialog ? ' that opens the dialog' : ' that shows nothing'}`;
    test(`updates.on ${c.name}: ${outcome}`, () =>
      withServer(
        { storage: { 'updates.on': c.stored }, pauseClock: true },
        async (s, srv) => {
          if (c.answer) srv.answer = c.answer();
          await s.screen('screen-create');
          await s.page.clock.runFor(2499);
          await new Promise((r) => setTimeout(r, 200));
          assert.equal(count(s, 'check_update'), 0);
          await s.page.clock.runFor(1);
          if (!c.none) await until(() => count(s, 'check_update') === 1, 'the check');
          if (c.answer && !c.none) await until(() => srv.answered === 1, "the server's answer");
          await s.page.clock.runFor(600_000);
          await new Promise((r) => setTimeout(r, 300));
          assert.equal(count(s, 'check_update'), c.none ? 0 : 1);
          assert.equal(srv.requests, c.none || c.unreachable ? 0 : 1);
          if (c.dialog) {
            await s.page.locator('#update-modal').waitFor({ state: 'visible' });
            assert.equal(await text(s.page, 'update-desc'), fr('update.available').replace('{v}', newer));
            assert.equal(await text(s.page, 'update-notes'), 'Faster.');
            await s.page.click('#update-later');
          } else {
            assert.equal(await s.page.evaluate(() => document.getElementById('update-modal').hidden), true);
          }
          await openGeneral(s.page);
          assert.deepEqual(await switchState(s.page, 'updates-switch'), c.stored === '0' ? off : on);
          assert.equal(await text(s.page, 'update-status'), '');
        },
        { unreachable: c.unreachable },
      ));
  }

  test('the switch writes updates.on and keeps the version line', () =>
    withPage({ storage: { 'updates.on': null } }, async (s) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      const current = I18N['update.current'].fr.replace('{v}', version);
      const seen = [];
      for (let i = 0; i < 2; i += 1) {
        await s.page.click('#updates-switch');
        seen.push([...(await storage(s.page, 'updates.on')), (await switchState(s.page, 'updates-switch')).aria]);
        await until(async () => (await text(s.page, 'update-current')) === current, 'the version line');
      }
      assert.deepEqual(seen, [
        ['0', 'false'],
        ['1', 'true'],
      ]);
    }));

  test('a manual check, with the automatic one off, shows each outcome in the status line', () =>
    withServer({}, async (s, srv) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      assert.deepEqual(await switchState(s.page, 'updates-switch'), off);
      const ROWS = [
        [upToDate(), fr('update.upToDate')],
        [{ status: 204 }, fr('update.upToDate')],
        [{ status: 500, body: 'oops' }, fr('e.updateCheck')],
        [{ status: 200, body: '{"version": 3}' }, fr('e.updateCheck')],
        [{ status: 200, body: { version: newer } }, fr('e.updateCheck')], // newer, but nothing to download here
      ];
      for (const [answer, expected] of ROWS) {
        srv.answer = answer;
        srv.hold();
        await s.page.click('#update-check-btn');
        await until(async () => (await text(s.page, 'update-status')) === fr('update.checking'), 'the busy text');
        srv.release();
        await until(
          async () => (await text(s.page, 'update-status')) === expected,
          `"${expected}" for ${JSON.stringify(answer)}`,
        );
      }
      assert.equal(await s.page.evaluate(() => document.getElementById('update-modal').hidden), true);

      srv.answer = offered();
      await s.page.click('#update-check-btn');
      await s.page.locator('#update-modal').waitFor({ state: 'visible' });
      assert.equal(await text(s.page, 'update-status'), '');
    }));

  test("an unreachable server fails a manual check with the text in the page's language", () =>
    withServer(
      { storage: { lang: 'en' } },
      async (s) => {
        await s.screen('screen-create');
        await openGeneral(s.page);
        await s.page.click('#update-check-btn');
        await until(async () => (await text(s.page, 'update-status')) === I18N['e.updateCheck'].en, 'the failure');
      },
      { unreachable: true },
    ));
});

describe('the update dialog', () => {
  test('shown at start, it takes the focus from the password field behind it and gives it back on Escape', () =>
    withServer({ storage: { 'updates.on': null }, pauseClock: true }, async (s, srv) => {
      srv.answer = offered('Faster.');
      await s.screen('screen-create');
      const focused = () =>
        s.page.evaluate(() => ({
          id: document.activeElement?.id ?? null,
          modal: document.activeElement?.closest('.modal')?.id ?? null,
        }));
      assert.equal((await focused()).id, 'create-pw');
      await s.page.clock.runFor(2500);
      await s.page.locator('#update-modal').waitFor({ state: 'visible' });
      await until(async () => (await focused()).modal === 'update-modal', 'the focus in the dialog');
      assert.equal((await focused()).id, 'update-now', 'its main button has the focus');
      await s.page.keyboard.type('typed');
      for (let i = 0; i < 8; i++) {
        await s.page.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab');
        assert.equal((await focused()).modal, 'update-modal', 'Tab walks the dialog only');
      }
      assert.equal(await s.page.inputValue('#create-pw'), '', 'nothing typed behind the dialog');
      await s.page.keyboard.press('Escape');
      assert.deepEqual(await focused(), { id: 'create-pw', modal: null });
    }));

  const offer = async (s, srv, notes) => {
    srv.answer = offered(notes);
    await s.page.click('#update-check-btn');
    await s.page.locator('#update-modal').waitFor({ state: 'visible' });
  };
  const dialog = (page) =>
    page.evaluate(() => {
      const notes = document.getElementById('update-notes');
      return {
        desc: document.getElementById('update-desc').textContent,
        notes: notes.hidden ? null : notes.innerText,
        progress: document.getElementById('update-progress').textContent,
        enabled: !document.getElementById('update-now').disabled,
      };
    });

  test('notes show trimmed with their line breaks, blank notes hide the box; every way out closes it', () =>
    withServer({}, async (s, srv) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      const desc = fr('update.available').replace('{v}', newer);
      const NOTES = [
        [' \n\t  \n', null],
        ['', null],
        ['\n  Fixes:\n- one\n  - two <b>x</b>\n\n', 'Fixes:\n- one\n  - two <b>x</b>'],
      ];
      for (const [notes, shown] of NOTES) {
        await offer(s, srv, notes);
        assert.deepEqual(await dialog(s.page), { desc, notes: shown, progress: '', enabled: true });
        await s.page.click('#update-later');
        assert.equal(await s.page.isVisible('#update-modal'), false);
      }
      for (const way of ['#update-close-x', 'backdrop', 'Escape']) {
        await offer(s, srv, 'x');
        if (way === 'Escape') await s.page.keyboard.press('Escape');
        else if (way === 'backdrop') await s.page.click('#update-backdrop', { position: { x: 5, y: 5 } });
        else await s.page.click(way);
        assert.equal(await s.page.isVisible('#update-modal'), false, way);
        if (way === 'Escape') await openGeneral(s.page);
      }
    }));

  test('a rejected install shows its text and gives the button back; a new opening starts clean', () =>
    withServer({}, async (s, srv) => {
      await s.screen('screen-create');
      await openGeneral(s.page);
      // The test build has no update key, so a real offer fails to install; a server that
      // no longer offers anything fails with "no update".
      const ROWS = [
        [offered(), fr('e.updateInstall')],
        [upToDate(), fr('e.updateNone')],
      ];
      for (const [atInstall, expected] of ROWS) {
        await offer(s, srv);
        assert.deepEqual(await dialog(s.page).then((d) => [d.progress, d.enabled]), ['', true]);
        srv.answer = atInstall;
        srv.hold();
        await s.page.click('#update-now');
        await until(async () => (await dialog(s.page)).progress === fr('update.installing'), 'the busy line');
        assert.equal((await dialog(s.page)).enabled, false);
        srv.release();
        await until(async () => (await dialog(s.page)).progress === expected, expected);
        assert.equal((await dialog(s.page)).enabled, true);
        await s.page.click('#update-later');
      }
      assert.equal(count(s, 'install_update'), 2);
    }));

  test('a newer version found while the notepad shows opens nothing, also after the notepad is left', () =>
    withServer(
      { storage: { 'updates.on': null, 'discreet.on': '1', 'discreet.hash': sha256('Sesame 42') }, pauseClock: true },
      async (s, srv) => {
        srv.answer = offered('notes');
        await s.page.locator('#decoy').waitFor({ state: 'visible' });
        await s.page.clock.runFor(2500);
        await until(() => srv.answered === 1, 'the check');
        await new Promise((r) => setTimeout(r, 300));
        await s.page.focus('#decoy-text');
        await s.page.keyboard.type('Sesame 42');
        await s.screen('screen-create');
        assert.deepEqual(
          await s.page.evaluate(() => ({
            modal: document.getElementById('update-modal').hidden,
            desc: document.getElementById('update-desc').textContent,
            notes: document.getElementById('update-notes').textContent,
          })),
          { modal: true, desc: '', notes: '' },
        );
      },
    ));
});
