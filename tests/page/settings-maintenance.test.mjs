// The vault maintenance rows of the settings dialog and the emergency sheet:
// backup export and restore, CSV import, the location change, the password
// renewal period and the printed sheet, against the real backend, whose
// native file dialogs are answered in advance.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { PW, readList, vaultPage } from './workspace-helpers.mjs';

const NEW_PW = 'a newer master password';
const FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const vaultFile = (b) => path.join(b.dataDir, 'notes.dat');
const fr = (key) => I18N[key].fr;

const withVault = (vault, body, options) => vaultPage(browser, vault, body, options);

const answer = (page, command) =>
  page.waitForResponse((r) => r.url().endsWith('/__relay/invoke') && r.request().postDataJSON().name === command);
// A moment for the page's own steps after an answer it got.
const settle = (page) =>
  page.evaluate(
    () =>
      new Promise((r) => {
        setTimeout(r, 30);
      }),
  );

/** Opens the dialog, waits for its maintenance refresh, and shows the vault section. */
async function openVaultSettings(page) {
  const located = answer(page, 'vault_location');
  await page.click('#open-settings-btn');
  await (await located).finished();
  await settle(page);
  await page.click('#settings-nav [data-section="vault"]');
  await page.locator('#settings-vault-path').waitFor();
}

const readRow = (page) =>
  page.evaluate(() => {
    const line = document.getElementById('backup-status');
    const btn = (id) => document.getElementById(id);
    const restore = btn('restore-btn');
    return {
      status: line.textContent,
      tone: ['is-error', 'is-ok'].filter((c) => line.classList.contains(c)),
      restore: [restore.textContent, restore.dataset.confirm, restore.classList.contains('btn--danger')],
      export: [btn('export-btn').textContent, btn('export-btn').disabled],
      import: [btn('import-csv-btn').textContent, btn('import-csv-btn').disabled],
    };
  });
const DISARMED = [fr('backup.restore'), '', false];
const ARMED = [fr('btn.confirm'), '1', true];
const EXPORT_IDLE = [fr('backup.export'), false];
const IMPORT_IDLE = [fr('backup.importCsv'), false];

/** Clicks a button whose command opens a dialog and waits until the page has dealt with the answer. */
async function clickAndSettle(s, selector, command) {
  const answered = answer(s.page, command);
  await s.page.click(selector);
  await (await answered).finished();
  // The page's own steps after the answer (a redraw, the status line) end with the button given back.
  await until(
    async () => !(await s.page.evaluate((sel) => document.querySelector(sel).disabled, selector)),
    'the button back',
  );
  await settle(s.page);
}

describe('backup export', () => {
  test('a cancelled save leaves no message; a written copy is the vault file byte for byte; a bad place says why', () =>
    withVault(
      {
        items: [{ name: 'kept', password: 'p1' }],
      },
      async (s) => {
        const { page, backend } = s;
        await openVaultSettings(page);
        await backend.send({ dialog: null });
        await clickAndSettle(s, '#export-btn', 'export_vault');
        assert.deepEqual(await readRow(page), {
          status: '',
          tone: [],
          restore: DISARMED,
          export: EXPORT_IDLE,
          import: IMPORT_IDLE,
        });

        const copy = path.join(backend.home, 'backup.orvane');
        await backend.send({ dialog: copy });
        await clickAndSettle(s, '#export-btn', 'export_vault');
        assert.deepEqual(await readRow(page), {
          status: fr('backup.exported'),
          tone: ['is-ok'],
          restore: DISARMED,
          export: EXPORT_IDLE,
          import: IMPORT_IDLE,
        });
        assert.ok(fs.readFileSync(copy).equals(fs.readFileSync(vaultFile(backend))));

        await backend.send({ dialog: path.join(backend.home, 'no-such-folder', 'backup.orvane') });
        await clickAndSettle(s, '#export-btn', 'export_vault');
        assert.deepEqual((await readRow(page)).tone, ['is-error']);
        assert.equal((await readRow(page)).status, fr('e.copyFailed'));
        assert.deepEqual((await readRow(page)).export, EXPORT_IDLE);
      },
    ));
});

