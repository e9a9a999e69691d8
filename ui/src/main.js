// The page's start: wiring every room, the keys that work everywhere and the
// window buttons. Every store state comes from the backend through
// window.orvane.invoke.
import { bridge, closeAllMenus, drop, enhanceSelects, root, wireMenus, $ } from './dom.js';
import { discreetEnabled, enterDecoy, wireDecoy } from './decoy.js';
import { closeOnEscape, registerDialog, wireDialogFocus } from './dialogs.js';
import { idleLock, onActivity } from './idle.js';
import { applyTheme, currentTheme, selectLevel, wireLook } from './look.js';
import { route, screens, wireRouting } from './routing.js';
import { registerSettingsDialog, wireSettings } from './settings.js';
import { wireCredentials } from './settings-credentials.js';
import { scheduleStartUpdateCheck, wireGeneralSettings } from './settings-general.js';
import { wireMaintenance } from './settings-maintenance.js';
import { state } from './state.js';
import { wireVaultScreens } from './store-screens.js';
import { wireTotp } from './totp.js';
import { applyI18n, updateTrayLabels, wireLanguage } from './translate.js';
import { wireDetail } from './workspace-detail.js';
import { wireDrag } from './workspace-drag.js';
import { wireEditor } from './workspace-editor.js';
import { wireGroups } from './workspace-groups.js';
import { wireHealth } from './workspace-health.js';
import { wireList } from './workspace-list.js';

// The recovery-code dialog and the renewal reminder never register: only
// their own buttons close them.
function onKeydown(e) {
  if (e.key === 'Escape') {
    closeOnEscape();
    return;
  }
  if ((e.key === 'l' || e.key === 'L') && (e.ctrlKey || e.metaKey) && (!screens.vault.hidden || !screens.totp.hidden)) {
    e.preventDefault();
    idleLock().catch(drop);
  }
}

function wireWindowButtons() {
  const win = bridge.window.getCurrent();
  const call = (fn) => () => Promise.resolve(fn.call(win)).catch(drop);
  $('win-min').addEventListener('click', call(win.minimize));
  $('win-max').addEventListener('click', call(win.toggleMaximize));
  $('win-close').addEventListener('click', async () => {
    if (discreetEnabled() && !state.inDecoy) await enterDecoy().catch(drop);
    await Promise.resolve(win.close()).catch(drop);
  });
}

// The wiring order is the order Escape and the locks close the dialogs in.
function wireRooms() {
  wireLook();
  wireRouting();
  wireVaultScreens();
  wireEditor();
  wireGroups();
  wireList();
  wireDrag();
  wireDetail();
  wireCredentials();
  wireHealth();
  wireTotp();
  wireMaintenance();
  wireGeneralSettings();
  wireSettings();
  registerSettingsDialog();
  registerDialog(closeAllMenus, { locks: ['vault'] });
  wireDecoy();
  wireLanguage();
}

document.addEventListener('DOMContentLoaded', () => {
  wireWindowButtons();
  wireRooms();
  wireDialogFocus();
  wireMenus();
  // The lock rule runs before onActivity, so Ctrl+L is not re-armed by its own key.
  document.addEventListener('keydown', onKeydown);
  document.addEventListener('mousedown', onActivity);
  document.addEventListener('keydown', onActivity);
  applyI18n();
  updateTrayLabels();
  applyTheme(currentTheme());
  enhanceSelects();
  selectLevel('normal');
  // The host shows the window at the first frame painted after this mark
  // (the host knows it by the same name), whatever befell the first screen.
  (discreetEnabled() ? enterDecoy() : route()).catch(drop).finally(() => root.setAttribute('data-first-screen', ''));
  scheduleStartUpdateCheck();
});
