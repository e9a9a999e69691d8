// The page from the keyboard alone: the entry list as one Tab stop with its
// arrows and menu key, the dialogs keeping and giving back the focus, buttons
// whose system dialog is open, menus of a scrolled pane, and a whole session.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { PW, importEntries, vaultPage } from './workspace-helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const fr = (key) => I18N[key].fr;

const withVault = (vault, body, options) => vaultPage(browser, vault, body, options);

/** What has the focus: its id, or its text, and the dialog it sits in. */
const focused = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    return {
      id: a?.id || null,
      text: a?.textContent.trim() ?? '',
      modal: a?.closest('.modal')?.id ?? null,
    };
  });

/** Presses Tab until `pred(focused)` holds; fails after `max` presses. */
async function tabTo(page, pred, what, max = 25) {
  for (let i = 0; i < max; i++) {
    if (pred(await focused(page))) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${what}`);
}

/** The list's active item as the tree names it, and whether it lies inside the list's view. */
const activeItem = (page) =>
  page.evaluate(() => {
    const ul = document.getElementById('entry-list');
    const id = ul.getAttribute('aria-activedescendant');
    const li = id && document.getElementById(id);
    if (!li) return null;
    const r = li.getBoundingClientRect();
    const v = ul.getBoundingClientRect();
    return {
      text: (li.querySelector('.entry__name, .group__name')?.textContent ?? '').trim(),
      expanded: li.getAttribute('aria-expanded'),
      inView: r.top >= v.top - 1 && r.bottom <= v.bottom + 1,
      button: li.querySelector('.entry__menu-btn, .group__menu-btn')
        ? Number(getComputedStyle(li.querySelector('.entry__menu-btn, .group__menu-btn')).opacity)
        : null,
    };
  });

// Scroll events, and the redraws they start, come at the next frame.
const frame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

const GROUPED = {
  groups: ['Work', 'Home'],
  items: [
    { name: 'loose' },
    { name: 'w-one', group: 'Work' },
    { name: 'w-two', group: 'Work' },
    { name: 'w-three', group: 'Work', password: 'third-secret' },
    { name: 'w-four', group: 'Work' },
    { name: 'h-one', group: 'Home' },
  ],
};

describe('the entry list from the keyboard', () => {
  test('one Tab stop; the arrows reach the third row of a group, Enter shows it, the menu key opens its menu', () =>
    withVault(GROUPED, async ({ page }) => {
      await tabTo(page, (f) => f.id === 'entry-list', 'the list');
      await page.keyboard.press('Tab');
      assert.notEqual((await focused(page)).id, 'entry-list', 'the list is one stop');
      await page.keyboard.press('Shift+Tab');
      assert.equal((await focused(page)).id, 'entry-list');
      // loose, G Work, w-one, w-two, w-three, w-four, G Home, h-one (the drawn order)
      await page.keyboard.press('Home');
      assert.equal((await activeItem(page)).text, 'loose');
      const seen = [];
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('ArrowDown');
        seen.push((await activeItem(page)).text);
      }
      assert.deepEqual(seen, ['Work', 'w-one', 'w-two', 'w-three']);
      const row = await activeItem(page);
      assert.equal(row.button, 1, 'the focused row shows its menu button');
      await page.keyboard.press('Enter');
      await page.locator('#detail .detail__name', { hasText: 'w-three' }).waitFor();
      assert.equal((await focused(page)).id, 'entry-list', 'selecting keeps the focus in the list');
      assert.equal(await page.locator('#entry-list li.is-selected .entry__name').textContent(), 'w-three');

      for (const key of ['Shift+F10', 'ContextMenu']) {
        await page.keyboard.press(key);
        const open = page.locator('#entry-list .menu:not([hidden])');
        await open.waitFor();
        assert.equal((await focused(page)).text, fr('btn.edit'), `${key}: the focus is on the first item`);
        await page.keyboard.press('ArrowDown');
        assert.equal((await focused(page)).text, fr('btn.delete'));
        await page.keyboard.press('Escape');
        await open.waitFor({ state: 'detached' });
        assert.equal((await focused(page)).id, 'entry-list', `${key}: Escape gives the focus back to the list`);
      }
      // Delete from the menu, then its confirmation, without the mouse.
      await page.keyboard.press('Shift+F10');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      assert.equal((await focused(page)).text, fr('btn.confirm'), 'the confirmation keeps the focus');
      await page.keyboard.press('Enter');
      await page.locator('#entry-list .entry__name', { hasText: 'w-three' }).waitFor({ state: 'detached' });
    }));

  test('Enter and the side arrows fold a group; Space selects as Enter does', () =>
    withVault(GROUPED, async ({ page }) => {
      await tabTo(page, (f) => f.id === 'entry-list', 'the list');
      const STEPS = [
        ['Home', { text: 'loose' }],
        ['ArrowDown', { text: 'Work', expanded: 'true' }],
        ['Enter', { text: 'Work', expanded: 'false' }],
        ['ArrowDown', { text: 'Home' }], // the folded rows are gone from the walk
        ['ArrowUp', { text: 'Work' }],
        ['ArrowLeft', { expanded: 'false' }],
        ['ArrowRight', { expanded: 'true' }],
        ['ArrowLeft', { expanded: 'false' }],
        ['Space', { expanded: 'true' }],
        ['ArrowDown', { text: 'w-one' }],
      ];
      for (const [key, want] of STEPS) {
        await page.keyboard.press(key);
        const got = await activeItem(page);
        for (const [field, value] of Object.entries(want)) assert.equal(got[field], value, `${key}: ${field}`);
      }
      await page.keyboard.press('Space');
      await page.locator('#detail .detail__name', { hasText: 'w-one' }).waitFor();
    }));

  test('in a long list the active item stays drawn and in view through End, Home and paging', () =>
    withVault(
      { groups: ['G1', 'G2'] },
      async ({ page }) => {
        await tabTo(page, (f) => f.id === 'entry-list', 'the list');
        const drawn = () => page.locator('#entry-list > li').count();
        await page.keyboard.press('End');
        await frame(page);
        const last = await activeItem(page);
        assert.ok(last?.inView, 'End shows the last item');
        assert.ok((await drawn()) < 300, 'the list stays a window');
        for (const key of ['PageUp', 'ArrowUp', 'Home', 'PageDown', 'ArrowDown']) {
          await page.keyboard.press(key);
          await frame(page);
          const item = await activeItem(page);
          assert.ok(item?.inView, `${key}: the active item is drawn and in view`);
        }
        assert.equal((await focused(page)).id, 'entry-list', 'the redraws keep the focus');
      },
      { setup: (b) => importEntries(b, 400, ['G1', 'G2']) },
    ));
});

test('the detail pane keeps the focus on its control through its redraws', () =>
  withVault(GROUPED, async ({ page }) => {
    await tabTo(page, (f) => f.id === 'entry-list', 'the list');
    for (const key of ['Home', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'])
      await page.keyboard.press(key);
    await page.locator('#detail .detail__name', { hasText: 'w-three' }).waitFor();
    await page.locator('#detail .detail__label', { hasText: fr('detail.strength') }).waitFor();
    const action = () => page.evaluate(() => document.activeElement?.dataset.action ?? null);
    for (const [control, way, redrawn] of [
      ['reveal', 'Tab', () => page.locator('#detail .detail__pw-val', { hasText: 'third-secret' }).waitFor()],
      ['toggle-fav', 'Shift+Tab', () => page.locator('#detail .detail__fav.is-on').waitFor()],
    ]) {
      for (let i = 0; i < 12 && (await action()) !== control; i++) await page.keyboard.press(way);
      assert.equal(await action(), control);
      await page.keyboard.press('Enter');
      await redrawn();
      assert.equal(await action(), control, `${control}: the focus stays after the redraw`);
    }
  }));

describe('dialogs keep and give back the focus', () => {
  // Opens a dialog from the keyboard; Tab walks it twice round; the opener gets the focus back.
  async function walk(page, modal) {
    assert.equal((await focused(page)).modal, modal, `${modal} takes the focus`);
    const stops = new Set();
    for (let i = 0; i < 30; i++) {
      await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
      const f = await focused(page);
      assert.equal(f.modal, modal, `Tab stays inside ${modal}`);
      stops.add(`${f.id}|${f.text}`);
    }
    assert.ok(stops.size > 1, `${modal}: Tab moves`);
  }
  const openFromKeyboard = async (page, id) => {
    await tabTo(page, (f) => f.id === id, id);
    await page.keyboard.press('Enter');
  };

  test('group, settings, level and password dialogs; Escape closes them all, so the settings opener gets it', () =>
    withVault(GROUPED, async ({ page }) => {
      await openFromKeyboard(page, 'add-group-btn');
      await walk(page, 'group-modal');
      assert.equal((await focused(page)).modal, 'group-modal');
      await page.keyboard.press('Escape');
      assert.equal((await focused(page)).id, 'add-group-btn');

      await openFromKeyboard(page, 'open-settings-btn');
      await until(async () => page.locator('#pw-settings-body').isVisible(), 'the vault section');
      await walk(page, 'settings-modal');
      await page.keyboard.press('Escape');
      assert.equal((await focused(page)).id, 'open-settings-btn');

      for (const [button, modal, cancel] of [
        ['change-level-btn', 'level-modal', 'level-cancel'],
        ['change-password-btn', 'password-modal', 'password-cancel'],
      ]) {
        await page.keyboard.press('Enter');
        await until(async () => page.locator('#pw-settings-body').isVisible(), 'the vault section');
        await tabTo(page, (f) => f.id === button, button);
        await page.keyboard.press('Enter');
        await page.locator(`#${modal}`).waitFor();
        await walk(page, modal);
        await tabTo(page, (f) => f.id === cancel, cancel);
        await page.keyboard.press('Enter');
        assert.equal((await focused(page)).id, button, `${modal}: its own close gives the focus to its opener`);
        await page.keyboard.press('Enter');
        await walk(page, modal);
        await page.keyboard.press('Escape');
        assert.equal((await focused(page)).id, 'open-settings-btn', `${modal}: Escape closes the settings too`);
      }
    }));

  test('the recovery-code dialog keeps the focus until its button; the recover dialog gives it back to its link', () =>
    inPage(browser, {}, async (s) => {
      const { page } = s;
      await s.screen('screen-create');
      await page.keyboard.type(PW);
      await page.keyboard.press('Tab');
      await page.keyboard.type(PW);
      await tabTo(page, (f) => f.id === 'create-recovery', 'the recovery box');
      await page.keyboard.press('Space');
      await tabTo(page, (f) => f.id === 'create-btn', 'the create button');
      await page.keyboard.press('Enter');
      await page.locator('#recovery-modal').waitFor();
      await until(async () => (await focused(page)).modal === 'recovery-modal', 'the focus in the dialog');
      assert.equal((await focused(page)).id, 'recovery-done', 'the main button has the focus');
      await walk(page, 'recovery-modal');
      await page.keyboard.press('Escape');
      assert.equal((await focused(page)).modal, 'recovery-modal', 'Escape leaves it open');
      await tabTo(page, (f) => f.id === 'recovery-done', 'its button');
      await page.keyboard.press('Enter');
      await s.screen('screen-vault');
      await until(async () => (await focused(page)).id === 'search', 'the focus in the search field');

      await page.keyboard.press('Control+l');
      await s.screen('screen-unlock');
      await page.locator('#forgot-link').waitFor();
      await openFromKeyboard(page, 'forgot-link');
      await page.locator('#recover-modal').waitFor();
      assert.equal((await focused(page)).id, 'recover-code', 'the first field has the focus');
      await walk(page, 'recover-modal');
      await page.keyboard.press('Escape');
      assert.equal((await focused(page)).id, 'forgot-link');
    }));
});