describe('backup restore', () => {
  test('a second click confirms; Export clears the warning but not the arming; cancel and a non-vault file leave the vault open', () =>
    withVault(
      {
        items: [{ name: 'kept', password: 'p1' }],
      },
      async (s) => {
        const { page, backend } = s;
        const original = fs.readFileSync(vaultFile(backend));
        await openVaultSettings(page);
        await page.click('#restore-btn');
        assert.deepEqual(await readRow(page), {
          status: fr('backup.confirmRestore'),
          tone: ['is-error'],
          restore: ARMED,
          export: EXPORT_IDLE,
          import: IMPORT_IDLE,
        });
        assert.ok(!s.relay.names().includes('restore_vault'), 'the first click asks nothing');

        // Closing and reopening the dialog runs the refresh, which disarms.
        await page.keyboard.press('Escape');
        await openVaultSettings(page);
        assert.deepEqual((await readRow(page)).restore, DISARMED);
        assert.equal((await readRow(page)).status, '');

        await page.click('#restore-btn');
        await backend.send({ dialog: null });
        await clickAndSettle(s, '#export-btn', 'export_vault');
        assert.deepEqual(await readRow(page), {
          status: '',
          tone: [],
          restore: ARMED,
          export: EXPORT_IDLE,
          import: IMPORT_IDLE,
        });

        // Still armed: this click restores at once.
        const junk = path.join(backend.home, 'notes.orvane');
        fs.writeFileSync(junk, '{"version": 3, "hello": "world"}');
        await backend.send({ dialog: junk });
        await clickAndSettle(s, '#restore-btn', 'restore_vault');
        assert.deepEqual(await readRow(page), {
          status: fr('e.badBackup'),
          tone: ['is-error'],
          restore: DISARMED,
          export: EXPORT_IDLE,
          import: IMPORT_IDLE,
        });

        await page.click('#restore-btn');
        await backend.send({ dialog: null });
        await clickAndSettle(s, '#restore-btn', 'restore_vault');
        assert.deepEqual(await readRow(page), {
          status: '',
          tone: [],
          restore: DISARMED,
          export: EXPORT_IDLE,
          import: IMPORT_IDLE,
        });

        assert.equal(await backend.call('is_unlocked'), true);
        assert.ok(fs.readFileSync(vaultFile(backend)).equals(original), 'the vault file is untouched');
        assert.equal(await page.isVisible('#settings-modal'), true);
        assert.deepEqual(await readList(page), ['kept']);
      },
    ));

  for (const space of ['passwords', 'totp']) {
    test(`from the ${space} space: a real backup locks the vault, closes the dialog, shows the unlock screen and opens with its own password`, () => {
      const backup = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orv-backup-')), 'orvane-backup.orvane');
      return withVault(
        { items: [{ name: 'site', password: 'old-pass' }] },
        async (s) => {
          const { page, backend } = s;
          if (space === 'totp') {
            await page.click('#tab-totp');
            await s.screen('screen-totp-create');
          } else {
            // The pane shows the newer password; the restore must forget it.
            await page.click('#entry-list .entry');
            await page.click('#detail [data-action="reveal"]');
            await until(async () => (await page.textContent('#detail')).includes('new-pass'), 'the revealed password');
          }
          await openVaultSettings(page);
          await page.click('#restore-btn');
          await backend.send({ dialog: backup });
          await page.click('#restore-btn');
          assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
          assert.equal(await page.isVisible('#settings-modal'), false);
          assert.equal(
            await page.evaluate(() => document.getElementById('tab-passwords').classList.contains('is-active')),
            true,
          );
          assert.equal(await backend.call('is_unlocked'), false);
          assert.ok(fs.readFileSync(vaultFile(backend)).equals(fs.readFileSync(backup)));

          await page.fill('#unlock-pw', NEW_PW);
          await page.click('#unlock-btn');
          await until(async () => (await page.textContent('#unlock-err')) === fr('e.wrongPassword'), 'the refusal');
          await page.fill('#unlock-pw', PW);
          await page.click('#unlock-btn');
          await s.screen('screen-vault');
          assert.deepEqual(await readList(page), ['site']);
          assert.equal(await page.locator('#detail .detail__name').count(), 0, 'no entry selected');
          assert.ok(!(await page.textContent('#detail')).includes('new-pass'));
          const [entry] = await backend.call('list_entries');
          assert.equal(await backend.call('reveal_password', { id: entry.id }), 'old-pass');
        },
        {
          // The backup holds the first password; the vault moves on after it.
          setup: async (b) => {
            await b.send({ dialog: backup });
            assert.equal(await b.call('export_vault'), true);
            await b.call('change_master_password', { current: PW, new: NEW_PW });
            const [entry] = await b.call('list_entries');
            const { id, favorite, modified, password_modified: pm, ...input } = entry;
            await b.call('update_entry', { id, input: { ...input, password: 'new-pass' } });
          },
        },
      );
    });
  }
});

