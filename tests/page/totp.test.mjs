// The authenticator space against the real backend: its create, unlock and
// lock screens, the code list with its rings, copy, delete and the add dialog.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';

const PW = 'totp master pw';
const SECRET = 'JBSWY3DPEHPK3PXP';
const FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const withPage = (options, body) => inPage(browser, options, body);

// RFC 6238 with HMAC-SHA1, computed here independently of the backend.
function totp(secret, counter, digits = 6) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = '';
  for (const ch of secret.replace(/[\s=-]/g, '').toUpperCase())
    bits += alphabet.indexOf(ch).toString(2).padStart(5, '0');
  const key = Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
  const msg = Buffer.alloc(8);
  msg.writeBigUInt64BE(BigInt(counter));
  const h = crypto.createHmac('sha1', key).update(msg).digest();
  const off = h[19] & 15;
  const value = (h.readUInt32BE(off) & 0x7fffffff) % 10 ** digits;
  return String(value).padStart(digits, '0');
}

const openStore =
  (...accounts) =>
  async (b) => {
    await b.call('create_totp', { masterPassword: PW, withRecovery: false });
    for (const a of accounts)
      await b.call('add_totp', { input: { label: '', issuer: '', digits: 6, period: 30, ...a } });
  };

const lockedStore = (withRecovery) => async (b) => {
  await b.call('create_totp', { masterPassword: PW, withRecovery });
  await b.call('lock_totp');
};

async function toTotp(s, screen) {
  await s.screen('screen-create');
  await s.page.click('#tab-totp');
  return s.screen(screen);
}

const rows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#totp-list .totp')].map((r) => ({
      label: r.querySelector('.totp__label').textContent,
      issuer: r.querySelector('.totp__issuer')?.textContent ?? null,
      code: r.querySelector('.totp__code').textContent,
      actions: [...r.querySelectorAll('.totp__actions [data-action]')].map((b) => b.dataset.action),
    })),
  );

describe('authenticator create, unlock and lock', () => {
  test('create checks the password, opens the empty list and leaves the vault alone', () =>
    withPage({}, async (s) => {
      await toTotp(s, 'screen-totp-create');
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'totp-create-pw');
      for (const [pw, pw2, key] of [
        ['short', 'short', 'val.min8'],
        ['abcdefgh', 'abcdefgi', 'val.mismatch'],
      ]) {
        await s.page.fill('#totp-create-pw', pw);
        await s.page.fill('#totp-create-pw2', pw2);
        await s.page.click('#totp-create-btn');
        assert.equal(await s.page.textContent('#totp-create-err'), I18N[key].fr);
      }
      assert.ok(!s.relay.names().includes('create_totp'));
      await s.page.fill('#totp-create-pw', PW);
      await s.page.fill('#totp-create-pw2', PW);
      await s.page.press('#totp-create-pw2', 'Enter');
      assert.deepEqual(await s.screen('screen-totp'), ['screen-totp']);
      assert.deepEqual(s.relay.calls().find((c) => c.name === 'create_totp').args, {
        masterPassword: PW,
        withRecovery: false,
      });
      assert.equal(await s.page.locator('#totp-empty').isVisible(), true);
      assert.deepEqual(await rows(s.page), []);
      assert.equal(await s.backend.call('totp_is_unlocked'), true);
      assert.equal(await s.backend.call('vault_exists'), false);
    }));

  test('create with a recovery code shows it first, then the list', () =>
    withPage({}, async (s) => {
      await toTotp(s, 'screen-totp-create');
      await s.page.fill('#totp-create-pw', PW);
      await s.page.fill('#totp-create-pw2', PW);
      await s.page.check('#totp-create-recovery');
      await s.page.click('#totp-create-btn');
      await s.page.locator('#recovery-modal').waitFor({ state: 'visible' });
      const code = await s.page.textContent('#recovery-code');
      assert.equal(await s.backend.call('totp_has_recovery'), true);
      assert.ok(Number(await s.page.evaluate(() => localStorage.getItem('totpRecoveryRotatedAt'))) > 0);
      assert.equal(await s.page.evaluate(() => localStorage.getItem('recoveryRotatedAt')), null);
      await s.page.click('#recovery-done');
      await s.screen('screen-totp');
      await s.backend.call('lock_totp');
      assert.equal(await s.backend.call('unlock_totp_recovery', { recovery: code }), null);
    }));

  for (const withRecovery of [true, false]) {
    test(`unlock: a wrong password, then the right one; lock returns to it${withRecovery ? ' with' : ' without'} the forgot link`, () =>
      withPage({ setup: lockedStore(withRecovery), storage: { lang: 'en' } }, async (s) => {
        await toTotp(s, 'screen-totp-unlock');
        assert.equal(await s.page.locator('#totp-forgot-link').isVisible(), withRecovery);
        await s.page.fill('#totp-unlock-pw', 'not it');
        await s.page.press('#totp-unlock-pw', 'Enter');
        await until(
          async () => (await s.page.textContent('#totp-unlock-err')) === I18N['e.wrongPassword'].en,
          'the error',
        );
        assert.equal(await s.page.inputValue('#totp-unlock-pw'), '');
        await s.page.fill('#totp-unlock-pw', PW);
        await s.page.click('#totp-unlock-btn');
        await s.screen('screen-totp');
        assert.equal(await s.page.textContent('#totp-unlock-err'), '');
        // The lock button: the authenticator only, and never the notepad, even in discreet mode.
        await s.page.evaluate(() => {
          localStorage.setItem('discreet.on', '1');
          localStorage.setItem('discreet.hash', 'a'.repeat(64));
        });
        await s.page.click('#totp-add-btn');
        // The open dialog covers the button; the click is what a lock shortcut would do.
        await s.page.evaluate(() => document.getElementById('totp-lock-btn').click());
        assert.deepEqual(await s.screen('screen-totp-unlock'), ['screen-totp-unlock']);
        assert.equal(await s.page.locator('#decoy').isVisible(), false);
        assert.equal(await s.page.locator('#totp-modal').isVisible(), false);
        assert.equal(await s.page.evaluate(() => document.activeElement.id), 'totp-unlock-pw');
        assert.equal(await s.backend.call('totp_is_unlocked'), false);
        // No code polling once locked.
        const mark = s.relay.names().length;
        await s.page.clock.runFor(3000);
        assert.ok(!s.since(mark).some((c) => c.name === 'totp_codes'));
      }));
  }
});

