// The vault workspace's entry list: favourites, groups and ungrouped entries,
// the search, the row and group menus.
import { $, closeAllMenus, drop, el, icon, invoke, menuItem, openMenu, replaceMenu } from './dom.js';
import { on } from './events.js';
import { wireListKeys } from './list-keys.js';
import { clearWindow, itemCount, reveal, setItems, wireWindow } from './list-window.js';
import { keyMatches, searchKey } from './pure/search.js';
import { refreshLevel } from './look.js';
import { clearSelection, state } from './state.js';
import { errText, t } from './translate.js';
import { renderDetail, selectEntry } from './workspace-detail.js';
import { openModal } from './workspace-editor.js';
import { doDeleteGroup, isFolded, openGroupModal, toggleGroup, toggleGroupFavorite } from './workspace-groups.js';
import { setPwnedIndicator } from './workspace-health.js';

let filterText = '';

// Loads what the workspace draws; the list and detail pane draw from these.
// The four are asked at once, so their round trips overlap, and taken in
// order: a failure still stops the refresh at its step.
export async function renderVault() {
  const level = refreshLevel();
  const asked = ['list_groups', 'list_group_favorites', 'list_entries'].map((cmd) => invoke(cmd));
  // After a failure the answers still unread are dropped, failed or not.
  for (const p of asked) p.catch(drop);
  const [groups, favGroups, entries] = asked;
  await level;
  state.groups = await groups;
  fullList = null;
  state.favGroups = await favGroups;
  state.entries = await entries;
  drawEntries();
  renderDetail();
  // The search's lowered texts wait for the painted frame: the first
  // keystroke finds them made, the list's drawing does not wait for them.
  const loaded = state.entries;
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (state.entries === loaded) keysOf(loaded);
    }, 0),
  );
}

// Rows are clones of one row built once: at thousands of entries, cloning
// costs about half of building each row's nodes (and their script wrappers).
let entryRowModel = null;

function entryRowTemplate() {
  if (entryRowModel) return entryRowModel;
  const li = el('li', 'entry');
  li.dataset.action = 'select';
  li.setAttribute('role', 'treeitem');
  li.append(el('span', 'entry__name'));
  const actions = el('div', 'entry__actions');
  const btn = el('button', 'entry__menu-btn');
  btn.type = 'button';
  btn.dataset.action = 'entry-menu';
  // The list is the one Tab stop; the menu key opens this menu.
  btn.tabIndex = -1;
  btn.setAttribute('aria-label', 'Actions');
  btn.append(icon('dots'));
  const menu = el('div', 'menu');
  menu.hidden = true;
  actions.append(btn, menu);
  li.append(actions);
  entryRowModel = li;
  return li;
}

function buildEntryRow(entry, grouped, draggable) {
  const li = entryRowTemplate().cloneNode(true);
  const selected = entry.id === state.selectedEntryId;
  if (selected) li.classList.add('is-selected');
  li.setAttribute('aria-selected', String(selected));
  if (grouped) li.classList.add('entry--grouped');
  li.setAttribute('aria-level', grouped ? '2' : '1');
  li.dataset.id = entry.id;
  li.draggable = draggable;
  li.firstChild.textContent = entry.name;
  li.lastChild.firstChild.dataset.id = entry.id;
  if (entry.favorite) li.prepend(icon('star', 'entry__star'));
  return li;
}

function buildGroupHeader(name, count, collapsed, draggable) {
  const li = el('li', 'group');
  if (collapsed) li.classList.add('is-collapsed');
  li.setAttribute('role', 'treeitem');
  li.setAttribute('aria-expanded', String(!collapsed));
  li.dataset.group = name;
  li.draggable = draggable;
  const toggle = el('button', 'group__toggle');
  toggle.type = 'button';
  toggle.dataset.action = 'toggle-group';
  toggle.dataset.group = name;
  toggle.tabIndex = -1;
  toggle.append(icon('caret', 'group__caret'));
  if (state.favGroups.includes(name)) toggle.append(icon('star', 'group__star'));
  toggle.append(el('span', 'group__name', name), el('span', 'group__count', String(count)));
  const actions = el('div', 'group__actions');
  const btn = el('button', 'group__menu-btn');
  btn.type = 'button';
  btn.dataset.action = 'group-menu';
  btn.dataset.group = name;
  btn.tabIndex = -1;
  btn.setAttribute('aria-label', 'Actions du groupe');
  btn.append(icon('dots'));
  const menu = el('div', 'menu');
  menu.hidden = true;
  actions.append(btn, menu);
  li.append(toggle, actions);
  return li;
}

