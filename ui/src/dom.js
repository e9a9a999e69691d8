// The bridge call and the DOM helpers every room uses.
export const bridge = window.orvane;
export const invoke = (name, args = {}) => bridge.invoke(name, args);
// The engine's own functions, not wrappers: a small function called a few
// hundred times at start is compiled by the optimising tier, which maps
// megabytes of the engine's compiler into the page's process.
export const $ = document.getElementById.bind(document);
export const root = document.documentElement;
export const drop = () => {};
export const has = Object.hasOwn;

const SVG_NS = 'http://www.w3.org/2000/svg';
const CLIPBOARD_CLEAR_MS = 20000;
const ICONS = {
  star: ['M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z'],
  dots: ['M12 6h.01M12 12h.01M12 18h.01'],
  caret: ['M9 6l6 6-6 6'],
  eye: ['M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z', 'M12 9a3 3 0 1 0 0 6 3 3 0 1 0 0-6z'],
  eyeOff: ['M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z', 'M12 9a3 3 0 1 0 0 6 3 3 0 1 0 0-6z', 'M4 4l16 16'],
  copy: ['M9 9h11v11H9z', 'M5 15H4V4h11v1'],
  check: ['M5 12.5l4.5 4.5L19 7'],
  lock: ['M6 11h12v9H6z', 'M8.5 11V8a3.5 3.5 0 0 1 7 0v3'],
  cross: ['M7 7l10 10M17 7 7 17'],
};

export function icon(name, cls) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  if (cls) svg.setAttribute('class', cls);
  for (const d of ICONS[name]) {
    const p = document.createElementNS(SVG_NS, 'path');
    p.setAttribute('d', d);
    svg.append(p);
  }
  return svg;
}

export function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A yes-or-no question to the backend; a rejection counts as no.
export async function answersTrue(cmd) {
  try {
    return (await invoke(cmd)) === true;
  } catch {
    return false;
  }
}

/**
 * Runs `task` with `btn` inactive, so a second press cannot start it again
 * (a system dialog stays open until answered); `label` (unless null) shows
 * meanwhile. The focus a disabled button drops comes back to it.
 */
export async function withButton(btn, label, task) {
  const text = btn.textContent;
  const focused = document.activeElement === btn;
  btn.disabled = true;
  if (label !== null) btn.textContent = label;
  try {
    return await task();
  } finally {
    btn.disabled = false;
    if (label !== null) btn.textContent = text;
    const active = document.activeElement;
    if (focused && (!active || active === document.body) && btn.isConnected) btn.focus();
  }
}

export function onEnter(elem, fn) {
  elem.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    fn();
  });
}

export function setSwitch(elem, on) {
  elem.classList.toggle('is-on', on);
  elem.setAttribute('aria-checked', on ? 'true' : 'false');
}

// A copied secret leaves the clipboard after a while.
export function scheduleClipboardClear() {
  setTimeout(() => invoke('clear_clipboard').catch(drop), CLIPBOARD_CLEAR_MS);
}

export function enhanceSelects() {
  for (const select of document.querySelectorAll('select.field')) {
    if (select.parentElement.classList.contains('select-wrap')) continue;
    const wrap = document.createElement('span');
    wrap.className = select.id === 'f-group' ? 'select-wrap select-wrap--full' : 'select-wrap';
    select.replaceWith(wrap);
    wrap.append(select);
    const arrow = document.createElement('span');
    arrow.className = 'select-wrap__arrow';
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    const line = document.createElementNS(SVG_NS, 'polyline');
    line.setAttribute('points', '6 9 12 15 18 9');
    svg.append(line);
    arrow.append(svg);
    wrap.append(arrow);
    // Dropping the focus turns the chevron back once a choice is made.
    select.addEventListener('change', () => select.blur());
  }
}

// ---- Menus ----

export function menuItem(label, action, danger) {
  const b = el('button', danger ? 'danger' : '', label);
  b.type = 'button';
  b.dataset.action = action;
  return b;
}

// Where the focus goes from a menu that closes: the list it belongs to, else its button.
function menuHome(menu) {
  return menu.closest('[role="tree"]') ?? menu.previousElementSibling;
}

export function closeAllMenus() {
  for (const m of document.querySelectorAll('.menu')) {
    if (m.hidden) continue;
    const hadFocus = m.contains(document.activeElement);
    m.hidden = true;
    if (hadFocus) menuHome(m)?.focus({ preventScroll: true });
  }
}

/** Shows a filled menu by its button, with the focus on its first item. */
export function showMenu(menu, btn) {
  menu.hidden = false;
  positionMenu(menu, btn);
  menu.querySelector('button')?.focus({ preventScroll: true });
}

/** Swaps a menu's items (a confirmation step); the focus stays in the menu. */
export function replaceMenu(menu, items) {
  menu.replaceChildren(...items);
  items[0]?.focus({ preventScroll: true });
}

// Up and Down walk the open menu's items; a scroll of any pane closes the
// menus, whose fixed place would leave their button behind.
export function wireMenus() {
  document.addEventListener('keydown', (e) => {
    const menu = e.target.closest?.('.menu');
    if (!menu || (e.key !== 'ArrowDown' && e.key !== 'ArrowUp')) return;
    e.preventDefault();
    const items = [...menu.querySelectorAll('button')];
    const at = items.indexOf(e.target);
    items[(at + (e.key === 'ArrowDown' ? 1 : -1) + items.length) % items.length]?.focus();
  });
  document.addEventListener(
    'scroll',
    (e) => {
      if (!(e.target instanceof Element && e.target.closest('.menu'))) closeAllMenus();
    },
    { capture: true, passive: true },
  );
}

export function positionMenu(menu, btn) {
  const r = btn.getBoundingClientRect();
  const h = menu.offsetHeight;
  const w = menu.offsetWidth;
  let top = r.bottom + 4;
  if (top + h > window.innerHeight - 8) top = r.top - h - 4;
  if (top < 8) top = 8;
  let left = r.right - w;
  if (left < 8) left = 8;
  menu.style.top = `${top}px`;
  menu.style.left = `${left}px`;
}

export function openMenu(btn, items) {
  const menu = btn.nextElementSibling;
  const wasHidden = menu.hidden;
  closeAllMenus();
  if (!wasHidden) return;
  menu.replaceChildren(...items);
  showMenu(menu, btn);
}
