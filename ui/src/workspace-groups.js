// The vault's groups: folding, pinning, the group dialog, renaming and deleting.
import { $, drop, invoke } from './dom.js';
import { registerDialog } from './dialogs.js';
import { state } from './state.js';
import { errText, t } from './translate.js';
import { drawEntries, renderVault } from './workspace-list.js';

let renamingGroup = null;
let collapsedGroups = loadCollapsed();

function loadCollapsed() {
  try {
    const value = JSON.parse(localStorage.getItem('collapsedGroups'));
    return new Set(Array.isArray(value) ? value : []);
  } catch {
    return new Set();
  }
}

function saveCollapsed() {
  localStorage.setItem('collapsedGroups', JSON.stringify([...collapsedGroups]));
}

export function isFolded(name) {
  return collapsedGroups.has(name);
}

export function toggleGroup(name) {
  if (collapsedGroups.has(name)) collapsedGroups.delete(name);
  else collapsedGroups.add(name);
  saveCollapsed();
  drawEntries();
}

export async function toggleGroupFavorite(group) {
  let pinned;
  try {
    pinned = await invoke('toggle_group_favorite', { name: group });
  } catch (e) {
    $('vault-err').textContent = errText(e);
    return;
  }
  if (pinned) {
    if (!state.favGroups.includes(group)) state.favGroups.push(group);
  } else {
    state.favGroups = state.favGroups.filter((g) => g !== group);
  }
  drawEntries();
}

export function openGroupModal(existing) {
  renamingGroup = existing || null;
  $('group-modal-title').textContent = t(renamingGroup ? 'group.renameTitle' : 'group.newTitle');
  $('group-name').value = existing || '';
  $('group-err').textContent = '';
  $('group-modal').hidden = false;
  $('group-name').focus();
}

function closeGroupModal() {
  $('group-modal').hidden = true;
  $('group-name').value = '';
  renamingGroup = null;
}

async function submitGroup(e) {
  e.preventDefault();
  const name = $('group-name').value.trim();
  const err = $('group-err');
  err.textContent = '';
  if (!name) {
    err.textContent = t('val.groupRequired');
    return;
  }
  try {
    if (renamingGroup !== null) {
      const from = renamingGroup;
      await invoke('rename_group', { from, to: name });
      if (collapsedGroups.has(from)) {
        collapsedGroups.delete(from);
        collapsedGroups.add(name);
        saveCollapsed();
      }
    } else {
      await invoke('create_group', { name });
    }
  } catch (ex) {
    err.textContent = errText(ex);
    return;
  }
  closeGroupModal();
  await renderVault().catch(drop);
}

export async function doDeleteGroup(name) {
  $('vault-err').textContent = '';
  let failure = '';
  try {
    await invoke('delete_group', { name });
  } catch (e) {
    failure = errText(e);
  }
  collapsedGroups.delete(name);
  saveCollapsed();
  await renderVault().catch(drop);
  if (failure) $('vault-err').textContent = failure;
}

export function wireGroups() {
  $('add-group-btn').addEventListener('click', () => openGroupModal());
  for (const id of ['group-cancel', 'group-backdrop', 'group-close-x'])
    $(id).addEventListener('click', closeGroupModal);
  $('group-form').addEventListener('submit', submitGroup);
  registerDialog(closeGroupModal, { locks: ['vault'] });
}
