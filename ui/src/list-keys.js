// The entry list from the keyboard: one Tab stop (a tree whose active item is
// named by aria-activedescendant), the arrows moving through rows and group
// headers, Enter or Space acting as a click, the menu key opening the item's
// menu. The active item is kept by its key, so it outlives the window's redraws.
import { $ } from './dom.js';
import { on } from './events.js';
import { drawnItem, indexOfKey, itemAt, itemCount, keyAt, onDrawn, pageSize, reveal } from './list-window.js';
import { state } from './state.js';
import { t } from './translate.js';

const ACTIVE_ID = 'entry-list-active';
let activeKey = null;
let act = null;

const list = () => $('entry-list');

function mark() {
  const ul = list();
  for (const li of ul.querySelectorAll(`#${ACTIVE_ID}`)) {
    li.removeAttribute('id');
    li.classList.remove('is-active');
  }
  const li = activeKey === null ? null : drawnItem(activeKey);
  if (li) {
    li.id = ACTIVE_ID;
    li.classList.add('is-active');
    ul.setAttribute('aria-activedescendant', ACTIVE_ID);
  } else {
    ul.removeAttribute('aria-activedescendant');
  }
}

function moveTo(index) {
  const count = itemCount();
  if (!count) return;
  const at = Math.max(0, Math.min(count - 1, index));
  activeKey = keyAt(at);
  reveal(at);
  mark();
}

// The item that was active if still listed, else the selected entry, else the first.
function activeIndex() {
  const at = activeKey === null ? -1 : indexOfKey(activeKey);
  if (at >= 0) return at;
  const selected = state.selectedEntryId === null ? -1 : indexOfKey(`e:${state.selectedEntryId}`);
  return selected >= 0 ? selected : 0;
}

function openItemMenu() {
  const li = drawnItem(activeKey);
  li?.querySelector('.entry__menu-btn, .group__menu-btn')?.click();
}

function onKeydown(e) {
  const ul = list();
  if (e.target !== ul || e.altKey || e.ctrlKey || e.metaKey) return;
  const at = activeIndex();
  const item = itemAt(at);
  const header = item && !('id' in item);
  const steps = {
    ArrowDown: at + 1,
    ArrowUp: at - 1,
    Home: 0,
    End: itemCount() - 1,
    PageDown: at + pageSize(),
    PageUp: at - pageSize(),
  };
  let handled = true;
  if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) openItemMenu();
  else if (e.shiftKey) handled = false;
  else if (e.key in steps) moveTo(steps[e.key]);
  else if (e.key === 'Enter' || e.key === ' ') {
    moveTo(at);
    if (item) act(item);
  } else if (header && item.name !== null && (e.key === 'ArrowRight' || e.key === 'ArrowLeft')) {
    if (item.collapsed === (e.key === 'ArrowRight')) act(item);
  } else handled = false;
  if (!handled) return;
  e.preventDefault();
  ul.classList.add('is-keyed');
}

/** `onAct(item)` does what a click on the item does: select a row, fold a group. */
export function wireListKeys(onAct) {
  act = onAct;
  const ul = list();
  ul.tabIndex = 0;
  ul.setAttribute('role', 'tree');
  ul.addEventListener('keydown', onKeydown);
  ul.addEventListener('focus', () => {
    if (itemCount()) moveTo(activeIndex());
  });
  // A click makes its item the active one, and the ring waits for the next key.
  ul.addEventListener('mousedown', (e) => {
    ul.classList.remove('is-keyed');
    const li = e.target.closest('li');
    if (li && li.parentElement === ul && li.itemKey) {
      activeKey = li.itemKey;
      mark();
    }
  });
  onDrawn(mark);
  const label = () => ul.setAttribute('aria-label', t('tab.passwords'));
  label();
  on('lang', label);
  on('locked', (store) => {
    if (store === 'vault') activeKey = null;
  });
}
