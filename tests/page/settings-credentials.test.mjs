// The credential rows of the settings dialog (level, master passwords,
// recovery keys and their renewal), the renewal reminder after an unlock and
// the recover-access dialog, against the real backend.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { openSettings } from './settings-helpers.mjs';

const PW = 'correct horse';
const NEW_PW = 'battery staple';
const CODE = /^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$/;
const DAY = 24 * 60 * 60 * 1000;
const T0 = Date.UTC(2031, 4, 12, 9, 30);
const fr = (key) => I18N[key].fr;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});
const withPage = (options, body) => inPage(browser, options, body);

// What differs between the two stores, for tests run over both.
const STORES = {
  vault: {
    create: (b, withRecovery) => b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery }),
    lock: (b) => b.call('lock_vault'),
    unlock: (b, pw) => b.call('unlock_vault', { masterPassword: pw }),
    unlockRecovery: (b, recovery) => b.call('unlock_vault_recovery', { recovery }),
    has: 'has_recovery',
    space: 'screen-vault',
    unlockScreen: 'screen-unlock',
    unlockPw: '#unlock-pw',
    forgot: '#forgot-link',
    passwordBtn: '#change-password-btn',
    passwordTitle: 'password.title',
    passwordCmd: 'change_master_password',
    recoverTitle: 'recover.title',
    recoverCmds: ['unlock_vault_recovery', 'reset_master_password'],
    prefix: '',
    keys: { months: 'recoveryRotateMonths', at: 'recoveryRotatedAt', snooze: 'recoveryRotateSnooze' },
  },
  totp: {
    create: (b, withRecovery) => b.call('create_totp', { masterPassword: PW, withRecovery }),
    lock: (b) => b.call('lock_totp'),
    unlock: (b, pw) => b.call('unlock_totp', { masterPassword: pw }),
    unlockRecovery: (b, recovery) => b.call('unlock_totp_recovery', { recovery }),
    has: 'has_totp_recovery',
    space: 'screen-totp',
    unlockScreen: 'screen-totp-unlock',
    unlockPw: '#totp-unlock-pw',
    forgot: '#totp-forgot-link',
    passwordBtn: '#change-totp-password-btn',
    passwordTitle: 'password.titleTotp',
    passwordCmd: 'change_totp_master_password',
    recoverTitle: 'recover.titleTotp',
    recoverCmds: ['unlock_totp_recovery', 'reset_totp_master_password'],
    prefix: 'totp-',
    keys: { months: 'totpRecoveryRotateMonths', at: 'totpRecoveryRotatedAt', snooze: 'totpRecoveryRotateSnooze' },
  },
};

// Brings the page to the store's open space; the vault opens by itself.
async function toSpace(s, target) {
  if (target === 'totp') {
    await s.screen('screen-create');
    await s.page.click('#tab-totp');
  }
  await s.screen(STORES[target].space);
}

const storage = (page) => page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
const visible = (page, sel) => page.locator(sel).isVisible();
const textOf = (page, sel) => page.textContent(sel);

// The colour a CSS custom property resolves to, as computed styles report it.
const cssColor = (page, variable) =>
  page.evaluate((v) => {
    const probe = document.createElement('span');
    probe.style.color = `var(${v})`;
    document.body.append(probe);
    const color = getComputedStyle(probe).color;
    probe.remove();
    return color;
  }, variable);

const recoveryRow = (page, prefix) =>
  page.evaluate((p) => {
    const state = document.getElementById(`${p}recovery-state`);
    return {
      state: state.textContent,
      off: state.classList.contains('is-off'),
      color: getComputedStyle(state).color,
      renewal: !document.getElementById(`${p}recovery-rotate-row`).hidden,
      period: document.getElementById(`${p}recovery-rotate`).value,
    };
  }, prefix);

const menuItems = (page, prefix) =>
  page.evaluate(
    (p) =>
      [...document.querySelectorAll(`#${p}recovery-menu button`)].map((b) => ({
        text: b.textContent,
        danger: b.classList.contains('danger'),
        color: getComputedStyle(b).color,
      })),
    prefix,
  );

// Waits for the answer to the page's next request named `name`, then lets its continuation run.
async function answered(s, name, act) {
  const done = s.page.waitForResponse(
    (r) => r.url().endsWith('/__relay/invoke') && r.request().postDataJSON().name === name,
  );
  await act();
  await (await done).finished();
  await sleep(150);
}