describe('code list', () => {
  // The backend's clock: libfaketime reads this file on every call. It holds an offset from the real
  // clock, so the backend is at the time written when it is written, however long it has run, and runs on.
  const T0 = Date.UTC(2026, 0, 1, 0, 0, 10);
  const timeFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orv-time-')), 'faketime.rc');
  const setBackendTime = (seconds) => {
    const offset = Math.round((Date.UTC(2026, 0, 1, 0, 0, seconds) - Date.now()) / 1000);
    fs.writeFileSync(timeFile, `${offset < 0 ? '' : '+'}${offset}\n`);
  };
  setBackendTime(10);
  test('codes and rings follow the clock over a period boundary', () =>
    withPage(
      {
        setup: openStore(
          { label: 'GitHub', issuer: 'octo', secret: SECRET },
          { label: 'Bank', secret: SECRET, digits: 8 },
        ),
        env: { LD_PRELOAD: FAKETIME_LIB, FAKETIME_TIMESTAMP_FILE: timeFile, FAKETIME_NO_CACHE: '1', TZ: 'UTC' },
        clockTime: T0 + 15000,
      },
      async (s) => {
        await toTotp(s, 'screen-totp');
        // Set again now: a slow start-up must not carry the backend past the period.
        setBackendTime(10);
        const c0 = Math.floor(T0 / 1000 / 30);
        const fmt = (code) => `${code.slice(0, 3)} ${code.slice(3)}`;
        const first = [
          ['GitHub', 'octo', fmt(totp(SECRET, c0))],
          ['Bank', null, totp(SECRET, c0, 8)],
        ];
        await until(
          async () =>
            JSON.stringify((await rows(s.page)).map((r) => [r.label, r.issuer, r.code])) === JSON.stringify(first),
          'the first codes',
        );
        const ring = () =>
          s.page.evaluate(() => {
            const fg = document.querySelector('.totp__ring-fg');
            return {
              period: fg.dataset.period,
              stroke: fg.style.stroke,
              offset: Number(fg.style.strokeDashoffset),
              now: Date.now() / 1000,
            };
          });
        const C = 2 * Math.PI * 9;
        // The page's own clock drives the ring; a frame drawn while paused shows exactly that time.
        // A moment 3 s before a period's end, whatever the page's clock reached meanwhile.
        const pageNow = await s.page.evaluate(() => Date.now());
        await s.page.clock.pauseAt(Math.ceil((pageNow + 1500 - 27000) / 30000) * 30000 + 27000);
        await s.page.clock.runFor(20);
        const r0 = await ring();
        assert.equal(r0.period, '30');
        assert.equal(r0.stroke, 'var(--danger)');
        assert.ok(Math.abs(r0.offset - C * (1 - (30 - (r0.now % 30)) / 30)) < 0.01, String(r0.offset));
        assert.ok(r0.offset > C * (25 / 30) && r0.offset < C, String(r0.offset));
        await s.page.clock.resume();
        // The backend's clock runs into the next period: the codes change on the next poll.
        setBackendTime(26);
        await until(async () => (await rows(s.page))[0].code === fmt(totp(SECRET, c0 + 1)), 'the next code', 25000);
        assert.equal((await rows(s.page))[1].code, totp(SECRET, c0 + 1, 8));
        const r1 = await until(async () => {
          const r = await ring();
          return r.now % 30 < 20 && r.now > T0 / 1000 + 20 ? r : null;
        }, 'the next period');
        assert.equal(r1.stroke, 'var(--accent)');
        assert.ok(r1.offset < (C * ((r1.now % 30) + 0.5)) / 30, String(r1.offset));
        // The threshold: 5 s left is danger, a little more is not.
        const c1 = Math.floor(r1.now / 30) * 30;
        for (const [at, stroke] of [
          [c1 + 24.8, 'var(--accent)'],
          [c1 + 25, 'var(--danger)'],
          [c1 + 29.9, 'var(--danger)'],
          [c1 + 30.05, 'var(--accent)'],
        ]) {
          await s.page.clock.pauseAt(at * 1000);
          await s.page.clock.runFor(20);
          assert.equal((await ring()).stroke, stroke, String(at));
        }
      },
    ));

  test('copy puts the code without its blank on the clipboard and shows a tick for 1.5 s', () =>
    withPage({ setup: openStore({ label: 'Mail', secret: SECRET }) }, async (s) => {
      await toTotp(s, 'screen-totp');
      await until(async () => !(await rows(s.page))[0].code.includes('•'), 'a code');
      const icon = () => s.page.evaluate(() => document.querySelector('.totp__copy').innerHTML);
      const copyIcon = await icon();
      // The clock stands still from here: the tick's timeout runs only when told, and
      // no poll writes a code over the placeholder below.
      await s.page.clock.pauseAt((await s.page.evaluate(() => Date.now())) + 1000);
      await new Promise((r) => setTimeout(r, 300));
      await s.page.click('.totp__copy');
      await until(async () => (await icon()) !== copyIcon, 'the tick');
      const tick = await icon();
      const shown = (await rows(s.page))[0].code;
      const copied = await s.backend.clipboard();
      assert.match(copied, /^\d{6}$/);
      // The code may have changed between the copy and this read only at a boundary.
      const now = Math.floor(Date.now() / 1000 / 30);
      assert.ok([totp(SECRET, now), totp(SECRET, now - 1)].includes(copied), copied);
      assert.equal(shown, `${copied.slice(0, 3)} ${copied.slice(3)}`);
      await s.page.clock.runFor(1400);
      assert.equal(await icon(), tick);
      await s.page.clock.runFor(200);
      assert.equal(await icon(), copyIcon);
      // The placeholder is never copied.
      await s.backend.call('copy_text', { text: 'before' });
      // A code refresh that the clock ran above may still be on its way: the
      // placeholder counts once nothing writes over it any more.
      await until(async () => {
        await s.page.evaluate(() => {
          document.querySelector('.totp__code').textContent = '••• •••';
        });
        await new Promise((r) => setTimeout(r, 200));
        return (await rows(s.page))[0].code === '••• •••';
      }, 'the placeholder kept');
      const mark = s.relay.names().length;
      await s.page.click('.totp__copy');
      assert.ok(!s.since(mark).some((c) => c.name === 'copy_text'));
      assert.equal(await s.backend.clipboard(), 'before');
    }));

  test('delete asks inline: cancel restores the row, delete removes it; markup in labels stays text', () =>
    withPage(
      { setup: openStore({ label: '<b>A</b>', issuer: '<i>x</i>', secret: SECRET }, { label: 'B', secret: SECRET }) },
      async (s) => {
        await toTotp(s, 'screen-totp');
        assert.deepEqual(
          (await rows(s.page)).map((r) => [r.label, r.issuer, r.actions]),
          [
            ['<b>A</b>', '<i>x</i>', ['copy-totp', 'del-totp']],
            ['B', null, ['copy-totp', 'del-totp']],
          ],
        );
        assert.equal(await s.page.locator('#totp-list b, #totp-list i').count(), 0);
        await s.page.click('.totp[data-id] >> nth=0 >> .totp__del');
        assert.deepEqual((await rows(s.page))[0].actions, ['confirm-del-totp', 'cancel-del-totp']);
        assert.deepEqual(
          await s.page.evaluate(() =>
            [...document.querySelectorAll('.totp__confirm, .totp__cancel')].map((b) => b.textContent),
          ),
          [I18N['btn.delete'].fr, I18N['btn.cancel'].fr],
        );
        await s.page.click('.totp__cancel');
        await until(async () => (await rows(s.page))[0].actions.includes('del-totp'), 'the row back');
        assert.equal((await s.backend.call('list_totp')).length, 2);
        await s.page.click('.totp[data-id] >> nth=0 >> .totp__del');
        await s.page.click('.totp__confirm');
        await until(async () => (await rows(s.page)).length === 1, 'the row gone');
        assert.deepEqual(
          (await s.backend.call('list_totp')).map((a) => a.label),
          ['B'],
        );
        // Deleting what another client removed already: the message after the redraw.
        const [b] = await s.backend.call('list_totp');
        await s.page.click('.totp__del');
        await s.backend.call('delete_totp', { id: b.id });
        await s.page.click('.totp__confirm');
        await until(async () => (await s.page.textContent('#totp-err')) === I18N['e.entryNotFound'].fr, 'the error');
        assert.equal(await s.page.locator('#totp-empty').isVisible(), true);
      },
    ));
});

