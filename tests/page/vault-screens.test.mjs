// The create and unlock screens, the recovery-code dialog and the lock button,
// against the real backend.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';

const PW = 'correct horse';
const CODE = /^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$/;
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const withPage = (options, body) => inPage(browser, options, body);

const lockedVault = (withRecovery) => async (b) => {
  await b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery });
  await b.call('lock_vault');
};

const fields = (page) =>
  page.evaluate(() => ({
    pw: document.getElementById('create-pw').value,
    pw2: document.getElementById('create-pw2').value,
    recovery: document.getElementById('create-recovery').checked,
    err: document.getElementById('create-err').textContent,
  }));

describe('create screen', () => {
  const CHECKS = [
    { name: 'seven characters', pw: 'abcdefg', pw2: 'abcdefg', err: 'val.min8' },
    { name: 'a confirmation with a trailing space', pw: 'abcdefgh', pw2: 'abcdefgh ', err: 'val.mismatch' },
    { name: 'an empty password', pw: '', pw2: '', err: 'val.min8' },
  ];
  test('the page checks length and confirmation before asking the backend', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      for (const c of CHECKS) {
        await s.page.fill('#create-pw', c.pw);
        await s.page.fill('#create-pw2', c.pw2);
        await s.page.click('#create-btn');
        assert.deepEqual(await fields(s.page), { pw: c.pw, pw2: c.pw2, recovery: false, err: I18N[c.err].fr }, c.name);
      }
      assert.ok(!s.relay.names().includes('create_vault'));
      assert.equal(await s.backend.call('vault_exists'), false);
      // Eight spaces pass: nothing is trimmed.
      await s.page.fill('#create-pw', '        ');
      await s.page.fill('#create-pw2', '        ');
      await s.page.press('#create-pw2', 'Enter');
      await s.screen('screen-vault');
      const create = s.relay.calls().find((c) => c.name === 'create_vault');
      assert.deepEqual(create.args, { masterPassword: '        ', level: 'normal', withRecovery: false });
    }));

  test('without a recovery code: the last level picked, a busy button, then the workspace at once', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.click('#level-picker .level[data-level="parano"]');
      await s.page.click('#level-picker .level[data-level="fort"]');
      await s.page.fill('#create-pw', PW);
      await s.page.fill('#create-pw2', PW);
      await s.page.click('#create-btn');
      const busy = await s.page.evaluate(() => [
        document.getElementById('create-btn').disabled,
        document.getElementById('create-btn').textContent,
      ]);
      assert.deepEqual(busy, [true, I18N['load.creating'].fr]);
      await s.screen('screen-vault');
      assert.equal(await s.page.locator('#recovery-modal').isVisible(), false);
      const create = s.relay.calls().find((c) => c.name === 'create_vault');
      assert.deepEqual(create.args, { masterPassword: PW, level: 'fort', withRecovery: false });
      assert.deepEqual(await fields(s.page), { pw: '', pw2: '', recovery: false, err: '' });
      assert.deepEqual(
        await s.page.evaluate(() => [
          document.getElementById('create-btn').disabled,
          document.getElementById('create-btn').textContent,
        ]),
        [false, I18N['create.button'].fr],
      );
      assert.equal(await s.backend.call('vault_level'), 'fort');
      assert.equal(await s.backend.call('vault_has_recovery'), false);
      assert.equal(await s.page.evaluate(() => document.documentElement.dataset.level), 'fort');
      assert.equal(await s.page.evaluate(() => localStorage.getItem('recoveryRotatedAt')), null);
    }));

  test('with a recovery code: the dialog holds it until "I saved my key", whatever else is pressed', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.fill('#create-pw', PW);
      await s.page.fill('#create-pw2', PW);
      await s.page.check('#create-recovery');
      const before = Date.now();
      await s.page.click('#create-btn');
      await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
      const code = await s.page.textContent('#recovery-code');
      assert.match(code, CODE);
      assert.equal(await s.backend.call('vault_has_recovery'), true);
      assert.equal(await s.backend.call('unlock_vault_recovery', { recovery: code }), null);
      const stamp = Number(await s.page.evaluate(() => localStorage.getItem('recoveryRotatedAt')));
      assert.ok(stamp >= before - 1000 && stamp <= Date.now() + 1000, String(stamp));
      // The create screen stays current under the dialog; the button is given back.
      assert.deepEqual(await s.screen('screen-create'), ['screen-create']);
      assert.equal(await s.page.locator('#create-btn').isEnabled(), true);
      assert.deepEqual(await fields(s.page), { pw: '', pw2: '', recovery: false, err: '' });

      await s.page.keyboard.press('Escape');
      await s.page.mouse.click(5, 630); // the backdrop
      await s.page.keyboard.press('Control+l');
      assert.equal(await s.page.locator('#recovery-modal').isVisible(), true);
      assert.equal(await s.backend.call('is_unlocked'), true);

      await s.page.click('#recovery-copy');
      await until(async () => (await s.page.textContent('#recovery-copy')) === I18N['recovery.copied'].fr, 'the copy');
      assert.equal(await s.backend.clipboard(), code);

      await s.page.click('#recovery-done');
      await s.screen('screen-vault');
      assert.equal(await s.page.locator('#recovery-modal').isVisible(), false);
      assert.equal(await s.page.textContent('#recovery-code'), '');
    }));

  test('Escape closes the settings over the recovery dialog and leaves the dialog', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.fill('#create-pw', PW);
      await s.page.fill('#create-pw2', PW);
      await s.page.check('#create-recovery');
      await s.page.click('#create-btn');
      await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
      await s.page.evaluate(() => document.getElementById('open-settings-btn').click());
      assert.equal(await s.page.locator('#settings-modal').isVisible(), true);
      await s.page.keyboard.press('Escape');
      assert.deepEqual(
        [await s.page.locator('#settings-modal').isVisible(), await s.page.locator('#recovery-modal').isVisible()],
        [false, true],
      );
    }));

  // The code opens its store, so its copy leaves the clipboard as a password's does.
  const STORES = [
    { store: 'vault', tab: null, prefix: 'create' },
    { store: 'authenticator store', tab: '#tab-totp', prefix: 'totp-create' },
  ];
  for (const { store, tab, prefix } of STORES) {
    test(`the ${store}'s recovery code is cleared from the clipboard 20 s after each copy`, () =>
      withPage({}, async (s) => {
        if (tab) await s.page.click(tab);
        await s.screen(`screen-${prefix}`);
        await s.page.fill(`#${prefix}-pw`, PW);
        await s.page.fill(`#${prefix}-pw2`, PW);
        await s.page.check(`#${prefix}-recovery`);
        await s.page.click(`#${prefix}-btn`);
        await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
        const code = await s.page.textContent('#recovery-code');
        await s.page.clock.pauseAt(await s.page.evaluate(() => Date.now() + 1000));
        const clears = () => s.relay.names().filter((n) => n === 'clear_clipboard').length;
        const copy = async () => {
          await s.page.evaluate(() => {
            document.getElementById('recovery-copy').textContent = '';
          });
          await s.page.click('#recovery-copy');
          // The clearing is scheduled once the copy has answered.
          await until(
            async () => (await s.page.textContent('#recovery-copy')) === I18N['recovery.copied'].fr,
            'the copy',
          );
        };
        await copy();
        assert.equal(await s.backend.clipboard(), code);
        assert.equal((await s.backend.send({ clipboard: 'secret' })).ok, true, 'the history hint');
        await s.page.clock.runFor(10000);
        await copy();
        await s.page.clock.runFor(9999);
        assert.equal(clears(), 0);
        assert.equal(await s.backend.clipboard(), code);
        await s.page.clock.runFor(1);
        await until(async () => (await s.backend.clipboard()) === '', 'the first clearing');
        await s.page.clock.runFor(10000);
        await until(() => clears() === 2, "the second copy's clearing");
      }));
  }

  test('a rejected create shows its message and keeps the input', () =>
    withPage({ storage: { lang: 'en' } }, async (s) => {
      await s.screen('screen-create');
      // Another client creates the vault behind the page's back.
      await s.backend.call('create_vault', { masterPassword: 'other one', level: 'normal', withRecovery: false });
      await s.page.fill('#create-pw', PW);
      await s.page.fill('#create-pw2', PW);
      await s.page.check('#create-recovery');
      await s.page.click('#create-btn');
      await until(async () => (await fields(s.page)).err, 'the error');
      assert.deepEqual(await fields(s.page), { pw: PW, pw2: PW, recovery: true, err: 'A vault already exists' });
      assert.deepEqual(await s.screen('screen-create'), ['screen-create']);
      assert.equal(await s.page.locator('#recovery-modal').isVisible(), false);
    }));
});

