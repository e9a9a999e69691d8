// Every dialog registers its close function here; Escape and the locks walk
// the registry in registration order instead of naming the dialogs.
const dialogs = [];

/** `escape`: Escape closes it; `locks`: the stores whose lock closes it. */
export function registerDialog(close, { escape = true, locks = [] } = {}) {
  dialogs.push({ close, escape, locks });
}

export function closeOnEscape() {
  for (const d of dialogs) if (d.escape) d.close();
}

export function closeForLock(store) {
  for (const d of dialogs) if (d.locks.includes(store)) d.close();
}

// ---- Focus: every `.modal` takes the focus when it shows, keeps Tab inside
// and gives the focus back to its opener when it hides. Watching the `hidden`
// attribute leaves the dialogs' own open and close code as it is. An element
// marked `data-focus-return` (the inline editor) only gives the focus back.

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]';
const shown = (node) => node.isConnected && node.getClientRects().length > 0;

function focusables(scope) {
  return [...scope.querySelectorAll(FOCUSABLE)].filter(
    (node) => !node.disabled && node.getAttribute('tabindex') !== '-1' && shown(node),
  );
}

// The topmost showing dialog: they share one layer, so the later in the page draws above.
function topModal() {
  const open = [...document.querySelectorAll('.modal:not([hidden])')].filter(shown);
  return open[open.length - 1] ?? null;
}

// Its first field, else its main button, else its first control.
function firstTarget(modal) {
  const all = focusables(modal);
  const marked = all.find((node) => node.matches('[data-focus-first] .is-active'));
  return (
    marked ??
    all.find((node) => node.matches('input, select, textarea')) ??
    all.find((node) => node.matches('.btn--primary')) ??
    all[0] ??
    null
  );
}

// The last few focused elements: the opener is the latest outside the dialog.
const trail = [];
const openers = new WeakMap();

function onShown(modal) {
  const opener = [...trail].reverse().find((node) => !modal.contains(node) && node.isConnected);
  openers.set(modal, opener ?? null);
  if (!modal.classList.contains('modal') || modal.contains(document.activeElement)) return;
  firstTarget(modal)?.focus();
}

function onHidden(modal) {
  const opener = openers.get(modal);
  openers.delete(modal);
  const active = document.activeElement;
  if (active && active !== document.body && !modal.contains(active) && shown(active)) return;
  const under = topModal();
  if (opener && shown(opener) && !opener.disabled && (!under || under.contains(opener))) opener.focus();
  else if (under) firstTarget(under)?.focus();
}

function onTab(e) {
  if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
  const modal = topModal();
  if (!modal) return;
  const all = focusables(modal);
  if (!all.length) return;
  e.preventDefault();
  const at = all.indexOf(document.activeElement);
  const step = e.shiftKey ? -1 : 1;
  const next = at < 0 ? (e.shiftKey ? all.length - 1 : 0) : (at + step + all.length) % all.length;
  all[next].focus();
}

// A focus that lands behind the open dialog (a screen taking its field) goes back into it.
function onFocusIn(e) {
  trail.push(e.target);
  if (trail.length > 8) trail.shift();
  const modal = topModal();
  if (modal && !modal.contains(e.target)) firstTarget(modal)?.focus();
}

export function wireDialogFocus() {
  const watched = document.querySelectorAll('.modal, [data-focus-return]');
  const observer = new MutationObserver((records) => {
    for (const r of records) {
      if (r.target.hidden === (r.oldValue !== null)) continue;
      if (r.target.hidden) onHidden(r.target);
      else onShown(r.target);
    }
  });
  for (const node of watched)
    observer.observe(node, { attributes: true, attributeFilter: ['hidden'], attributeOldValue: true });
  document.addEventListener('keydown', onTab);
  document.addEventListener('focusin', onFocusIn);
}
