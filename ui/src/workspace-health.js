// The health audit: weak, reused, old and leaked passwords, with the score and
// the health button's mark.
import { $, el, invoke, withButton } from './dom.js';
import { registerDialog } from './dialogs.js';
import { on } from './events.js';
import { pwRotateMonths } from './settings-maintenance.js';
import { state } from './state.js';
import { errText, t } from './translate.js';
import { loadDetailSecret, selectEntry } from './workspace-detail.js';
import { renderVault } from './workspace-list.js';

export function setPwnedIndicator(mark) {
  const btn = $('health-btn');
  if (!btn) return;
  btn.classList.remove('is-good', 'is-bad');
  if (mark === 'good') btn.classList.add('is-good');
  else if (mark === 'bad') btn.classList.add('is-bad');
}

let healthData = null;
const freshHealth = () => ({ weak: [], dups: [], old: [], leaked: null, checking: false, error: false });

async function loadHealthLists(data) {
  const months = pwRotateMonths();
  data.weak = await invoke('find_weak');
  data.dups = await invoke('find_duplicates');
  data.old = months > 0 ? await invoke('find_old', { months }) : [];
}

async function openHealthModal() {
  healthData = freshHealth();
  const data = healthData;
  const body = $('health-body');
  body.replaceChildren(el('p', 'pwned__summary', t('health.analyzing')));
  $('health-modal').hidden = false;
  try {
    await loadHealthLists(data);
  } catch (e) {
    if (healthData === data) body.replaceChildren(el('p', 'error', errText(e)));
    return;
  }
  if (healthData === data) await runHealthLeakCheck();
}

function closeHealthModal() {
  $('health-modal').hidden = true;
}

async function runHealthLeakCheck() {
  const data = healthData;
  data.checking = true;
  data.error = false;
  renderHealth();
  try {
    const items = await invoke('check_all_pwned');
    data.leaked = items.filter((x) => x.count > 0).map(({ id, name }) => ({ id, name }));
    data.checking = false;
  } catch {
    data.checking = false;
    data.error = true;
  }
  if (healthData === data) renderHealth();
}

function healthAtRisk() {
  const d = healthData;
  const ids = new Set();
  for (const x of [...d.weak, ...d.dups.flat(), ...d.old, ...(d.leaked || [])]) ids.add(x.id);
  return ids;
}

function healthSectionTitle(label, count, bad) {
  return el('div', `health__sectionTitle ${bad ? 'is-bad' : 'is-good'}`, `${label} \u00b7 ${count}`);
}

function healthEntryItem(id, name) {
  const b = el('button', 'health__item', name);
  b.type = 'button';
  b.dataset.action = 'health-select';
  b.dataset.id = id;
  return b;
}

function healthList(items, cls) {
  const list = el('div', cls ? `health__list ${cls}` : 'health__list');
  list.append(...items.map((x) => healthEntryItem(x.id, x.name)));
  return list;
}

function healthActions(cls, action, label) {
  const row = el('div', 'health__actions');
  const b = el('button', cls, label);
  b.type = 'button';
  b.dataset.action = action;
  row.append(b);
  return row;
}

function renderHealth() {
  const d = healthData;
  const total = state.entries.length;
  const risk = healthAtRisk();
  const healthy = Math.max(0, total - risk.size);
  // Integer arithmetic so that halves round up exactly.
  const pct = total === 0 ? 100 : Math.floor((healthy * 200 + total) / (2 * total));
  const tone = pct >= 80 ? 'is-good' : pct >= 50 ? 'is-warn' : 'is-bad';
  setPwnedIndicator(risk.size > 0 ? 'bad' : d.leaked !== null ? 'good' : 'none');
  const body = $('health-body');
  body.replaceChildren();
  const score = el('div', `health__score ${tone}`);
  score.append(
    el('span', 'health__pct', `${pct}%`),
    el('span', 'health__scoreLabel', t('health.healthy', { n: healthy, total })),
  );
  const meter = el('div', 'health__meter');
  const fill = el('div', `health__meter-fill ${tone}`);
  fill.style.width = `${pct}%`;
  meter.append(fill);
  body.append(score, meter);
  if (d.checking) body.append(el('p', 'health__note', t('health.checkingLeaks')));
  else if (d.error) body.append(el('p', 'health__note', t('health.leaksFailed')));
  body.append(healthSectionTitle(t('health.weak'), d.weak.length, d.weak.length > 0));
  if (d.weak.length) body.append(healthList(d.weak));
  body.append(healthSectionTitle(t('health.reused'), d.dups.length, d.dups.length > 0));
  for (const group of d.dups) body.append(healthList(group, 'health__dupgroup'));
  if (pwRotateMonths() > 0) {
    body.append(healthSectionTitle(t('health.old'), d.old.length, d.old.length > 0));
    if (d.old.length) body.append(healthList(d.old));
  }
  const leakCount = d.checking ? '\u2026' : d.leaked !== null ? d.leaked.length : '\u2014';
  body.append(healthSectionTitle(t('health.leaks'), leakCount, d.leaked !== null && d.leaked.length > 0));
  if (d.error) {
    body.append(healthActions('btn btn--ghost btn--sm', 'health-check-leaks', t('health.retry')));
  } else if (d.leaked && d.leaked.length) {
    body.append(
      healthList(d.leaked),
      healthActions(
        'btn btn--primary btn--sm',
        'health-replace-leaked',
        t('health.replaceLeaked', { n: d.leaked.length }),
      ),
    );
  }
}

async function replaceLeaked(btn) {
  const data = healthData;
  try {
    await withButton(btn, t('pwned.replacing'), async () => {
      const ids = data.leaked.map((x) => x.id);
      for (const id of ids) await invoke('regenerate_password', { id });
      await renderVault();
      if (ids.includes(state.selectedEntryId)) loadDetailSecret();
      data.leaked = [];
      await loadHealthLists(data);
    });
  } catch (e) {
    $('vault-err').textContent = errText(e);
    return;
  }
  if (healthData === data) renderHealth();
}

function onHealthClick(e) {
  const target = e.target.closest('[data-action]');
  if (!target) return;
  switch (target.dataset.action) {
    case 'health-select':
      closeHealthModal();
      selectEntry(target.dataset.id);
      break;
    case 'health-check-leaks':
      runHealthLeakCheck();
      break;
    case 'health-replace-leaked':
      replaceLeaked(target);
      break;
    default:
      break;
  }
}

export function wireHealth() {
  $('health-btn').addEventListener('click', openHealthModal);
  $('health-close-x').addEventListener('click', closeHealthModal);
  $('health-backdrop').addEventListener('click', closeHealthModal);
  $('health-body').addEventListener('click', onHealthClick);
  registerDialog(closeHealthModal, { locks: ['vault'] });
  on('locked', (store) => {
    if (store === 'vault') healthData = null;
  });
}
