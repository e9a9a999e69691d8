// The workspace's entry list: sections, search, collapse, row and group menus,
// the group dialog, against the real backend.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { I18N } from '../../ui/i18n.js';
import { inPage, launchBrowser, until } from './relay.mjs';
import { fillVault, readList } from './workspace-helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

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
      await body(s, ids);
    },
  );
let ids = {};

const MIXED = {
  groups: ['Alpha', 'Beta', 'Cloud'],
  pinned: ['Cloud'],
  items: [
    { name: 'loose', username: 'Somebody' },
    { name: 'a-fav', group: 'Alpha', favorite: true },
    { name: 'a-two', group: 'Alpha', url: 'https://zzz.example', note: 'zzz' },
    { name: 'b-one', group: 'Beta' },
    { name: 'c-one', group: 'Cloud' },
    { name: 'ghost', group: 'Nowhere' },
    { name: 'ghost-fav', group: 'Nowhere', favorite: true },
  ],
};
const NORMAL = [
  'F Favoris 2',
  '  *a-fav',
  '  *ghost-fav',
  'loose',
  'ghost',
  'G *Cloud 1',
  '  c-one',
  'G Alpha 1',
  '  a-two',
  'G Beta 1',
  '  b-one',
];

// The list draws typed text at the next frame.
const search = async (page, text) => {
  await page.fill('#search', text);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
};
const vaultErr = (page) => page.textContent('#vault-err');
const draggables = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#entry-list > li')].map((li) => li.draggable));

describe('entry list layout', () => {
  test('favourites first, then ungrouped (unknown groups included), pinned groups, the rest', () =>
    withVault(MIXED, async ({ page }) => {
      assert.deepEqual(await readList(page), NORMAL);
      assert.deepEqual(
        await draggables(page),
        NORMAL.map((line) => !line.startsWith('F ')),
      );
      assert.equal(await page.isVisible('#vault-empty'), false);
    }));

  test('two pinned groups keep their stored order whatever order they were pinned in', () =>
    withVault(
      {
        groups: ['One', 'Two', 'Three'],
        pinned: ['Three', 'Two'],
        items: [],
      },
      async ({ page }) => {
        assert.deepEqual(await readList(page), ['G *Two 0', 'G *Three 0', 'G One 0']);
        assert.equal(await page.isVisible('#vault-empty'), false);
      },
    ));

  test('an empty vault shows the empty text; names are drawn as text, not markup', async () => {
    await withVault({}, async ({ page }) => {
      assert.deepEqual(await readList(page), []);
      assert.equal(await page.textContent('#vault-empty'), I18N['empty.entries'].fr);
      assert.equal(await page.isVisible('#vault-empty'), true);
    });
    await withVault({ groups: ['<i>g</i>'], items: [{ name: '<b>x</b>', group: '<i>g</i>' }] }, async ({ page }) => {
      assert.deepEqual(await readList(page), ['G <i>g</i> 1', '  <b>x</b>']);
      assert.equal(await page.locator('#entry-list b, #entry-list i').count(), 0);
    });
  });
});

