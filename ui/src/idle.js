// The idle lock: armed on every screen while either store is open.
import { drop, invoke } from './dom.js';
import { enterDecoy, discreetEnabled } from './decoy.js';
import { refreshLevel } from './look.js';
import { currentSpace, refreshForgotLink, switchSpace } from './routing.js';
import { forget, state } from './state.js';

let idleTimer = null;

export function idleSeconds() {
  const n = parseInt(localStorage.getItem('idleSeconds') ?? '', 10);
  return Number.isNaN(n) ? 300 : n;
}

function clearIdleTimer() {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
}

export function startIdleTimer() {
  clearIdleTimer();
  const seconds = idleSeconds();
  if (seconds > 0) idleTimer = setTimeout(() => idleLock().catch(drop), seconds * 1000);
}

export function syncIdleTimer() {
  if (state.vaultOpen || state.totpOpen) startIdleTimer();
  else clearIdleTimer();
}

export function onActivity() {
  if (idleTimer !== null) startIdleTimer();
}

export async function idleLock() {
  clearIdleTimer();
  forget('totp');
  forget('vault');
  await invoke('lock_vault').catch(drop);
  await invoke('lock_totp').catch(drop);
  await refreshLevel();
  await refreshForgotLink();
  await switchSpace(currentSpace);
  if (discreetEnabled()) await enterDecoy();
}
