// The page frame against the real backend: start-up, routing, look, language,
// idle lock and shortcuts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { openGeneral } from './settings-helpers.mjs';

const PW = 'correct horse';
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const withPage = (options, body) => inPage(browser, options, body);

const visible = (page, sel) => page.locator(sel).isVisible();

describe('start-up and routing', () => {
  test('start-up sends the tray texts and icons first, then routes to the create screen', () =>
    withPage({}, async (s) => {
      assert.deepEqual(await s.screen('screen-create'), ['screen-create']);
      await until(() => s.relay.names().length >= 5, 'the start-up calls');
      assert.deepEqual(s.relay.calls(), [
        { name: 'update_tray_labels', args: { show: 'Ouvrir Orvane', quit: 'Quitter' } },
        { name: 'set_level_icon', args: { level: 'normal', theme: 'dark' } },
        { name: 'set_level_icon', args: { level: 'normal', theme: 'dark' } },
        { name: 'is_unlocked', args: {} },
        { name: 'vault_exists', args: {} },
      ]);
      const state = await s.page.evaluate(() => ({
        focused: document.activeElement.id,
        active: [...document.querySelectorAll('#level-picker .level.is-active')].map((b) => b.dataset.level),
        desc: document.getElementById('level-desc').textContent,
        level: document.documentElement.dataset.level,
        theme: document.documentElement.dataset.theme,
        dialogs: [...document.querySelectorAll('.modal')].filter((m) => !m.hidden).length,
      }));
      assert.deepEqual(state, {
        focused: 'create-pw',
        active: ['normal'],
        desc: I18N['level.normalDesc'].fr,
        level: 'normal',
        theme: 'dark',
        dialogs: 0,
      });
    }));

  // The host shows the window at the first frame painted after the mark.
  test('the root is marked once the first screen is up: the create screen, or the notepad', async () => {
    const notepad = { 'discreet.on': '1', 'discreet.hash': createHash('sha256').update('Sesame 42').digest('hex') };
    for (const [storage, shown] of [
      [{}, 'screen-create'],
      [notepad, 'decoy'],
    ]) {
      await withPage({ storage }, async (s) => {
        await s.page.addInitScript(() => {
          new MutationObserver((_, seen) => {
            if (!document.documentElement.hasAttribute('data-first-screen')) return;
            seen.disconnect();
            window.shownWhenMarked = [...document.querySelectorAll('.screen, #decoy')]
              .filter((e) => !e.hidden)
              .map((e) => e.id);
          }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-first-screen'] });
        });
        await s.page.reload();
        await s.page.waitForFunction(() => window.shownWhenMarked);
        assert.deepEqual(await s.page.evaluate(() => window.shownWhenMarked), [shown]);
      });
    }
  });

  test('start-up fetches each of its files once, both scripts among them', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.evaluate(() => document.fonts.ready.then(() => undefined));
      // The browser asks for a favicon by itself, once per page it opens.
      const served = s.relay.served().filter((p) => p !== '/favicon.ico');
      assert.deepEqual(served.filter((p) => p.endsWith('.js')).sort(), ['/i18n.js', '/main.js']);
      assert.deepEqual(
        served.filter((p, i) => served.indexOf(p) !== i),
        [],
        `fetched twice in ${served}`,
      );
    }));

  // Each store state leads to one screen, after exactly these questions.
  const ROUTES = [
    {
      name: "a locked vault with a recovery key: unlock screen, forgot link, the file's level",
      setup: async (b) => {
        await b.call('create_vault', { masterPassword: PW, level: 'fort', withRecovery: true });
        await b.call('lock_vault');
      },
      screen: 'screen-unlock',
      forgot: true,
      level: 'fort',
      lit: 2,
      calls: ['is_unlocked', 'vault_exists', 'vault_level', 'vault_has_recovery'],
    },
    {
      name: 'a locked vault without a recovery key: unlock screen, no forgot link',
      setup: async (b) => {
        await b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false });
        await b.call('lock_vault');
      },
      screen: 'screen-unlock',
      forgot: false,
      level: 'normal',
      lit: 1,
      calls: ['is_unlocked', 'vault_exists', 'vault_level', 'vault_has_recovery'],
    },
    {
      name: 'an open vault: the workspace after the level and the three lists',
      setup: (b) => b.call('create_vault', { masterPassword: PW, level: 'fort', withRecovery: false }),
      screen: 'screen-vault',
      forgot: false,
      level: 'fort',
      lit: 2,
      calls: ['is_unlocked', 'vault_level', 'list_groups', 'list_group_favorites', 'list_entries'],
    },
  ];
  for (const r of ROUTES) {
    test(r.name, () =>
      withPage({ setup: r.setup }, async (s) => {
        assert.deepEqual(await s.screen(r.screen), [r.screen]);
        const routing = s.relay.names().filter((n) => !['update_tray_labels', 'set_level_icon'].includes(n));
        assert.deepEqual(routing, r.calls);
        assert.equal(await visible(s.page, '#forgot-link'), r.forgot);
        const look = await s.page.evaluate(() => ({
          level: document.documentElement.dataset.level,
          lit: document.querySelectorAll('#gauge-bar .gauge__seg.is-on').length,
          segs: document.querySelectorAll('#gauge-bar .gauge__seg').length,
          chip: document.getElementById('chip-name').textContent,
        }));
        assert.deepEqual(look, { level: r.level, lit: r.lit, segs: 3, chip: I18N[`level.${r.level}`].fr });
        await until(
          () => s.relay.calls().some((c) => c.name === 'set_level_icon' && c.args.level === r.level),
          'the level icon request',
        );
      }),
    );
  }

  const TOTP_ROUTES = [
    {
      name: 'no authenticator store',
      setup: null,
      screen: 'screen-totp-create',
      calls: ['totp_is_unlocked', 'totp_exists'],
    },
    {
      name: 'a locked authenticator store',
      setup: async (b) => {
        await b.call('create_totp', { masterPassword: PW, withRecovery: false });
        await b.call('lock_totp');
      },
      screen: 'screen-totp-unlock',
      calls: ['totp_is_unlocked', 'totp_exists', 'totp_has_recovery'],
    },
    {
      name: 'an open authenticator store',
      setup: (b) => b.call('create_totp', { masterPassword: PW, withRecovery: false }),
      // The code timer goes on polling after these.
      screen: 'screen-totp',
      calls: ['totp_is_unlocked', 'list_totp', 'totp_codes'],
    },
  ];
  test("the authenticator tab routes by the store's state and moves the tab highlight", async () => {
    for (const r of TOTP_ROUTES) {
      await withPage({ setup: r.setup ?? undefined }, async (s) => {
        await s.screen('screen-create');
        const mark = s.relay.names().length;
        await s.page.click('#tab-totp');
        assert.deepEqual(await s.screen(r.screen), [r.screen], r.name);
        assert.deepEqual(
          s
            .since(mark)
            .map((c) => c.name)
            .slice(0, r.calls.length),
          r.calls,
          r.name,
        );
        assert.ok(
          s
            .since(mark)
            .slice(r.calls.length)
            .every((c) => c.name === 'totp_codes'),
          r.name,
        );
        const tabs = async () =>
          s.page.evaluate(() =>
            ['tab-passwords', 'tab-totp'].map((id) => document.getElementById(id).classList.contains('is-active')),
          );
        assert.deepEqual(await tabs(), [false, true], r.name);
        await s.page.click('#tab-passwords');
        await s.screen('screen-create');
        assert.deepEqual(await tabs(), [true, false], r.name);
      });
    }
  });
});