describe('security level', () => {
  test('the dialog opens on the current level; an empty password is refused before any request', () =>
    withPage({ setup: (b) => STORES.vault.create(b, false) }, async (s) => {
      await toSpace(s, 'vault');
      await openSettings(s.page, 'vault');
      assert.equal(await textOf(s.page, '#settings-level-name'), fr('level.normal'));
      assert.equal(await s.page.locator('#settings-gauge .gauge__seg.is-on').count(), 1);
      await s.page.click('#change-level-btn');
      assert.equal(await visible(s.page, '#level-modal'), true);
      assert.deepEqual(
        await s.page.evaluate(() => ({
          active: [...document.querySelectorAll('#level-modal-picker .level.is-active')].map((b) => b.dataset.level),
          desc: document.getElementById('level-modal-desc').textContent,
          focus: document.activeElement.id,
        })),
        { active: ['normal'], desc: fr('level.normalDesc'), focus: 'level-modal-pw' },
      );
      await s.page.click('#level-modal-picker .level[data-level="parano"]');
      assert.equal(await textOf(s.page, '#level-modal-desc'), fr('level.paranoDesc'));
      await s.page.press('#level-modal-pw', 'Enter');
      assert.equal(await textOf(s.page, '#level-modal-err'), fr('val.masterRequired'));
      assert.ok(!s.relay.names().includes('change_level'));
      // Escape closes it and empties the field; the next opening starts again from the vault's level.
      await s.page.fill('#level-modal-pw', 'typed');
      await s.page.keyboard.press('Escape');
      assert.equal(await visible(s.page, '#level-modal'), false);
      assert.equal(await s.page.inputValue('#level-modal-pw'), '');
      await s.page.click('#open-settings-btn');
      await s.page.locator('#change-level-btn').waitFor({ state: 'visible' });
      await s.page.click('#change-level-btn');
      assert.deepEqual(
        await s.page.evaluate(() =>
          [...document.querySelectorAll('#level-modal-picker .level.is-active')].map((b) => b.dataset.level),
        ),
        ['normal'],
      );
      assert.equal(await textOf(s.page, '#level-modal-err'), '');
    }));

  test('a wrong password keeps the chosen level; the right one re-encrypts and redraws both gauges', () =>
    withPage({ setup: (b) => STORES.vault.create(b, false) }, async (s) => {
      await toSpace(s, 'vault');
      await openSettings(s.page, 'vault');
      await s.page.click('#change-level-btn');
      await s.page.click('#level-modal-picker .level[data-level="fort"]');
      await s.page.fill('#level-modal-pw', 'wrong password');
      await s.page.click('#level-form button[type="submit"]');
      await until(async () => (await textOf(s.page, '#level-modal-err')) !== '', 'the error');
      assert.deepEqual(
        await s.page.evaluate(() => ({
          err: document.getElementById('level-modal-err').textContent,
          pw: document.getElementById('level-modal-pw').value,
          open: !document.getElementById('level-modal').hidden,
          active: [...document.querySelectorAll('#level-modal-picker .level.is-active')].map((b) => b.dataset.level),
        })),
        { err: fr('e.wrongPassword'), pw: '', open: true, active: ['fort'] },
      );
      assert.equal(await s.backend.call('vault_level'), 'normal');

      await s.page.fill('#level-modal-pw', PW);
      await s.page.press('#level-modal-pw', 'Enter');
      await s.page.locator('#level-modal').waitFor({ state: 'hidden' });
      assert.deepEqual(
        s.relay
          .calls()
          .filter((c) => c.name === 'change_level')
          .map((c) => c.args),
        [
          { masterPassword: 'wrong password', level: 'fort' },
          { masterPassword: PW, level: 'fort' },
        ],
      );
      assert.equal(await s.backend.call('vault_level'), 'fort');
      await until(
        async () => (await textOf(s.page, '#settings-level-name')) === fr('level.fort'),
        'the settings gauge',
      );
      assert.equal(await s.page.locator('#settings-gauge .gauge__seg.is-on').count(), 2);
      assert.equal(await textOf(s.page, '#chip-name'), fr('level.fort'));
      assert.equal(await s.page.evaluate(() => document.documentElement.dataset.level), 'fort');
      assert.equal(await s.page.inputValue('#level-modal-pw'), '');
      await s.backend.call('lock_vault');
      assert.equal(await s.backend.call('unlock_vault', { masterPassword: PW }), null);
    }));

  test('the lock button and the idle lock close the level dialog', () =>
    withPage({ setup: (b) => STORES.vault.create(b, false) }, async (s) => {
      await toSpace(s, 'vault');
      for (const lock of ['button', 'shortcut']) {
        await openSettings(s.page, 'vault');
        await s.page.click('#change-level-btn');
        await s.page.fill('#level-modal-pw', 'typed');
        // The dialogs cover the button; the click is what the user's click would do.
        if (lock === 'button') await s.page.evaluate(() => document.getElementById('lock-btn').click());
        else await s.page.keyboard.press('Control+l');
        await s.screen('screen-unlock');
        assert.equal(await visible(s.page, '#level-modal'), false, lock);
        assert.equal(await s.page.inputValue('#level-modal-pw'), '', lock);
        await s.page.evaluate(() => document.getElementById('settings-close-x').click());
        await s.page.fill('#unlock-pw', PW);
        await s.page.press('#unlock-pw', 'Enter');
        await s.screen('screen-vault');
      }
    }));
});

