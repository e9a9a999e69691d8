// The entry list drawn as a window: of its flat sequence of items only those
// in view plus a margin exist as `li` elements; the list's padding stands in
// for the others, so the scroll height stays that of the whole list.
import { $, closeAllMenus, positionMenu } from './dom.js';

// Items drawn beyond each edge of the view; a redraw comes once the view is
// within half of it from the drawn edge.
const MARGIN = 30;

let items = [];
let build = null;
let keyOf = null;
let drawn = { first: 0, last: 0 };
// Run after each drawing, so marks that follow an item (the keyboard's) reach its new `li`.
let afterDraw = () => {};

const list = () => $('entry-list');
// Read once: asking the style at every drawing would recompute it there.
let height = 0;
const itemHeight = () => height || (height = parseFloat(getComputedStyle(list()).getPropertyValue('--item-height')));

// A hidden list has no height yet: draw as much as the window could show.
// Never more: while the page lays out, the list may take its rows' height,
// and each drawing would make it taller.
const viewHeight = () => Math.min(list().clientHeight || window.innerHeight, window.innerHeight);

function viewRange(h) {
  const ul = list();
  const view = viewHeight();
  const top = Math.min(ul.scrollTop, Math.max(0, items.length * h - view));
  return {
    top,
    first: Math.floor(top / h),
    last: Math.min(items.length, Math.ceil((top + view) / h)),
  };
}

/**
 * Takes a new sequence, the builder of an item's `li` (given the item and its
 * position) and the item's key (the same for the same row or header across
 * redraws); draws the window.
 */
export function setItems(next, builder, key) {
  items = next;
  build = builder;
  keyOf = key;
  drawWindow(true);
}

export const itemCount = () => items.length;
export const itemAt = (index) => items[index];
export const indexOfKey = (key) => items.findIndex((item) => keyOf(item) === key);
export const keyAt = (index) => (index >= 0 && index < items.length ? keyOf(items[index]) : null);
/** The drawn `li` of the item with this key, or null when it lies outside the window. */
export const drawnItem = (key) => [...list().children].find((li) => li.itemKey === key && !li.hidden) ?? null;
/** Rows in one view, for paging. */
export const pageSize = () => Math.max(1, Math.floor(viewHeight() / itemHeight()));

export function onDrawn(fn) {
  afterDraw = fn;
}

/** Draws the items around the view; unless `force`, only when the view nears the drawn edge. */
export function drawWindow(force = false) {
  const ul = list();
  const h = itemHeight();
  const view = viewRange(h);
  const slack = MARGIN / 2;
  if (
    !force &&
    drawn.first <= Math.max(0, view.first - slack) &&
    drawn.last >= Math.min(items.length, view.last + slack)
  )
    return;
  const first = Math.max(0, view.first - MARGIN);
  const last = Math.min(items.length, view.last + MARGIN);
  // An open menu moves to its row's new `li`; it closes when the row leaves.
  const menu = ul.querySelector('.menu:not([hidden])');
  const menuKey = menu && menu.closest('li').itemKey;
  // The row being dragged must stay in the page, or its drag end never reaches the list.
  const dragged = ul.querySelector('li.is-dragging');
  let menuBtn = null;
  let draggedDrawn = false;
  const out = [];
  for (let i = first; i < last; i++) {
    const key = keyOf(items[i]);
    if (dragged && dragged.itemKey === key) {
      dragged.hidden = false;
      out.push(dragged);
      draggedDrawn = true;
      continue;
    }
    const li = build(items[i], i);
    li.itemKey = key;
    if (menuKey === key) {
      const fresh = li.querySelector('.menu');
      fresh.replaceWith(menu);
      menuBtn = menu.previousElementSibling;
    }
    out.push(li);
  }
  if (dragged && !draggedDrawn) {
    dragged.hidden = true;
    out.push(dragged);
  }
  if (menu && !menuBtn) closeAllMenus();
  ul.style.setProperty('--before', `${first * h}px`);
  ul.style.setProperty('--after', `${(items.length - last) * h}px`);
  ul.replaceChildren(...out);
  drawn = { first, last };
  if (menuBtn) positionMenu(menu, menuBtn);
  afterDraw();
}

/** Scrolls the list just enough to show the item at `index`, as `scrollIntoView` would. */
export function reveal(index) {
  if (index < 0) return;
  const ul = list();
  const h = itemHeight();
  const top = index * h;
  const view = ul.clientHeight;
  if (!view) return;
  if (top < ul.scrollTop) ul.scrollTop = top;
  else if (top + h > ul.scrollTop + view) ul.scrollTop = top + h - view;
  else return;
  drawWindow();
}

/** Empties the list and forgets its items (the lock). */
export function clearWindow() {
  items = [];
  drawn = { first: 0, last: 0 };
  const ul = list();
  ul.replaceChildren();
  ul.style.removeProperty('--before');
  ul.style.removeProperty('--after');
  afterDraw();
}

export function wireWindow() {
  const ul = list();
  ul.addEventListener('scroll', () => {
    closeAllMenus();
    drawWindow();
  });
  new ResizeObserver(() => drawWindow()).observe(ul);
}
