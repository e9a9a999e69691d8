// Settings, credentials: the level, the master passwords and the recovery keys
// of both stores, with the renewal reminder and the recover dialog.
import { $, answersTrue, closeAllMenus, drop, el, invoke, root, showMenu, withButton } from './dom.js';
import { registerDialog } from './dialogs.js';
import { on } from './events.js';
import { levelDesc, levelName, normLevel, refreshLevel, renderGauge } from './look.js';
import { ROTATE_SNOOZE_MS, recoveryRenewal } from './pure/renewal.js';
import { intOrZero, newPasswordFault } from './pure/rules.js';
import { switchSpace } from './routing.js';
import { settingsShow } from './settings.js';
import { enterVault, showRecoveryCode } from './store-screens.js';
import { state } from './state.js';
import { errText, setTextKey, t } from './translate.js';

let pendingLevel = 'normal';
let passwordTarget = 'vault';
let rotateTarget = 'vault';
let recoverTarget = 'vault';

// Both stores share one recovery implementation; only these texts differ.
const RECOVERY_TARGETS = {
  vault: {
    stateEl: '#recovery-state',
    menuBtnEl: '#recovery-menu-btn',
    menuEl: '#recovery-menu',
    rowEl: '#recovery-rotate-row',
    selEl: '#recovery-rotate',
    hasCmd: 'has_recovery',
    setupCmd: 'setup_recovery',
    removeCmd: 'remove_recovery',
    unlockRecCmd: 'unlock_vault_recovery',
    resetPwCmd: 'reset_master_password',
    kMonths: 'recoveryRotateMonths',
    kAt: 'recoveryRotatedAt',
    kSnooze: 'recoveryRotateSnooze',
  },
  totp: {
    stateEl: '#totp-recovery-state',
    menuBtnEl: '#totp-recovery-menu-btn',
    menuEl: '#totp-recovery-menu',
    rowEl: '#totp-recovery-rotate-row',
    selEl: '#totp-recovery-rotate',
    hasCmd: 'has_totp_recovery',
    setupCmd: 'setup_totp_recovery',
    removeCmd: 'remove_totp_recovery',
    unlockRecCmd: 'unlock_totp_recovery',
    resetPwCmd: 'reset_totp_master_password',
    kMonths: 'totpRecoveryRotateMonths',
    kAt: 'totpRecoveryRotatedAt',
    kSnooze: 'totpRecoveryRotateSnooze',
  },
};

const recoveryTarget = (target) => RECOVERY_TARGETS[target === 'totp' ? 'totp' : 'vault'];
const recoveryEl = (target, field) => document.querySelector(recoveryTarget(target)[field]);
const submitButtonOf = (form) => form.querySelector('button[type="submit"]');

// The three credential dialogs: each opens emptied with the focus in its first
// field, and closing empties its fields (its error line waits for the next opening).
const CREDENTIAL_DIALOGS = {
  level: { modal: 'level-modal', err: 'level-modal-err', fields: ['level-modal-pw'] },
  password: { modal: 'password-modal', err: 'password-err', fields: ['cur-pw', 'new-pw', 'new-pw2'] },
  recover: { modal: 'recover-modal', err: 'recover-err', fields: ['recover-code', 'recover-new', 'recover-new2'] },
};

function showCredentialDialog(name) {
  const d = CREDENTIAL_DIALOGS[name];
  for (const id of d.fields) $(id).value = '';
  $(d.err).textContent = '';
  $(d.modal).hidden = false;
  $(d.fields[0]).focus();
}

function hideCredentialDialog(name) {
  const d = CREDENTIAL_DIALOGS[name];
  $(d.modal).hidden = true;
  for (const id of d.fields) $(id).value = '';
}

function openLevelModal() {
  selectPendingLevel(root.dataset.level || 'normal');
  showCredentialDialog('level');
}

function selectPendingLevel(level) {
  pendingLevel = normLevel(level);
  for (const btn of $('level-modal-picker').querySelectorAll('.level')) {
    btn.classList.toggle('is-active', btn.dataset.level === pendingLevel);
  }
  $('level-modal-desc').textContent = levelDesc(pendingLevel);
}

async function submitLevelChange(e) {
  e.preventDefault();
  const btn = submitButtonOf($('level-form'));
  if (btn.disabled) return;
  const field = $('level-modal-pw');
  const err = $('level-modal-err');
  err.textContent = '';
  // Not trimmed: a password of spaces is the backend's to judge.
  const masterPassword = field.value;
  if (masterPassword === '') {
    err.textContent = t('val.masterRequired');
    return;
  }
  const level = pendingLevel;
  try {
    await withButton(btn, t('load.reencrypting'), () => invoke('change_level', { masterPassword, level }));
  } catch (ex) {
    field.value = '';
    err.textContent = errText(ex);
    return;
  }
  field.value = '';
  closeLevelModal();
  await refreshLevel();
  updateSettingsLevel();
}

