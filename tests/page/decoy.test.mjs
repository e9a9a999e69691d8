// The discreet-mode notepad against the real backend: entering it at start,
// on lock, on close and on the idle timeout; the reveal line; the disguise.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';

const PW = 'correct horse';
const CODE = 'Sesame 42';
const HASH = crypto.createHash('sha256').update(CODE, 'utf8').digest('hex');
const DISCREET = { 'discreet.on': '1', 'discreet.hash': HASH };
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const withPage = (options, body) => inPage(browser, options, body);

const state = (page) =>
  page.evaluate(() => ({
    decoy: !document.getElementById('decoy').hidden,
    screens: [...document.querySelectorAll('.screen')].filter((el) => !el.hidden).map((el) => el.id),
    name: document.getElementById('titlebar-name').textContent,
    tabs: getComputedStyle(document.querySelector('.spacetabs')).display,
    notes: localStorage.getItem('decoy.notes'),
    text: document.getElementById('decoy-text').value,
  }));

const disguises = (s) => s.relay.calls().filter((c) => ['set_disguise', 'update_tray_labels'].includes(c.name));

// Types into the notepad as a user does (every character an input event).
async function type(s, text) {
  await s.page.focus('#decoy-text');
  await s.page.keyboard.type(text);
}

describe('entering the notepad', () => {
  for (const lang of ['fr', 'en']) {
    test(`at start in discreet mode (${lang}): the notes, the disguise and the tray texts, in order, and no routing`, () =>
      withPage({ storage: { ...DISCREET, lang, 'decoy.notes': 'milk\neggs' } }, async (s) => {
        await s.page.locator('#decoy').waitFor({ state: 'visible' });
        await until(() => disguises(s).length === 3, 'the disguise calls');
        assert.deepEqual(await state(s.page), {
          decoy: true,
          screens: [],
          name: 'Tavlin',
          tabs: 'none',
          notes: 'milk\neggs',
          text: 'milk\neggs',
        });
        assert.equal(await s.page.textContent('#decoy-file'), 'Sans titre');
        assert.equal(await s.page.getAttribute('#decoy-text', 'placeholder'), I18N['decoy.placeholder'][lang]);
        assert.equal(await s.page.evaluate(() => document.activeElement.id), 'decoy-text');
        assert.deepEqual(
          disguises(s).map((c) => [c.name, c.args]),
          [
            ['update_tray_labels', { show: I18N['tray.show'][lang], quit: I18N['tray.quit'][lang] }],
            ['set_disguise', { on: true, title: 'Tavlin', level: 'normal', theme: 'dark' }],
            ['update_tray_labels', { show: I18N['decoy.trayShow'][lang], quit: I18N['tray.quit'][lang] }],
          ],
        );
        // The level icons were sent before the disguise, never after it.
        const names = s.relay.names();
        assert.ok(names.lastIndexOf('set_level_icon') < names.indexOf('set_disguise'));
        assert.ok(!names.some((n) => ['is_unlocked', 'vault_exists'].includes(n)));
        const w = await until(async () => {
          const x = await s.backend.window();
          return x.trayShow === I18N['decoy.trayShow'][lang] ? x : null;
        }, 'the tray');
        assert.deepEqual([w.title, w.trayTooltip, w.trayQuit], ['Tavlin', 'Tavlin', I18N['tray.quit'][lang]]);
      }));
  }

  const UNUSABLE = [
    ['no hash', {}],
    ['a short hash', { 'discreet.hash': 'abc123' }],
    ['a hash with a letter out of hex', { 'discreet.hash': `${HASH.slice(0, 63)}g` }],
  ];
  for (const [name, extra] of UNUSABLE) {
    test(`discreet mode with ${name}: no notepad at start nor on lock`, () =>
      withPage({ storage: { 'discreet.on': '1', ...extra } }, async (s) => {
        await s.screen('screen-create');
        await s.page.fill('#create-pw', PW);
        await s.page.fill('#create-pw2', PW);
        await s.page.click('#create-btn');
        await s.screen('screen-vault');
        await s.page.click('#lock-btn');
        assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
        assert.equal((await state(s.page)).decoy, false);
        assert.ok(!s.relay.names().includes('set_disguise'));
      }));
  }

  test('the close button shows the notepad, hides every dialog and locks nothing; the code brings all back', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.fill('#create-pw', PW);
      await s.page.fill('#create-pw2', PW);
      await s.page.check('#create-recovery');
      await s.page.click('#create-btn');
      await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
      await s.page.evaluate((d) => {
        for (const [k, v] of Object.entries(d)) localStorage.setItem(k, v);
      }, DISCREET);
      // The dialog covers the title bar, so the click is sent to the button itself.
      await s.page.evaluate(() => document.getElementById('win-close').click());
      await until(() => s.relay.windowOps().includes('close'), 'the close');
      assert.equal((await state(s.page)).decoy, true);
      assert.deepEqual(
        await s.page.evaluate(() =>
          [...document.querySelectorAll('.modal')].filter((m) => m.checkVisibility()).map((m) => m.id),
        ),
        [],
      );
      assert.equal(await s.backend.call('is_unlocked'), true);
      const names = s.relay.names();
      assert.ok(names.indexOf('set_disguise') < names.lastIndexOf('update_tray_labels'));
      await type(s, CODE);
      await until(async () => !(await state(s.page)).decoy, 'the program back');
      assert.equal(await s.page.locator('#recovery-modal').isVisible(), true);
      await s.page.click('#recovery-done');
      assert.deepEqual(await s.screen('screen-vault'), ['screen-vault']);
    }));

  test('the vault lock button and the idle timeout lead to the notepad, which the idle timer still watches', () =>
    withPage(
      {
        storage: { ...DISCREET, idleSeconds: '30' },
        setup: async (b) => {
          await b.call('create_vault', { masterPassword: PW, level: 'fort', withRecovery: false });
          await b.call('create_totp', { masterPassword: PW, withRecovery: false });
        },
      },
      async (s) => {
        await s.page.locator('#decoy').waitFor({ state: 'visible' });
        await type(s, CODE);
        await s.screen('screen-vault');
        await s.page.click('#lock-btn');
        await until(async () => (await state(s.page)).decoy, 'the notepad after the lock');
        assert.equal(await s.backend.call('is_unlocked'), false);
        // The authenticator store is still open, so the idle timer runs under the notepad.
        assert.equal(await s.backend.call('totp_is_unlocked'), true);
        await s.page.clock.runFor(31000);
        await until(async () => (await s.backend.call('totp_is_unlocked')) === false, 'the idle lock');
        await until(() => s.relay.names().filter((n) => n === 'set_disguise').length === 4, 'the second disguise');
        assert.deepEqual(await state(s.page).then((x) => [x.decoy, x.screens]), [true, []]);
        await type(s, `\n${CODE}`);
        assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
        assert.equal(await s.page.evaluate(() => document.documentElement.dataset.level), 'fort');
      },
    ));
});

