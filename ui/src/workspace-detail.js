// The vault workspace's detail pane: the selected entry, its secrets on
// request, copying, favourites and the breach check.
import {
  $,
  closeAllMenus,
  drop,
  el,
  icon,
  invoke,
  menuItem,
  openMenu,
  replaceMenu,
  scheduleClipboardClear,
  withButton,
} from './dom.js';
import { timeAgo } from './pure/format.js';
import { passwordIsOld } from './pure/renewal.js';
import { passwordStrength } from './pure/strength.js';
import { pwRotateMonths } from './settings-maintenance.js';
import { clearSelection, state } from './state.js';
import { errText, t } from './translate.js';
import { leaveEditor, openModal } from './workspace-editor.js';
import { setPwnedIndicator } from './workspace-health.js';
import { drawEntries, renderVault } from './workspace-list.js';

const DOTS = '\u2022'.repeat(12);
const STRENGTH_COLORS = ['#e0483f', '#e0902f', '#cbb52f', '#3fa85f'];
const COPY_TICK_MS = 1500;
let revealedFields = new Set();

const nowSeconds = () => Math.floor(Date.now() / 1000);

function relativeTime(ts) {
  const ago = timeAgo(ts, nowSeconds());
  return ago === null ? null : t(ago.key, ago.vars);
}

function strengthValue(pw) {
  const score = passwordStrength(pw);
  const wrap = el('div', 'detail__strength');
  const bar = el('div', 'strength__bar');
  for (let i = 0; i < 4; i++) {
    const seg = el('span', 'strength__seg');
    if (i <= score) seg.style.background = STRENGTH_COLORS[score];
    bar.append(seg);
  }
  const label = el('span', 'strength__label', t(`strength.${score}`));
  label.style.color = STRENGTH_COLORS[score];
  wrap.append(bar, label);
  return wrap;
}

function isEntryPwOld(entry) {
  return passwordIsOld(entry, pwRotateMonths(), nowSeconds());
}

function detailIcon(action, name, label) {
  const b = el('button', 'detail__ico');
  b.type = 'button';
  b.dataset.action = action;
  b.setAttribute('aria-label', label);
  b.title = label;
  b.append(icon(name));
  return b;
}

function detailField(label, value) {
  const row = el('div', 'detail__field');
  row.append(el('div', 'detail__label', label), value);
  return row;
}

function identBlock(username) {
  const row = el('div', 'detail__copyrow');
  row.append(el('span', 'detail__ident', username), detailIcon('copy-username', 'copy', "Copier l'identifiant"));
  return row;
}

function passwordBlock() {
  const row = el('div', 'detail__pw');
  const shown = state.detailRevealed && state.detailPassword !== null;
  row.append(
    el('span', 'detail__pw-val', shown ? state.detailPassword : DOTS),
    detailIcon('reveal', state.detailRevealed ? 'eyeOff' : 'eye', 'Afficher ou masquer'),
    detailIcon('copy', 'copy', 'Copier'),
  );
  return row;
}

function fieldValueBlock(field, i) {
  const row = el('div', 'detail__pw');
  const masked = field.secret && !revealedFields.has(i);
  row.append(el('span', 'detail__pw-val', masked ? DOTS : field.value));
  if (field.secret) row.append(detailIcon('reveal-field', masked ? 'eye' : 'eyeOff', t('entry.fieldSecret')));
  row.append(detailIcon('copy-field', 'copy', t('btn.copy')));
  for (const b of row.querySelectorAll('button')) b.dataset.i = String(i);
  return row;
}

function detailMenuItem(label, action, danger) {
  return menuItem(label, action, danger);
}

function selectedEntry() {
  return state.entries.find((e) => e.id === state.selectedEntryId) || null;
}

export function selectEntry(id) {
  leaveEditor();
  clearSelection();
  state.selectedEntryId = id;
  revealedFields = new Set();
  drawEntries({ reveal: true });
  renderDetail();
  loadDetailSecret();
}

export async function loadDetailSecret() {
  const id = state.selectedEntryId;
  if (id === null) return;
  let pw;
  try {
    pw = await invoke('reveal_password', { id });
  } catch {
    pw = null;
  }
  if (state.selectedEntryId !== id) return;
  state.detailPassword = pw;
  renderDetail();
}

