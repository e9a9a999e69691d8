// Every lock flow leaves nothing of the store in the page: not in the hidden
// list, the detail pane, the editor form or the health audit, nor in a field.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { inPage, launchBrowser, until } from './relay.mjs';
import { PW, detailLoaded, fillVault } from './workspace-helpers.mjs';

const CODE = 'Sesame 42';
const DISCREET = {
  'discreet.on': '1',
  'discreet.hash': crypto.createHash('sha256').update(CODE, 'utf8').digest('hex'),
};
// Texts that only the stores hold; two logins share a weak password, so both
// show in the audit's weak and reused lists.
const SECRETS = ['Zanzibar entry', 'quokka-user', 'marmalade note', 'Okapi entry', 'abc123'];
const VAULT = {
  items: [
    { name: 'Zanzibar entry', username: 'quokka-user', password: 'abc123', note: 'marmalade note' },
    { name: 'Okapi entry', password: 'abc123' },
  ],
};
const TOTP = [
  { label: 'Narwhal label', issuer: 'Ibex issuer' },
  { label: 'Axolotl label', issuer: '' },
];

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The whole DOM as text, with what fields hold (a value is no attribute).
const pageText = (page) =>
  page.evaluate(() =>
    [
      document.documentElement.outerHTML,
      ...[...document.querySelectorAll('input, textarea, select')].map((f) => f.value),
    ].join('\n'),
  );

async function leftOver(page, texts) {
  const all = await pageText(page);
  return texts.filter((x) => all.includes(x));
}

// The workspace showing all it can: an entry's detail, the audit's lists
// (the dialog closed again) and the editor filled with that entry.
async function fillWorkspace(page) {
  await page.click('#entry-list .entry:has(.entry__name:text-is("Zanzibar entry"))');
  await detailLoaded(page);
  await page.click('#health-btn');
  // Without the range service the leak check fails at once and the lists stay.
  await page.locator('[data-action="health-check-leaks"]').waitFor();
  await page.keyboard.press('Escape');
  await page.click('#detail .detail__menu-btn');
  await page.click('#detail [data-action="edit-entry"]');
  await until(async () => (await page.inputValue('#f-name')) === 'Zanzibar entry', 'the editor');
  assert.deepEqual(await leftOver(page, SECRETS), SECRETS, 'the page showed every secret before the lock');
}

describe('locking the vault', () => {
  const FLOWS = [
    { name: 'the lock button', lock: (s) => s.page.click('#lock-btn'), then: (s) => s.screen('screen-unlock') },
    { name: 'Ctrl+L', lock: (s) => s.page.keyboard.press('Control+l'), then: (s) => s.screen('screen-unlock') },
    {
      name: 'the idle timeout',
      storage: { idleSeconds: '30' },
      lock: (s) => s.page.clock.fastForward(31_000),
      then: (s) => s.screen('screen-unlock'),
    },
    {
      name: 'the lock button in discreet mode',
      storage: DISCREET,
      open: async (s) => {
        await s.page.locator('#decoy').waitFor({ state: 'visible' });
        await s.page.focus('#decoy-text');
        await s.page.keyboard.type(CODE);
      },
      lock: (s) => s.page.click('#lock-btn'),
      then: (s) => s.page.locator('#decoy').waitFor({ state: 'visible' }),
    },
  ];
  for (const flow of FLOWS) {
    test(`${flow.name} empties the list, the detail, the editor and the audit`, () =>
      inPage(
        browser,
        {
          storage: flow.storage,
          env: { ORVANE_PWNED_URL: 'https://127.0.0.1:1' },
          setup: (b) => fillVault(b, VAULT),
        },
        async (s) => {
          if (flow.open) await flow.open(s);
          await s.screen('screen-vault');
          await fillWorkspace(s.page);
          await flow.lock(s);
          await flow.then(s);
          await until(async () => (await s.backend.call('is_unlocked')) === false, 'the lock');
          assert.deepEqual(await leftOver(s.page, SECRETS), []);
        },
      ));
  }
});

describe('locking the authenticator store', () => {
  const FLOWS = [
    { name: 'its lock button', lock: (s) => s.page.click('#totp-lock-btn') },
    { name: 'Ctrl+L', lock: (s) => s.page.keyboard.press('Control+l') },
  ];
  for (const flow of FLOWS) {
    test(`${flow.name} empties the code list`, () =>
      inPage(
        browser,
        {
          setup: async (b) => {
            await b.call('create_totp', { masterPassword: PW, withRecovery: false });
            for (const t of TOTP)
              await b.call('add_totp', { input: { ...t, secret: 'JBSWY3DPEHPK3PXP', digits: 6, period: 30 } });
          },
        },
        async (s) => {
          await s.page.click('#tab-totp');
          await s.screen('screen-totp');
          const codes = (await s.backend.call('totp_codes')).map((c) => c.code);
          const secrets = TOTP.flatMap((t) => [t.label, t.issuer]).filter(Boolean);
          await until(
            async () =>
              (
                await s.page.$$eval('#totp-list .totp__code', (cs) => cs.map((c) => c.textContent.replace(' ', '')))
              ).some((c) => /^\d{6}$/.test(c)),
            'the codes',
          );
          assert.deepEqual(await leftOver(s.page, secrets), secrets);
          await flow.lock(s);
          await s.screen('screen-totp-unlock');
          const shown = await s.page.$$eval('#totp-list *', (els) => els.length);
          assert.equal(shown, 0);
          assert.deepEqual(await leftOver(s.page, secrets), []);
          // Nor the codes shown before the lock.
          const now = codes.map((c) => `${c.slice(0, 3)} ${c.slice(3)}`);
          assert.deepEqual(await leftOver(s.page, now), []);
        },
      ));
  }
});