describe('focus rings', () => {
  test('a focused control shows a ring in both themes; the ring of a window button is drawn inside it', () =>
    withVault(GROUPED, async ({ page }) => {
      for (const theme of ['dark', 'light']) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
        }, theme);
        await tabTo(page, (f) => f.id === 'win-min', 'the first window button');
        const ring = await page.evaluate(() => {
          const s = getComputedStyle(document.activeElement);
          return { style: s.outlineStyle, width: parseFloat(s.outlineWidth), offset: parseFloat(s.outlineOffset) };
        });
        assert.equal(ring.style, 'solid', theme);
        assert.ok(ring.width >= 2 && ring.offset <= -ring.width, `${theme}: ${JSON.stringify(ring)}`);
        await tabTo(page, (f) => f.id === 'add-btn', 'the add button');
        assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'solid');
      }
    }));
});

// The ring of the focused control, against the window and every ancestor that clips it.
const clippedRing = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body) return null;
    const s = getComputedStyle(a);
    if (s.outlineStyle === 'none' || a.matches('.field')) return null;
    const out = parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth);
    const r = a.getBoundingClientRect();
    const ring = { top: r.top - out, left: r.left - out, bottom: r.bottom + out, right: r.right + out };
    const boxes = [{ top: 0, left: 0, bottom: innerHeight, right: innerWidth, name: 'the window' }];
    for (let p = a.parentElement; p; p = p.parentElement) {
      const o = getComputedStyle(p);
      if (o.overflowX !== 'visible' || o.overflowY !== 'visible') {
        const b = p.getBoundingClientRect();
        boxes.push({ top: b.top, left: b.left, bottom: b.bottom, right: b.right, name: p.id || p.className });
      }
    }
    const by = boxes.find(
      (b) =>
        ring.top < b.top - 0.5 ||
        ring.left < b.left - 0.5 ||
        ring.bottom > b.bottom + 0.5 ||
        ring.right > b.right + 0.5,
    );
    return by ? `${a.id || a.className || a.tagName} by ${by.name}` : null;
  });

