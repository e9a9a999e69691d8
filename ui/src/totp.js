// The authenticator space: its entry screens' steps, the code list with its
// timer and rings, and the add-code dialog.
import { $, answersTrue, drop, icon, invoke, onEnter } from './dom.js';
import { registerDialog } from './dialogs.js';
import { on } from './events.js';
import { formatCode } from './pure/format.js';
import { show } from './routing.js';
import { openRecoverModal } from './settings-credentials.js';
import { forget, state } from './state.js';
import { createStore, unlockStore } from './store-screens.js';
import { errText, t } from './translate.js';

let totpEntries = [];
let totpTimer = null;
let totpRaf = null;

const TOTP_PLACEHOLDER = '••• •••';
const RING_C = 2 * Math.PI * 9;
const RING_DANGER_S = 5;
const TOTP_RING =
  '<svg class="totp__ring" viewBox="0 0 24 24" aria-hidden="true"><circle class="totp__ring-bg" cx="12" cy="12" r="9"/><circle class="totp__ring-fg" cx="12" cy="12" r="9"/></svg>';
const ICON_TRASH =
  '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M4 7h16"/><path d="M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12"/><path d="M10 11v6M14 11v6"/><path d="M9 7V4h6v3"/></svg>';

const TOTP_SCREENS = {
  target: 'totp',
  create: {
    btn: 'totp-create-btn',
    pw: 'totp-create-pw',
    pw2: 'totp-create-pw2',
    recovery: 'totp-create-recovery',
    err: 'totp-create-err',
    command: 'create_totp',
  },
  unlock: { btn: 'totp-unlock-btn', pw: 'totp-unlock-pw', err: 'totp-unlock-err', command: 'unlock_totp' },
  createArgs: () => ({}),
  setOpen: () => {
    state.totpOpen = true;
  },
  enter: enterTotp,
};

export async function enterTotp() {
  await renderTotp();
  show('totp');
  startTotpTimer();
}

async function createTotpVault() {
  await createStore(TOTP_SCREENS);
}

async function unlockTotpVault() {
  await unlockStore(TOTP_SCREENS);
}

// Never the notepad: this button locks only the authenticator store.
async function lockTotp() {
  forget('totp');
  await invoke('lock_totp').catch(drop);
  await refreshTotpForgotLink();
  show('totpUnlock');
  $('totp-unlock-pw').focus();
}

export async function refreshTotpForgotLink() {
  $('totp-forgot-link').hidden = !(await answersTrue('totp_has_recovery'));
}

function buildTotpRow(item) {
  const li = document.createElement('li');
  li.className = 'totp';
  li.dataset.id = item.id;
  li.innerHTML = TOTP_RING;
  li.querySelector('.totp__ring-fg').dataset.ring = item.id;
  const main = document.createElement('div');
  main.className = 'totp__main';
  const label = document.createElement('span');
  label.className = 'totp__label';
  label.textContent = item.label === '' ? t('detail.noName') : item.label;
  main.append(label);
  if (item.issuer !== '') {
    const issuer = document.createElement('span');
    issuer.className = 'totp__issuer';
    issuer.textContent = item.issuer;
    main.append(issuer);
  }
  const code = document.createElement('span');
  code.className = 'totp__code';
  code.dataset.codeId = item.id;
  code.textContent = TOTP_PLACEHOLDER;
  const actions = document.createElement('div');
  actions.className = 'totp__actions';
  const copy = totpButton('totp__copy', 'copy-totp', '', 'Copier le code');
  copy.append(icon('copy'));
  actions.append(copy, totpButton('totp__del', 'del-totp', ICON_TRASH, t('btn.delete')));
  li.append(main, code, actions);
  return li;
}

function totpButton(cls, action, icon, name) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = cls;
  btn.dataset.action = action;
  btn.innerHTML = icon;
  if (name) {
    btn.title = name;
    btn.setAttribute('aria-label', name);
  }
  return btn;
}

async function renderTotp() {
  $('totp-err').textContent = '';
  totpEntries = await invoke('list_totp');
  const list = $('totp-list');
  list.replaceChildren();
  $('totp-empty').hidden = totpEntries.length > 0;
  for (const item of totpEntries) list.append(buildTotpRow(item));
  await updateTotpCodes();
}

async function updateTotpCodes() {
  let codes;
  try {
    codes = await invoke('totp_codes');
  } catch {
    return;
  }
  for (const c of codes) {
    const cell = document.querySelector(`[data-code-id="${CSS.escape(c.id)}"]`);
    if (cell) cell.textContent = formatCode(c.code);
    const ring = document.querySelector(`[data-ring="${CSS.escape(c.id)}"]`);
    if (ring) ring.dataset.period = String(c.period);
  }
}

// Follows the page clock, so the ring turns smoothly between the code answers.
function animateRings() {
  const now = Date.now() / 1000;
  for (const ring of document.querySelectorAll('.totp__ring-fg')) {
    let period = Number(ring.dataset.period);
    if (!(period > 0)) period = 30;
    const remaining = period - (now % period);
    ring.style.strokeDasharray = String(RING_C);
    ring.style.strokeDashoffset = String(RING_C * (1 - remaining / period));
    ring.style.stroke = remaining <= RING_DANGER_S ? 'var(--danger)' : 'var(--accent)';
  }
  totpRaf = requestAnimationFrame(animateRings);
}

function startTotpTimer() {
  stopTotpTimer();
  updateTotpCodes().catch(drop);
  totpTimer = setInterval(() => updateTotpCodes().catch(drop), 1000);
  animateRings();
}

