// Drag-and-drop ordering of entries and groups: the marks while dragging and
// the complete order each drop sends, against the real backend.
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

let ids = {};
const VAULT = {
  groups: ['A', 'B', 'E'],
  items: [
    { name: 'u1' },
    { name: 'a1', group: 'A' },
    { name: 'a2', group: 'A' },
    { name: 'b1', group: 'B' },
    { name: 'f1', group: 'B', favorite: true },
  ],
};
const withVault = (body) =>
  inPage(
    browser,
    {
      setup: async (b) => {
        ids = await fillVault(b, VAULT);
      },
    },
    async (s) => {
      await s.screen('screen-vault');
      await body(s);
    },
  );

const rowSel = (name) => `#entry-list .entry:has(.entry__name:text-is("${name}"))`;
const headSel = (g) => (g === 'fav' ? '#entry-list .group--fav' : `#entry-list .group[data-group="${g}"]`);
const where = (t) => (t === null ? '#entry-list' : t.startsWith('G:') ? headSel(t.slice(2)) : rowSel(t));

/** Runs the drag events in the page; `stop` after the drag-over returns the marks instead of dropping. */
function drag(page, from, to, stop = false) {
  return page.evaluate(
    ([src, dst, onlyOver]) => {
      const one = (sel) => {
        if (sel === '#entry-list') return document.getElementById('entry-list');
        const [, kind, value] = sel.match(/^(.*?)(?::has\(.*text-is\("(.*)"\)\))?$/);
        if (value === undefined) return document.querySelector(kind);
        return [...document.querySelectorAll('#entry-list .entry')].find(
          (r) => r.querySelector('.entry__name').textContent === value,
        );
      };
      for (const li of document.getElementById('entry-list').children) li.dataset.stale = '1';
      const dt = new DataTransfer();
      const fire = (node, type) =>
        node.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      const a = one(src);
      const b = one(dst);
      fire(a, 'dragstart');
      const over = dst === '#entry-list' ? b : b.querySelector('.entry__name, .group__name') || b;
      const accepted = !fire(over, 'dragover');
      const marks = [...document.querySelectorAll('.is-dragging, .drop-before, .drop-into')].map(
        (n) =>
          `${n.querySelector('.entry__name, .group__name')?.textContent}:${[...n.classList].filter((c) => /drag|drop/.test(c)).join('+')}`,
      );
      if (onlyOver) {
        fire(a, 'dragend');
        return { accepted, marks, after: document.querySelectorAll('.is-dragging, .drop-before, .drop-into').length };
      }
      fire(over, 'drop');
      fire(a, 'dragend');
      return { accepted, marks };
    },
    [where(from), where(to), stop],
  );
}

// The list is rebuilt by the refresh that follows a drop.
const redrawn = (page) =>
  until(() => page.evaluate(() => !document.querySelector('#entry-list > [data-stale]')), 'the refresh');
// A refresh sends the window's icon without waiting for it, so the icon can
// reach the relay after the list is drawn: what a drop sends is counted from
// the moment the calls have stopped.
const quiet = async (relay) => {
  for (let seen = -1; relay.names().length !== seen;) {
    seen = relay.names().length;
    await new Promise((r) => setTimeout(r, 200));
  }
};
const sent = (relay, name) =>
  relay
    .calls()
    .filter((c) => c.name === name)
    .map((c) => c.args.order);
const named = (order) => order.map((o) => `${Object.keys(ids).find((k) => ids[k] === o.id)}:${o.group}`);

