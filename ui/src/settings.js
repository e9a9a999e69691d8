// The settings dialog: its sections and what it reads when it opens.
import { $, answersTrue, closeAllMenus, drop } from './dom.js';
import { registerDialog } from './dialogs.js';
import { idleSeconds } from './idle.js';
import { refreshLevel } from './look.js';
import { currentSpace } from './routing.js';
import { updateRecoverySetting, updateSettingsLevel } from './settings-credentials.js';
import { applyAutostartToggle, applyDiscreetToggle, applyUpdatesToggle } from './settings-general.js';
import { refreshMaintenance } from './settings-maintenance.js';

export async function openSettings() {
  $('settings-modal').hidden = false;
  $('settings-err').textContent = '';
  $('idle-select').value = String(idleSeconds());
  await applyAutostartToggle();
  applyDiscreetToggle();
  await applyUpdatesToggle();
  const pwOpen = await answersTrue('is_unlocked');
  const otpOpen = await answersTrue('totp_is_unlocked');
  $('pw-settings-body').hidden = !pwOpen;
  $('pw-settings-locked').hidden = pwOpen;
  $('totp-settings-body').hidden = !otpOpen;
  $('totp-settings-locked').hidden = otpOpen;
  if (pwOpen) {
    await refreshLevel();
    updateSettingsLevel();
    await updateRecoverySetting('vault');
    await refreshMaintenance();
  }
  if (otpOpen) await updateRecoverySetting('totp');
  showSettingsSection(currentSpace === 'totp' ? 'totp' : 'vault');
}

/** Whether the settings show the open vault's (`"vault"`) or authenticator's (`"totp"`) block. */
export function settingsShow(store) {
  return !$('settings-modal').hidden && !$(store === 'totp' ? 'totp-settings-body' : 'pw-settings-body').hidden;
}

export function settingsOpen() {
  return !$('settings-modal').hidden;
}

function showSettingsSection(section) {
  const onTab = $('settings-nav').contains(document.activeElement);
  for (const tab of document.querySelectorAll('#settings-nav .settings-nav__item')) {
    tab.classList.toggle('is-active', tab.dataset.section === section);
    if (onTab && tab.dataset.section === section) tab.focus();
  }
  for (const block of document.querySelectorAll('.settings-section')) {
    block.hidden = block.dataset.section !== section;
  }
  closeAllMenus();
}

export function closeSettings() {
  closeAllMenus();
  $('settings-modal').hidden = true;
}

export function wireSettings() {
  $('open-settings-btn').addEventListener('click', () => openSettings().catch(drop));
  $('settings-nav').addEventListener('click', (e) => {
    const tab = e.target.closest('.settings-nav__item');
    if (tab) showSettingsSection(tab.dataset.section);
  });
  $('settings-close-x').addEventListener('click', closeSettings);
  $('settings-backdrop').addEventListener('click', closeSettings);
}

export function registerSettingsDialog() {
  registerDialog(closeSettings);
}