describe('look: theme and level', () => {
  const accent = (page) =>
    page.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      accent: getComputedStyle(document.documentElement).getPropertyValue('--accent').trim(),
      bg: getComputedStyle(document.body).backgroundColor,
    }));

  test('a stored theme is applied exactly when it reads "light"', async () => {
    for (const [stored, theme] of [
      ['light', 'light'],
      ['Light', 'dark'],
      ['dark', 'dark'],
    ]) {
      await withPage({ storage: { theme: stored } }, async (s) => {
        await s.screen('screen-create');
        assert.equal((await accent(s.page)).theme, theme, stored);
        await until(() => s.relay.calls().filter((c) => c.name === 'set_level_icon').length === 2, 'icons');
        const icons = s.relay
          .calls()
          .filter((c) => c.name === 'set_level_icon')
          .map((c) => c.args.theme);
        assert.deepEqual(icons, [theme, theme], stored);
      });
    }
  });

  test('the theme button switches and stores the theme; each level recolours the page in both themes', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      const ACCENTS = {
        dark: { normal: '#2ca8dd', fort: '#8b5cf6', parano: '#e04a41', bg: 'rgb(20, 20, 20)' },
        light: { normal: '#1f7fb0', fort: '#6d40d6', parano: '#c23a30', bg: 'rgb(244, 244, 242)' },
      };
      for (const theme of ['dark', 'light']) {
        if (theme === 'light') {
          await openGeneral(s.page);
          await s.page.click('#theme-toggle');
          await s.page.keyboard.press('Escape');
          assert.equal(await visible(s.page, '#settings-modal'), false);
          assert.equal(await s.page.evaluate(() => localStorage.getItem('theme')), 'light');
        }
        for (const level of ['fort', 'parano', 'normal']) {
          await s.page.click(`#level-picker .level[data-level="${level}"]`);
          assert.deepEqual(
            await accent(s.page),
            { theme, accent: ACCENTS[theme][level], bg: ACCENTS[theme].bg },
            `${theme} ${level}`,
          );
          assert.equal(await s.page.textContent('#level-desc'), I18N[`level.${level}Desc`].fr);
        }
      }
      await until(
        () =>
          s.relay
            .calls()
            .some((c) => c.name === 'set_level_icon' && c.args.level === 'normal' && c.args.theme === 'light'),
        'the light icon',
      );
      await openGeneral(s.page);
      await s.page.click('#theme-toggle');
      assert.equal((await accent(s.page)).theme, 'dark');
      assert.equal(await s.page.evaluate(() => localStorage.getItem('theme')), 'dark');
    }));

  test("the four fonts load under the page's policy", () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.click('#open-settings-btn');
      const families = await until(
        () =>
          s.page.evaluate(async () => {
            await document.fonts.ready;
            const loaded = [...document.fonts].filter((f) => f.status === 'loaded');
            return loaded.length === 4 ? loaded.map((f) => `${f.family.replaceAll('"', '')} ${f.weight}`).sort() : null;
          }),
        'the fonts',
      );
      assert.deepEqual(families, ['IBM Plex Mono 400', 'Inter 400', 'Inter 600', 'Space Grotesk 600']);
    }));
});

