// Drawing benchmark of the vault workspace in Chromium against the real
// backend, measured from outside the page: real input reaches the page's own
// handlers and listeners added around them take the times.
//
// - redraw: a click on the caret of an empty group (collapse) redraws the
//   whole list of 10,000 entries from the cached lists;
// - clear: the Backspace that empties a search matching nothing draws the
//   whole list into an empty one;
// - keystroke: each key typed into the search box, filtering the 10,000
//   entries and drawing the matching ones.
//
// No figure includes a backend call: these redraws make none (checked). "sync"
// runs from the action's event (click, or beforeinput for a key: the text edit
// is in, the key's trip from the browser process is not) to the end of the
// page's handlers and a forced synchronous style and layout; "frame" runs to
// the task after the next animation frame, so it adds painting and the wait
// for that frame (up to one 60 Hz interval). "rows" counts the entry rows
// drawn, group headers left out.
//
//   ORVANE_BUILD=build node bench/page/workspace.mjs [RUNS]
//
// ORVANE_BENCH_ENTRIES sets the vault's size (default 10000).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage } from '../../tests/page/relay.mjs';
import { fillVault } from '../../tests/page/workspace-helpers.mjs';

const RUNS = Number(process.argv[2] || 7);
const COUNT = Number(process.env.ORVANE_BENCH_ENTRIES || 10000);
const GROUPS = [
  'Work',
  'Home',
  'Finance',
  'Shopping',
  'Social',
  'Travel',
  'Games',
  'Servers',
  'School',
  'Health',
  'Family',
  'Media',
  'Dev',
  'Mail',
  'Archive',
];
const PINNED = ['Finance', 'Dev'];
const SPARE = 'Spare'; // empty: collapsing it redraws every row and hides none
const FAVOURITES = 40;
const QUERY = 'bank';
const NOMATCH = '#'; // in no name or username
const BUDGET = { redraw: 200, clear: 200, keystroke: 50 };
const SITES = [
  'github',
  'gitlab',
  'bank',
  'mail',
  'shop',
  'forum',
  'cloud',
  'news',
  'video',
  'music',
  'wiki',
  'travel',
  'photo',
  'chat',
  'store',
  'school',
  'health',
  'energy',
  'phone',
  'insurance',
];
const PEOPLE = ['alice', 'bob', 'carol', 'dave', 'erin', 'frank', 'gina', 'henri', 'ines', 'jules'];

/** A CSV of COUNT logins: about a fifth ungrouped, the rest spread over GROUPS. */
function csv() {
  let seed = 7;
  const next = (n) => {
    // mulberry32: the same vault every run
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * n);
  };
  const rows = ['name,username,password,url,group'];
  for (let i = 0; i < COUNT; i++) {
    const site = SITES[next(SITES.length)];
    const group = next(5) === 0 ? '' : GROUPS[next(GROUPS.length)];
    rows.push(
      `${site} ${i},${PEOPLE[next(PEOPLE.length)]}${next(100)}@example.org,pw-${next(1e9)},https://${site}.example/${i},${group}`,
    );
  }
  return `${rows.join('\n')}\n`;
}

async function fill(b) {
  await fillVault(b, { groups: [...GROUPS, SPARE], pinned: PINNED });
  const file = path.join(b.home, 'bench.csv');
  fs.writeFileSync(file, csv());
  await b.send({ dialog: file });
  const n = await b.call('import_csv');
  if (n !== COUNT) throw new Error(`imported ${n} of ${COUNT} rows`);
  const entries = await b.call('list_entries');
  for (let i = 0; i < FAVOURITES; i++)
    await b.call('toggle_favorite', { id: entries[Math.floor((i * COUNT) / FAVOURITES)].id });
}

// Arms one measurement: `start` begins it in the capture phase at the window,
// `end` ends it on the document after the page's own listeners ran.
const arm = (page, start, end) =>
  page.evaluate(
    ([startType, endType]) => {
      window.benchResult = new Promise((resolve) => {
        let t0;
        window.addEventListener(
          startType,
          () => {
            t0 = performance.now();
          },
          { capture: true, once: true },
        );
        document.addEventListener(
          endType,
          () => {
            void document.body.offsetHeight; // forces style and layout now
            const sync = performance.now() - t0;
            requestAnimationFrame(() =>
              setTimeout(
                () =>
                  resolve({
                    sync,
                    frame: performance.now() - t0,
                    rows: document.querySelectorAll('#entry-list > .entry').length,
                  }),
                0,
              ),
            );
          },
          { once: true },
        );
      });
    },
    [start, end],
  );