describe('CSV import', () => {
  const CASES = [
    {
      name: 'two rows',
      csv: 'name,username,password,url\nMail,me@x,pw1,https://mail.example\n,bob,pw2,\n',
      status: I18N['backup.imported'].fr.replace('{n}', '2'),
      tone: ['is-ok'],
      list: ['kept', 'Mail', 'bob'],
    },
    { name: 'no known column', csv: 'colour,shape\nred,round\n', status: fr('e.csvInvalid'), tone: ['is-error'] },
    { name: 'no importable row', csv: 'name,password\n,\n', status: fr('e.csvEmpty'), tone: ['is-error'] },
    { name: 'a cancelled dialog', csv: null, status: '', tone: [] },
  ];
  test('the count and the new entries, each rejection in the error colour, nothing when cancelled, e.locked when locked', () =>
    withVault(
      {
        items: [{ name: 'kept', password: 'p1' }],
      },
      async (s) => {
        const { page, backend } = s;
        await openVaultSettings(page);
        let list = ['kept'];
        for (const c of CASES) {
          let answer = null;
          if (c.csv !== null) {
            answer = path.join(backend.home, `${c.name}.csv`);
            fs.writeFileSync(answer, c.csv);
          }
          await backend.send({ dialog: answer });
          await clickAndSettle(s, '#import-csv-btn', 'import_csv');
          if (c.list) list = c.list;
          const row = await readRow(page);
          assert.deepEqual([row.status, row.tone, row.import], [c.status, c.tone, IMPORT_IDLE], c.name);
          assert.deepEqual(await readList(page), list, c.name);
          assert.deepEqual(
            (await backend.call('list_entries')).map((e) => e.name),
            list,
            c.name,
          );
        }
        const mail = (await backend.call('list_entries')).find((e) => e.name === 'Mail');
        assert.deepEqual([mail.username, mail.url], ['me@x', 'https://mail.example']);

        // Locked behind the open dialog (as the idle lock would): refused before any dialog.
        await backend.call('lock_vault');
        await clickAndSettle(s, '#import-csv-btn', 'import_csv');
        assert.deepEqual((await readRow(page)).status, fr('e.locked'));
        assert.deepEqual((await readRow(page)).tone, ['is-error']);
      },
    ));
});

describe('vault location', () => {
  test('cancel keeps the path; a folder moves the file into its Tavlin subfolder; the same folder again changes nothing; a taken place is refused', () =>
    withVault(
      {
        items: [{ name: 'kept', password: 'p1' }],
      },
      async (s) => {
        const { page, backend } = s;
        const start = vaultFile(backend);
        const read = () =>
          page.evaluate(() => [
            document.getElementById('settings-vault-path').textContent,
            document.getElementById('settings-err').textContent,
          ]);
        await openVaultSettings(page);
        assert.deepEqual(await read(), [start, '']);

        const pick = async (folder) => {
          await backend.send({ dialog: folder });
          await clickAndSettle(s, '#change-location-btn', 'change_vault_location');
        };
        await pick(null);
        assert.deepEqual(await read(), [start, '']);
        assert.ok(fs.existsSync(start));

        const folder = path.join(backend.home, 'elsewhere');
        fs.mkdirSync(folder);
        const moved = path.join(folder, 'Tavlin', 'notes.dat');
        const bytes = fs.readFileSync(start);
        await pick(folder);
        assert.deepEqual(await read(), [moved, '']);
        assert.equal(await backend.call('vault_location'), moved);
        assert.ok(fs.readFileSync(moved).equals(bytes));
        assert.equal(fs.existsSync(start), false, 'the old file is gone');
        assert.equal(await backend.call('is_unlocked'), true);
        await backend.call('add_entry', {
          input: { name: 'later', username: '', password: '', url: '', note: '', group: '', kind: 'login', fields: [] },
        });
        assert.ok(!fs.readFileSync(moved).equals(bytes), 'later writes go to the new place');

        await pick(folder);
        assert.deepEqual(await read(), [moved, '']);

        const taken = path.join(backend.home, 'taken');
        fs.mkdirSync(path.join(taken, 'Tavlin'), { recursive: true });
        fs.writeFileSync(path.join(taken, 'Tavlin', 'notes.dat'), 'someone else');
        await pick(taken);
        assert.deepEqual(await read(), [moved, fr('e.vaultAtLocation')]);
        assert.equal(fs.readFileSync(path.join(taken, 'Tavlin', 'notes.dat'), 'utf8'), 'someone else');

        await pick(null);
        assert.deepEqual(await read(), [moved, ''], 'the next click clears the error');
      },
    ));
});