function buildFavHeader(count) {
  const li = el('li', 'group group--fav');
  li.setAttribute('role', 'treeitem');
  const block = el('div', 'group__toggle group__toggle--static');
  block.append(
    icon('star', 'group__star'),
    el('span', 'group__name', t('fav.title')),
    el('span', 'group__count', String(count)),
  );
  li.append(block);
  return li;
}

// The lowered name and user name of each entry, made once per list load.
let searchKeys = { of: null, keys: [] };

function keysOf(entries) {
  if (searchKeys.of !== entries) searchKeys = { of: entries, keys: entries.map(searchKey) };
  return searchKeys.keys;
}

// The list's sequence holds the entries themselves as rows and one of these
// per header: no object per row at every redraw.
class Header {
  constructor(name, count, collapsed) {
    this.name = name; // null for the Favorites header
    this.count = count;
    this.collapsed = collapsed;
    this.key = name === null ? 'f' : `g:${name}`;
  }
}

// The drawn sequence's ungrouped rows stand at [looseFrom, looseTo); drawn
// rows are draggable outside a search.
let looseFrom = 0;
let looseTo = 0;
let draggable = true;

const keyOf = (item) => (item instanceof Header ? item.key : `e:${item.id}`);

function buildItem(item, index) {
  if (!(item instanceof Header)) return buildEntryRow(item, index < looseFrom || index >= looseTo, draggable);
  if (item.name === null) return buildFavHeader(item.count);
  return buildGroupHeader(item.name, item.count, item.collapsed, draggable);
}

const append = (to, from) => {
  for (const x of from) to.push(x);
};

// The whole list's sequence while the lists stay as they were: clearing the
// search draws it again instead of building it anew.
let fullList = null;

/**
 * The list in drawing order: Favorites, ungrouped rows, then each group's
 * header and rows. `same` says the lists are unchanged since the last call.
 */
function listItems(same) {
  if (same && filterText === '' && fullList) {
    ({ looseFrom, looseTo } = fullList);
    draggable = true;
    return fullList.items;
  }
  if (!same) fullList = null;
  const searching = filterText.trim() !== '';
  const q = filterText.toLowerCase();
  const keys = filterText ? keysOf(state.entries) : null;
  const favs = [];
  const loose = [];
  // An entry whose group is not in the vault's list counts as ungrouped.
  const byGroup = new Map(state.groups.map((g) => [g, []]));
  const all = state.entries;
  for (let i = 0; i < all.length; i++) {
    const e = all[i];
    if (keys && !keyMatches(keys[i], q)) continue;
    if (!searching && e.favorite) {
      favs.push(e);
      continue;
    }
    const members = e.group === '' ? undefined : byGroup.get(e.group);
    if (members) members.push(e);
    else loose.push(e);
  }
  const items = [];
  if (favs.length) {
    items.push(new Header(null, favs.length, false));
    append(items, favs);
  }
  looseFrom = items.length;
  append(items, loose);
  looseTo = items.length;
  draggable = !searching;
  const pinned = new Set(state.favGroups);
  const order = searching
    ? state.groups
    : [...state.groups.filter((g) => pinned.has(g)), ...state.groups.filter((g) => !pinned.has(g))];
  for (const name of order) {
    const members = byGroup.get(name);
    if (searching && !members.length) continue;
    const collapsed = !searching && isFolded(name);
    items.push(new Header(name, members.length, collapsed));
    if (!collapsed) append(items, members);
  }
  if (filterText === '') fullList = { items, looseFrom, looseTo };
  return items;
}

let searchFrame = 0;

/**
 * Redraws the list from the cached lists; `reveal` scrolls the selected row
 * into view, `same` says only the search changed since the last drawing.
 */
export function drawEntries({ reveal: showSelected = false, same = false } = {}) {
  if (searchFrame) cancelAnimationFrame(searchFrame);
  searchFrame = 0;
  // Left alone when already empty: a change would make the list's layout stale.
  const err = $('vault-err');
  if (err.textContent) err.textContent = '';
  const items = listItems(same);
  setItems(items, buildItem, keyOf);
  $('vault-empty').hidden = itemCount() > 0;
  const selected = showSelected && state.entries.find((e) => e.id === state.selectedEntryId);
  if (selected) reveal(items.indexOf(selected));
}

// Keystrokes that come within one frame make one drawing.
function onSearch(e) {
  filterText = e.target.value;
  if (!searchFrame) searchFrame = requestAnimationFrame(() => drawEntries({ reveal: true, same: true }));
}

function entryMenuItem(label, action, id, danger) {
  const b = menuItem(label, action, danger);
  b.dataset.id = id;
  return b;
}

