// The entry detail pane: masking, reveal, copies with the clipboard clearing,
// the strength meter, times, the renewal warning, favourites, delete, and the
// breach check's failure path, against the real backend on the page's clock.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { detailLoaded, fillVault, readList } from './workspace-helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

let ids = {};
const withVault = (vault, body, options = {}) =>
  inPage(
    browser,
    {
      ...options,
      setup: async (b) => {
        ids = await fillVault(b, vault);
      },
    },
    async (s) => {
      await s.screen('screen-vault');
      await body(s);
    },
  );

const DOTS = '\u2022'.repeat(12);
const row = (name) => `#entry-list .entry:has(.entry__name:text-is("${name}"))`;
async function select(page, name) {
  await page.click(row(name));
  await page.locator('#detail .detail__name').waitFor();
}
async function selectLoaded(page, name) {
  await select(page, name);
  await detailLoaded(page);
}
/** The pane as label -> shown value, plus the other blocks' texts. */
const readDetail = (page) =>
  page.evaluate(() => {
    const pane = document.getElementById('detail');
    const fields = [...pane.querySelectorAll('.detail__field')].map((f) => [
      f.querySelector('.detail__label').textContent,
      f.querySelector('.detail__pw-val, .detail__ident, .strength__label')?.textContent ?? '',
    ]);
    return {
      name: pane.querySelector('.detail__name')?.textContent,
      url: pane.querySelector('.detail__url')?.textContent ?? null,
      fields,
      meta: pane.querySelector('.detail__meta')?.textContent,
      old: !!pane.querySelector('.detail__oldwarn'),
      leak: !!pane.querySelector('.detail__leak'),
    };
  });

describe('what the pane shows', () => {
  test('a login masks its password and secret fields until revealed; a note has no password row', () =>
    withVault(
      {
        items: [
          {
            name: 'site',
            username: 'me@x',
            password: 'hunter22',
            url: 'https://x.example',
            note: 'line 1\nline 2',
            fields: [
              { label: 'PIN', value: '1234', secret: true },
              { label: '', value: '', secret: false },
              { label: '', value: 'open', secret: false },
              { label: 'Q', value: 'a', secret: true },
            ],
          },
          { name: 'memo', kind: 'note', note: 'just text' },
          { name: 'empty' },
        ],
      },
      async ({ page, relay }) => {
        await select(page, 'site');
        await until(async () => (await readDetail(page)).leak, 'the password');
        assert.deepEqual(await readDetail(page), {
          name: 'site',
          url: 'https://x.example',
          fields: [
            ['Identifiant', 'me@x'],
            ['Mot de passe', DOTS],
            ['Robustesse', 'Moyen'],
            ['Note', 'line 1\nline 2'],
            ['PIN', DOTS],
            ['\u2014', 'open'],
            ['Q', DOTS],
          ],
          meta: I18N['detail.lastChange'].fr.replace('{v}', I18N['time.now'].fr),
          old: false,
          leak: true,
        });
        await page.click('#detail [data-action="reveal"]');
        await page.click('#detail [data-action="reveal-field"][data-i="3"]');
        const shown = (await readDetail(page)).fields.map((f) => f[1]);
        assert.deepEqual(
          shown,
          ['me@x', 'hunter22', 'Moyen', 'line 1\nline 2', DOTS, 'open', 'a'],
          'positions count the skipped field',
        );
        await page.click('#detail [data-action="toggle-fav"]');
        await until(async () => (await readList(page))[0] === 'F Favoris 1', 'the favourite drawn');
        assert.equal((await readDetail(page)).fields[1][1], 'hunter22', 'the favourite toggle keeps the reveal');
        assert.equal(await page.getAttribute('#detail .detail__fav', 'title'), I18N['title.unfavorite'].fr);
        await select(page, 'site');
        await until(async () => (await readDetail(page)).leak, 'the password again');
        assert.equal((await readDetail(page)).fields[1][1], DOTS, 'selecting again masks');

        await select(page, 'memo');
        assert.deepEqual((await readDetail(page)).fields, [['Note', 'just text']]);
        await select(page, 'empty');
        await until(() => relay.calls().filter((c) => c.name === 'reveal_password').length >= 4, 'the fetch');
        const d = await readDetail(page);
        assert.deepEqual(
          [d.fields, d.leak],
          [[['Mot de passe', DOTS]], false],
          'an empty password has no meter and no leak block',
        );
      },
    ));

  const STRENGTH = [
    ['aB3$efg', 0],
    ['aB3$efgh', 1],
    ['aB3$efghijk', 2],
    ['aB3$efghijklmnop', 3],
    ['abcdefgh', 0],
    ['abcdefghi', 1],
    ['abcdefghijklmno', 2],
    ['abcdefghijklmnopqrstuv', 3],
    ['123456789012', 0],
    ['1234567890123', 1],
    ['1234567890123456789012', 2],
    ['1234567890123456789012345678901', 3],
    ['abcdef\u{1F600}', 1],
  ];
  test('the strength meter colours one to four segments and names the level', () =>
    withVault(
      {
        items: STRENGTH.map(([password], i) => ({ name: `s${i}`, password })),
      },
      async ({ page }) => {
        const COLORS = ['rgb(224, 72, 63)', 'rgb(224, 144, 47)', 'rgb(203, 181, 47)', 'rgb(63, 168, 95)'];
        for (const [i, [pw, score]] of STRENGTH.entries()) {
          await select(page, `s${i}`);
          await page.locator('#detail .detail__strength').waitFor();
          const meter = await page.evaluate(() => {
            const m = document.querySelector('#detail .detail__strength');
            return {
              segs: [...m.querySelectorAll('.strength__seg')].map((s) => s.style.background),
              label: m.querySelector('.strength__label').textContent,
              color: m.querySelector('.strength__label').style.color,
            };
          });
          assert.deepEqual(
            meter,
            {
              segs: [0, 1, 2, 3].map((k) => (k <= score ? COLORS[score] : '')),
              label: I18N[`strength.${score}`].fr,
              color: COLORS[score],
            },
            pw,
          );
        }
      },
    ));
});

