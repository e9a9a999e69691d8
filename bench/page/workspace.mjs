// Drawing benchmark of the vault workspace in Chromium against the real
// backend. The figures and their targets are measured in the page by
// measure.js (shared with webkit.py, the same figures in the program's own
// WebKitGTK view); this side fills the vault, runs the rounds and reads the
// renderer's memory.
//
//   ORVANE_BUILD=build node bench/page/workspace.mjs [RUNS]
//
// ORVANE_BENCH_ENTRIES sets the vault's size (default 10000), ORVANE_BENCH_UNLOCKS
// the number of unlocks (default 3).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage } from '../../tests/page/relay.mjs';
import { PW, fillVault, importEntries } from '../../tests/page/workspace-helpers.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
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
const UNLOCKS = Number(process.env.ORVANE_BENCH_UNLOCKS || 3);

async function fill(b) {
  await fillVault(b, { groups: [...GROUPS, SPARE], pinned: PINNED });
  await importEntries(b, COUNT, GROUPS);
  const entries = await b.call('list_entries');
  for (let i = 0; i < FAVOURITES; i++)
    await b.call('toggle_favorite', { id: entries[Math.floor((i * COUNT) / FAVOURITES)].id });
  await b.call('lock_vault'); // the page starts locked: its memory before the first unlock
}

const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

/** PSS in MiB of each Chromium renderer started under `root` (this process). */
function renderers(root) {
  const out = new Map();
  const ps = execFileSync('ps', ['-e', '-o', 'pid=,ppid='])
    .toString()
    .trim()
    .split('\n')
    .map((l) => l.trim().split(/\s+/).map(Number));
  const mine = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of ps)
      if (mine.has(ppid) && !mine.has(pid)) {
        mine.add(pid);
        grew = true;
      }
  }
  for (const pid of mine) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const kib = Number(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
      out.set(pid, kib / 1024);
    } catch {
      /* gone */
    }
  }
  return out;
}

async function main() {
  const loadBefore = load();
  const browser = await launchBrowser();
  const s = await openPage(browser, { setup: fill, fakeClock: false });
  try {
    const { page } = s;
    await page.locator('#screen-unlock').waitFor({ state: 'visible' });
    await page.evaluate(fs.readFileSync(path.join(HERE, 'measure.js'), 'utf8'));
    await new Promise((r) => setTimeout(r, 2000));
    const before = renderers(process.pid);
    const unlocks = [];
    for (let i = 0; i < UNLOCKS; i++) unlocks.push(await page.evaluate((pw) => window.orvaneBench.unlock(pw), PW));
    await new Promise((r) => setTimeout(r, 2000));
    const after = renderers(process.pid);
    const [pid, pssAfter] = [...after].sort((a, b) => b[1] - a[1])[0];
    const rounds = [];
    for (let i = 0; i <= RUNS; i++) {
      const r = await page.evaluate((o) => window.orvaneBench.round(o), {
        spare: SPARE,
        query: QUERY,
        nomatch: NOMATCH,
        group: `Bench ${i}`,
      });
      if (i > 0) rounds.push(r); // the first is a warm-up
    }
    if (s.errors.length) throw new Error(`the page logged errors: ${s.errors.join('; ')}`);
    console.log(
      `Chromium: ${COUNT} entries (${GROUPS.length} groups, ${PINNED.length} pinned, ${FAVOURITES} favourites), ` +
        `rounds ${RUNS}, unlocks ${UNLOCKS}, cores ${os.cpus().length}, load before ${loadBefore}, after ${load()}`,
    );
    for (const line of await page.evaluate(([r, u, q]) => window.orvaneBench.table(r, u, q), [rounds, unlocks, QUERY]))
      console.log(line);
    const grown = pssAfter - (before.get(pid) ?? 0);
    console.log(
      `renderer PSS ${(before.get(pid) ?? 0).toFixed(1)} MiB before the unlock, ${pssAfter.toFixed(1)} MiB after: ` +
        `+${grown.toFixed(1)} MiB, ratio ${(grown / 40).toFixed(2)} to 40 MiB  ${grown <= 40 ? 'met' : 'MISSED'}`,
    );
  } finally {
    await s.close();
    await browser.close();
  }
}

await main();