// A redraw (the reveal, the star, the password's arrival) keeps the focus on the same control.
export function renderDetail() {
  const pane = $('detail');
  const focused = pane.contains(document.activeElement) ? document.activeElement.dataset : {};
  const { action, i } = focused;
  drawDetail(pane);
  if (action) pane.querySelector(`[data-action="${action}"]${i === undefined ? '' : `[data-i="${i}"]`}`)?.focus();
}

function drawDetail(pane) {
  pane.replaceChildren();
  const entry = selectedEntry();
  if (!entry) {
    pane.append(el('div', 'detail__placeholder', state.entries.length ? t('detail.select') : ''));
    return;
  }
  const head = el('div', 'detail__head');
  const titles = el('div', 'detail__titles');
  titles.append(el('h2', 'detail__name', entry.name));
  if (entry.url) titles.append(el('div', 'detail__url', entry.url));
  const actions = el('div', 'detail__actions');
  const fav = el('button', entry.favorite ? 'detail__fav is-on' : 'detail__fav');
  fav.type = 'button';
  fav.dataset.action = 'toggle-fav';
  const favLabel = t(entry.favorite ? 'title.unfavorite' : 'title.favorite');
  fav.title = favLabel;
  fav.setAttribute('aria-label', favLabel);
  fav.append(icon('star'));
  const menuBtn = el('button', 'detail__menu-btn');
  menuBtn.type = 'button';
  menuBtn.dataset.action = 'detail-menu';
  menuBtn.setAttribute('aria-label', 'Actions');
  menuBtn.append(icon('dots'));
  const menu = el('div', 'menu');
  menu.hidden = true;
  actions.append(fav, menuBtn, menu);
  head.append(titles, actions);
  pane.append(head, el('hr', 'detail__rule'));
  if (entry.username) pane.append(detailField(t('detail.identifiant'), identBlock(entry.username)));
  const isNote = entry.kind === 'note';
  const hasPw = typeof state.detailPassword === 'string' && state.detailPassword !== '';
  if (!isNote) pane.append(detailField(t('detail.password'), passwordBlock()));
  if (!isNote && hasPw) pane.append(detailField(t('detail.strength'), strengthValue(state.detailPassword)));
  if (entry.note) pane.append(detailField(t('detail.note'), el('div', 'detail__pw-val detail__note-val', entry.note)));
  (entry.fields || []).forEach((f, i) => {
    if (!f.label && !f.value) return;
    pane.append(detailField(f.label || '\u2014', fieldValueBlock(f, i)));
  });
  pane.append(
    el('div', 'detail__meta', t('detail.lastChange', { v: relativeTime(entry.modified) ?? t('detail.unknown') })),
  );
  if (isEntryPwOld(entry)) pane.append(el('div', 'detail__oldwarn', t('detail.pwOld')));
  if (hasPw) {
    const leak = el('div', 'detail__leak');
    const check = el('button', 'btn btn--ghost btn--sm', t('detail.checkLeaks'));
    check.type = 'button';
    check.dataset.action = 'check-pwned';
    const result = el('span', 'detail__leak-result');
    result.id = 'leak-result';
    leak.append(check, result);
    pane.append(leak);
  }
}

function onDetailClick(e) {
  const target = e.target.closest('[data-action]');
  if (!target || !$('detail').contains(target)) return;
  const i = Number(target.dataset.i);
  switch (target.dataset.action) {
    case 'toggle-fav':
      toggleFavorite();
      break;
    case 'detail-menu':
      toggleDetailMenu(target);
      break;
    case 'edit-entry':
      closeAllMenus();
      startEditDetail();
      break;
    case 'delete-entry':
      replaceMenu(target.closest('.menu'), [
        detailMenuItem(t('btn.confirm'), 'confirm-del-entry', true),
        detailMenuItem(t('btn.cancel'), 'cancel-del-entry'),
      ]);
      break;
    case 'confirm-del-entry':
      closeAllMenus();
      deleteDetail();
      break;
    case 'cancel-del-entry':
      closeAllMenus();
      break;
    case 'reveal':
      toggleDetailReveal();
      break;
    case 'copy':
      copyDetail(target);
      break;
    case 'copy-username':
      copyUsername(target);
      break;
    case 'reveal-field':
      if (revealedFields.has(i)) revealedFields.delete(i);
      else revealedFields.add(i);
      renderDetail();
      break;
    case 'copy-field':
      copyFieldValue(i, target);
      break;
    case 'check-pwned':
      checkPwned(target);
      break;
    case 'regen-detail':
      regenDetail(target);
      break;
    default:
      break;
  }
}

