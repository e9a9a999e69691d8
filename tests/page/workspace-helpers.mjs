// Shared set-up for the workspace page tests: a vault filled through the real
// backend, and a compact reading of the drawn entry list.
import { I18N } from '../../ui/i18n.js';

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
