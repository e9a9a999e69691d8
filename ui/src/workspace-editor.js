// The entry editor in place of the detail pane: logins and notes, custom
// fields and the password generator.
import { $, drop, el, icon, invoke } from './dom.js';
import { registerDialog } from './dialogs.js';
import { state } from './state.js';
import { errText, t } from './translate.js';
import { renderDetail, selectEntry } from './workspace-detail.js';
import { setPwnedIndicator } from './workspace-health.js';
import { renderVault } from './workspace-list.js';

let editingId = null;
let entryKind = 'login';
let genMode = 'chars';

function populateGroupSelect(selected) {
  const select = $('f-group');
  const none = el('option', '', t('group.none'));
  none.value = '';
  const options = [none];
  for (const g of state.groups) {
    const o = el('option', '', g);
    o.value = g;
    options.push(o);
  }
  select.replaceChildren(...options);
  select.value = selected && state.groups.includes(selected) ? selected : '';
}

// A number field has the engine load its language's number formats (some
// 1.5 MB of the web process) the moment it exists, shown or not: the
// generator's counts are plain fields until the editor first opens.
function armNumberFields() {
  for (const input of document.querySelectorAll('input[data-number]')) {
    input.type = 'number';
    // Switched once: later openings find nothing to do.
    delete input.dataset.number;
  }
}

export function openModal(entry, password) {
  armNumberFields();
  editingId = entry ? entry.id : null;
  $('edit-title').textContent = t(entry ? 'entry.editTitle' : 'entry.newTitle');
  $('f-name').value = entry ? entry.name : '';
  $('f-username').value = entry ? entry.username : '';
  $('f-url').value = entry ? entry.url : '';
  $('f-note').value = entry ? entry.note : '';
  populateGroupSelect(entry ? entry.group : '');
  $('f-password').type = 'password';
  $('f-password').value = password;
  setGenMode('chars');
  setEntryType(entry && entry.kind === 'note' ? 'note' : 'login');
  $('f-fields').replaceChildren();
  for (const f of (entry && entry.fields) || []) addFieldRow(f.label, f.value, f.secret);
  $('entry-err').textContent = '';
  $('detail').hidden = true;
  $('detail-edit').hidden = false;
  $('detail-edit').scrollTop = 0;
  $('f-name').focus();
}

// The detail pane shows again without redrawing; the editor's fields wait for its next opening.
export function leaveEditor() {
  $('detail-edit').hidden = true;
  $('detail').hidden = false;
  editingId = null;
}

export function closeModal() {
  if ($('detail-edit').hidden) return;
  $('detail-edit').hidden = true;
  $('detail').hidden = false;
  for (const f of $('entry-form').querySelectorAll('.field')) f.value = '';
  $('f-fields').replaceChildren();
  editingId = null;
  renderDetail();
}

function setEntryType(kind) {
  entryKind = kind === 'note' ? 'note' : 'login';
  for (const b of $('entry-type').querySelectorAll('[data-kind]'))
    b.classList.toggle('is-active', b.dataset.kind === entryKind);
  $('f-login-fields').hidden = entryKind === 'note';
  $('entry-form').classList.toggle('is-note', entryKind === 'note');
}

function setGenMode(mode) {
  genMode = mode === 'phrase' ? 'phrase' : 'chars';
  for (const b of $('gen-modes').querySelectorAll('[data-genmode]'))
    b.classList.toggle('is-active', b.dataset.genmode === genMode);
  $('gen-chars').hidden = genMode !== 'chars';
  $('gen-phrase').hidden = genMode !== 'phrase';
}

function fieldRowButton(cls, data, iconName, label) {
  const b = el('button', cls);
  b.type = 'button';
  b.dataset[data] = '';
  b.setAttribute('aria-label', label);
  b.title = label;
  b.append(icon(iconName));
  return b;
}

