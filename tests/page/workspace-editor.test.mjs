// The entry editor: what it sends for logins and notes, custom fields, its
// validation, and both generators against the real backend.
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
const withVault = (vault, body) =>
  inPage(
    browser,
    {
      setup: async (b) => {
        ids = await fillVault(b, vault);
      },
    },
    async (s) => {
      await s.screen('screen-vault');
      await body(s);
    },
  );

const lastCall = (relay, name) =>
  relay
    .calls()
    .filter((c) => c.name === name)
    .at(-1);
const err = (page) => page.textContent('#entry-err');

describe('saving', () => {
  test('a new login sends trimmed name, address and note, the rest as typed, then is selected', () =>
    withVault({ groups: ['Work'] }, async ({ page, relay, backend }) => {
      await page.click('#add-btn');
      assert.equal(await page.textContent('#edit-title'), I18N['entry.newTitle'].fr);
      assert.deepEqual(await page.$$eval('#f-group option', (os) => os.map((o) => [o.value, o.textContent])), [
        ['', 'Aucun groupe'],
        ['Work', 'Work'],
      ]);
      await page.fill('#f-name', '  Mail  ');
      await page.fill('#f-username', ' me ');
      await page.fill('#f-password', ' p w ');
      await page.fill('#f-url', ' https://m.example ');
      await page.fill('#f-note', '\n note \n');
      await page.selectOption('#f-group', 'Work');
      for (let i = 0; i < 4; i++) await page.click('#add-field-btn');
      const rows = page.locator('#f-fields .field-row');
      await rows.nth(0).locator('[data-fieldlabel]').fill(' PIN ');
      await rows.nth(0).locator('[data-fieldvalue]').fill('1234');
      await rows.nth(0).locator('[data-fieldsecret]').click();
      assert.equal(await rows.nth(0).locator('[data-fieldvalue]').getAttribute('type'), 'password');
      await rows.nth(1).locator('[data-fieldlabel]').fill('   ');
      await rows.nth(2).locator('[data-fieldvalue]').fill('  ');
      await rows.nth(3).locator('[data-fieldlabel]').fill('gone');
      await rows.nth(3).locator('[data-fielddel]').click();
      await page.click('#entry-form [type="submit"]');
      await page.locator('#detail-edit').waitFor({ state: 'hidden' });
      assert.deepEqual(lastCall(relay, 'add_entry').args.input, {
        name: 'Mail',
        username: ' me ',
        password: ' p w ',
        url: 'https://m.example',
        note: 'note',
        group: 'Work',
        kind: 'login',
        fields: [
          { label: 'PIN', value: '1234', secret: true },
          { label: '', value: '  ', secret: false },
        ],
      });
      await until(async () => (await page.textContent('#detail .detail__name')) === 'Mail', 'the saved entry selected');
      assert.deepEqual(await readList(page), ['G Work 1', '  Mail']);
      assert.equal((await backend.call('list_entries')).length, 1);
    }));

  test('a login turned into a note drops its hidden login fields; the id and group stay', () =>
    withVault(
      {
        groups: ['G'],
        items: [{ name: 'acct', username: 'u', password: 'secret', url: 'https://a', group: 'G' }],
      },
      async ({ page, relay, backend }) => {
        await page.click('#entry-list .entry');
        await detailLoaded(page);
        await page.click('#detail [data-action="detail-menu"]');
        await page.click('#detail [data-action="edit-entry"]');
        await page.locator('#detail-edit').waitFor({ state: 'visible' });
        assert.equal(await page.textContent('#edit-title'), I18N['entry.editTitle'].fr);
        assert.deepEqual(
          await page.evaluate(() =>
            ['f-name', 'f-username', 'f-password', 'f-url', 'f-group'].map((id) => document.getElementById(id).value),
          ),
          ['acct', 'u', 'secret', 'https://a', 'G'],
        );
        await page.click('#entry-type [data-kind="note"]');
        assert.equal(await page.isVisible('#f-login-fields'), false);
        await page.press('#f-name', 'Enter');
        await page.locator('#detail-edit').waitFor({ state: 'hidden' });
        const call = lastCall(relay, 'update_entry');
        assert.equal(call.args.id, ids.acct);
        assert.deepEqual(call.args.input, {
          name: 'acct',
          username: '',
          password: '',
          url: '',
          note: '',
          group: 'G',
          kind: 'note',
          fields: [],
        });
        assert.equal(await backend.call('reveal_password', { id: ids.acct }), '');
      },
    ));

  test('a blank name is refused; a failed save keeps the editor; Cancel and Escape leave it', () =>
    withVault({ items: [{ name: 'x', password: 'p' }] }, async ({ page, relay, backend }) => {
      await page.click('#add-btn');
      await page.fill('#f-name', '   ');
      await page.fill('#f-username', 'kept');
      await page.press('#f-username', 'Enter');
      assert.equal(await err(page), I18N['val.nameRequired'].fr);
      assert.equal(lastCall(relay, 'add_entry'), undefined);
      await page.click('#cancel-btn');
      assert.deepEqual([await page.isVisible('#detail-edit'), await page.isVisible('#detail')], [false, true]);
      assert.equal(await page.inputValue('#f-username'), '', 'closing empties the inputs');

      await page.click('#entry-list .entry');
      await detailLoaded(page);
      await page.click('#detail [data-action="detail-menu"]');
      await page.click('#detail [data-action="edit-entry"]');
      await page.locator('#detail-edit').waitFor({ state: 'visible' });
      await backend.call('delete_entry', { id: ids.x });
      await page.fill('#f-name', 'renamed');
      await page.press('#f-name', 'Enter');
      await until(async () => (await err(page)) === I18N['e.entryNotFound'].fr, 'the save error');
      assert.equal(await page.inputValue('#f-name'), 'renamed');
      await page.keyboard.press('Escape');
      assert.equal(await page.isVisible('#detail-edit'), false);
    }));
});

