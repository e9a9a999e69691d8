// The entry list of a large vault: only the items near the view exist, the
// scroll height is the whole list's, and search, selection, the editor and
// dragging reach any row, against the real backend.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { inPage, launchBrowser, until } from './relay.mjs';
import { fillVault, importEntries, readList } from './workspace-helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const GROUPS = ['Work', 'Home', 'Finance', 'Dev', 'Archive'];
const LIMIT = 200;

const withBigVault = (count, body, { pinned = [] } = {}) =>
  inPage(
    browser,
    {
      setup: async (b) => {
        await fillVault(b, { groups: GROUPS, pinned });
        await importEntries(b, count, GROUPS);
      },
    },
    async (s) => {
      await s.screen('screen-vault');
      await s.page.locator('#entry-list > li').first().waitFor();
      await body(s);
    },
  );

const liCount = (page) => page.evaluate(() => document.querySelectorAll('li').length);
// Resolves once the list has had its scroll event (the window redraws there)
// and a frame after it: a loaded machine may put that event a frame late.
const scrollList = (page, top) =>
  page.evaluate((y) => {
    const list = document.getElementById('entry-list');
    const before = list.scrollTop;
    const scrolled = new Promise((r) => list.addEventListener('scroll', r, { once: true }));
    list.scrollTop = y === 'end' ? list.scrollHeight : y;
    const moved = list.scrollTop !== before ? scrolled : Promise.resolve();
    return moved.then(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  }, top);
const listBox = (page) =>
  page.evaluate(() => {
    const list = document.getElementById('entry-list');
    return { top: list.scrollTop, height: list.clientHeight, scrollHeight: list.scrollHeight };
  });

/** Every item of the list, read screen by screen from the top as a person scrolling would see them. */
async function readWhole(page) {
  const at = new Map(); // offset in the list -> item
  const { height, scrollHeight } = await listBox(page);
  for (let y = 0; y < scrollHeight; y += height) {
    await scrollList(page, y);
    const shown = await page.evaluate(() => {
      const list = document.getElementById('entry-list');
      const box = list.getBoundingClientRect();
      return [...list.querySelectorAll(':scope > li')]
        .map((li) => [li, li.getBoundingClientRect()])
        .filter(([, r]) => r.bottom > box.top && r.top < box.bottom)
        .map(([li, r]) => [Math.round(r.top - box.top + list.scrollTop), li.dataset.id ?? li.dataset.group ?? 'fav']);
    });
    assert.ok(shown.length > 0, `nothing drawn at ${y}`);
    for (const [offset, key] of shown) {
      assert.equal(at.get(offset) ?? key, key, `two items at ${offset}`);
      at.set(offset, key);
    }
  }
  return [...at].sort((a, b) => a[0] - b[0]).map(([, key]) => key);
}

describe('a windowed entry list', () => {
  for (const count of [0, 150, 10000]) {
    test(`at ${count} entries fewer than ${LIMIT} li exist, at the top and at the end`, () =>
      withBigVault(count, async ({ page }) => {
        assert.ok((await liCount(page)) < LIMIT, `${await liCount(page)} li at the top`);
        const { scrollHeight } = await listBox(page);
        // Every row and header has its place in the scroll height, drawn or not.
        assert.ok(scrollHeight >= (count + GROUPS.length) * 38, `scroll height ${scrollHeight}`);
        await scrollList(page, 'end');
        assert.ok((await liCount(page)) < LIMIT, `${await liCount(page)} li at the end`);
        const last = (await readList(page)).at(-1);
        assert.match(last, count ? /^ {2}\w+ \d+$/ : /^G Archive 0$/, 'the last item is drawn at the end');
      }));
  }

  test('scrolling through the list shows every row once, in the order the backend stores it', () =>
    withBigVault(
      400,
      async ({ page, backend }) => {
        const entries = await backend.call('list_entries');
        const seen = await readWhole(page);
        const rows = seen.filter((k) => !GROUPS.includes(k));
        assert.equal(rows.length, entries.length);
        assert.equal(new Set(rows).size, entries.length);
        const grouped = (g) => entries.filter((e) => e.group === g).map((e) => e.id);
        assert.deepEqual(seen, [...grouped(''), ...GROUPS.flatMap((g) => [g, ...grouped(g)])]);
      },
      { pinned: [] },
    ));
});

describe('a row menu over the window', () => {
  test('stays open on its row when a resize draws the rows anew, beside its button', () =>
    withBigVault(300, async ({ page }) => {
      const id = await page.evaluate(() => document.querySelector('#entry-list > .entry').dataset.id);
      await page.click(`#entry-list .entry[data-id="${id}"] .entry__menu-btn`);
      await page.evaluate(() => {
        for (const li of document.getElementById('entry-list').children) li.dataset.stale = '1';
      });
      // A taller window needs more rows than were drawn.
      await page.setViewportSize({ width: 900, height: 2400 });
      await until(() => page.evaluate(() => !document.querySelector('#entry-list > [data-stale]')), 'the redraw');
      const seen = await page.evaluate(() => {
        const menu = document.querySelector('.menu:not([hidden])');
        const btn = menu.previousElementSibling.getBoundingClientRect();
        return {
          row: menu.closest('li').dataset.id,
          items: [...menu.querySelectorAll('button')].map((b) => b.dataset.action),
          gap: Math.round(menu.getBoundingClientRect().top - btn.bottom),
        };
      });
      assert.deepEqual(seen, { row: id, items: ['edit-entry-row', 'delete-entry-row'], gap: 4 });
    }));
});

describe('the last row of 10,000', () => {
  test('is found by search, selected, edited, and dragged to the top by the edge', () =>
    withBigVault(10000, async ({ page, backend, relay }) => {
      const entries = await backend.call('list_entries');
      const target = entries.findLast((e) => e.group === 'Archive');
      const firstId = entries.find((e) => e.group === '').id;
      await page.fill('#search', target.name);
      await until(async () => (await readList(page)).join('|') === `G Archive 1|  ${target.name}`, 'the search result');
      await page.click(`#entry-list .entry[data-id="${target.id}"]`);
      await page.locator('#detail .detail__name', { hasText: target.name }).waitFor();

      await page.click(`#entry-list .entry[data-id="${target.id}"] .entry__menu-btn`);
      await page.click('.menu:not([hidden]) [data-action="edit-entry-row"]');
      await page.locator('#detail-edit').waitFor({ state: 'visible' });
      assert.deepEqual(
        await page.evaluate(() => ['f-name', 'f-username', 'f-group'].map((id) => document.getElementById(id).value)),
        [target.name, target.username, 'Archive'],
      );
      await page.click('#cancel-btn');
      await page.locator('#detail-edit').waitFor({ state: 'hidden' });

      // Clearing the search keeps the selected row in view, at the end of the list.
      // The search's result holds the row in view too until the next frame redraws the whole list.
      await page.fill('#search', '');
      await until(
        () =>
          page.evaluate((id) => {
            const row = document.querySelector(`#entry-list .entry.is-selected[data-id="${id}"]`);
            if (!row || document.querySelectorAll('#entry-list > li:not([hidden])').length <= 2) return false;
            const r = row.getBoundingClientRect();
            const l = document.getElementById('entry-list').getBoundingClientRect();
            return r.top >= l.top && r.bottom <= l.bottom;
          }, target.id),
        'the selected row in view',
      );
      assert.ok((await liCount(page)) < LIMIT);
      assert.equal((await readList(page)).at(-1), `  ${target.name}`);

      // The drag is held at the top edge until the list has scrolled to its first row.
      const mark = relay.names().length;
      const progress = await page.evaluate((id) => {
        const list = document.getElementById('entry-list');
        const dt = new DataTransfer();
        const fire = (node, type, y) =>
          node.dispatchEvent(
            new DragEvent(type, {
              bubbles: true,
              cancelable: true,
              dataTransfer: dt,
              clientX: list.getBoundingClientRect().left + 60,
              clientY: y,
            }),
          );
        const src = document.querySelector(`#entry-list .entry[data-id="${id}"]`);
        window.dragSource = src;
        fire(src, 'dragstart', 0);
        const top = list.getBoundingClientRect().top + 4;
        fire(document.elementFromPoint(list.getBoundingClientRect().left + 60, top), 'dragover', top);
        return list.scrollTop;
      }, target.id);
      const counts = [];
      await until(async () => {
        counts.push(await liCount(page));
        return (await listBox(page)).top === 0;
      }, 'the edge scrolling to the top');
      assert.ok(progress > 300000, `started at ${progress}`);
      assert.ok(Math.max(...counts) < LIMIT, `up to ${Math.max(...counts)} li while scrolling`);
      const marked = await page.evaluate(() => {
        const list = document.getElementById('entry-list');
        const first = list.querySelector(':scope > li:not([hidden])');
        const y = first.getBoundingClientRect().top + 10;
        const at = document.elementFromPoint(list.getBoundingClientRect().left + 60, y);
        const dt = new DataTransfer();
        const opts = {
          bubbles: true,
          cancelable: true,
          dataTransfer: dt,
          clientX: list.getBoundingClientRect().left + 60,
          clientY: y,
        };
        at.dispatchEvent(new DragEvent('dragover', opts));
        const marks = [...document.querySelectorAll('.drop-before')].map((n) => n.dataset.id);
        at.dispatchEvent(new DragEvent('drop', opts));
        const connected = window.dragSource.isConnected;
        window.dragSource.dispatchEvent(new DragEvent('dragend', opts));
        return { marks, connected, dragging: document.querySelectorAll('.is-dragging').length };
      });
      assert.deepEqual(marked, { marks: [firstId], connected: true, dragging: 0 });
      await until(async () => (await readList(page))[0] === target.name, 'the moved row first');
      const order = relay
        .calls()
        .slice(mark)
        .filter((c) => c.name === 'reorder_entries')
        .map((c) => c.args.order);
      assert.equal(order.length, 1);
      assert.deepEqual(order[0].slice(0, 2), [
        { id: target.id, group: '' },
        { id: firstId, group: '' },
      ]);
      assert.equal(order[0].length, entries.length);
    }));
});