export function stopTotpTimer() {
  if (totpTimer !== null) clearInterval(totpTimer);
  if (totpRaf !== null) cancelAnimationFrame(totpRaf);
  totpTimer = null;
  totpRaf = null;
}

async function onTotpListClick(e) {
  const target = e.target.closest('[data-action]');
  const row = e.target.closest('.totp');
  if (!target || !row) return;
  const id = row.dataset.id;
  const action = target.dataset.action;
  if (action === 'copy-totp') {
    await copyTotpCode(row, target);
  } else if (action === 'del-totp') {
    const confirm = document.createElement('button');
    confirm.type = 'button';
    confirm.className = 'totp__confirm';
    confirm.dataset.action = 'confirm-del-totp';
    confirm.textContent = t('btn.delete');
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'totp__cancel';
    cancel.dataset.action = 'cancel-del-totp';
    cancel.textContent = t('btn.cancel');
    row.querySelector('.totp__actions').replaceChildren(confirm, cancel);
  } else if (action === 'confirm-del-totp') {
    let failure = null;
    try {
      await invoke('delete_totp', { id });
    } catch (err) {
      failure = err;
    }
    await renderTotp();
    if (failure !== null) $('totp-err').textContent = errText(failure);
  } else if (action === 'cancel-del-totp') {
    await renderTotp();
  }
}

async function copyTotpCode(row, btn) {
  const code = row.querySelector('.totp__code').textContent.replace(/\s/g, '');
  if (code === '' || code.includes('•')) return;
  $('totp-err').textContent = '';
  try {
    await invoke('copy_text', { text: code });
  } catch (e) {
    $('totp-err').textContent = errText(e);
    return;
  }
  const before = [...btn.childNodes];
  btn.replaceChildren(icon('check'));
  setTimeout(() => {
    if (btn.isConnected) btn.replaceChildren(...before);
  }, 1500);
}

function openTotpModal() {
  for (const id of ['t-label', 't-issuer', 't-secret']) $(id).value = '';
  $('totp-modal-err').textContent = '';
  $('totp-modal').hidden = false;
  $('t-label').focus();
}

function closeTotpModal() {
  $('totp-modal').hidden = true;
  for (const id of ['t-label', 't-issuer', 't-secret']) $(id).value = '';
}

// Only what the store computes correctly: HMAC-SHA1 codes of 1 to 9 digits.
function readOtpauth(text, fields) {
  let url;
  let path;
  try {
    url = new URL(text);
    path = decodeURIComponent(url.pathname.replace(/^\/+/, ''));
  } catch {
    return null;
  }
  const q = url.searchParams;
  if (url.host.toLowerCase() !== 'totp') return null;
  const algorithm = q.get('algorithm');
  if (algorithm !== null && algorithm.toUpperCase() !== 'SHA1') return null;
  const out = { ...fields };
  const secret = q.get('secret');
  if (secret) out.secret = secret;
  for (const key of ['digits', 'period']) {
    const raw = q.get(key);
    if (raw && !Number.isNaN(Number(raw))) out[key] = Number(raw);
  }
  if (!(Number.isInteger(out.digits) && out.digits >= 1 && out.digits <= 9)) return null;
  if (!(Number.isInteger(out.period) && out.period >= 1 && out.period <= 86400)) return null;
  const colon = path.indexOf(':');
  if (out.label === '') out.label = colon >= 0 ? path.slice(colon + 1) : path;
  if (out.issuer === '') out.issuer = q.get('issuer') || (colon >= 0 ? path.slice(0, colon) : '');
  return out;
}

async function submitTotp(e) {
  e.preventDefault();
  const err = $('totp-modal-err');
  err.textContent = '';
  let input = {
    label: $('t-label').value.trim(),
    issuer: $('t-issuer').value.trim(),
    secret: $('t-secret').value.trim(),
    digits: 6,
    period: 30,
  };
  if (input.secret.toLowerCase().startsWith('otpauth://')) {
    input = readOtpauth(input.secret, input);
    if (input === null) {
      err.textContent = t('val.otpauthInvalid');
      return;
    }
  }
  if (input.label === '') {
    err.textContent = t('val.nameRequired');
    return;
  }
  if (input.secret === '') {
    err.textContent = t('val.secretRequired');
    return;
  }
  try {
    await invoke('add_totp', { input });
  } catch (x) {
    err.textContent = errText(x);
    return;
  }
  closeTotpModal();
  await renderTotp();
}

export function wireTotp() {
  $('totp-create-btn').addEventListener('click', createTotpVault);
  $('totp-unlock-btn').addEventListener('click', unlockTotpVault);
  onEnter($('totp-create-pw'), createTotpVault);
  onEnter($('totp-create-pw2'), createTotpVault);
  onEnter($('totp-unlock-pw'), unlockTotpVault);
  $('totp-forgot-link').addEventListener('click', () => openRecoverModal('totp'));
  $('totp-lock-btn').addEventListener('click', () => lockTotp().catch(drop));
  $('totp-add-btn').addEventListener('click', openTotpModal);
  for (const id of ['totp-cancel', 'totp-backdrop', 'totp-close-x']) $(id).addEventListener('click', closeTotpModal);
  $('totp-form').addEventListener('submit', (e) => submitTotp(e).catch(drop));
  $('totp-list').addEventListener('click', (e) => onTotpListClick(e).catch(drop));
  registerDialog(closeTotpModal, { locks: ['totp'] });
  // What the code list showed goes with the lock.
  on('locked', (store) => {
    if (store !== 'totp') return;
    stopTotpTimer();
    totpEntries = [];
    $('totp-list').replaceChildren();
  });
}