describe('search', () => {
  const CASES = [
    {
      q: 'ONE',
      list: ['G Beta 1', '  b-one', 'G *Cloud 1', '  c-one'],
      why: 'case-insensitive, stored group order, no empty groups',
    },
    { q: 'SOMEbody', list: ['loose'], why: 'matches the username' },
    { q: 'zzz', list: [], why: 'never the URL or the note' },
    { q: 'fav', list: ['*ghost-fav', 'G Alpha 1', '  *a-fav'], why: 'favourites stand in place, no Favorites header' },
    {
      q: '   ',
      list: ['G *Cloud 0', 'G Alpha 0', 'G Beta 0'],
      why: 'spaces keep the normal layout and filter by the run of spaces',
    },
  ];
  test('filters by name or username at every keystroke', () =>
    withVault(MIXED, async ({ page, relay }) => {
      const mark = relay.names().length;
      for (const c of CASES) {
        await search(page, c.q);
        assert.deepEqual(await readList(page), c.list, c.why);
        assert.equal(await page.isVisible('#vault-empty'), c.list.length === 0, c.why);
        if (c.q === '   ')
          assert.ok(
            (await draggables(page)).every((d) => d),
            'spaces keep dragging',
          );
      }
      assert.deepEqual(relay.names().slice(mark), [], 'searching asks nothing of the backend');
      await search(page, 'o');
      assert.ok(
        (await draggables(page)).every((d) => d === false),
        'nothing drags while searching',
      );
      await search(page, '');
      assert.deepEqual(await readList(page), NORMAL);
    }));

  test('clearing the search shows what changed during it: a favourite, a pin, a deleted row', () =>
    withVault(MIXED, async ({ page }) => {
      await search(page, 'b-one');
      await page.click('.entry[data-action="select"] >> text=b-one');
      await page.click('#detail [data-action="toggle-fav"]');
      await until(async () => (await readList(page)).includes('  *b-one'), 'the favourite drawn');
      await page.click('.group[data-group="Beta"] .group__menu-btn');
      await page.click('[data-action="toggle-group-fav"]');
      await until(async () => (await readList(page))[0] === 'G *Beta 1', 'the pin drawn');
      // Beta pinned (drawn first, its only row now a favourite), favourites as given.
      const cleared = (favourites) => [
        `F Favoris ${favourites.length}`,
        ...favourites.map((name) => `  *${name}`),
        ...['loose', 'ghost', 'G *Beta 0', 'G *Cloud 1', '  c-one', 'G Alpha 1', '  a-two'],
      ];
      await search(page, '');
      assert.deepEqual(await readList(page), cleared(['a-fav', 'b-one', 'ghost-fav']));
      // A refresh during the search (a row deleted) replaces what the cleared search draws.
      await search(page, 'b-');
      await page.click('.entry[data-id] .entry__menu-btn');
      await page.click('[data-action="delete-entry-row"]');
      await page.click('[data-action="confirm-del-row"]');
      await until(async () => (await readList(page)).length === 0, 'the row deleted');
      await search(page, '');
      assert.deepEqual(await readList(page), cleared(['a-fav', 'ghost-fav']));
    }));

  test('ignores collapse and counts favourites while searching; the text survives a lock', () =>
    withVault(MIXED, async ({ page }) => {
      await page.click('.group[data-group="Alpha"] .group__toggle');
      await search(page, 'a-');
      assert.deepEqual(await readList(page), ['G Alpha 2', '  *a-fav', '  a-two']);
      await page.click('#lock-btn');
      await page.fill('#unlock-pw', 'correct horse');
      await page.click('#unlock-btn');
      await page.locator('#screen-vault').waitFor({ state: 'visible' });
      assert.equal(await page.inputValue('#search'), 'a-');
      assert.deepEqual(await readList(page), ['G Alpha 2', '  *a-fav', '  a-two']);
    }));
});

describe('collapse', () => {
  test('a collapsed group hides its rows, keeps its favourite in Favorites, and stays collapsed after a reload', () =>
    withVault(MIXED, async ({ page }) => {
      await page.click('.group[data-group="Alpha"] .group__name');
      const collapsed = [
        'F Favoris 2',
        '  *a-fav',
        '  *ghost-fav',
        'loose',
        'ghost',
        'G *Cloud 1',
        '  c-one',
        'G Alpha 1 collapsed',
        'G Beta 1',
        '  b-one',
      ];
      assert.deepEqual(await readList(page), collapsed);
      assert.equal(await page.evaluate(() => localStorage.getItem('collapsedGroups')), '["Alpha"]');
      await page.reload();
      await page.locator('#screen-vault').waitFor({ state: 'visible' });
      assert.deepEqual(await readList(page), collapsed);
      await page.click('.group[data-group="Alpha"] .group__caret');
      assert.deepEqual(await readList(page), NORMAL);
      assert.equal(await page.evaluate(() => localStorage.getItem('collapsedGroups')), '[]');
    }));

  for (const stored of ['{"Alpha":true}', 'not json', '"Alpha"']) {
    test(`a stored value that is not an array (${stored}) collapses nothing`, () =>
      withVault(
        MIXED,
        async ({ page }) => {
          assert.deepEqual(await readList(page), NORMAL);
        },
        { storage: { collapsedGroups: stored } },
      ));
  }
});

const openRowMenu = async (page, name) => {
  await page.hover(`.entry:has(.entry__name:text-is("${name}"))`);
  await page.click(`.entry:has(.entry__name:text-is("${name}")) .entry__menu-btn`);
};
const openMenuItems = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.menu:not([hidden]) button')].map(
      (b) => `${b.textContent}${b.classList.contains('danger') ? '!' : ''}`,
    ),
  );