describe('generators', () => {
  const CHARS = [
    { set: { length: '5' }, ok: /^[a-zA-Z0-9!@#$%^&*()\-_=+[\]{};:,.?]{5}$/ },
    { set: { length: '24', lower: false, upper: false, symbols: false }, ok: /^[0-9]{24}$/ },
    { set: { length: '0' }, err: 'e.genLength' },
    { set: { length: '' }, err: 'e.genLength' },
    { set: { length: '257' }, err: 'e.genLength' },
    { set: { length: '20', lower: false, upper: false, digits: false, symbols: false }, err: 'e.genCharset' },
  ];
  const PHRASES = [
    { set: { words: '3', sep: '+', cap: false, num: false }, ok: /^[a-z-]+\+[a-z-]+\+[a-z-]+$/ },
    { set: { words: '2', sep: '', cap: true, num: true }, ok: /^[A-Z][a-z-]*[A-Z][a-z-]*[0-9]$/ },
    { set: { words: '33' }, err: 'e.genLength' },
    { set: { words: '0' }, err: 'e.genLength' },
  ];
  const BOXES = {
    lower: '#gen-lower',
    upper: '#gen-upper',
    digits: '#gen-digits',
    symbols: '#gen-symbols',
    cap: '#gen-cap',
    num: '#gen-num',
  };
  async function apply(page, set) {
    if ('length' in set) await page.fill('#gen-length', set.length);
    if ('words' in set) await page.fill('#gen-words', set.words);
    if ('sep' in set) await page.fill('#gen-sep', set.sep);
    const mine = 'length' in set ? ['lower', 'upper', 'digits', 'symbols'] : ['cap', 'num'];
    for (const k of mine) await page.setChecked(BOXES[k], k in set ? set[k] : k !== 'cap');
  }
  async function run(page, c) {
    await page.fill('#f-password', 'before');
    await page.evaluate(() => {
      document.getElementById('f-password').type = 'password';
    });
    await apply(page, c.set);
    await page.click('#gen-btn');
    if (c.err) {
      await until(async () => (await err(page)) !== '', `error for ${JSON.stringify(c.set)}`);
      assert.equal(await err(page), I18N[c.err].fr, JSON.stringify(c.set));
      assert.deepEqual(
        [await page.inputValue('#f-password'), await page.getAttribute('#f-password', 'type')],
        ['before', 'password'],
      );
    } else {
      await until(async () => (await page.inputValue('#f-password')) !== 'before', 'a password');
      assert.match(await page.inputValue('#f-password'), c.ok, JSON.stringify(c.set));
      assert.equal(await page.getAttribute('#f-password', 'type'), 'text', 'shown in clear');
      assert.equal(await err(page), '');
    }
  }

  test('characters and passphrases: what is sent, what comes back, what is refused', () =>
    withVault({}, async ({ page, relay }) => {
      await page.click('#add-btn');
      assert.deepEqual(
        await page.evaluate(() => [
          document.getElementById('gen-chars').hidden,
          document.getElementById('gen-phrase').hidden,
        ]),
        [false, true],
      );
      for (const c of CHARS) await run(page, c);
      await apply(page, { length: '12', symbols: false });
      await page.click('#gen-btn');
      await until(() => lastCall(relay, 'generate_password')?.args.options.length === 12, 'the options');
      assert.deepEqual(lastCall(relay, 'generate_password').args, {
        options: { length: 12, lowercase: true, uppercase: true, digits: true, symbols: false },
      });
      await page.click('#gen-modes [data-genmode="phrase"]');
      assert.deepEqual(
        await page.evaluate(() => [
          document.getElementById('gen-chars').hidden,
          document.getElementById('gen-phrase').hidden,
        ]),
        [true, false],
      );
      for (const c of PHRASES) await run(page, c);
      await apply(page, { words: '4', sep: '.', cap: true, num: false });
      await page.click('#gen-btn');
      await until(() => lastCall(relay, 'generate_passphrase')?.args.options.words === 4, 'the options');
      assert.deepEqual(lastCall(relay, 'generate_passphrase').args, {
        options: { words: 4, separator: '.', capitalize: true, number: false },
      });
    }));

  // Number fields exist only from the editor's first opening (the engine loads number formats for them).
  test('the counts are number fields with their bounds once the editor opens, and not before', () =>
    withVault({}, async ({ page }) => {
      const counts = () =>
        page.evaluate(() =>
          ['gen-length', 'gen-words'].map((id) => {
            const f = document.getElementById(id);
            return [f.type, f.min, f.max, f.value];
          }),
        );
      assert.deepEqual(
        (await counts()).map(([type]) => type),
        ['text', 'text'],
      );
      await page.click('#add-btn');
      assert.deepEqual(await counts(), [
        ['number', '6', '128', '20'],
        ['number', '3', '12', '5'],
      ]);
      await page.focus('#gen-length');
      await page.keyboard.press('ArrowUp');
      assert.equal(await page.inputValue('#gen-length'), '21');
    }));

  test('the options outlive the editor; the mode and the mask do not', () =>
    withVault({}, async ({ page }) => {
      await page.click('#add-btn');
      await page.fill('#gen-length', '30');
      await page.click('#gen-modes [data-genmode="phrase"]');
      await page.fill('#gen-words', '7');
      await page.click('#gen-btn');
      await until(async () => (await page.inputValue('#f-password')) !== '', 'a phrase');
      await page.click('#cancel-btn');
      await page.click('#add-btn');
      assert.deepEqual(
        await page.evaluate(() => [
          document.getElementById('gen-length').value,
          document.getElementById('gen-words').value,
          document.getElementById('gen-chars').hidden,
          document.getElementById('f-password').type,
        ]),
        ['30', '7', false, 'password'],
      );
    }));
});
