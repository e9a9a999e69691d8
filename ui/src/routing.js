// Screens and routing: which of the six screens shows follows the stores' states.
import { $, answersTrue, drop, invoke } from './dom.js';
import { syncIdleTimer } from './idle.js';
import { refreshLevel } from './look.js';
import { state } from './state.js';
import { enterVault } from './store-screens.js';
import { enterTotp, refreshTotpForgotLink, stopTotpTimer } from './totp.js';

export const screens = {
  create: $('screen-create'),
  unlock: $('screen-unlock'),
  vault: $('screen-vault'),
  totpCreate: $('screen-totp-create'),
  totpUnlock: $('screen-totp-unlock'),
  totp: $('screen-totp'),
};

export let currentSpace = 'passwords';

export function show(name) {
  // Under the notepad every screen stays hidden; routing goes on behind it.
  for (const [key, elem] of Object.entries(screens)) elem.hidden = state.inDecoy || key !== name;
  if (under) leaveUnder();
  syncIdleTimer();
  if (name === 'create') $('create-pw').focus();
  else if (name === 'unlock') $('unlock-pw').focus();
  else if (name === 'vault' && focusLost()) $('search').focus();
}

// While an unlock runs, its workspace is laid out unseen (hidden content
// takes no focus, clicks or reader): once the store opens, only its rows are new.
let under = null;

export function showUnder(name) {
  under = screens[name];
  under.classList.add('is-under');
  under.hidden = false;
}

function leaveUnder() {
  const screen = under;
  under = null;
  screen.classList.remove('is-under');
  return screen;
}

// After a failed unlock the workspace goes again; once `show` ran there is nothing left.
export function endUnder() {
  if (under) leaveUnder().hidden = true;
}

// The control that had the focus went with its screen (the create or unlock button).
function focusLost() {
  const active = document.activeElement;
  return !active || active === document.body || active.getClientRects().length === 0;
}

export async function route() {
  state.vaultOpen = (await invoke('is_unlocked')) === true;
  if (state.vaultOpen) {
    await enterVault();
  } else if ((await invoke('vault_exists')) === true) {
    await refreshLevel();
    await refreshForgotLink();
    show('unlock');
  } else {
    show('create');
  }
}

export async function routeTotp() {
  state.totpOpen = (await invoke('totp_is_unlocked')) === true;
  if (state.totpOpen) {
    await enterTotp();
  } else if ((await invoke('totp_exists')) === true) {
    await refreshTotpForgotLink();
    show('totpUnlock');
    $('totp-unlock-pw').focus();
  } else {
    show('totpCreate');
    $('totp-create-pw').focus();
  }
}

export async function switchSpace(space) {
  currentSpace = space;
  $('tab-passwords').classList.toggle('is-active', space === 'passwords');
  $('tab-totp').classList.toggle('is-active', space === 'totp');
  stopTotpTimer();
  if (space === 'totp') await routeTotp();
  else await route();
}

export async function refreshForgotLink() {
  $('forgot-link').hidden = !(await answersTrue('vault_has_recovery'));
}

export function wireRouting() {
  $('tab-passwords').addEventListener('click', () => switchSpace('passwords').catch(drop));
  $('tab-totp').addEventListener('click', () => switchSpace('totp').catch(drop));
}