describe('row menu', () => {
  test('Delete asks inline, Cancel keeps the entry, Confirm deletes it and empties the detail pane', () =>
    withVault(MIXED, async ({ page, backend }) => {
      await page.click('.entry:has(.entry__name:text-is("loose"))');
      await page.locator('#detail .detail__name').waitFor();
      await openRowMenu(page, 'loose');
      assert.deepEqual(await openMenuItems(page), ['Modifier', 'Supprimer!']);
      await page.click('.menu:not([hidden]) [data-action="delete-entry-row"]');
      assert.deepEqual(
        await openMenuItems(page),
        ['Confirmer!', 'Annuler'],
        'the menu stays open with the confirmation',
      );
      await page.click('.menu:not([hidden]) [data-action="cancel-del-row"]');
      assert.deepEqual(await openMenuItems(page), []);
      assert.equal((await backend.call('list_entries')).length, 7);
      await openRowMenu(page, 'loose');
      await page.click('.menu:not([hidden]) [data-action="delete-entry-row"]');
      await page.click('.menu:not([hidden]) [data-action="confirm-del-row"]');
      await until(async () => !(await readList(page)).includes('loose'), 'the row to go');
      assert.equal(
        (await backend.call('list_entries')).some((e) => e.name === 'loose'),
        false,
      );
      assert.equal(await page.textContent('.detail__placeholder'), I18N['detail.select'].fr);
    }));

  test('one menu at a time; a second click, an outside click and Escape close it', () =>
    withVault(MIXED, async ({ page }) => {
      await openRowMenu(page, 'loose');
      await openRowMenu(page, 'ghost');
      assert.equal(await page.locator('.menu:not([hidden])').count(), 1);
      await page.click('.entry:has(.entry__name:text-is("ghost")) .entry__menu-btn');
      assert.equal(await page.locator('.menu:not([hidden])').count(), 0);
      await openRowMenu(page, 'ghost');
      await page.click('#vault-empty, .subbar', { force: true });
      assert.equal(await page.locator('.menu:not([hidden])').count(), 0);
      await openRowMenu(page, 'ghost');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.menu:not([hidden])').count(), 0);
    }));

  test('Edit opens the editor with the stored password; a password it cannot read keeps it closed', () =>
    withVault(
      {
        items: [{ name: 'site', username: 'me', password: 'p@ss word' }, { name: 'gone' }],
      },
      async ({ page, backend }) => {
        await openRowMenu(page, 'site');
        await page.click('.menu:not([hidden]) [data-action="edit-entry-row"]');
        await page.locator('#detail-edit').waitFor({ state: 'visible' });
        assert.deepEqual(
          await page.evaluate(() => [
            document.getElementById('f-name').value,
            document.getElementById('f-password').value,
          ]),
          ['site', 'p@ss word'],
        );
        await page.click('#cancel-btn');
        await backend.call('delete_entry', { id: ids.gone });
        await openRowMenu(page, 'gone');
        await page.click('.menu:not([hidden]) [data-action="edit-entry-row"]');
        await until(async () => (await vaultErr(page)) === I18N['e.entryNotFound'].fr, 'the error');
        assert.equal(await page.isVisible('#detail-edit'), false);
      },
    ));

  test('a menu near the bottom opens above its button and never leaves the left margin', () =>
    withVault(
      {
        items: Array.from({ length: 30 }, (_, i) => ({ name: `n${String(i).padStart(2, '0')}` })),
      },
      async ({ page }) => {
        await page.locator('.entry:has(.entry__name:text-is("n29"))').scrollIntoViewIfNeeded();
        await openRowMenu(page, 'n29');
        const box = await page.evaluate(() => {
          const btn = [...document.querySelectorAll('.entry__menu-btn')].at(-1).getBoundingClientRect();
          const m = document.querySelector('.menu:not([hidden])').getBoundingClientRect();
          return { menuBottom: m.bottom, btnTop: btn.top, right: m.right, btnRight: btn.right, left: m.left };
        });
        assert.ok(Math.abs(box.menuBottom - (box.btnTop - 4)) < 1, JSON.stringify(box));
        assert.ok(Math.abs(box.right - box.btnRight) < 1 || box.left === 8, JSON.stringify(box));
      },
    ));
});

const openGroupMenu = (page, g) => page.click(`.group[data-group="${g}"] .group__menu-btn`);