describe('language', () => {
  test('the markup is written with the French texts of the table', () =>
    withPage({ storage: { lang: 'de' } }, async (s) => {
      await s.screen('screen-create');
      const marked = await s.page.evaluate(async () => {
        const doc = new DOMParser().parseFromString(await (await fetch('/index.html')).text(), 'text/html');
        const all = [];
        for (const el of doc.querySelectorAll('[data-i18n]')) all.push([el.dataset.i18n, el.textContent.trim()]);
        for (const el of doc.querySelectorAll('[data-i18n-ph]')) all.push([el.dataset.i18nPh, el.placeholder]);
        for (const el of doc.querySelectorAll('[data-i18n-title]')) {
          all.push([el.dataset.i18nTitle, el.title], [el.dataset.i18nTitle, el.getAttribute('aria-label')]);
        }
        return all;
      });
      assert.ok(marked.length > 30);
      for (const [key, text] of marked) assert.equal(text, I18N[key]?.fr, key);
    }));

  const START = [
    { stored: 'xx', locale: 'de-AT', lang: 'de' },
    { stored: null, locale: 'zh-CN', lang: 'fr' },
    { stored: null, locale: 'pt-BR', lang: 'pt' },
    { stored: 'it', locale: 'en-GB', lang: 'it' },
  ];
  test('the start language comes from storage, then the browser, then French; only a choice is stored', async () => {
    for (const c of START) {
      const storage = c.stored ? { lang: c.stored } : undefined;
      await withPage({ storage, locale: c.locale }, async (s) => {
        await s.screen('screen-create');
        const got = await s.page.evaluate(() => ({
          lang: document.documentElement.lang,
          button: document.getElementById('create-btn').textContent,
          stored: localStorage.getItem('lang'),
          select: document.getElementById('lang-select').value,
        }));
        assert.deepEqual(
          got,
          { lang: c.lang, button: I18N['create.button'][c.lang], stored: c.stored, select: c.lang },
          JSON.stringify(c),
        );
        assert.deepEqual(s.relay.calls()[0].args, { show: I18N['tray.show'][c.lang], quit: I18N['tray.quit'][c.lang] });
      });
    }
  });

  test('choosing a language redraws the page and the tray follows', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.click('#level-picker .level[data-level="parano"]');
      await openGeneral(s.page);
      for (const lang of ['de', 'en', 'es', 'it', 'pt', 'fr']) {
        await s.page.selectOption('#lang-select', lang);
        const got = await s.page.evaluate(() => ({
          lang: document.documentElement.lang,
          stored: localStorage.getItem('lang'),
          title: document.getElementById('create-btn').textContent,
          placeholder: document.getElementById('create-pw').placeholder,
          close: [
            document.getElementById('win-close').title,
            document.getElementById('win-close').getAttribute('aria-label'),
          ],
          desc: document.getElementById('level-desc').textContent,
          chip: document.getElementById('chip-name').textContent,
        }));
        assert.deepEqual(got, {
          lang,
          stored: lang,
          title: I18N['create.button'][lang],
          placeholder: I18N['ph.master'][lang],
          close: [I18N['title.close'][lang], I18N['title.close'][lang]],
          desc: I18N['level.paranoDesc'][lang],
          chip: I18N['level.parano'][lang],
        });
        const tray = await until(async () => {
          const w = await s.backend.window();
          return w.trayShow === I18N['tray.show'][lang] ? w : null;
        }, `the tray in ${lang}`);
        assert.equal(tray.trayQuit, I18N['tray.quit'][lang]);
      }
    }));
});

