// The breach check and the replace button against a loopback range service
// signed by a throwaway CA, and the failure when the service answers nonsense.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { fillVault } from './workspace-helpers.mjs';

let browser;
let server;
let pki;
const counts = new Map(); // password -> times listed
let garbage = false;

function makePki() {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-pki-'));
  const run = (...args) => execFileSync('openssl', args, { cwd: d, stdio: 'ignore' });
  run(
    'req',
    '-x509',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:P-256',
    '-nodes',
    '-keyout',
    'ca.key',
    '-out',
    'ca.pem',
    '-days',
    '2',
    '-subj',
    '/CN=Orvane page test CA',
    '-addext',
    'basicConstraints=critical,CA:TRUE',
    '-addext',
    'keyUsage=critical,keyCertSign',
  );
  run(
    'req',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:P-256',
    '-nodes',
    '-keyout',
    'server.key',
    '-out',
    'server.csr',
    '-subj',
    '/CN=127.0.0.1',
  );
  fs.writeFileSync(path.join(d, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\n');
  run(
    'x509',
    '-req',
    '-in',
    'server.csr',
    '-CA',
    'ca.pem',
    '-CAkey',
    'ca.key',
    '-CAcreateserial',
    '-out',
    'server.pem',
    '-days',
    '2',
    '-extfile',
    'ext.cnf',
  );
  return d;
}

before(async () => {
  browser = await launchBrowser();
  pki = makePki();
  server = https.createServer(
    { key: fs.readFileSync(path.join(pki, 'server.key')), cert: fs.readFileSync(path.join(pki, 'server.pem')) },
    (req, res) => {
      const prefix = req.url.replace('/range/', '').toUpperCase();
      const lines = [];
      for (const [pw, n] of counts) {
        const h = crypto.createHash('sha1').update(pw).digest('hex').toUpperCase();
        if (h.startsWith(prefix)) lines.push(`${h.slice(5)}:${n}`);
      }
      lines.push(`${'0'.repeat(35)}:7`);
      res.writeHead(garbage ? 500 : 200, { 'Content-Type': 'text/plain' });
      res.end(lines.join('\r\n'));
    },
  );
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
});
after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(pki, { recursive: true, force: true });
});

const withVault = (items, body) =>
  inPage(
    browser,
    {
      env: { ORVANE_PWNED_URL: `https://127.0.0.1:${server.address().port}`, ORVANE_CA_FILE: path.join(pki, 'ca.pem') },
      setup: (b) => fillVault(b, { items }),
    },
    async (s) => {
      await s.screen('screen-vault');
      await body(s);
    },
  );

const leak = (page) =>
  page.evaluate(() => ({
    text: document.getElementById('leak-result').textContent,
    cls: document.getElementById('leak-result').className,
    replace: document.querySelectorAll('#detail [data-action="regen-detail"]').length,
  }));
async function check(page) {
  await page.click('#detail [data-action="check-pwned"]');
  await until(async () => !['', I18N['leak.checking'].fr].includes((await leak(page)).text), 'the check');
  return leak(page);
}
const open = async (page, name) => {
  await page.click(`#entry-list .entry:has(.entry__name:text-is("${name}"))`);
  await page.locator('#detail [data-action="check-pwned"]').waitFor();
};