function groupMenuItem(label, action, group, danger) {
  const b = menuItem(label, action, danger);
  b.dataset.group = group;
  return b;
}

function toggleEntryMenu(btn) {
  const id = btn.dataset.id;
  openMenu(btn, [
    entryMenuItem(t('btn.edit'), 'edit-entry-row', id),
    entryMenuItem(t('btn.delete'), 'delete-entry-row', id, true),
  ]);
}

function toggleGroupMenu(btn) {
  const g = btn.dataset.group;
  openMenu(btn, [
    groupMenuItem(t(state.favGroups.includes(g) ? 'group.unpin' : 'group.pin'), 'toggle-group-fav', g),
    groupMenuItem(t('btn.rename'), 'rename-group', g),
    groupMenuItem(t('btn.delete'), 'delete-group', g, true),
  ]);
}

function onListClick(e) {
  const target = e.target.closest('[data-action]');
  if (!target || !$('entry-list').contains(target)) return;
  const { id, group } = target.dataset;
  const menu = target.closest('.menu');
  switch (target.dataset.action) {
    case 'select':
      selectEntry(id);
      break;
    case 'entry-menu':
      toggleEntryMenu(target);
      break;
    case 'edit-entry-row':
      closeAllMenus();
      startEditEntry(id);
      break;
    case 'delete-entry-row':
      replaceMenu(menu, [
        entryMenuItem(t('btn.confirm'), 'confirm-del-row', id, true),
        entryMenuItem(t('btn.cancel'), 'cancel-del-row', id),
      ]);
      break;
    case 'confirm-del-row':
      closeAllMenus();
      deleteEntryById(id);
      break;
    case 'cancel-del-row':
      closeAllMenus();
      break;
    case 'toggle-group':
      toggleGroup(group);
      break;
    case 'group-menu':
      toggleGroupMenu(target);
      break;
    case 'toggle-group-fav':
      closeAllMenus();
      toggleGroupFavorite(group);
      break;
    case 'rename-group':
      closeAllMenus();
      openGroupModal(group);
      break;
    case 'delete-group':
      replaceMenu(menu, [
        groupMenuItem(t('btn.delete'), 'confirm-del-group', group, true),
        groupMenuItem(t('btn.cancel'), 'cancel-del-group', group),
      ]);
      break;
    case 'confirm-del-group':
      closeAllMenus();
      doDeleteGroup(group);
      break;
    case 'cancel-del-group':
      closeAllMenus();
      break;
    default:
      break;
  }
}

// A click outside any actions block closes the menus; a target the click
// already removed (the replaced Delete item) is not outside.
function onDocumentClick(e) {
  if (!e.target.isConnected) return;
  if (e.target.closest('.group__actions, .entry__actions, .detail__actions, .setting__actions')) return;
  closeAllMenus();
}

async function startEditEntry(id) {
  const entry = state.entries.find((e) => e.id === id);
  if (!entry) return;
  let password;
  try {
    password = await invoke('reveal_password', { id });
  } catch (e) {
    $('vault-err').textContent = errText(e);
    return;
  }
  openModal(entry, password);
}

async function deleteEntryById(id) {
  $('vault-err').textContent = '';
  let failure = '';
  try {
    await invoke('delete_entry', { id });
  } catch (e) {
    failure = errText(e);
  }
  if (id === state.selectedEntryId) clearSelection();
  setPwnedIndicator(null);
  await renderVault().catch(drop);
  if (failure) $('vault-err').textContent = failure;
}

// What Enter does on an item: a row as its click, a group header folds.
function actOn(item) {
  if (!(item instanceof Header)) selectEntry(item.id);
  else if (item.name !== null) toggleGroup(item.name);
}

export function wireList() {
  const list = $('entry-list');
  list.addEventListener('click', onListClick);
  wireWindow();
  wireListKeys(actOn);
  $('search').addEventListener('input', onSearch);
  $('add-btn').addEventListener('click', () => openModal(null, ''));
  document.addEventListener('click', onDocumentClick);
  on('lang', () => {
    if (!$('screen-vault').hidden) {
      drawEntries();
      renderDetail();
    }
  });
  // The hidden workspace keeps nothing of the vault either.
  on('locked', (store) => {
    if (store !== 'vault') return;
    setPwnedIndicator('none');
    if (searchFrame) cancelAnimationFrame(searchFrame);
    searchFrame = 0;
    searchKeys = { of: null, keys: [] };
    fullList = null;
    clearWindow();
    for (const id of ['detail', 'f-group', 'health-body']) $(id).replaceChildren();
  });
}