describe('idle lock and shortcuts', () => {
  const openBoth = async (b) => {
    await b.call('create_totp', { masterPassword: PW, withRecovery: false });
    await b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false });
  };
  const bothLocked = async (b) =>
    (await b.call('is_unlocked')) === false && (await b.call('totp_is_unlocked')) === false;

  // [stored idleSeconds, seconds that pass without locking, seconds at which it locks]
  const DELAYS = [
    [undefined, 299, 300],
    ['45s', 44, 45],
    ['abc', 299, 300],
    ['0', 7200, null],
    ['-5', 7200, null],
  ];
  for (const [stored, quiet, locks] of DELAYS) {
    test(`idleSeconds ${stored ?? 'absent'}: ${locks ? `locks both stores after ${locks} s` : 'never locks'}`, () =>
      // The clock stands still but for the jumps, so a slow start-up cannot eat into the quiet time.
      withPage(
        { setup: openBoth, pauseClock: true, storage: stored === undefined ? undefined : { idleSeconds: stored } },
        async (s) => {
          await s.screen('screen-vault');
          await s.page.clock.fastForward(quiet * 1000);
          assert.equal(await s.backend.call('is_unlocked'), true);
          assert.ok(!s.relay.names().includes('lock_vault'));
          if (locks === null) return;
          await s.page.clock.fastForward((locks - quiet) * 1000 + 10);
          assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
          assert.ok(await bothLocked(s.backend));
          const names = s.relay.names().filter((n) => n !== 'set_level_icon');
          assert.deepEqual(names.slice(names.indexOf('lock_vault')), [
            'lock_vault',
            'lock_totp',
            'vault_level',
            'vault_has_recovery',
            'is_unlocked',
            'vault_exists',
            'vault_level',
            'vault_has_recovery',
          ]);
        },
      ));
  }

  test('a key or mouse press re-arms the timer; mouse moves do not', () =>
    withPage({ setup: openBoth }, async (s) => {
      await s.screen('screen-vault');
      await s.page.clock.fastForward(200_000);
      await s.page.keyboard.press('Shift');
      await s.page.clock.fastForward(200_000);
      await s.page.mouse.click(100, 560);
      await s.page.clock.fastForward(200_000);
      await s.page.mouse.move(100, 300);
      await s.page.mouse.move(300, 500);
      assert.equal(await s.backend.call('is_unlocked'), true);
      await s.page.clock.fastForward(100_010);
      await s.screen('screen-unlock');
      assert.ok(await bothLocked(s.backend));
    }));

  test('the timer stays armed on the other space while a store is open, and the lock keeps that space', () =>
    withPage(
      {
        setup: async (b) => {
          await openBoth(b);
          await b.call('lock_totp');
        },
      },
      async (s) => {
        await s.screen('screen-vault');
        await s.page.click('#tab-totp');
        await s.screen('screen-totp-unlock');
        await s.page.clock.fastForward(300_010);
        await until(async () => (await s.backend.call('is_unlocked')) === false, 'the idle lock');
        await until(
          () => s.relay.names().filter((n) => n === 'totp_exists').length === 2,
          'the totp space to route again',
        );
        assert.deepEqual(await s.screen('screen-totp-unlock'), ['screen-totp-unlock']);
        await s.page.click('#tab-passwords');
        assert.deepEqual(await s.screen('screen-unlock'), ['screen-unlock']);
      },
    ));

  test('nothing arms the timer while both stores are locked', () =>
    withPage(
      {
        setup: async (b) => {
          await b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false });
          await b.call('lock_vault');
        },
      },
      async (s) => {
        await s.screen('screen-unlock');
        await until(() => s.relay.names().includes('vault_has_recovery'), 'the routing');
        await s.page.keyboard.press('Shift');
        await s.page.mouse.click(100, 560); // empty space
        const mark = s.relay.names().length;
        await s.page.clock.fastForward(3_600_000);
        await new Promise((r) => setTimeout(r, 200));
        assert.deepEqual(s.since(mark), []);
      },
    ));

  test('Ctrl+L locks both stores from the workspace, Ctrl+Shift+L too, and nowhere else', () =>
    withPage({ setup: openBoth }, async (s) => {
      await s.screen('screen-vault');
      for (const key of ['Control+l', 'Control+Shift+L']) {
        await s.page.keyboard.press(key);
        await s.screen('screen-unlock');
        assert.ok(await bothLocked(s.backend), key);
        // On the unlock screen the key is left alone: no lock, and its default action stays.
        const mark = s.relay.names().length;
        const prevented = await s.page.evaluate(
          () =>
            new Promise((resolve) => {
              document.addEventListener('keydown', (e) => resolve(e.defaultPrevented), { once: true });
              document.getElementById('unlock-pw').dispatchEvent(
                new KeyboardEvent('keydown', {
                  key: 'l',
                  ctrlKey: true,
                  bubbles: true,
                  cancelable: true,
                }),
              );
            }),
        );
        assert.equal(prevented, false);
        await new Promise((r) => setTimeout(r, 200));
        assert.deepEqual(s.since(mark), []);
        await s.page.fill('#unlock-pw', PW);
        await s.page.press('#unlock-pw', 'Enter');
        await s.screen('screen-vault');
        await s.backend.call('unlock_totp', { masterPassword: PW });
      }
    }));
});

describe('title bar', () => {
  test('the window buttons reach the current window; the bar and brand are drag regions', () =>
    withPage({}, async (s) => {
      await s.screen('screen-create');
      await s.page.click('#win-min');
      await s.page.click('#win-max');
      await s.page.click('#win-close');
      await until(() => s.relay.windowOps().length === 3, 'the window calls');
      assert.deepEqual(s.relay.windowOps(), ['minimize', 'toggleMaximize', 'close']);
      const regions = await s.page.evaluate(() =>
        [...document.querySelectorAll('[data-drag-region]')].map((el) => [
          el.className,
          el.getAttribute('data-drag-region'),
        ]),
      );
      assert.deepEqual(regions, [
        ['titlebar', ''],
        ['titlebar__brand', ''],
      ]);
      assert.equal(await s.page.textContent('#titlebar-name'), 'orvane');
    }));
});