describe('master password', () => {
  for (const target of ['vault', 'totp']) {
    const st = STORES[target];
    test(`${target}: checks in order, a wrong current password, then a change that holds after a lock`, () =>
      withPage({ setup: (b) => st.create(b, false) }, async (s) => {
        await toSpace(s, target);
        await openSettings(s.page, target);
        await s.page.click(st.passwordBtn);
        assert.equal(await textOf(s.page, '#password-modal-title'), fr(st.passwordTitle));
        assert.equal(await s.page.evaluate(() => document.activeElement.id), 'cur-pw');
        const form = () =>
          s.page.evaluate(() =>
            ['cur-pw', 'new-pw', 'new-pw2', 'password-err'].map((id) =>
              id.endsWith('err') ? document.getElementById(id).textContent : document.getElementById(id).value,
            ),
          );
        const CHECKS = [
          ['1234567', 'different', 'val.min8'],
          ['12345678', '12345679', 'val.mismatch'],
        ];
        for (const [next, confirm, key] of CHECKS) {
          await s.page.fill('#cur-pw', PW);
          await s.page.fill('#new-pw', next);
          await s.page.fill('#new-pw2', confirm);
          await s.page.press('#new-pw2', 'Enter');
          assert.deepEqual(await form(), [PW, next, confirm, fr(key)], key);
        }
        assert.ok(!s.relay.names().includes(st.passwordCmd));

        await s.page.fill('#cur-pw', 'not the password');
        await s.page.fill('#new-pw', NEW_PW);
        await s.page.fill('#new-pw2', NEW_PW);
        await s.page.click('#password-form button[type="submit"]');
        await until(async () => (await form())[3] !== '', 'the error');
        assert.deepEqual(await form(), ['', NEW_PW, NEW_PW, fr('e.wrongPassword')]);
        assert.equal(await visible(s.page, '#password-modal'), true);

        await s.page.fill('#cur-pw', PW);
        await s.page.click('#password-form button[type="submit"]');
        await s.page.locator('#password-modal').waitFor({ state: 'hidden' });
        assert.deepEqual(
          s.relay
            .calls()
            .filter((c) => c.name.startsWith('change_'))
            .map((c) => [c.name, c.args]),
          [
            [st.passwordCmd, { current: 'not the password', new: NEW_PW }],
            [st.passwordCmd, { current: PW, new: NEW_PW }],
          ],
        );
        assert.deepEqual((await form()).slice(0, 3), ['', '', '']);
        assert.equal(await visible(s.page, '#settings-modal'), true);
        await st.lock(s.backend);
        await assert.rejects(st.unlock(s.backend, PW), /e\.wrongPassword/);
        assert.equal(await st.unlock(s.backend, NEW_PW), null);
      }));
  }

  test('the cancel button, the cross, the backdrop and Escape close the dialog and empty it', () =>
    withPage({ setup: (b) => STORES.vault.create(b, false) }, async (s) => {
      await toSpace(s, 'vault');
      await openSettings(s.page, 'vault');
      for (const close of ['#password-cancel', '#password-close-x', 'backdrop', 'Escape']) {
        await s.page.click('#change-password-btn');
        await s.page.fill('#cur-pw', 'a');
        await s.page.fill('#new-pw', 'b');
        await s.page.fill('#new-pw2', 'c');
        if (close === 'Escape') await s.page.keyboard.press('Escape');
        else if (close === 'backdrop') await s.page.click('#password-backdrop', { position: { x: 5, y: 5 } });
        else await s.page.click(close);
        assert.equal(await visible(s.page, '#password-modal'), false, close);
        assert.deepEqual(
          await s.page.evaluate(() => ['cur-pw', 'new-pw', 'new-pw2'].map((id) => document.getElementById(id).value)),
          ['', '', ''],
          close,
        );
      }
      assert.ok(!s.relay.names().includes('change_master_password'));
    }));
});