function addFieldRow(label, value, secret) {
  const row = el('div', 'field-row');
  const l = el('input', 'field field--sm');
  l.type = 'text';
  l.dataset.fieldlabel = '';
  l.placeholder = t('entry.fieldLabel');
  l.value = label;
  const v = el('input', 'field field--sm');
  v.type = secret ? 'password' : 'text';
  v.dataset.fieldvalue = '';
  v.placeholder = t('entry.fieldValue');
  v.value = value;
  const lock = fieldRowButton(
    secret ? 'field-row__btn is-on' : 'field-row__btn',
    'fieldsecret',
    'lock',
    t('entry.fieldSecret'),
  );
  const del = fieldRowButton('field-row__btn', 'fielddel', 'cross', t('btn.delete'));
  row.append(l, v, lock, del);
  $('f-fields').append(row);
}

function onFieldsClick(e) {
  const row = e.target.closest('.field-row');
  if (!row) return;
  if (e.target.closest('[data-fielddel]')) {
    row.remove();
  } else {
    const lock = e.target.closest('[data-fieldsecret]');
    if (!lock) return;
    const on = lock.classList.toggle('is-on');
    row.querySelector('[data-fieldvalue]').type = on ? 'password' : 'text';
  }
}

function gatherFields() {
  const out = [];
  for (const row of $('f-fields').querySelectorAll('.field-row')) {
    const label = row.querySelector('[data-fieldlabel]').value.trim();
    const value = row.querySelector('[data-fieldvalue]').value;
    // A value of spaces is kept: only the label is trimmed.
    if (!label && !value) continue;
    out.push({ label, value, secret: row.querySelector('[data-fieldsecret]').classList.contains('is-on') });
  }
  return out;
}

const numberOf = (id) => ($(id).value === '' ? 0 : Number($(id).value));

async function generatePassword() {
  const err = $('entry-err');
  err.textContent = '';
  let pw;
  try {
    if (genMode === 'phrase') {
      pw = await invoke('generate_passphrase', {
        options: {
          words: numberOf('gen-words'),
          separator: $('gen-sep').value,
          capitalize: $('gen-cap').checked,
          number: $('gen-num').checked,
        },
      });
    } else {
      pw = await invoke('generate_password', {
        options: {
          length: numberOf('gen-length'),
          lowercase: $('gen-lower').checked,
          uppercase: $('gen-upper').checked,
          digits: $('gen-digits').checked,
          symbols: $('gen-symbols').checked,
        },
      });
    }
  } catch (e) {
    err.textContent = errText(e);
    return;
  }
  $('f-password').type = 'text';
  $('f-password').value = pw;
}

async function saveEntry(e) {
  e.preventDefault();
  const err = $('entry-err');
  err.textContent = '';
  const login = entryKind === 'login';
  const input = {
    name: $('f-name').value.trim(),
    username: login ? $('f-username').value : '',
    password: login ? $('f-password').value : '',
    url: login ? $('f-url').value.trim() : '',
    note: $('f-note').value.trim(),
    group: $('f-group').value,
    kind: entryKind,
    fields: gatherFields(),
  };
  if (!input.name) {
    err.textContent = t('val.nameRequired');
    return;
  }
  let id = editingId;
  try {
    if (id !== null) await invoke('update_entry', { id, input });
    else id = await invoke('add_entry', { input });
  } catch (ex) {
    err.textContent = errText(ex);
    return;
  }
  closeModal();
  setPwnedIndicator(null);
  await renderVault().catch(drop);
  selectEntry(id);
}

export function wireEditor() {
  $('entry-type').addEventListener('click', (e) => {
    const b = e.target.closest('[data-kind]');
    if (b) setEntryType(b.dataset.kind);
  });
  $('gen-modes').addEventListener('click', (e) => {
    const b = e.target.closest('[data-genmode]');
    if (b) setGenMode(b.dataset.genmode);
  });
  $('gen-btn').addEventListener('click', generatePassword);
  $('add-field-btn').addEventListener('click', () => addFieldRow('', '', false));
  $('f-fields').addEventListener('click', onFieldsClick);
  $('entry-form').addEventListener('submit', saveEntry);
  $('cancel-btn').addEventListener('click', closeModal);
  registerDialog(closeModal, { locks: ['vault'] });
}