describe('unlock screen and lock button', () => {
  const unlockState = (page) =>
    page.evaluate(() => ({
      pw: document.getElementById('unlock-pw').value,
      err: document.getElementById('unlock-err').textContent,
    }));

  const FAILURES = [
    { name: 'a wrong password', typed: 'wrong password', lang: 'fr', key: 'e.wrongPassword' },
    { name: 'an empty password, sent as it is', typed: '', lang: 'en', key: 'e.wrongPassword' },
    { name: 'a vault file gone meanwhile', typed: PW, lang: 'de', key: 'e.notFound', remove: true },
  ];
  for (const f of FAILURES) {
    test(`unlock with ${f.name}: the message in the page's language and an empty field`, () =>
      withPage({ setup: lockedVault(false), storage: { lang: f.lang } }, async (s) => {
        await s.screen('screen-unlock');
        if (f.remove) fs.rmSync(path.join(s.backend.dataDir, 'notes.dat'));
        await s.page.fill('#unlock-pw', f.typed);
        await s.page.click('#unlock-btn');
        await until(async () => (await unlockState(s.page)).err, 'the error');
        assert.deepEqual(await unlockState(s.page), { pw: '', err: I18N[f.key][f.lang] });
        const sent = s.relay.calls().filter((c) => c.name === 'unlock_vault');
        assert.deepEqual(
          sent.map((c) => c.args),
          [{ masterPassword: f.typed }],
        );
        assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
        assert.equal(await s.page.locator('#unlock-btn').isEnabled(), true);
      }));
  }

  test('a right password after a wrong one opens the workspace and clears the error', () =>
    withPage({ setup: lockedVault(false) }, async (s) => {
      await s.screen('screen-unlock');
      await s.page.fill('#unlock-pw', 'nope');
      await s.page.press('#unlock-pw', 'Enter');
      await until(async () => (await unlockState(s.page)).err, 'the error');
      await s.page.fill('#unlock-pw', PW);
      await s.page.press('#unlock-pw', 'Enter');
      await s.screen('screen-vault');
      assert.deepEqual((await unlockState(s.page)).pw, '');
      assert.equal(await s.page.textContent('#unlock-err'), '');
      assert.equal(await s.backend.call('is_unlocked'), true);
    }));

  test('while the unlock runs the workspace is laid out unseen; a wrong password takes it away again', () =>
    withPage({ setup: lockedVault(false) }, async (s) => {
      const { page } = s;
      await s.screen('screen-unlock');
      let release;
      await page.route('**/__relay/invoke', async (route) => {
        if (route.request().postDataJSON().name === 'unlock_vault') await new Promise((r) => (release = r));
        await route.continue();
      });
      const seen = () =>
        page.evaluate(() => {
          const vault = document.getElementById('screen-vault');
          const box = vault.getBoundingClientRect();
          const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
          document.getElementById('search').focus();
          return {
            laidOut: !vault.hidden && box.width > 0 && box.height > 0,
            hitsUnlock: !!hit && document.getElementById('screen-unlock').contains(hit),
            searchFocused: document.activeElement === document.getElementById('search'),
          };
        });
      for (const [typed, opens] of [
        ['wrong password', false],
        [PW, true],
      ]) {
        await page.fill('#unlock-pw', typed);
        await page.click('#unlock-btn');
        await until(() => release, 'the unlock held');
        assert.deepEqual(await seen(), { laidOut: true, hitsUnlock: true, searchFocused: false }, typed);
        assert.equal(await page.locator('#screen-vault').isVisible(), false);
        release();
        release = null;
        if (opens) {
          assert.deepEqual(await s.screen('screen-vault'), ['screen-vault']);
          assert.equal(await page.evaluate(() => document.getElementById('screen-vault').className), 'screen vault');
        } else {
          await until(async () => (await unlockState(page)).err, 'the error');
          assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
        }
      }
      await page.unroute('**/__relay/invoke');
    }));

  for (const withRecovery of [true, false]) {
    test(`the lock button locks the vault only, then shows the unlock screen${withRecovery ? ' with' : ' without'} the forgot link`, () =>
      withPage(
        {
          setup: async (b) => {
            await b.call('create_totp', { masterPassword: PW, withRecovery: false });
            await b.call('create_vault', { masterPassword: PW, level: 'fort', withRecovery });
          },
        },
        async (s) => {
          await s.screen('screen-vault');
          const mark = s.relay.names().length;
          await s.page.click('#lock-btn');
          await s.screen('screen-unlock');
          assert.deepEqual(
            s
              .since(mark)
              .map((c) => c.name)
              .filter((n) => n !== 'set_level_icon'),
            ['lock_vault', 'vault_level', 'vault_has_recovery'],
          );
          assert.equal(await s.backend.call('is_unlocked'), false);
          assert.equal(await s.backend.call('totp_is_unlocked'), true);
          assert.equal(await s.page.locator('#forgot-link').isVisible(), withRecovery);
          assert.equal(await s.page.evaluate(() => document.activeElement.id), 'unlock-pw');
          assert.equal(await s.page.evaluate(() => document.documentElement.dataset.level), 'fort');
        },
      ));
  }
});
