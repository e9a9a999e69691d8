// The workspace's data and selection and whether each store is open. Only
// this module's `forget` empties them; every lock calls it.
import { closeForLock } from './dialogs.js';
import { emit } from './events.js';

export const state = {
  // Whether each store was open when the page last asked or changed it; used
  // only to keep the idle timer armed while either store is open.
  vaultOpen: false,
  totpOpen: false,
  // Under the notepad every screen stays hidden and the disguise owns the icon.
  inDecoy: false,
  entries: [],
  groups: [],
  favGroups: [],
  selectedEntryId: null,
  detailRevealed: false,
  detailPassword: null,
};

/** Drops what the page holds of the selected entry's secret. */
export function clearSelection() {
  state.selectedEntryId = null;
  state.detailRevealed = false;
  state.detailPassword = null;
}

/** Forgets what the page held of a store ("vault" or "totp"): its dialogs, data and drawn lists. */
export function forget(store) {
  if (store === 'vault') {
    state.vaultOpen = false;
    clearSelection();
    state.entries = [];
    state.groups = [];
    state.favGroups = [];
  } else {
    state.totpOpen = false;
  }
  closeForLock(store);
  emit('locked', store);
}