test('no focus ring is cut by the window or a scrolling pane, in the workspace, the settings and a dialog', () =>
  withVault(GROUPED, async ({ page }) => {
    const walkRings = async (where) => {
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press('Tab');
        const cut = await clippedRing(page);
        assert.equal(cut, null, `${where}: the ring of ${cut}`);
      }
    };
    await tabTo(page, (f) => f.id === 'entry-list', 'the list');
    await page.keyboard.press('Enter');
    await walkRings('the workspace');
    await tabTo(page, (f) => f.id === 'open-settings-btn', 'the gear');
    await page.keyboard.press('Enter');
    await until(async () => page.locator('#pw-settings-body').isVisible(), 'the vault section');
    for (const section of ['general', 'vault', 'totp']) {
      await tabTo(
        page,
        (f) =>
          f.text.startsWith(
            fr(section === 'general' ? 'settings.general' : section === 'vault' ? 'settings.vaultShort' : 'tab.totp'),
          ),
        section,
      );
      await page.keyboard.press('Enter');
      await walkRings(`the settings, ${section}`);
    }
    await page.keyboard.press('Escape');
    await tabTo(page, (f) => f.id === 'add-group-btn', 'the group button');
    await page.keyboard.press('Enter');
    await walkRings('the group dialog');
  }));