describe('group menu and dialog', () => {
  test('pin and unpin move the group without a refresh; texts follow the pin state', () =>
    withVault(MIXED, async ({ page, relay, backend }) => {
      await openGroupMenu(page, 'Beta');
      assert.deepEqual(await openMenuItems(page), ['Épingler en favori', 'Renommer', 'Supprimer!']);
      const mark = relay.names().length;
      await page.click('.menu:not([hidden]) [data-action="toggle-group-fav"]');
      await until(async () => (await readList(page)).includes('G *Beta 1'), 'Beta pinned');
      assert.deepEqual(
        (await readList(page)).filter((l) => l.startsWith('G')),
        ['G *Beta 1', 'G *Cloud 1', 'G Alpha 1'],
      );
      assert.deepEqual(relay.names().slice(mark), ['toggle_group_favorite']);
      assert.deepEqual(await backend.call('list_group_favorites'), ['Cloud', 'Beta']);
      await openGroupMenu(page, 'Cloud');
      assert.deepEqual(await openMenuItems(page), ['Retirer des favoris', 'Renommer', 'Supprimer!']);
      await page.click('.menu:not([hidden]) [data-action="toggle-group-fav"]');
      await until(async () => (await readList(page)).includes('G Cloud 1'), 'Cloud unpinned');
    }));

  test('delete confirms with Delete, forgets the collapse, keeps the entries ungrouped', () =>
    withVault(MIXED, async ({ page, backend }) => {
      await page.click('.group[data-group="Beta"] .group__toggle');
      await openGroupMenu(page, 'Beta');
      await page.click('.menu:not([hidden]) [data-action="delete-group"]');
      assert.deepEqual(await openMenuItems(page), ['Supprimer!', 'Annuler']);
      await page.click('.menu:not([hidden]) [data-action="confirm-del-group"]');
      await until(async () => !(await readList(page)).some((l) => l.startsWith('G Beta')), 'Beta gone');
      assert.deepEqual(await readList(page), [
        'F Favoris 2',
        '  *a-fav',
        '  *ghost-fav',
        'loose',
        'b-one',
        'ghost',
        'G *Cloud 1',
        '  c-one',
        'G Alpha 1',
        '  a-two',
      ]);
      assert.equal(await page.evaluate(() => localStorage.getItem('collapsedGroups')), '[]');
      assert.deepEqual(await backend.call('list_groups'), ['Alpha', 'Cloud']);
    }));

  test('the dialog creates, refuses blanks and duplicates, renames keeping the collapse', () =>
    withVault(MIXED, async ({ page, relay, backend }) => {
      await page.click('#add-group-btn');
      assert.equal(await page.textContent('#group-modal-title'), 'Nouveau groupe');
      const mark = relay.names().length;
      await page.fill('#group-name', '   ');
      await page.press('#group-name', 'Enter');
      assert.equal(await page.textContent('#group-err'), I18N['val.groupRequired'].fr);
      assert.deepEqual(relay.names().slice(mark), []);
      await page.fill('#group-name', ' Beta ');
      await page.click('#group-form [type="submit"]');
      await until(
        async () => (await page.textContent('#group-err')) === I18N['e.groupExists'].fr,
        'the duplicate error',
      );
      assert.equal(await page.isVisible('#group-modal'), true);
      assert.equal(await page.inputValue('#group-name'), ' Beta ');
      await page.fill('#group-name', '  Delta ');
      await page.click('#group-form [type="submit"]');
      await page.locator('#group-modal').waitFor({ state: 'hidden' });
      await until(async () => (await readList(page)).includes('G Delta 0'), 'Delta drawn');
      assert.deepEqual(await backend.call('list_groups'), ['Alpha', 'Beta', 'Cloud', 'Delta']);

      await page.click('.group[data-group="Alpha"] .group__toggle');
      await openGroupMenu(page, 'Alpha');
      await page.click('.menu:not([hidden]) [data-action="rename-group"]');
      assert.equal(await page.textContent('#group-modal-title'), 'Renommer le groupe');
      assert.equal(await page.inputValue('#group-name'), 'Alpha');
      await page.fill('#group-name', 'Omega');
      await page.press('#group-name', 'Enter');
      await until(async () => (await readList(page)).includes('G Omega 1 collapsed'), 'Omega collapsed');
      assert.equal(await page.evaluate(() => localStorage.getItem('collapsedGroups')), '["Omega"]');
      for (const close of ['#group-cancel', '#group-close-x', 'Escape']) {
        await page.click('#add-group-btn');
        await page.fill('#group-name', 'typed');
        if (close === 'Escape') await page.keyboard.press('Escape');
        else await page.click(close);
        assert.equal(await page.isVisible('#group-modal'), false, close);
        assert.equal(await page.inputValue('#group-name'), '', close);
      }
    }));
});
