// The create and unlock screens of both stores, the vault's lock button and
// the one-time recovery-code dialog.
import { $, drop, invoke, onEnter, scheduleClipboardClear, withButton } from './dom.js';
import { discreetEnabled, enterDecoy } from './decoy.js';
import { refreshLevel, selectedLevel } from './look.js';
import { formatRecovery } from './pure/format.js';
import { newPasswordFault } from './pure/rules.js';
import { endUnder, refreshForgotLink, show, showUnder } from './routing.js';
import { checkRecoveryRotation, markRecoveryRotated, openRecoverModal } from './settings-credentials.js';
import { forget, state } from './state.js';
import { errText, t } from './translate.js';
import { renderVault } from './workspace-list.js';

// The create and unlock screens of both stores run the same steps; a store's
// screens name their ids, commands, how the store is marked open and entered.
const VAULT_SCREENS = {
  target: 'vault',
  create: {
    btn: 'create-btn',
    pw: 'create-pw',
    pw2: 'create-pw2',
    recovery: 'create-recovery',
    err: 'create-err',
    command: 'create_vault',
  },
  unlock: { btn: 'unlock-btn', pw: 'unlock-pw', err: 'unlock-err', command: 'unlock_vault' },
  workspace: 'vault',
  createArgs: () => ({ level: selectedLevel }),
  setOpen: () => {
    state.vaultOpen = true;
  },
  enter: enterVault,
};

export async function enterVault() {
  await renderVault();
  show('vault');
}

export async function createStore(store) {
  const ids = store.create;
  const btn = $(ids.btn);
  if (btn.disabled) return;
  const err = $(ids.err);
  err.textContent = '';
  const pw = $(ids.pw).value;
  const fault = newPasswordFault(pw, $(ids.pw2).value);
  if (fault) {
    err.textContent = t(fault);
    return;
  }
  const withRecovery = $(ids.recovery).checked;
  try {
    await withButton(btn, t('load.creating'), async () => {
      const code = await invoke(ids.command, { masterPassword: pw, ...store.createArgs(), withRecovery });
      store.setOpen();
      $(ids.pw).value = '';
      $(ids.pw2).value = '';
      $(ids.recovery).checked = false;
      // With a code the store is entered only once the user has noted it.
      if (code !== null && code !== undefined) {
        markRecoveryRotated(store.target);
        showRecoveryCode(code, store.enter);
        return;
      }
      await store.enter();
    });
  } catch (e) {
    err.textContent = errText(e);
  }
}

// Only a password unlock checks the recovery key's renewal.
export async function unlockStore(store) {
  const ids = store.unlock;
  const btn = $(ids.btn);
  if (btn.disabled) return;
  const field = $(ids.pw);
  const err = $(ids.err);
  err.textContent = '';
  try {
    await withButton(btn, t('load.unlocking'), async () => {
      if (store.workspace) showUnder(store.workspace);
      await invoke(ids.command, { masterPassword: field.value });
      // The page benchmark reads where this unlock's own command ended.
      performance.clearMarks(ids.command);
      performance.mark(ids.command);
      store.setOpen();
      field.value = '';
      await store.enter();
    });
  } catch (e) {
    field.value = '';
    err.textContent = errText(e);
    return;
  } finally {
    endUnder();
  }
  checkRecoveryRotation(store.target).catch(drop);
}

async function createVault() {
  await createStore(VAULT_SCREENS);
}

async function unlockVault() {
  await unlockStore(VAULT_SCREENS);
}

async function lockVault() {
  forget('vault');
  await invoke('lock_vault').catch(drop);
  await refreshLevel();
  await refreshForgotLink();
  if (discreetEnabled()) await enterDecoy();
  else show('unlock');
}

export function showRecoveryCode(code, onDone) {
  const modal = $('recovery-modal');
  const box = $('recovery-code');
  const copyBtn = $('recovery-copy');
  const doneBtn = $('recovery-done');
  box.textContent = formatRecovery(code);
  copyBtn.textContent = t('recovery.copy');
  const copy = async () => {
    try {
      await invoke('copy_text', { text: code });
      copyBtn.textContent = t('recovery.copied');
      // The code opens the whole store: it leaves the clipboard like a password.
      scheduleClipboardClear();
    } catch (e) {
      copyBtn.textContent = errText(e);
    }
  };
  const done = async () => {
    copyBtn.removeEventListener('click', copy);
    doneBtn.removeEventListener('click', done);
    modal.hidden = true;
    box.textContent = '';
    if (onDone) await onDone().catch(drop);
  };
  copyBtn.addEventListener('click', copy);
  doneBtn.addEventListener('click', done);
  modal.hidden = false;
}

export function wireVaultScreens() {
  $('create-btn').addEventListener('click', createVault);
  $('unlock-btn').addEventListener('click', unlockVault);
  $('lock-btn').addEventListener('click', lockVault);
  onEnter($('create-pw'), createVault);
  onEnter($('create-pw2'), createVault);
  onEnter($('unlock-pw'), unlockVault);
  $('forgot-link').addEventListener('click', () => openRecoverModal('vault'));
}