describe('system dialogs and menus in the settings', () => {
  test('three quick clicks on the location button give one dialog request', () =>
    withVault(GROUPED, async (s) => {
      const { page, backend } = s;
      await page.click('#open-settings-btn');
      await until(async () => page.locator('#pw-settings-body').isVisible(), 'the vault section');
      await page.click('#settings-nav [data-section="vault"]');
      // The folder dialog stays open (its answer held) while the clicks come.
      let release;
      const held = new Promise((r) => {
        release = r;
      });
      await page.route('**/__relay/invoke', async (route) => {
        if (route.request().postDataJSON().name === 'change_vault_location') await held;
        await route.continue();
      });
      await backend.send({ dialog: null });
      const box = await page.locator('#change-location-btn').boundingBox();
      const mark = s.relay.names().length;
      for (let i = 0; i < 3; i++) await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      assert.equal(await page.locator('#change-location-btn').isDisabled(), true, 'inactive while the dialog is open');
      release();
      await until(async () => !(await page.locator('#change-location-btn').isDisabled()), 'the button back');
      await page.unroute('**/__relay/invoke');
      assert.deepEqual(s.since(mark).filter((c) => c.name === 'change_vault_location').length, 1, 'one dialog request');
    }));

  test('an open menu of the settings pane closes when the pane scrolls', () =>
    withVault(GROUPED, async ({ page }) => {
      await page.setViewportSize({ width: 900, height: 420 });
      await page.click('#open-settings-btn');
      await until(async () => page.locator('#pw-settings-body').isVisible(), 'the vault section');
      await page.click('#recovery-menu-btn');
      const menu = page.locator('#recovery-menu');
      await menu.waitFor();
      await page.evaluate(() => {
        document.querySelector('#settings-modal .settings-pane').scrollTop += 40;
      });
      await menu.waitFor({ state: 'hidden' });
    }));
});

test('a whole session by keyboard: create, add, find, open, copy the password, lock', () =>
  inPage(browser, {}, async (s) => {
    const { page, backend } = s;
    const keys = (...list) => list.reduce((p, k) => p.then(() => page.keyboard.press(k)), Promise.resolve());
    await s.screen('screen-create');
    await page.keyboard.type(PW);
    await keys('Tab');
    await page.keyboard.type(PW);
    await keys('Enter');
    await s.screen('screen-vault');
    await until(async () => (await focused(page)).id === 'search', 'the focus in the search field');

    const add = async (name, password) => {
      await tabTo(page, (f) => f.id === 'add-btn', 'the add button');
      await keys('Enter');
      assert.equal((await focused(page)).id, 'f-name');
      await page.keyboard.type(name);
      await keys('Tab', 'Tab');
      await page.keyboard.type(password);
      await keys('Enter');
      await page.locator('#detail .detail__name', { hasText: name }).waitFor();
      assert.equal((await focused(page)).id, 'add-btn', 'the editor gives the focus back');
    };
    await add('bank', 'bank-secret');
    await add('mail', 'Mail-S3cret!');

    await keys('Shift+Tab');
    assert.equal((await focused(page)).id, 'search');
    await page.keyboard.type('mai');
    await until(async () => (await page.locator('#entry-list .entry').count()) === 1, 'the search');
    await tabTo(page, (f) => f.id === 'entry-list', 'the list');
    await keys('Home', 'Enter');
    await page.locator('#detail .detail__label', { hasText: fr('detail.strength') }).waitFor();
    for (let i = 0; i < 12; i++) {
      const action = await page.evaluate(() => document.activeElement?.dataset.action ?? null);
      if (action === 'copy') break;
      await keys('Tab');
    }
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.action), 'copy');
    await keys('Enter');
    await until(async () => (await backend.clipboard()) === 'Mail-S3cret!', 'the password on the clipboard');
    await keys('Control+l');
    await s.screen('screen-unlock');
    assert.equal((await focused(page)).id, 'unlock-pw');
  }));
