// Settings, vault maintenance: the password age, the vault file's place,
// backups, CSV import and the emergency sheet.
import { $, answersTrue, drop, invoke, withButton } from './dom.js';
import { registerDialog } from './dialogs.js';
import { intOrZero } from './pure/rules.js';
import { switchSpace } from './routing.js';
import { closeSettings } from './settings.js';
import { forget } from './state.js';
import { errText, t } from './translate.js';
import { renderVault } from './workspace-list.js';

// The detail pane and the health audit read the period when they next draw.
export function pwRotateMonths() {
  return intOrZero(localStorage.getItem('pwRotateMonths'));
}

// Run by openSettings while the vault is open.
export async function refreshMaintenance() {
  $('pw-rotate').value = String(pwRotateMonths());
  backupStatus('', false);
  armRestore(false);
  const path = $('settings-vault-path');
  try {
    path.textContent = await invoke('vault_location');
  } catch (e) {
    path.textContent = errText(e);
  }
}

function changePwRotate(e) {
  localStorage.setItem('pwRotateMonths', String(intOrZero(e.target.value)));
}

async function changeVaultLocation() {
  const err = $('settings-err');
  err.textContent = '';
  try {
    $('settings-vault-path').textContent = await withButton($('change-location-btn'), null, () =>
      invoke('change_vault_location'),
    );
  } catch (e) {
    err.textContent = errText(e);
  }
}

function backupStatus(msg, isError) {
  const line = $('backup-status');
  line.textContent = msg;
  line.classList.toggle('is-error', isError === true);
  line.classList.toggle('is-ok', isError !== true && msg !== '');
}

// The text key follows the state, so a change of language keeps it right.
function armRestore(armed) {
  const btn = $('restore-btn');
  btn.dataset.confirm = armed ? '1' : '';
  btn.classList.toggle('btn--danger', armed);
  btn.dataset.i18n = armed ? 'btn.confirm' : 'backup.restore';
  btn.textContent = t(btn.dataset.i18n);
}

async function exportVault() {
  backupStatus('', false);
  try {
    const written = await withButton($('export-btn'), t('backup.exporting'), () => invoke('export_vault'));
    if (written === true) backupStatus(t('backup.exported'), false);
  } catch (e) {
    backupStatus(errText(e), true);
  }
}

// Replacing the vault file needs a second click on the same button.
async function restoreVault() {
  backupStatus('', false);
  if ($('restore-btn').dataset.confirm !== '1') {
    armRestore(true);
    backupStatus(t('backup.confirmRestore'), true);
    return;
  }
  armRestore(false);
  let restored;
  try {
    restored = await withButton($('restore-btn'), null, () => invoke('restore_vault'));
  } catch (e) {
    backupStatus(errText(e), true);
    return;
  }
  if (restored !== true) return;
  // The backend locked the vault: forget what the page held of the old one.
  forget('vault');
  closeSettings();
  await switchSpace('passwords');
}

async function importCsv() {
  backupStatus('', false);
  let count = 0;
  try {
    await withButton($('import-csv-btn'), t('backup.importing'), async () => {
      count = await invoke('import_csv');
      if (count > 0) await renderVault();
    });
  } catch (e) {
    backupStatus(errText(e), true);
    return;
  }
  if (count > 0) backupStatus(t('backup.imported', { n: count }), false);
}

async function openEmergencyModal() {
  let where;
  try {
    where = await invoke('vault_location');
  } catch {
    where = '';
  }
  $('emergency-location').textContent = where;
  const line = $('emergency-recovery');
  line.dataset.i18n = (await answersTrue('vault_has_recovery')) ? 'emergency.recoveryOn' : 'emergency.recoveryOff';
  line.textContent = t(line.dataset.i18n);
  $('emergency-modal').hidden = false;
}

function closeEmergencyModal() {
  $('emergency-modal').hidden = true;
}

// The print rules of the stylesheet leave the sheet alone on the page.
function printEmergency() {
  window.print();
}

export function wireMaintenance() {
  $('pw-rotate').addEventListener('change', changePwRotate);
  $('change-location-btn').addEventListener('click', () => changeVaultLocation().catch(drop));
  $('export-btn').addEventListener('click', () => exportVault().catch(drop));
  $('restore-btn').addEventListener('click', () => restoreVault().catch(drop));
  $('import-csv-btn').addEventListener('click', () => importCsv().catch(drop));
  $('emergency-btn').addEventListener('click', () => openEmergencyModal().catch(drop));
  $('emergency-close-x').addEventListener('click', closeEmergencyModal);
  $('emergency-cancel').addEventListener('click', closeEmergencyModal);
  $('emergency-backdrop').addEventListener('click', closeEmergencyModal);
  $('emergency-print').addEventListener('click', printEmergency);
  registerDialog(closeEmergencyModal);
}