describe('times', () => {
  const DAY = 86400;
  const AGES = [
    [59, 'time.now', null],
    [60, 'time.min', 1],
    [3599, 'time.min', 59],
    [DAY - 1, 'time.hour', 23],
    [29 * DAY, 'time.day', 29],
    [30 * DAY, 'time.month', 1],
    [359 * DAY, 'time.month', 11],
    [360 * DAY, 'time.yearOne', 1],
    [729 * DAY, 'time.yearOne', 1],
    [730 * DAY, 'time.yearMany', 2],
    [-500, 'time.now', null],
  ];
  // The clock is set, not run, so no timer (the idle lock included) fires.
  const at = (page, secs) => page.clock.setSystemTime(secs * 1000);
  test('the last change reads as a relative time', () =>
    withVault({ items: [{ name: 'e', password: 'x' }] }, async ({ page, backend }) => {
      const { modified } = (await backend.call('list_entries'))[0];
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      for (const [age, key, n] of AGES) {
        await at(page, modified + age);
        await select(page, 'e');
        const v = n === null ? I18N[key].fr : I18N[key].fr.replace('{n}', String(n));
        assert.equal((await readDetail(page)).meta, I18N['detail.lastChange'].fr.replace('{v}', v), `${age} s`);
      }
    }));

  test('the renewal warning appears one second after the period, for logins only, never when off', () =>
    withVault(
      {
        items: [
          { name: 'login', password: 'x' },
          { name: 'note', kind: 'note', note: 'n' },
        ],
      },
      async ({ page, backend }) => {
        const warned = async (name) => {
          await select(page, name);
          return (await readDetail(page)).old;
        };
        const list = await backend.call('list_entries');
        const pm = list[0].password_modified;
        await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
        await at(page, pm + 3 * 2592000);
        assert.equal(await warned('login'), false, 'exactly the period');
        await at(page, pm + 3 * 2592000 + 1);
        assert.equal(await warned('login'), true);
        assert.equal(await page.textContent('#detail .detail__oldwarn'), I18N['detail.pwOld'].fr);
        await at(page, list[1].modified + 4 * 2592000);
        assert.equal(await warned('note'), false);
        await page.evaluate(() => localStorage.setItem('pwRotateMonths', '0'));
        assert.equal(await warned('login'), false);
      },
      { storage: { pwRotateMonths: '3' } },
    ));
});