describe('breach check', () => {
  test('counts in singular and plural, none, and a replace that stores and shows a new password', () =>
    withVault(
      [
        { name: 'once', password: 'leaked-once' },
        { name: 'many', password: 'leaked-many' },
        { name: 'clean', password: 'never-seen-xyz' },
      ],
      async ({ page, backend }) => {
        counts.set('leaked-once', 1);
        counts.set('leaked-many', 42);
        await open(page, 'clean');
        assert.deepEqual(await check(page), {
          text: I18N['leak.none'].fr,
          cls: 'detail__leak-result is-good',
          replace: 0,
        });
        await open(page, 'many');
        assert.deepEqual(await check(page), {
          text: I18N['leak.seenMany'].fr.replace('{n}', '42'),
          cls: 'detail__leak-result is-bad',
          replace: 1,
        });
        assert.equal((await check(page)).replace, 1, 'checking again keeps one replace button');
        await open(page, 'once');
        assert.deepEqual(await check(page), {
          text: I18N['leak.seenOne'].fr.replace('{n}', '1'),
          cls: 'detail__leak-result is-bad',
          replace: 1,
        });

        await page.click('#detail [data-action="regen-detail"]');
        const id = (await backend.call('list_entries')).find((e) => e.name === 'once').id;
        await until(
          async () => (await backend.call('reveal_password', { id })) !== 'leaked-once',
          'the new password stored',
        );
        const fresh = await backend.call('reveal_password', { id });
        assert.match(fresh, /^[a-zA-Z0-9!@#$%^&*()\-_=+[\]{};:,.?]{20}$/);
        await until(async () => (await page.textContent('#detail .detail__pw-val')) === fresh, 'shown in clear');
        assert.deepEqual(await leak(page), { text: '', cls: 'detail__leak-result', replace: 0 }, 'a fresh leak block');
      },
    ));

  test('an unreadable answer is reported in the result and the button comes back', () =>
    withVault([{ name: 'x', password: 'pw' }], async ({ page }) => {
      garbage = true;
      try {
        await open(page, 'x');
        const got = await check(page);
        assert.equal(got.cls, 'detail__leak-result is-bad');
        assert.ok([I18N['e.hibpFailed'].fr, I18N['e.hibpUnreadable'].fr].includes(got.text), got.text);
        assert.equal(await page.isDisabled('#detail [data-action="check-pwned"]'), false);
      } finally {
        garbage = false;
      }
    }));
});

const health = (page) =>
  page.evaluate(() => {
    const body = document.getElementById('health-body');
    return {
      pct: body.querySelector('.health__pct')?.textContent,
      tone: body.querySelector('.health__score')?.className.replace('health__score ', ''),
      label: body.querySelector('.health__scoreLabel')?.textContent,
      width: body.querySelector('.health__meter-fill')?.style.width,
      note: body.querySelector('.health__note')?.textContent ?? null,
      sections: [...body.querySelectorAll('.health__sectionTitle')].map((s) => s.textContent),
      lists: [...body.querySelectorAll('.health__list')].map((l) =>
        [...l.querySelectorAll('.health__item')].map((i) => i.textContent),
      ),
      dupFrames: body.querySelectorAll('.health__dupgroup').length,
      buttons: [...body.querySelectorAll('.health__actions button')].map((b) => b.textContent),
      indicator: ['is-good', 'is-bad'].filter((c) => document.getElementById('health-btn').classList.contains(c)),
    };
  });
const settled = (page) =>
  until(
    async () => {
      const h = await health(page);
      return h.sections.length && !h.sections.at(-1).endsWith('\u2026') && h.pct !== undefined ? h : null;
    },
    'the audit',
    60000,
  );
const healthyText = (n, total) => I18N['health.healthy'].fr.replace('{n}', n).replace('{total}', total);
const STRONG = (i) => `Strong-${i}-passw0rd-XYZ!`;

describe('health audit', () => {
  test('weak and leaked count once; replacing the leaked clears them and turns the button good', () =>
    withVault(
      [
        { name: 'weak', password: 'abc' },
        { name: 'fine', password: STRONG(1) },
        { name: 'memo', kind: 'note', note: 'n' },
      ],
      async ({ page, relay, backend }) => {
        counts.set('abc', 3);
        await page.click('#health-btn');
        const h = await settled(page);
        assert.deepEqual(h, {
          pct: '67%',
          tone: 'is-warn',
          label: healthyText(2, 3),
          width: '67%',
          note: null,
          sections: ['Mots de passe faibles \u00b7 1', 'Réutilisés \u00b7 0', 'Fuites \u00b7 1'],
          lists: [['weak'], ['weak']],
          dupFrames: 0,
          buttons: ['Remplacer les 1 fuités'],
          indicator: ['is-bad'],
        });
        assert.ok(!relay.names().includes('find_old'), 'no renewal period, no find_old');
        await page.click('[data-action="health-replace-leaked"]');
        await until(async () => (await health(page)).pct === '100%', 'the new score');
        assert.deepEqual(await health(page), {
          pct: '100%',
          tone: 'is-good',
          label: healthyText(3, 3),
          width: '100%',
          note: null,
          sections: ['Mots de passe faibles \u00b7 0', 'Réutilisés \u00b7 0', 'Fuites \u00b7 0'],
          lists: [],
          dupFrames: 0,
          buttons: [],
          indicator: ['is-good'],
        });
        const id = (await backend.call('list_entries')).find((e) => e.name === 'weak').id;
        assert.equal((await backend.call('reveal_password', { id })).length, 20);
        assert.equal(relay.names().filter((n) => n === 'check_all_pwned').length, 1, 'no second breach query');
        await page.click('#health-close-x');
        assert.deepEqual((await health(page)).indicator, ['is-good'], 'the indicator outlives the dialog');
      },
    ));

  test('a shared password is one framed group; the renewal section shows with a period; an entry opens from a list', () =>
    withVault(
      [
        { name: 'one', password: 'Shared-pass-Word-99!' },
        { name: 'two', password: 'Shared-pass-Word-99!' },
        { name: 'solo', password: STRONG(2) },
      ],
      async ({ page, relay }) => {
        await page.evaluate(() => localStorage.setItem('pwRotateMonths', '3'));
        await page.click('#health-btn');
        const h = await settled(page);
        assert.deepEqual(
          [h.pct, h.sections, h.lists, h.dupFrames, h.indicator],
          [
            '33%',
            ['Mots de passe faibles \u00b7 0', 'Réutilisés \u00b7 1', 'À renouveler \u00b7 0', 'Fuites \u00b7 0'],
            [['one', 'two']],
            1,
            ['is-bad'],
          ],
        );
        assert.deepEqual(relay.calls().find((c) => c.name === 'find_old').args, { months: 3 });
        await page.click('.health__item:text-is("two")');
        assert.equal(await page.isVisible('#health-modal'), false);
        await until(async () => (await page.textContent('#detail .detail__name')) === 'two', 'the entry shown');
      },
    ));

  test('an empty vault scores 100 % and turns good once the check answered', () =>
    withVault([], async ({ page }) => {
      await page.click('#health-btn');
      const h = await settled(page);
      assert.deepEqual([h.pct, h.tone, h.label, h.indicator], ['100%', 'is-good', healthyText(0, 0), ['is-good']]);
    }));

  // 23 / 40 x 100 is 57.49999999999999 in binary floating point.
  test('halves round up exactly: 23 healthy of 40 is 58 %', () =>
    withVault(
      [
        ...Array.from({ length: 23 }, (_, i) => ({ name: `ok${i}`, password: STRONG(i) })),
        ...Array.from({ length: 17 }, (_, i) => ({ name: `weak${i}`, password: `w${i}` })),
      ],
      async ({ page }) => {
        await page.click('#health-btn');
        const h = await settled(page);
        assert.deepEqual([h.pct, h.tone, h.label], ['58%', 'is-warn', healthyText(23, 40)]);
      },
    ));
});

describe('health audit without the range service', () => {
  test('the score leaves leaks out, says so, offers a retry, and the button stays neutral', () =>
    inPage(
      browser,
      {
        env: { ORVANE_PWNED_URL: 'https://127.0.0.1:1' },
        setup: (b) => fillVault(b, { items: [{ name: 'fine', password: STRONG(3) }] }),
      },
      async ({ page, relay }) => {
        await page.locator('#screen-vault').waitFor({ state: 'visible' });
        await page.click('#health-btn');
        const h = await settled(page);
        assert.deepEqual(
          [h.pct, h.note, h.sections.at(-1), h.buttons, h.indicator],
          ['100%', I18N['health.leaksFailed'].fr, 'Fuites \u00b7 \u2014', ['Réessayer'], []],
        );
        await page.click('[data-action="health-check-leaks"]');
        await until(() => relay.names().filter((n) => n === 'check_all_pwned').length === 2, 'the retry');
        assert.equal(relay.names().filter((n) => n === 'find_weak').length, 1, 'a retry lists nothing again');
        await page.keyboard.press('Escape');
        assert.equal(await page.isVisible('#health-modal'), false);
      },
    ));
});