describe('recovery key row', () => {
  for (const target of ['vault', 'totp']) {
    const st = STORES[target];
    const p = st.prefix;
    test(`${target}: set up, reset and disable from the menu; the row follows only after the code is confirmed`, () =>
      withPage(
        {
          setup: (b) => st.create(b, false),
          storage: { [st.keys.months]: '3', [st.keys.snooze]: '123' },
        },
        async (s) => {
          await toSpace(s, target);
          await openSettings(s.page, target);
          const accent = await cssColor(s.page, '--accent');
          const secondary = await cssColor(s.page, '--text-2');
          const danger = await cssColor(s.page, '--danger');
          assert.deepEqual(await recoveryRow(s.page, p), {
            state: fr('recovery.off'),
            off: true,
            color: secondary,
            renewal: false,
            period: '3',
          });

          // The menu: one item without a key; a second click closes it without asking the backend.
          await s.page.click(`#${p}recovery-menu-btn`);
          await s.page.locator(`#${p}recovery-menu`).waitFor({ state: 'visible' });
          assert.deepEqual(
            (await menuItems(s.page, p)).map((i) => i.text),
            [fr('recovery.setup')],
          );
          const asked = s.relay.names().filter((n) => n === st.has).length;
          await s.page.click(`#${p}recovery-menu-btn`);
          assert.equal(await visible(s.page, `#${p}recovery-menu`), false);
          assert.equal(s.relay.names().filter((n) => n === st.has).length, asked);
          // A click elsewhere closes it too.
          await s.page.click(`#${p}recovery-menu-btn`);
          await s.page.locator(`#${p}recovery-menu`).waitFor({ state: 'visible' });
          await s.page.click('.settings-dialog__head .display-title');
          assert.equal(await visible(s.page, `#${p}recovery-menu`), false);

          const setUp = async (label) => {
            await s.page.click(`#${p}recovery-menu-btn`);
            await s.page.locator(`#${p}recovery-menu`).waitFor({ state: 'visible' });
            const before = await recoveryRow(s.page, p);
            const mark = Date.now();
            await s.page.click(`#${p}recovery-menu button:text-is("${label}")`);
            await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
            assert.equal(await visible(s.page, `#${p}recovery-menu`), false);
            const code = await textOf(s.page, '#recovery-code');
            assert.match(code, CODE);
            // Stamped at once, drawn only after the confirmation.
            const kept = await storage(s.page);
            assert.ok(
              Number(kept[st.keys.at]) >= mark - 1000 && Number(kept[st.keys.at]) <= Date.now() + 1000,
              kept[st.keys.at],
            );
            assert.equal(kept[st.keys.snooze], undefined);
            assert.deepEqual(await recoveryRow(s.page, p), before);
            await s.page.click('#recovery-done');
            await until(async () => (await recoveryRow(s.page, p)).state === fr('recovery.on'), 'the row');
            return code;
          };

          const first = await setUp(fr('recovery.setup'));
          assert.deepEqual(await recoveryRow(s.page, p), {
            state: fr('recovery.on'),
            off: false,
            color: accent,
            renewal: true,
            period: '3',
          });
          await s.page.click(`#${p}recovery-menu-btn`);
          await s.page.locator(`#${p}recovery-menu`).waitFor({ state: 'visible' });
          const items = await menuItems(s.page, p);
          assert.deepEqual(
            items.map((i) => [i.text, i.danger]),
            [
              [fr('recovery.reset'), false],
              [fr('recovery.disable'), true],
            ],
          );
          assert.equal(items[1].color, danger);
          assert.notEqual(items[0].color, danger);
          await s.page.click(`#${p}recovery-menu-btn`);

          const second = await setUp(fr('recovery.reset'));
          assert.notEqual(second, first);

          // Disable acts at once; it forgets the stamp and the snooze, not the period.
          await s.page.evaluate((k) => localStorage.setItem(k, '999'), st.keys.snooze);
          await s.page.click(`#${p}recovery-menu-btn`);
          await s.page.locator(`#${p}recovery-menu`).waitFor({ state: 'visible' });
          await s.page.click(`#${p}recovery-menu button:text-is("${fr('recovery.disable')}")`);
          await until(async () => (await recoveryRow(s.page, p)).off, 'the row');
          assert.equal(await visible(s.page, '#recovery-modal'), false);
          assert.deepEqual(await recoveryRow(s.page, p), {
            state: fr('recovery.off'),
            off: true,
            color: secondary,
            renewal: false,
            period: '3',
          });
          const kept = await storage(s.page);
          assert.deepEqual([kept[st.keys.months], kept[st.keys.at], kept[st.keys.snooze]], ['3', undefined, undefined]);
          assert.equal(await s.backend.call(st.has), false);
          assert.equal(await textOf(s.page, '#settings-err'), '');

          // Only the last code was ever valid once the key is set up again.
          const third = await setUp(fr('recovery.setup'));
          assert.equal((await recoveryRow(s.page, p)).period, '3');
          await st.lock(s.backend);
          for (const old of [first, second])
            await assert.rejects(st.unlockRecovery(s.backend, old), /e\.wrongPassword/);
          assert.equal(await st.unlockRecovery(s.backend, third), null);
        },
      ));
  }

  test('a menu action on a store locked meanwhile shows its error in the settings', () =>
    withPage({ setup: (b) => STORES.vault.create(b, false), storage: { lang: 'en' } }, async (s) => {
      await toSpace(s, 'vault');
      await openSettings(s.page, 'vault');
      await s.page.click('#recovery-menu-btn');
      await s.page.locator('#recovery-menu').waitFor({ state: 'visible' });
      await s.backend.call('lock_vault');
      await s.page.click('#recovery-menu button');
      await until(async () => (await textOf(s.page, '#settings-err')) !== '', 'the error');
      assert.equal(await textOf(s.page, '#settings-err'), I18N['e.locked'].en);
      assert.equal(await visible(s.page, '#recovery-modal'), false);
      assert.equal((await storage(s.page)).recoveryRotatedAt, undefined);
    }));

  test('the renewal period: a stamp only when there is none, and the snooze always dropped', () =>
    withPage({ setup: (b) => STORES.vault.create(b, true), clockTime: T0 }, async (s) => {
      await toSpace(s, 'vault');
      await openSettings(s.page, 'vault');
      await s.page.locator('#recovery-rotate-row').waitFor({ state: 'visible' });
      assert.equal(await s.page.inputValue('#recovery-rotate'), '0');
      const CASES = [
        { choose: '3', stamp: null, expect: 'now' },
        { choose: '6', stamp: '1000', expect: '1000' },
        { choose: '0', stamp: null, expect: null },
        { choose: '12', stamp: '', expect: 'now' },
      ];
      for (const c of CASES) {
        await s.page.evaluate(({ stamp }) => {
          if (stamp === null) localStorage.removeItem('recoveryRotatedAt');
          else localStorage.setItem('recoveryRotatedAt', stamp);
          localStorage.setItem('recoveryRotateSnooze', String(Date.now() + 1e9));
        }, c);
        const mark = await s.page.evaluate(() => Date.now());
        await s.page.selectOption('#recovery-rotate', c.choose);
        const kept = await storage(s.page);
        assert.equal(kept.recoveryRotateMonths, c.choose, c.choose);
        assert.equal(kept.recoveryRotateSnooze, undefined, c.choose);
        if (c.expect === 'now') {
          const at = Number(kept.recoveryRotatedAt);
          assert.ok(at >= mark && at < mark + 5000, `${c.choose}: ${kept.recoveryRotatedAt}`);
        } else {
          assert.equal(kept.recoveryRotatedAt, c.expect ?? undefined, c.choose);
        }
      }
      // The totp keys are untouched by the vault's select.
      const kept = await storage(s.page);
      assert.ok(!Object.keys(kept).some((k) => k.startsWith('totp')));
    }));

  test('a language change redraws the rows of both open stores', () =>
    withPage(
      {
        setup: async (b) => {
          await STORES.vault.create(b, true);
          await STORES.totp.create(b, false);
        },
      },
      async (s) => {
        await toSpace(s, 'vault');
        await openSettings(s.page, 'vault');
        await s.page.click('#settings-nav [data-section="general"]');
        await s.page.selectOption('#lang-select', 'it');
        await until(
          async () => (await textOf(s.page, '#totp-recovery-state')) === I18N['recovery.off'].it,
          'the totp row',
        );
        assert.equal(await textOf(s.page, '#recovery-state'), I18N['recovery.on'].it);
        assert.equal(await textOf(s.page, '#settings-level-name'), I18N['level.normal'].it);
      },
    ));
});