describe('entry drops', () => {
  const CASES = [
    { from: 'a2', to: 'u1', order: ['a2:', 'u1:', 'a1:A', 'b1:B', 'f1:B'], why: 'onto a row: before it, in its group' },
    {
      from: 'u1',
      to: 'G:E',
      order: ['a2:', 'a1:A', 'b1:B', 'f1:B', 'u1:E'],
      why: 'onto an empty group: at the end, in it',
    },
    {
      from: 'a1',
      to: null,
      order: ['a2:', 'a1:', 'b1:B', 'f1:B', 'u1:E'],
      why: 'onto the empty area: after the last ungrouped',
    },
    {
      from: 'u1',
      to: 'f1',
      order: ['a2:', 'a1:', 'b1:B', 'u1:B', 'f1:B'],
      why: 'onto a favourite: its group, not its star',
    },
    {
      from: 'a2',
      to: 'G:B',
      order: ['a1:', 'b1:B', 'u1:B', 'f1:B', 'a2:B'],
      why: "onto a header: after the group's last entry",
    },
  ];
  test('each drop sends the complete new order, which the list then draws', () =>
    withVault(async ({ page, relay, backend }) => {
      for (const [i, c] of CASES.entries()) {
        await drag(page, c.from, c.to);
        await until(() => sent(relay, 'reorder_entries').length === i + 1, c.why);
        assert.deepEqual(named(sent(relay, 'reorder_entries')[i]), c.order, c.why);
        await redrawn(page);
        assert.deepEqual(
          (await backend.call('list_entries')).map((e) => `${e.name}:${e.group}`),
          c.order,
          'stored',
        );
      }
      assert.deepEqual(await readList(page), [
        'F Favoris 1',
        '  *f1',
        'a1',
        'G A 0',
        'G B 3',
        '  b1',
        '  u1',
        '  a2',
        'G E 0',
      ]);
      await quiet(relay);
      const mark = relay.names().length;
      await drag(page, 'b1', 'b1');
      await drag(page, 'b1', 'G:fav');
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(relay.names().slice(mark), [], 'own row and the Favorites header send nothing');
    }));

  test('marks: before a row, into a header, none on itself; all gone after the drag', () =>
    withVault(async ({ page }) => {
      const MARKS = [
        ['a1', 'u1', ['u1:drop-before', 'a1:is-dragging']],
        ['a1', 'G:B', ['a1:is-dragging', 'B:drop-into']],
        ['a1', 'a1', ['a1:is-dragging']],
        ['G:A', 'G:B', ['A:is-dragging', 'B:drop-before']],
        ['G:A', 'u1', ['A:is-dragging']],
      ];
      for (const [from, to, marks] of MARKS) {
        const got = await drag(page, from, to, true);
        assert.deepEqual([got.accepted, got.marks.sort(), got.after], [true, marks.sort(), 0], `${from} over ${to}`);
      }
    }));

  test('a refused order shows its error after the refresh', () =>
    withVault(async ({ page, backend }) => {
      await backend.call('lock_vault');
      await drag(page, 'a2', 'u1');
      await until(async () => (await page.textContent('#vault-err')) === I18N['e.locked'].fr, 'the error');
    }));
});

describe('group drops', () => {
  const CASES = [
    { from: 'G:E', to: 'G:A', order: ['E', 'A', 'B'], why: 'onto a header: before it' },
    { from: 'G:E', to: 'b1', order: ['A', 'E', 'B'], why: "onto a row: before the row's group" },
    { from: 'G:A', to: 'u1', order: ['E', 'B', 'A'], why: 'onto an ungrouped row: to the end' },
    { from: 'G:B', to: 'G:fav', order: ['E', 'A', 'B'], why: 'onto the Favorites header: to the end' },
    { from: 'G:E', to: null, order: ['A', 'B', 'E'], why: 'onto the empty area: to the end' },
    { from: 'G:A', to: 'a1', order: ['B', 'E', 'A'], why: 'onto one of its own rows: to the end' },
  ];
  test('each drop sends every group once, in the new order', () =>
    withVault(async ({ page, relay, backend }) => {
      for (const [i, c] of CASES.entries()) {
        await drag(page, c.from, c.to);
        await until(() => sent(relay, 'reorder_groups').length === i + 1, c.why);
        assert.deepEqual(sent(relay, 'reorder_groups')[i], c.order, c.why);
        await redrawn(page);
        assert.deepEqual(await backend.call('list_groups'), c.order, 'stored');
        assert.deepEqual(
          (await readList(page)).filter((l) => l.startsWith('G ')).map((l) => l.split(' ')[1]),
          c.order,
          'drawn',
        );
      }
      await quiet(relay);
      const mark = relay.names().length;
      await drag(page, 'G:B', 'G:B');
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(relay.names().slice(mark), []);
    }));
});