describe('password renewal period', () => {
  // The entry's password was set 100 days before "now" on both clocks: old for 3 months, not for 6.
  const DAY = 86400;
  const OLD = Date.UTC(2025, 0, 1) / 1000;
  const NOW = OLD + 100 * DAY;
  const timeFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orv-time-')), 'faketime.rc');
  const setBackendTime = (secs) =>
    fs.writeFileSync(timeFile, `@${new Date(secs * 1000).toISOString().slice(0, 19).replace('T', ' ')}\n`);
  const CHOICES = [
    { value: '3', warned: true, old: 'À renouveler \u00b7 1', listed: ['aged'] },
    { value: '6', warned: false, old: 'À renouveler \u00b7 0', listed: [] },
    { value: '0', warned: false, old: null, listed: [] },
  ];
  test('the select writes the period, which the detail warning and the health audit then follow', () => {
    setBackendTime(OLD);
    return withVault(
      { items: [{ name: 'aged', password: 'Aged-passw0rd-long!' }] },
      async (s) => {
        const { page, relay } = s;
        await openVaultSettings(page);
        assert.equal(await page.inputValue('#pw-rotate'), '0', 'off when nothing is stored');
        for (const c of CHOICES) {
          if (!(await page.isVisible('#settings-modal'))) await openVaultSettings(page);
          await page.selectOption('#pw-rotate', c.value);
          assert.equal(await page.evaluate(() => localStorage.getItem('pwRotateMonths')), c.value);
          await page.keyboard.press('Escape');
          await page.click('#entry-list .entry');
          await page.locator('#detail .detail__name').waitFor();
          assert.equal(
            await page.locator('#detail .detail__oldwarn').count(),
            c.warned ? 1 : 0,
            `warning at ${c.value}`,
          );

          const mark = relay.names().length;
          await page.click('#health-btn');
          const sections = await until(
            async () => {
              const titles = await page.$$eval('#health-body .health__sectionTitle', (els) =>
                els.map((e) => e.textContent),
              );
              return titles.length && !titles.at(-1).endsWith('\u2026') ? titles : null;
            },
            'the audit',
            30000,
          );
          const old = sections.filter((t) => t.startsWith(fr('health.old')));
          assert.deepEqual(old, c.old === null ? [] : [c.old], `audit at ${c.value}`);
          const asked = s
            .since(mark)
            .filter((x) => x.name === 'find_old')
            .map((x) => x.args);
          assert.deepEqual(asked, c.value === '0' ? [] : [{ months: Number(c.value) }]);
          if (c.listed.length) {
            const items = await page.$$eval('#health-body .health__item', (els) => els.map((e) => e.textContent));
            assert.deepEqual(items, c.listed);
          }
          await page.click('#health-close-x');
        }
        // The refresh shows what is stored.
        await openVaultSettings(page);
        assert.equal(await page.inputValue('#pw-rotate'), '0');
      },
      {
        env: {
          LD_PRELOAD: FAKETIME_LIB,
          FAKETIME_TIMESTAMP_FILE: timeFile,
          FAKETIME_NO_CACHE: '1',
          TZ: 'UTC',
          ORVANE_PWNED_URL: 'https://127.0.0.1:1',
        },
        clockTime: NOW * 1000,
        setup: async () => {
          setBackendTime(NOW);
        },
      },
    );
  });
});