describe('renewal reminder', () => {
  // Unlocks the store through its screen at the moment T0 (the clock is paused there).
  async function unlockAt(s, target) {
    const st = STORES[target];
    if (target === 'totp') {
      await s.screen('screen-create');
      await s.page.click('#tab-totp');
    }
    await s.screen(st.unlockScreen);
    await s.page.clock.pauseAt(T0);
    await s.page.fill(st.unlockPw, PW);
    await answered(s, st.has, () => s.page.press(st.unlockPw, 'Enter'));
    await s.screen(st.space);
  }

  const lockedWithKey = (target) => async (b) => {
    await STORES[target].create(b, true);
    await STORES[target].lock(b);
  };

  const RULES = [
    { name: 'a 1-month key stamped 29 days ago', target: 'vault', months: '1', at: T0 - 29 * DAY, shown: false },
    { name: 'a 1-month key stamped exactly 30 days ago', target: 'vault', months: '1', at: T0 - 30 * DAY, shown: true },
    { name: 'an authenticator key due for 3 months', target: 'totp', months: '3', at: T0 - 90 * DAY, shown: true },
    {
      name: 'a due key snoozed until later',
      target: 'vault',
      months: '1',
      at: T0 - 40 * DAY,
      snooze: T0 + 1,
      shown: false,
    },
    {
      name: 'a due key whose snooze has passed',
      target: 'vault',
      months: '1',
      at: T0 - 40 * DAY,
      snooze: T0,
      shown: true,
    },
    {
      name: 'a due key with an unreadable snooze',
      target: 'vault',
      months: '1',
      at: T0 - 40 * DAY,
      snooze: 'soon',
      shown: true,
    },
    { name: 'an old key with the period "never"', target: 'vault', months: '0', at: T0 - 400 * DAY, shown: false },
    {
      name: 'a key without a stamp, which starts its period now',
      target: 'vault',
      months: '3',
      at: null,
      shown: false,
      stamped: T0,
    },
  ];
  for (const r of RULES) {
    test(`${r.name}: ${r.shown ? 'a reminder' : 'no reminder'}`, () => {
      const k = STORES[r.target].keys;
      const seed = { [k.months]: r.months };
      if (r.at !== null) seed[k.at] = String(r.at);
      if (r.snooze !== undefined) seed[k.snooze] = String(r.snooze);
      return withPage({ setup: lockedWithKey(r.target), storage: seed, clockTime: T0 - 60000 }, async (s) => {
        await unlockAt(s, r.target);
        assert.equal(await visible(s.page, '#rotate-modal'), r.shown);
        const kept = await storage(s.page);
        assert.equal(kept[k.at], String(r.stamped ?? r.at));
        assert.equal(kept[k.snooze], r.snooze === undefined ? undefined : String(r.snooze));
      });
    });
  }

  test('a store without a key never reminds and stores nothing', () =>
    withPage(
      {
        setup: async (b) => {
          await STORES.vault.create(b, false);
          await STORES.vault.lock(b);
        },
        storage: { recoveryRotateMonths: '1' },
        clockTime: T0 - 60000,
      },
      async (s) => {
        await unlockAt(s, 'vault');
        assert.equal(await visible(s.page, '#rotate-modal'), false);
        assert.equal((await storage(s.page)).recoveryRotatedAt, undefined);
      },
    ));

  const ACTIONS = [
    { name: '"Later"', target: 'vault', act: (s) => s.page.click('#rotate-later') },
    {
      name: 'a click on the backdrop',
      target: 'totp',
      act: (s) => s.page.click('#rotate-backdrop', { position: { x: 5, y: 5 } }),
    },
  ];
  for (const a of ACTIONS) {
    test(`${a.target}: Escape leaves the reminder; ${a.name} snoozes it for 7 days`, () => {
      const k = STORES[a.target].keys;
      const at = String(T0 - 31 * DAY);
      return withPage(
        { setup: lockedWithKey(a.target), storage: { [k.months]: '1', [k.at]: at }, clockTime: T0 - 60000 },
        async (s) => {
          await unlockAt(s, a.target);
          assert.equal(await visible(s.page, '#rotate-modal'), true);
          await s.page.keyboard.press('Escape');
          assert.equal(await visible(s.page, '#rotate-modal'), true);
          await a.act(s);
          assert.equal(await visible(s.page, '#rotate-modal'), false);
          const kept = await storage(s.page);
          assert.deepEqual([kept[k.at], kept[k.snooze]], [at, String(T0 + 7 * DAY)]);
          assert.ok(!s.relay.names().some((n) => n.startsWith('setup_')));
        },
      );
    });
  }

  test('"Renew now" shows the new code and stamps it', () =>
    withPage(
      {
        setup: lockedWithKey('vault'),
        storage: { recoveryRotateMonths: '1', recoveryRotatedAt: String(T0 - 31 * DAY) },
        clockTime: T0 - 60000,
      },
      async (s) => {
        await unlockAt(s, 'vault');
        await s.page.evaluate(() => localStorage.setItem('recoveryRotateSnooze', '5'));
        await s.page.click('#rotate-now');
        await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
        assert.equal(await visible(s.page, '#rotate-modal'), false);
        const code = await textOf(s.page, '#recovery-code');
        assert.match(code, CODE);
        const kept = await storage(s.page);
        assert.deepEqual([kept.recoveryRotatedAt, kept.recoveryRotateSnooze], [String(T0), undefined]);
        await s.page.click('#recovery-done');
        assert.equal(await visible(s.page, '#recovery-modal'), false);
        assert.deepEqual(await s.screen('screen-vault'), ['screen-vault']);
        await s.backend.call('lock_vault');
        assert.equal(await s.backend.call('unlock_vault_recovery', { recovery: code }), null);
      },
    ));

  test('"Renew now" that fails closes the reminder silently and stores nothing', () =>
    withPage(
      {
        setup: lockedWithKey('vault'),
        storage: { recoveryRotateMonths: '1', recoveryRotatedAt: String(T0 - 31 * DAY) },
        clockTime: T0 - 60000,
      },
      async (s) => {
        await unlockAt(s, 'vault');
        await s.backend.call('lock_vault');
        await answered(s, 'setup_recovery', () => s.page.click('#rotate-now'));
        assert.deepEqual(
          [await visible(s.page, '#rotate-modal'), await visible(s.page, '#recovery-modal')],
          [false, false],
        );
        const kept = await storage(s.page);
        assert.deepEqual([kept.recoveryRotatedAt, kept.recoveryRotateSnooze], [String(T0 - 31 * DAY), undefined]);
        assert.equal(await s.page.isEnabled('#rotate-now'), true);
        assert.equal(await textOf(s.page, '#rotate-now'), fr('rotate.now'));
      },
    ));
});