describe('the reveal line', () => {
  // Typed key by key the code reveals with its last character, so a code with
  // a word after it can only arrive pasted, in one input event.
  const CASES = [
    { name: 'the code typed alone on a line', notes: 'list\n', typed: CODE, revealed: true, left: 'list' },
    { name: 'the code pasted with blanks around it', notes: 'a\n', pasted: `   ${CODE}\t `, revealed: true, left: 'a' },
    { name: 'the code pasted with another word after it', notes: '', pasted: `${CODE} now`, revealed: false },
    { name: 'the code typed in other case', notes: '', typed: CODE.toUpperCase(), revealed: false },
    {
      name: 'the code twice, then a key',
      notes: `${CODE}\nmid\n${CODE}`,
      typed: '\n',
      revealed: true,
      left: `mid\n${CODE}\n`,
    },
  ];
  for (const c of CASES) {
    test(`${c.name}: ${c.revealed ? 'reveals and drops the line' : 'stays a note'}`, () =>
      withPage({ storage: { ...DISCREET, 'decoy.notes': c.notes } }, async (s) => {
        await s.page.locator('#decoy').waitFor({ state: 'visible' });
        await until(() => disguises(s).length === 3, 'the disguise');
        if (c.pasted !== undefined) {
          await s.page.fill('#decoy-text', c.notes + c.pasted);
        } else {
          await s.page.focus('#decoy-text');
          await s.page.keyboard.press('Control+End');
          await type(s, c.typed);
        }
        if (c.revealed) {
          await s.screen('screen-create');
          assert.deepEqual(await state(s.page).then((x) => [x.decoy, x.name, x.notes]), [false, 'orvane', c.left]);
          await until(() => disguises(s).length === 5, 'the reveal calls');
          assert.deepEqual(
            disguises(s)
              .slice(3)
              .map((x) => [x.name, x.args]),
            [
              ['set_disguise', { on: false, title: 'Orvane', level: 'normal', theme: 'dark' }],
              ['update_tray_labels', { show: I18N['tray.show'].fr, quit: I18N['tray.quit'].fr }],
            ],
          );
          assert.equal((await s.backend.window()).title, 'Orvane');
        } else {
          await s.page.clock.runFor(500);
          const x = await state(s.page);
          assert.deepEqual([x.decoy, x.screens, x.notes], [true, [], c.notes + (c.pasted ?? c.typed)]);
          assert.ok(!s.relay.names().includes('vault_exists'));
        }
      }));
  }
});
