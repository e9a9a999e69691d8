// Shared set-up for the workspace page tests: a vault filled through the real
// backend, and a compact reading of the drawn entry list.
import fs from 'node:fs';
import path from 'node:path';
import { I18N } from '../../ui/i18n.js';
import { inPage } from './relay.mjs';

export const PW = 'correct horse';

/** The detail pane draws again once a login's password has come; a menu opened before would close. */
export const detailLoaded = (page) =>
  page.locator('#detail .detail__label', { hasText: I18N['detail.strength'].fr }).waitFor();

export const login = (name, extra = {}) => ({
  name,
  username: '',
  password: '',
  url: '',
  note: '',
  group: '',
  kind: 'login',
  fields: [],
  ...extra,
});

/**
 * Creates an unlocked vault with `groups` and `items` ({name, ...input, favorite}).
 * Resolves with a map name -> id.
 */
export async function fillVault(b, { groups = [], items = [], pinned = [] } = {}) {
  await b.call('create_vault', { masterPassword: PW, level: 'normal', withRecovery: false });
  for (const g of groups) await b.call('create_group', { name: g });
  for (const g of pinned) await b.call('toggle_group_favorite', { name: g });
  const ids = {};
  for (const { favorite, ...input } of items) {
    ids[input.name] = await b.call('add_entry', { input: login(input.name, input) });
    if (favorite) await b.call('toggle_favorite', { id: ids[input.name] });
  }
  return ids;
}

/** A page on a vault filled with `vault` (then `options.setup`), from its workspace on. */
export const vaultPage = (browser, vault, body, options = {}) =>
  inPage(
    browser,
    {
      ...options,
      setup: async (b) => {
        await fillVault(b, vault);
        if (options.setup) await options.setup(b);
      },
    },
    async (s) => {
      await s.screen('screen-vault');
      await body(s);
    },
  );

/** The list as lines: "F Favoris 2", "G NAME 3 collapsed", "  name" (indented = grouped), "* " for a star. */
export function readList(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#entry-list > li')].map((li) => {
      if (li.classList.contains('group--fav'))
        return `F ${li.querySelector('.group__name').textContent} ${li.querySelector('.group__count').textContent}`;
      if (li.classList.contains('group')) {
        const star = li.querySelector('.group__star') ? '*' : '';
        return `G ${star}${li.dataset.group} ${li.querySelector('.group__count').textContent}${li.classList.contains('is-collapsed') ? ' collapsed' : ''}`;
      }
      const star = li.querySelector('.entry__star') ? '*' : '';
      return `${li.classList.contains('entry--grouped') ? '  ' : ''}${star}${li.querySelector('.entry__name').textContent}`;
    }),
  );
}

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

/** A CSV of `count` logins named "SITE INDEX": about a fifth ungrouped, the rest spread over `groups`. */
export function vaultCsv(count, groups) {
  let seed = 7;
  const next = (n) => {
    // mulberry32: the same vault every run
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * n);
  };
  const rows = ['name,username,password,url,group'];
  for (let i = 0; i < count; i++) {
    const site = SITES[next(SITES.length)];
    const group = next(5) === 0 ? '' : groups[next(groups.length)];
    rows.push(
      `${site} ${i},${PEOPLE[next(PEOPLE.length)]}${next(100)}@example.org,pw-${next(1e9)},https://${site}.example/${i},${group}`,
    );
  }
  return `${rows.join('\n')}\n`;
}

/** Fills an unlocked vault that has `groups` with `count` entries through the CSV import. */
export async function importEntries(b, count, groups) {
  if (!count) return;
  const file = path.join(b.home, `import-${count}.csv`);
  fs.writeFileSync(file, vaultCsv(count, groups));
  await b.send({ dialog: file });
  const n = await b.call('import_csv');
  if (n !== count) throw new Error(`imported ${n} of ${count} rows`);
  fs.rmSync(file);
}