describe('copies and the clipboard clearing', () => {
  test('the password clears 20 s after each copy; the tick lasts 1.5 s; the username is never cleared', () =>
    withVault(
      {
        items: [
          {
            name: 'site',
            username: 'me',
            password: 'S3cret!',
            fields: [
              { label: 'k', value: 'v', secret: true },
              { label: 'o', value: 'w', secret: false },
            ],
          },
        ],
      },
      async ({ page, backend, relay }) => {
        await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
        await select(page, 'site');
        const clears = () => relay.names().filter((n) => n === 'clear_clipboard').length;
        const tick = (button = '#detail [data-action="copy"]') =>
          page.evaluate((sel) => document.querySelector(`${sel} path`).getAttribute('d'), button);
        const copyIcon = await tick();
        await page.click('#detail [data-action="copy"]');
        await until(async () => (await backend.clipboard()) === 'S3cret!', 'the password on the clipboard');
        await until(async () => (await tick()) !== copyIcon, 'the tick');
        await page.clock.runFor(1500);
        assert.equal(await tick(), copyIcon);
        await page.clock.runFor(3500);
        await page.click('#detail [data-action="copy"]');
        // The clearing is scheduled once the copy has answered; the tick shows then.
        await until(async () => (await tick()) !== copyIcon, 'the second copy');
        await page.clock.runFor(14999);
        assert.equal(clears(), 0);
        await backend.call('copy_text', { text: 'typed by the user' });
        await page.clock.runFor(1);
        await until(async () => (await backend.clipboard()) === '', 'the first clearing');
        assert.equal(clears(), 1);
        await page.clock.runFor(5000);
        await until(() => clears() === 2, 'the second clearing');

        await page.click('#detail [data-action="copy-username"]');
        await until(async () => (await backend.clipboard()) === 'me', 'the username');
        await page.click('#detail [data-action="copy-field"][data-i="1"]');
        await until(async () => (await backend.clipboard()) === 'w', 'the open field');
        await page.clock.runFor(21000);
        assert.equal(clears(), 2, 'neither the username nor an open field is cleared');
        await page.click('#detail [data-action="copy-field"][data-i="0"]');
        await until(async () => (await backend.clipboard()) === 'v', 'the secret field');
        // As for the password, the clearing is scheduled once the page has the answer.
        await until(
          async () => (await tick('#detail [data-action="copy-field"][data-i="0"]')) !== copyIcon,
          'the secret field copied',
        );
        await page.clock.runFor(20000);
        await until(() => clears() === 3, 'the secret field cleared');
      },
    ));

  test('a failed copy shows its error and schedules nothing', () =>
    withVault({ items: [{ name: 'site', password: 'p' }] }, async ({ page, backend, relay }) => {
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      await select(page, 'site');
      await backend.call('delete_entry', { id: ids.site });
      await page.click('#detail [data-action="copy"]');
      await until(async () => (await page.textContent('#vault-err')) === I18N['e.entryNotFound'].fr, 'the error');
      await page.clock.runFor(21000);
      assert.ok(!relay.names().includes('clear_clipboard'));
    }));
});

describe('menu, delete and breach check', () => {
  test('the actions menu edits or deletes after an inline confirmation', () =>
    withVault(
      {
        items: [
          { name: 'a', password: 'pa' },
          { name: 'b', password: 'pb' },
        ],
      },
      async ({ page, backend }) => {
        await selectLoaded(page, 'a');
        await page.click('#detail [data-action="detail-menu"]');
        assert.deepEqual(
          await page.$$eval('#detail .menu:not([hidden]) button', (bs) => bs.map((b) => b.textContent)),
          ['Modifier', 'Supprimer'],
        );
        await page.click('#detail [data-action="delete-entry"]');
        assert.deepEqual(
          await page.$$eval('#detail .menu:not([hidden]) button', (bs) => bs.map((b) => b.textContent)),
          ['Confirmer', 'Annuler'],
        );
        await page.click('#detail [data-action="confirm-del-entry"]');
        await until(async () => (await readList(page)).join() === 'b', 'a deleted');
        assert.equal(await page.textContent('#detail .detail__placeholder'), I18N['detail.select'].fr);
        assert.deepEqual(
          (await backend.call('list_entries')).map((e) => e.name),
          ['b'],
        );
        await selectLoaded(page, 'b');
        await page.click('#detail [data-action="detail-menu"]');
        await page.click('#detail [data-action="edit-entry"]');
        await page.locator('#detail-edit').waitFor({ state: 'visible' });
        assert.equal(await page.inputValue('#f-password'), 'pb');
      },
    ));

  test('without a reachable range service the check says so and gives its button back', () =>
    withVault(
      {
        items: [{ name: 'a', password: 'password' }],
      },
      async ({ page }) => {
        await select(page, 'a');
        await page.locator('#detail [data-action="check-pwned"]').waitFor();
        await page.click('#detail [data-action="check-pwned"]');
        await until(
          async () => (await page.textContent('#leak-result')) !== I18N['leak.checking'].fr,
          'the answer',
          30000,
        );
        assert.deepEqual(
          await page.evaluate(() => [
            document.getElementById('leak-result').textContent,
            document.getElementById('leak-result').className,
            document.querySelector('[data-action="check-pwned"]').disabled,
            !!document.querySelector('[data-action="regen-detail"]'),
          ]),
          [I18N['e.hibpFailed'].fr, 'detail__leak-result is-bad', false, false],
        );
      },
    ));
});