describe('emergency sheet', () => {
  const readSheet = (page) =>
    page.evaluate(() => {
      const sheet = document.getElementById('emergency-sheet');
      return {
        location: document.getElementById('emergency-location').textContent,
        recovery: document.getElementById('emergency-recovery').textContent,
        doc: sheet.querySelector('.emergency__doc').textContent,
        steps: [...sheet.querySelectorAll('li')].map((li) => li.textContent),
        mark: sheet.querySelector('.emergency__mark').textContent,
      };
    });
  const LANGS = [
    { lang: 'en', withRecovery: true, state: 'emergency.recoveryOn' },
    { lang: 'de', withRecovery: false, state: 'emergency.recoveryOff' },
  ];
  for (const { lang, withRecovery, state } of LANGS) {
    test(`in ${lang}, recovery ${withRecovery ? 'on' : 'off'}: the vault path and the recovery state`, () =>
      inPage(
        browser,
        {
          storage: { lang },
          setup: (b) => b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery }),
        },
        async (s) => {
          const { page, backend } = s;
          await s.screen('screen-vault');
          await openVaultSettings(page);
          await page.click('#emergency-btn');
          await page.locator('#emergency-modal').waitFor();
          assert.deepEqual(await readSheet(page), {
            location: vaultFile(backend),
            recovery: I18N[state][lang],
            doc: I18N['emergency.docTitle'][lang],
            steps: ['emergency.step1', 'emergency.step2', 'emergency.step3'].map((k) => I18N[k][lang]),
            mark: 'ORVANE',
          });
        },
      ));
  }

  test('it closes by its cross, its cancel button, its backdrop and Escape; Print asks the page to print', () =>
    withVault({}, async (s) => {
      const { page } = s;
      await openVaultSettings(page);
      const open = async () => {
        if (!(await page.isVisible('#settings-modal'))) await openVaultSettings(page);
        await page.click('#emergency-btn');
        await page.locator('#emergency-modal').waitFor();
      };
      for (const close of ['#emergency-close-x', '#emergency-cancel', 'backdrop', 'Escape']) {
        await open();
        if (close === 'Escape') await page.keyboard.press('Escape');
        else if (close === 'backdrop') await page.click('#emergency-backdrop', { position: { x: 5, y: 5 } });
        else await page.click(close);
        assert.equal(await page.isVisible('#emergency-modal'), false, close);
      }
      await open();
      await page.evaluate(() => {
        window.printed = 0;
        window.print = () => {
          window.printed += 1;
        };
      });
      await page.click('#emergency-print');
      assert.equal(await page.evaluate(() => window.printed), 1);
      assert.equal(await page.isVisible('#emergency-modal'), true);
    }));

  test('printed, the sheet alone shows, at the top left over the full width, white and frameless in both themes', () =>
    withVault({}, async (s) => {
      const { page } = s;
      await openVaultSettings(page);
      await page.click('#emergency-btn');
      await page.locator('#emergency-modal').waitFor();
      // Elements that paint something, outside the sheet.
      const outside = () =>
        page.evaluate(() => {
          const sheet = document.getElementById('emergency-sheet');
          return [...document.body.querySelectorAll('*')]
            .filter(
              (el) =>
                !sheet.contains(el) && getComputedStyle(el).visibility === 'visible' && el.getClientRects().length > 0,
            )
            .map((el) => el.id || el.className);
        });
      const look = () =>
        page.evaluate(() => {
          const sheet = document.getElementById('emergency-sheet');
          const st = getComputedStyle(sheet);
          const r = sheet.getBoundingClientRect();
          const shown = [...sheet.querySelectorAll('*')].every((el) => getComputedStyle(el).visibility === 'visible');
          return {
            x: r.x,
            y: r.y,
            width: r.width,
            viewport: window.innerWidth,
            border: st.borderTopWidth,
            radius: st.borderTopLeftRadius,
            bg: st.backgroundColor,
            color: st.color,
            shown,
          };
        });
      assert.ok((await outside()).includes('emergency-print'), 'on screen the dialog around the sheet shows');
      await page.emulateMedia({ media: 'print' });
      for (const theme of ['dark', 'light']) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
        }, theme);
        assert.deepEqual(await outside(), [], theme);
        const l = await look();
        assert.deepEqual(
          l,
          {
            x: 0,
            y: 0,
            width: l.viewport,
            viewport: l.viewport,
            border: '0px',
            radius: '0px',
            bg: 'rgb(255, 255, 255)',
            color: 'rgb(26, 26, 26)',
            shown: true,
          },
          theme,
        );
      }
      await page.emulateMedia({ media: 'screen' });
      assert.notEqual((await look()).x, 0, 'back on screen the sheet sits in its dialog again');
    }));
});