describe('recover access', () => {
  for (const target of ['vault', 'totp']) {
    const st = STORES[target];
    test(`${target}: the page's checks, a wrong code, then the code as typed opens the store with a new password`, () => {
      let code;
      const stamp = String(T0 - 400 * DAY);
      return withPage(
        {
          setup: async (b) => {
            code = await st.create(b, true);
            await st.lock(b);
          },
          // A key long due: a recovery unlock must not remind.
          storage: { [st.keys.months]: '1', [st.keys.at]: stamp },
          clockTime: T0,
        },
        async (s) => {
          if (target === 'totp') {
            await s.screen('screen-create');
            await s.page.click('#tab-totp');
          }
          await s.screen(st.unlockScreen);
          await s.page.click(st.forgot);
          assert.equal(await visible(s.page, '#recover-modal'), true);
          assert.equal(await textOf(s.page, '#recover-modal-title'), fr(st.recoverTitle));
          assert.equal(await s.page.evaluate(() => document.activeElement.id), 'recover-code');
          const form = () =>
            s.page.evaluate(() =>
              ['recover-code', 'recover-new', 'recover-new2', 'recover-err'].map((id) =>
                id.endsWith('err') ? document.getElementById(id).textContent : document.getElementById(id).value,
              ),
            );
          const CHECKS = [
            [' \t ', NEW_PW, NEW_PW, 'e.noRecovery'],
            [code, '1234567', '1234567', 'val.min8'],
            [code, NEW_PW, `${NEW_PW} `, 'val.mismatch'],
          ];
          for (const [typed, next, confirm, key] of CHECKS) {
            await s.page.fill('#recover-code', typed);
            await s.page.fill('#recover-new', next);
            await s.page.fill('#recover-new2', confirm);
            await s.page.press('#recover-new2', 'Enter');
            assert.deepEqual(await form(), [typed, next, confirm, fr(key)], key);
          }
          assert.ok(!s.relay.names().some((n) => st.recoverCmds.includes(n)));

          const wrong = 'AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG-HHHH';
          await s.page.fill('#recover-code', wrong);
          await s.page.fill('#recover-new2', NEW_PW);
          await s.page.click('#recover-form button[type="submit"]');
          await until(async () => (await form())[3] !== '', 'the error');
          assert.deepEqual(await form(), [wrong, NEW_PW, NEW_PW, fr('e.wrongPassword')]);
          assert.equal(await visible(s.page, '#recover-modal'), true);

          const typed = code.toLowerCase().replace(/-/g, '');
          await s.page.fill('#recover-code', typed);
          const mark = s.relay.names().length;
          await s.page.click('#recover-form button[type="submit"]');
          await s.screen(st.space);
          assert.equal(await visible(s.page, '#recover-modal'), false);
          assert.deepEqual((await form()).slice(0, 3), ['', '', '']);
          const sent = s.since(mark);
          assert.deepEqual(
            sent.filter((c) => st.recoverCmds.includes(c.name)),
            [
              { name: st.recoverCmds[0], args: { recovery: typed } },
              { name: st.recoverCmds[1], args: { new: NEW_PW } },
            ],
          );
          if (target === 'totp') {
            assert.equal(
              await s.page.evaluate(() => document.getElementById('tab-totp').classList.contains('is-active')),
              true,
            );
            assert.ok(
              sent.some((c) => c.name === 'totp_codes'),
              'the code timer runs',
            );
          }
          // No reminder check after a recovery, and the stamp stays.
          await sleep(300);
          assert.ok(!sent.concat(s.since(mark)).some((c) => c.name === st.has));
          assert.equal(await visible(s.page, '#rotate-modal'), false);
          assert.equal((await storage(s.page))[st.keys.at], stamp);

          await st.lock(s.backend);
          await assert.rejects(st.unlock(s.backend, PW), /e\.wrongPassword/);
          assert.equal(await st.unlock(s.backend, NEW_PW), null);
          // The store kept its recovery key.
          await st.lock(s.backend);
          assert.equal(await st.unlockRecovery(s.backend, code), null);
        },
      );
    });
  }

  test('the cross, the cancel button, the backdrop and Escape close the dialog and empty it', () =>
    withPage(
      {
        setup: async (b) => {
          await STORES.vault.create(b, true);
          await STORES.vault.lock(b);
        },
      },
      async (s) => {
        await s.screen('screen-unlock');
        for (const close of ['#recover-close-x', '#recover-cancel', 'backdrop', 'Escape']) {
          await s.page.click('#forgot-link');
          await s.page.fill('#recover-code', ' ');
          await s.page.fill('#recover-new', 'x');
          await s.page.press('#recover-new', 'Enter');
          assert.equal(await textOf(s.page, '#recover-err'), fr('e.noRecovery'));
          if (close === 'Escape') await s.page.keyboard.press('Escape');
          else if (close === 'backdrop') await s.page.click('#recover-backdrop', { position: { x: 5, y: 5 } });
          else await s.page.click(close);
          assert.equal(await visible(s.page, '#recover-modal'), false, close);
          assert.deepEqual(
            await s.page.evaluate(() =>
              ['recover-code', 'recover-new', 'recover-new2'].map((id) => document.getElementById(id).value),
            ),
            ['', '', ''],
            close,
          );
        }
        // The next opening starts with an empty error line.
        await s.page.click('#forgot-link');
        assert.equal(await textOf(s.page, '#recover-err'), '');
        assert.ok(!s.relay.names().includes('unlock_vault_recovery'));
      },
    ));
});