function closeLevelModal() {
  hideCredentialDialog('level');
}

export function updateSettingsLevel() {
  const key = normLevel(root.dataset.level);
  $('settings-level-name').textContent = levelName(key);
  renderGauge($('settings-gauge'), key);
}

function openPasswordModal(target) {
  passwordTarget = target === 'totp' ? 'totp' : 'vault';
  setTextKey($('password-modal-title'), passwordTarget === 'totp' ? 'password.titleTotp' : 'password.title');
  showCredentialDialog('password');
}

async function submitPasswordChange(e) {
  e.preventDefault();
  const btn = submitButtonOf($('password-form'));
  if (btn.disabled) return;
  const err = $('password-err');
  err.textContent = '';
  const current = $('cur-pw').value;
  const next = $('new-pw').value;
  const fault = newPasswordFault(next, $('new-pw2').value);
  if (fault) {
    err.textContent = t(fault);
    return;
  }
  const cmd = passwordTarget === 'totp' ? 'change_totp_master_password' : 'change_master_password';
  try {
    await withButton(btn, t('load.reencrypting'), () => invoke(cmd, { current, new: next }));
  } catch (ex) {
    $('cur-pw').value = '';
    err.textContent = errText(ex);
    return;
  }
  closePasswordModal();
}

function closePasswordModal() {
  hideCredentialDialog('password');
}

function recoveryRotateMonths(target) {
  return intOrZero(localStorage.getItem(recoveryTarget(target).kMonths));
}

// The renewal reminder of a recovery key counts from this stamp.
export function markRecoveryRotated(target) {
  const r = recoveryTarget(target);
  localStorage.setItem(r.kAt, String(Date.now()));
  localStorage.removeItem(r.kSnooze);
}

function hasRecovery(target) {
  return answersTrue(recoveryTarget(target).hasCmd);
}

export async function updateRecoverySetting(target) {
  const on = await hasRecovery(target);
  const state = recoveryEl(target, 'stateEl');
  state.textContent = t(on ? 'recovery.on' : 'recovery.off');
  state.classList.toggle('is-off', !on);
  recoveryEl(target, 'rowEl').hidden = !on;
  recoveryEl(target, 'selEl').value = String(recoveryRotateMonths(target));
}

function recoveryMenuItem(label, onClick, danger) {
  const b = el('button', danger ? 'menu__item danger' : 'menu__item', label);
  b.type = 'button';
  b.addEventListener('click', () => {
    closeAllMenus();
    Promise.resolve(onClick()).catch(drop);
  });
  return b;
}

async function toggleRecoveryMenu(target, btn) {
  const menu = recoveryEl(target, 'menuEl');
  const wasHidden = menu.hidden;
  closeAllMenus();
  if (!wasHidden) return;
  const on = await hasRecovery(target);
  const setup = () => runRecoverySetup(target);
  menu.replaceChildren(
    ...(on
      ? [
          recoveryMenuItem(t('recovery.reset'), setup),
          recoveryMenuItem(t('recovery.disable'), () => disableRecovery(target), true),
        ]
      : [recoveryMenuItem(t('recovery.setup'), setup)]),
  );
  showMenu(menu, btn);
}

// The row changes only once the user confirmed the code is written down.
async function runRecoverySetup(target) {
  const err = $('settings-err');
  err.textContent = '';
  let code;
  try {
    code = await invoke(recoveryTarget(target).setupCmd);
  } catch (e) {
    err.textContent = errText(e);
    return;
  }
  markRecoveryRotated(target);
  showRecoveryCode(code, () => updateRecoverySetting(target));
}

// The period stays, so it applies again to the next key.
async function disableRecovery(target) {
  const r = recoveryTarget(target);
  const err = $('settings-err');
  err.textContent = '';
  try {
    await invoke(r.removeCmd);
    localStorage.removeItem(r.kAt);
    localStorage.removeItem(r.kSnooze);
  } catch (e) {
    err.textContent = errText(e);
  }
  await updateRecoverySetting(target);
}

// An existing stamp is never moved here.
function changeRecoveryRotate(target, value) {
  const r = recoveryTarget(target);
  const months = intOrZero(value);
  localStorage.setItem(r.kMonths, String(months));
  if (months > 0 && !localStorage.getItem(r.kAt)) localStorage.setItem(r.kAt, String(Date.now()));
  localStorage.removeItem(r.kSnooze);
}

export async function checkRecoveryRotation(target) {
  const r = recoveryTarget(target);
  if (!(await hasRecovery(target))) return;
  const now = Date.now();
  // A snooze that is not a number never silences.
  const due = recoveryRenewal({
    now,
    months: recoveryRotateMonths(target),
    rotatedAt: intOrZero(localStorage.getItem(r.kAt)),
    snoozeUntil: intOrZero(localStorage.getItem(r.kSnooze)),
  });
  // A key without a stamp starts its period now instead of reminding.
  if (due === 'start') {
    localStorage.setItem(r.kAt, String(now));
  } else if (due === 'remind') {
    rotateTarget = target === 'totp' ? 'totp' : 'vault';
    $('rotate-modal').hidden = false;
  }
}