function toggleDetailMenu(btn) {
  openMenu(btn, [detailMenuItem(t('btn.edit'), 'edit-entry'), detailMenuItem(t('btn.delete'), 'delete-entry', true)]);
}

function toggleDetailReveal() {
  state.detailRevealed = !state.detailRevealed;
  renderDetail();
}

function showCopyTick(btn) {
  btn.replaceChildren(icon('check'));
  setTimeout(() => {
    if (btn.isConnected) btn.replaceChildren(icon('copy'));
  }, COPY_TICK_MS);
}

async function copyVia(btn, command, args, secret) {
  $('vault-err').textContent = '';
  try {
    await invoke(command, args);
  } catch (e) {
    $('vault-err').textContent = errText(e);
    return;
  }
  showCopyTick(btn);
  if (secret) scheduleClipboardClear();
}

function copyDetail(btn) {
  if (state.selectedEntryId === null) return;
  return copyVia(btn, 'copy_password', { id: state.selectedEntryId }, true);
}

function copyUsername(btn) {
  const entry = selectedEntry();
  if (!entry) return;
  return copyVia(btn, 'copy_text', { text: entry.username }, false);
}

function copyFieldValue(i, btn) {
  const field = selectedEntry()?.fields?.[i];
  if (!field) return;
  return copyVia(btn, 'copy_text', { text: field.value }, field.secret === true);
}

async function toggleFavorite() {
  const id = state.selectedEntryId;
  if (id === null) return;
  let flag;
  try {
    flag = await invoke('toggle_favorite', { id });
  } catch (e) {
    $('vault-err').textContent = errText(e);
    return;
  }
  const entry = state.entries.find((x) => x.id === id);
  if (entry) entry.favorite = flag;
  drawEntries();
  renderDetail();
}

// The editor never opens with an empty password in place of one it could not read.
async function startEditDetail() {
  const entry = selectedEntry();
  if (!entry) return;
  let password = state.detailPassword;
  if (password === null) {
    try {
      password = await invoke('reveal_password', { id: entry.id });
    } catch (e) {
      $('vault-err').textContent = errText(e);
      return;
    }
  }
  openModal(entry, password);
}

async function deleteDetail() {
  $('vault-err').textContent = '';
  let failure = '';
  try {
    await invoke('delete_entry', { id: state.selectedEntryId });
  } catch (e) {
    failure = errText(e);
  }
  clearSelection();
  setPwnedIndicator(null);
  await renderVault().catch(drop);
  if (failure) $('vault-err').textContent = failure;
}

async function checkPwned(btn) {
  const block = btn.closest('.detail__leak');
  block.querySelector('[data-action="regen-detail"]')?.remove();
  const result = block.querySelector('.detail__leak-result');
  result.className = 'detail__leak-result';
  result.textContent = t('leak.checking');
  btn.disabled = true;
  try {
    const n = await invoke('check_pwned', { id: state.selectedEntryId });
    if (n > 0) {
      result.textContent = t(n === 1 ? 'leak.seenOne' : 'leak.seenMany', { n });
      result.classList.add('is-bad');
      if (!block.querySelector('[data-action="regen-detail"]')) {
        const regen = el('button', 'btn btn--ghost btn--sm', t('detail.replaceGen'));
        regen.type = 'button';
        regen.dataset.action = 'regen-detail';
        block.append(regen);
      }
    } else {
      result.textContent = t('leak.none');
      result.classList.add('is-good');
    }
  } catch (e) {
    result.textContent = errText(e);
    result.classList.add('is-bad');
  } finally {
    btn.disabled = false;
  }
}

async function regenDetail(btn) {
  const id = state.selectedEntryId;
  if (id === null) return;
  let pw;
  try {
    pw = await withButton(btn, t('load.generating'), () => invoke('regenerate_password', { id }));
  } catch (e) {
    $('vault-err').textContent = errText(e);
    return;
  }
  if (state.selectedEntryId === id) {
    state.detailPassword = pw;
    state.detailRevealed = true;
  }
  setPwnedIndicator(null);
  await renderVault().catch(drop);
}

export function wireDetail() {
  $('detail').addEventListener('scroll', closeAllMenus);
  $('detail').addEventListener('click', onDetailClick);
}
