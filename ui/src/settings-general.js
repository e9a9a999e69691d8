// Settings, general section: start with the system, idle lock, discreet mode
// and updates.
import { $, drop, invoke, onEnter, setSwitch } from './dom.js';
import { discreetEnabled, sha256Hex } from './decoy.js';
import { registerDialog } from './dialogs.js';
import { on } from './events.js';
import { startIdleTimer } from './idle.js';
import { settingsOpen } from './settings.js';
import { state } from './state.js';
import { errText, t } from './translate.js';

const START_UPDATE_CHECK_MS = 2500;

export async function applyAutostartToggle() {
  // An unreadable state shows on, so that a click asks the backend to turn it off.
  let shown;
  try {
    shown = (await invoke('get_autostart')) === true;
  } catch {
    shown = true;
  }
  setSwitch($('autostart-switch'), shown);
}

async function toggleAutostart() {
  const wanted = $('autostart-switch').getAttribute('aria-checked') !== 'true';
  await invoke('set_autostart', { enabled: wanted }).catch(drop);
  // The switch shows what the backend reports, also after a failed change.
  await applyAutostartToggle();
}

function changeIdle(e) {
  localStorage.setItem('idleSeconds', e.target.value);
  startIdleTimer();
}

export function applyDiscreetToggle() {
  const on = discreetEnabled();
  setSwitch($('discreet-switch'), on);
  $('discreet-config').hidden = true;
  $('discreet-code').value = '';
  $('discreet-note').textContent = on ? t('discreet.active') : '';
}

function toggleDiscreet() {
  if (discreetEnabled()) {
    localStorage.removeItem('discreet.on');
    localStorage.removeItem('discreet.hash');
    invoke('set_discreet', { on: false }).catch(drop);
    applyDiscreetToggle();
    return;
  }
  // The switch stays off until a code is saved.
  $('discreet-config').hidden = false;
  $('discreet-note').textContent = '';
  $('discreet-code').value = '';
  $('discreet-code').focus();
}

async function saveDiscreetCode() {
  const code = $('discreet-code').value.trim();
  if (code.length < 3) {
    $('discreet-note').textContent = t('discreet.tooShort');
    return;
  }
  // Only the hash is kept; the notepad hashes each trimmed line the same way.
  const hash = await sha256Hex(code);
  localStorage.setItem('discreet.hash', hash);
  localStorage.setItem('discreet.on', '1');
  await invoke('set_discreet', { on: true }).catch(drop);
  applyDiscreetToggle();
}

function cancelDiscreetCode() {
  applyDiscreetToggle();
}

function updatesEnabled() {
  return localStorage.getItem('updates.on') !== '0';
}

async function showVersionLine() {
  const line = $('update-current');
  try {
    line.textContent = t('update.current', { v: await invoke('app_version') });
  } catch {
    line.textContent = '';
  }
}

export async function applyUpdatesToggle() {
  setSwitch($('updates-switch'), updatesEnabled());
  $('update-status').textContent = '';
  await showVersionLine();
}

// The switch governs only the check at start-up; the manual check always runs.
function toggleUpdates() {
  localStorage.setItem('updates.on', updatesEnabled() ? '0' : '1');
  applyUpdatesToggle().catch(drop);
}

async function checkForUpdates(manual) {
  const status = $('update-status');
  if (manual) status.textContent = t('update.checking');
  let info;
  try {
    info = await invoke('check_update');
  } catch (e) {
    if (manual) status.textContent = errText(e);
    return;
  }
  if (info !== null && typeof info === 'object') {
    if (manual) status.textContent = '';
    openUpdateModal(info);
  } else if (manual) {
    status.textContent = t('update.upToDate');
  }
}

function openUpdateModal(info) {
  // Nothing of the password manager may show through the notepad.
  if (state.inDecoy) return;
  $('update-desc').textContent = t('update.available', { v: info.version });
  const notes = typeof info.notes === 'string' ? info.notes.trim() : '';
  const box = $('update-notes');
  box.textContent = notes;
  box.hidden = notes === '';
  $('update-progress').textContent = '';
  $('update-now').disabled = false;
  $('update-modal').hidden = false;
}

function closeUpdateModal() {
  $('update-modal').hidden = true;
}

async function runUpdateInstall() {
  const btn = $('update-now');
  btn.disabled = true;
  $('update-progress').textContent = t('update.installing');
  try {
    // On success the program ends and the installer takes over.
    await invoke('install_update');
  } catch (e) {
    btn.disabled = false;
    $('update-progress').textContent = errText(e);
  }
}

// The lines drawn here, not through data-i18n, follow a change of language.
function retranslateGeneral() {
  const note = $('discreet-note');
  if (note.textContent !== '')
    note.textContent = t($('discreet-config').hidden ? 'discreet.active' : 'discreet.tooShort');
  showVersionLine().catch(drop);
}

export function wireGeneralSettings() {
  $('autostart-switch').addEventListener('click', () => toggleAutostart().catch(drop));
  $('idle-select').addEventListener('change', changeIdle);
  $('discreet-switch').addEventListener('click', toggleDiscreet);
  $('discreet-save').addEventListener('click', () => saveDiscreetCode().catch(drop));
  onEnter($('discreet-code'), () => saveDiscreetCode().catch(drop));
  $('discreet-cancel').addEventListener('click', cancelDiscreetCode);
  $('updates-switch').addEventListener('click', toggleUpdates);
  $('update-check-btn').addEventListener('click', () => checkForUpdates(true).catch(drop));
  for (const id of ['update-later', 'update-close-x', 'update-backdrop'])
    $(id).addEventListener('click', closeUpdateModal);
  $('update-now').addEventListener('click', () => runUpdateInstall().catch(drop));
  registerDialog(closeUpdateModal);
  on('lang', () => {
    if (settingsOpen()) retranslateGeneral();
  });
}

// The switch governs only the check at start-up.
export function scheduleStartUpdateCheck() {
  if (updatesEnabled()) setTimeout(() => checkForUpdates(false).catch(drop), START_UPDATE_CHECK_MS);
}