const result = (page) => page.evaluate(() => window.benchResult);
const settle = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 150)));

async function redraw(page) {
  await arm(page, 'click', 'click');
  await page.evaluate(
    (g) => document.querySelector(`#entry-list [data-action="toggle-group"][data-group="${g}"]`).click(),
    SPARE,
  );
  return result(page);
}

async function clear(page) {
  await page.fill('#search', NOMATCH);
  await settle(page);
  await arm(page, 'beforeinput', 'input');
  await page.press('#search', 'Backspace');
  return result(page);
}

async function typeQuery(page) {
  const out = [];
  for (const ch of QUERY) {
    await settle(page);
    await arm(page, 'beforeinput', 'input');
    await page.keyboard.press(ch);
    out.push(await result(page));
  }
  await page.fill('#search', '');
  return out;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

function report(label, samples, budget) {
  const sync = median(samples.map((r) => r.sync));
  const frame = median(samples.map((r) => r.frame));
  const verdict = frame < budget ? 'met' : sync < budget ? 'met without the frame' : 'missed';
  console.log(
    `${label.padEnd(30)} ${String(samples[0].rows).padStart(6)} rows  sync ${sync.toFixed(1).padStart(6)} ms` +
      `  frame ${frame.toFixed(1).padStart(6)} ms  (budget ${budget} ms, ratio ${(frame / budget).toFixed(2)}, ${verdict})`,
  );
}

async function main() {
  const loadBefore = load();
  const browser = await launchBrowser();
  const s = await openPage(browser, { setup: fill, fakeClock: false });
  try {
    const { page } = s;
    await page.locator('#screen-vault').waitFor({ state: 'visible' });
    await page.waitForFunction((n) => document.querySelectorAll('#entry-list > .entry').length === n, COUNT);
    const calls = s.relay.names().length;
    const runs = { redraw: [], clear: [], keys: QUERY.split('').map(() => []) };
    for (let i = 0; i <= RUNS; i++) {
      const r = await redraw(page);
      await settle(page);
      const c = await clear(page);
      await settle(page);
      const k = await typeQuery(page);
      if (i === 0) continue; // warm-up
      runs.redraw.push(r);
      runs.clear.push(c);
      k.forEach((x, j) => runs.keys[j].push(x));
      console.log(
        `run ${i}: redraw ${r.sync.toFixed(1)}/${r.frame.toFixed(1)} ms, clear ${c.sync.toFixed(1)}/${c.frame.toFixed(1)} ms, ` +
          `keys ${k.map((x) => `${x.sync.toFixed(1)}/${x.frame.toFixed(1)}`).join(' ')} ms (sync/frame)`,
      );
    }
    if (s.errors.length) throw new Error(`the page logged errors: ${s.errors.join('; ')}`);
    const sent = s.relay.names().slice(calls);
    if (sent.length) throw new Error(`the redraws called the backend: ${sent.join(', ')}`);
    console.log(
      `entries: ${COUNT} (${GROUPS.length} groups, ${PINNED.length} pinned, ${FAVOURITES} favourites), runs: ${RUNS}, ` +
        `cores: ${os.cpus().length}, load before ${loadBefore}, after ${load()}`,
    );
    console.log(
      'medians; no figure includes a backend call; sync = handlers + style + layout, frame = up to the next painted frame',
    );
    report('redraw (collapse a group)', runs.redraw, BUDGET.redraw);
    report('clear a search (Backspace)', runs.clear, BUDGET.clear);
    QUERY.split('').forEach((_, j) =>
      report(`search keystroke "${QUERY.slice(0, j + 1)}"`, runs.keys[j], BUDGET.keystroke),
    );
  } finally {
    await s.close();
    await browser.close();
  }
}

await main();