// A failure stores nothing, so the reminder comes back at the next unlock.
async function rotateNow() {
  const btn = $('rotate-now');
  if (btn.disabled) return;
  const target = rotateTarget;
  let code;
  try {
    code = await withButton(btn, t('load.generating'), () => invoke(recoveryTarget(target).setupCmd));
  } catch {
    $('rotate-modal').hidden = true;
    return;
  }
  markRecoveryRotated(target);
  $('rotate-modal').hidden = true;
  showRecoveryCode(code);
}

function rotateLater() {
  localStorage.setItem(recoveryTarget(rotateTarget).kSnooze, String(Date.now() + ROTATE_SNOOZE_MS));
  $('rotate-modal').hidden = true;
}

export function openRecoverModal(target) {
  recoverTarget = target === 'totp' ? 'totp' : 'vault';
  setTextKey($('recover-modal-title'), recoverTarget === 'totp' ? 'recover.titleTotp' : 'recover.title');
  showCredentialDialog('recover');
}

// Works on the values taken at submission, even if the dialog is closed or
// reopened meanwhile. The renewal stamp stays: the store keeps its key.
async function submitRecover(e) {
  e.preventDefault();
  const btn = submitButtonOf($('recover-form'));
  if (btn.disabled) return;
  const err = $('recover-err');
  err.textContent = '';
  const recovery = $('recover-code').value;
  const next = $('recover-new').value;
  if (recovery.trim() === '') {
    err.textContent = t('e.noRecovery');
    return;
  }
  const fault = newPasswordFault(next, $('recover-new2').value);
  if (fault) {
    err.textContent = t(fault);
    return;
  }
  const target = recoverTarget;
  const r = recoveryTarget(target);
  try {
    await withButton(btn, t('load.recovering'), async () => {
      // Sent as typed: the backend ignores dashes, spaces and case.
      await invoke(r.unlockRecCmd, { recovery });
      if (target === 'totp') state.totpOpen = true;
      else state.vaultOpen = true;
      await invoke(r.resetPwCmd, { new: next });
      closeRecoverModal();
      if (target === 'totp') await switchSpace('totp');
      else await enterVault();
    });
  } catch (ex) {
    err.textContent = errText(ex);
  }
}

function closeRecoverModal() {
  hideCredentialDialog('recover');
}

export function wireCredentials() {
  $('change-level-btn').addEventListener('click', openLevelModal);
  $('level-modal-picker').addEventListener('click', (e) => {
    const btn = e.target.closest('.level');
    if (btn) selectPendingLevel(btn.dataset.level);
  });
  $('level-form').addEventListener('submit', (e) => submitLevelChange(e).catch(drop));
  for (const id of ['level-cancel', 'level-close-x', 'level-backdrop'])
    $(id).addEventListener('click', closeLevelModal);
  $('change-password-btn').addEventListener('click', () => openPasswordModal('vault'));
  $('change-totp-password-btn').addEventListener('click', () => openPasswordModal('totp'));
  $('password-form').addEventListener('submit', (e) => submitPasswordChange(e).catch(drop));
  for (const id of ['password-cancel', 'password-close-x', 'password-backdrop'])
    $(id).addEventListener('click', closePasswordModal);
  for (const target of Object.keys(RECOVERY_TARGETS)) {
    const btn = recoveryEl(target, 'menuBtnEl');
    btn.addEventListener('click', () => toggleRecoveryMenu(target, btn).catch(drop));
    const sel = recoveryEl(target, 'selEl');
    sel.addEventListener('change', () => changeRecoveryRotate(target, sel.value));
  }
  $('rotate-now').addEventListener('click', () => rotateNow().catch(drop));
  $('rotate-later').addEventListener('click', rotateLater);
  $('rotate-backdrop').addEventListener('click', rotateLater);
  $('recover-form').addEventListener('submit', (e) => submitRecover(e).catch(drop));
  for (const id of ['recover-cancel', 'recover-close-x', 'recover-backdrop'])
    $(id).addEventListener('click', closeRecoverModal);
  registerDialog(closeLevelModal, { locks: ['vault'] });
  registerDialog(closePasswordModal);
  registerDialog(closeRecoverModal);
  on('level', () => {
    if (settingsShow('vault')) updateSettingsLevel();
  });
  on('lang', () => {
    if (settingsShow('vault')) updateRecoverySetting('vault').catch(drop);
    if (settingsShow('totp')) updateRecoverySetting('totp').catch(drop);
  });
}