describe('add dialog', () => {
  const submit = async (s, { label = '', issuer = '', secret = '' }) => {
    await s.page.click('#totp-add-btn');
    assert.equal(await s.page.evaluate(() => document.activeElement.id), 't-label');
    await s.page.fill('#t-label', label);
    await s.page.fill('#t-issuer', issuer);
    await s.page.fill('#t-secret', secret);
    const mark = s.relay.names().length;
    await s.page.press('#t-secret', 'Enter');
    return mark;
  };
  const addCalls = (s, mark) =>
    s
      .since(mark)
      .filter((c) => c.name === 'add_totp')
      .map((c) => c.args.input);

  const LINK = `otpauth://totp/ACME:alice?secret=${SECRET}&issuer=ACME`;
  const ACCEPTED = [
    {
      name: 'a plain secret in lower case groups',
      form: { label: 'Plain', secret: 'jbsw y3dp ehpk 3pxp' },
      input: { label: 'Plain', issuer: '', secret: 'jbsw y3dp ehpk 3pxp', digits: 6, period: 30 },
    },
    {
      name: 'a link with issuer and label',
      form: { secret: LINK },
      input: { label: 'alice', issuer: 'ACME', secret: SECRET, digits: 6, period: 30 },
    },
    {
      name: 'the same link with typed label and issuer',
      form: { label: 'Mine', issuer: 'Me', secret: LINK },
      input: { label: 'Mine', issuer: 'Me', secret: SECRET, digits: 6, period: 30 },
    },
    {
      name: 'a link in capitals, issuer from the path, digits 8, period 60, sha1 in lower case',
      form: { secret: `OTPAUTH://totp/Big%20Co:%20bob?secret=${SECRET}&digits=8&period=60&algorithm=sha1` },
      input: { label: ' bob', issuer: 'Big Co', secret: SECRET, digits: 8, period: 60 },
    },
    {
      name: 'a link whose digits are not a number',
      form: { secret: `otpauth://totp/x?secret=${SECRET}&digits=abc` },
      input: { label: 'x', issuer: '', secret: SECRET, digits: 6, period: 30 },
    },
    {
      name: 'the edges of the ranges',
      form: { secret: `otpauth://totp/e?secret=${SECRET}&digits=9&period=86400` },
      input: { label: 'e', issuer: '', secret: SECRET, digits: 9, period: 86400 },
    },
  ];
  test('accepted forms send what was typed or what the link holds, then the list shows them', () =>
    withPage({ setup: openStore() }, async (s) => {
      await toTotp(s, 'screen-totp');
      for (const [i, a] of ACCEPTED.entries()) {
        const mark = await submit(s, a.form);
        await until(async () => (await rows(s.page)).length === i + 1, a.name);
        assert.equal(await s.page.locator('#totp-modal').isVisible(), false, a.name);
        assert.deepEqual(addCalls(s, mark), [a.input], a.name);
        const shown = (await rows(s.page)).at(-1);
        assert.deepEqual([shown.label, shown.issuer], [a.input.label, a.input.issuer || null], a.name);
      }
      assert.deepEqual(
        await s.page.evaluate(() => ['t-label', 't-issuer', 't-secret'].map((id) => document.getElementById(id).value)),
        ['', '', ''],
      );
      assert.equal((await s.backend.call('list_totp')).length, ACCEPTED.length);
    }));

  const REFUSED = [
    ['hotp', `otpauth://hotp/a?secret=${SECRET}`],
    ['SHA256', `otpauth://totp/a?secret=${SECRET}&algorithm=SHA256`],
    ['digits 0', `otpauth://totp/a?secret=${SECRET}&digits=0`],
    ['digits 10', `otpauth://totp/a?secret=${SECRET}&digits=10`],
    ['digits 6.5', `otpauth://totp/a?secret=${SECRET}&digits=6.5`],
    ['period 0', `otpauth://totp/a?secret=${SECRET}&period=0`],
    ['period 86401', `otpauth://totp/a?secret=${SECRET}&period=86401`],
    ['period -30', `otpauth://totp/a?secret=${SECRET}&period=-30`],
    ['a bad percent sequence', `otpauth://totp/a%zz?secret=${SECRET}`],
  ];
  test('refused links and missing fields: a message, the dialog kept, nothing sent', () =>
    withPage({ setup: openStore(), storage: { lang: 'en' } }, async (s) => {
      await toTotp(s, 'screen-totp');
      const cases = [
        ...REFUSED.map(([name, secret]) => ({ name, form: { secret }, key: 'val.otpauthInvalid' })),
        { name: 'no name', form: { secret: SECRET }, key: 'val.nameRequired' },
        { name: 'blanks only as secret', form: { label: 'n', secret: '   ' }, key: 'val.secretRequired' },
      ];
      for (const c of cases) {
        const mark = await submit(s, c.form);
        await until(async () => (await s.page.textContent('#totp-modal-err')) === I18N[c.key].en, c.name);
        assert.deepEqual(addCalls(s, mark), [], c.name);
        assert.equal(await s.page.inputValue('#t-secret'), c.form.secret, c.name);
        await s.page.keyboard.press('Escape');
        assert.equal(await s.page.locator('#totp-modal').isVisible(), false, c.name);
      }
      // A link without a secret goes whole to the store, which refuses it.
      const link = 'otpauth://totp/ACME:alice?issuer=ACME';
      const mark = await submit(s, { secret: link });
      await until(
        async () => (await s.page.textContent('#totp-modal-err')) === I18N['e.invalidSecret'].en,
        "the store's refusal",
      );
      assert.deepEqual(addCalls(s, mark), [{ label: 'alice', issuer: 'ACME', secret: link, digits: 6, period: 30 }]);
      assert.equal(await s.page.locator('#totp-modal').isVisible(), true);
      await s.page.click('#totp-backdrop', { position: { x: 5, y: 5 } });
      assert.equal(await s.page.locator('#totp-modal').isVisible(), false);
      assert.deepEqual(await s.backend.call('list_totp'), []);
    }));
});
