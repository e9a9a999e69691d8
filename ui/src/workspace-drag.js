// Drag and drop in the entry list: entries move within and between groups,
// groups move among themselves.
import { $, drop, invoke } from './dom.js';
import { drawWindow } from './list-window.js';
import { state } from './state.js';
import { errText } from './translate.js';
import { renderVault } from './workspace-list.js';

let dragKind = null;
let dragId = null;
let dragGroup = null;

function clearDropIndicators() {
  for (const n of document.querySelectorAll('.drop-before, .drop-into')) n.classList.remove('drop-before', 'drop-into');
}

const dropTargetOf = (node) =>
  node instanceof Element ? node.closest('#entry-list .entry, #entry-list .group') : null;

function onDragStart(e) {
  e.dataTransfer.effectAllowed = 'move';
  const start = e.target instanceof Element ? e.target : e.target.parentElement;
  const rowEl = start && start.closest('.entry');
  const header = start && start.closest('.group');
  let data;
  if (rowEl) {
    dragKind = 'entry';
    dragId = rowEl.dataset.id;
    rowEl.classList.add('is-dragging');
    data = dragId;
  } else if (header) {
    dragKind = 'group';
    dragGroup = header.dataset.group;
    header.classList.add('is-dragging');
    data = dragGroup;
  } else {
    return;
  }
  try {
    e.dataTransfer.setData('text/plain', data);
  } catch {
    e.dataTransfer.dropEffect = 'move';
  }
}

// Marks the item under the pointer as the place the drop would go.
function markTarget(node) {
  clearDropIndicators();
  const target = dropTargetOf(node);
  if (!target) return;
  const isGroup = target.classList.contains('group');
  if (dragKind === 'group') {
    if (isGroup && target.dataset.group !== dragGroup) target.classList.add('drop-before');
  } else if (!isGroup) {
    if (target.dataset.id !== dragId) target.classList.add('drop-before');
  } else if (target.dataset.group !== undefined) {
    target.classList.add('drop-into');
  }
}

// Near the list's top or bottom edge a drag scrolls the list, faster the
// closer to the edge and the longer it is held there, so that any place of a
// long list can be reached. It runs per frame: a pointer held still sends no
// drag-over in every web view.
const EDGE_PX = 40;
const EDGE_MIN_SPEED = 0.6; // px per ms, on entering the band
const EDGE_GAIN = 6; // px per ms gained each second held
const EDGE_MAX_SPEED = 40; // px per ms: about a screen per frame
let edge = null;

function edgeDepth(list, y) {
  const r = list.getBoundingClientRect();
  const band = Math.min(EDGE_PX, r.height / 4);
  if (y < r.top + band) return -Math.min(1, (r.top + band - y) / band);
  if (y > r.bottom - band) return Math.min(1, (y - (r.bottom - band)) / band);
  return 0;
}

function stopEdgeScroll() {
  if (edge) cancelAnimationFrame(edge.frame);
  edge = null;
}

function followEdge(e) {
  const depth = edgeDepth($('entry-list'), e.clientY);
  if (!depth) {
    stopEdgeScroll();
    return;
  }
  if (!edge) {
    const now = performance.now();
    edge = { since: now, last: now, frame: requestAnimationFrame(edgeStep) };
  }
  Object.assign(edge, { depth, x: e.clientX, y: e.clientY });
}

function edgeStep(now) {
  if (!edge || !dragKind) {
    stopEdgeScroll();
    return;
  }
  const list = $('entry-list');
  const dt = Math.max(0, Math.min(100, now - edge.last));
  edge.last = Math.max(edge.last, now);
  const held = Math.max(0, now - edge.since) / 1000;
  const speed = Math.min(EDGE_MIN_SPEED + held * EDGE_GAIN, EDGE_MAX_SPEED) * (0.2 + 0.8 * Math.abs(edge.depth));
  const before = list.scrollTop;
  list.scrollTop = before + Math.sign(edge.depth) * Math.max(1, speed * dt);
  if (list.scrollTop !== before) {
    drawWindow();
    markTarget(document.elementFromPoint(edge.x, edge.y));
  }
  edge.frame = requestAnimationFrame(edgeStep);
}

function onDragOver(e) {
  if (!dragKind) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'move';
  markTarget(e.target);
  followEdge(e);
}

function onDrop(e) {
  if (!dragKind) return;
  e.preventDefault();
  const target = dropTargetOf(e.target);
  const kind = dragKind;
  const id = dragId;
  const group = dragGroup;
  dragKind = dragId = dragGroup = null;
  stopEdgeScroll();
  clearDropIndicators();
  if (kind === 'group') handleGroupDrop(group, target);
  else handleEntryDrop(id, target);
}

function onDragEnd() {
  dragKind = dragId = dragGroup = null;
  stopEdgeScroll();
  for (const n of document.querySelectorAll('.is-dragging')) {
    n.classList.remove('is-dragging');
    // Kept only so that this event came; its row had left the drawn window.
    if (n.hidden) n.remove();
  }
  clearDropIndicators();
}

async function sendOrder(command, order) {
  let failure = '';
  try {
    await invoke(command, { order });
  } catch (e) {
    failure = errText(e);
  }
  await renderVault().catch(drop);
  if (failure) $('vault-err').textContent = failure;
}

async function handleEntryDrop(id, target) {
  if (!id) return;
  if (target && target.classList.contains('entry') && target.dataset.id === id) return;
  // The Favorites header names no group: a drop there changes nothing.
  if (target && target.classList.contains('group') && target.dataset.group === undefined) return;
  const arr = state.entries.map((e) => ({ id: e.id, group: e.group }));
  const from = arr.findIndex((x) => x.id === id);
  if (from < 0) return;
  const [moved] = arr.splice(from, 1);
  let at;
  if (target && target.classList.contains('entry')) {
    at = arr.findIndex((x) => x.id === target.dataset.id);
    if (at < 0) return;
    moved.group = arr[at].group;
  } else if (target) {
    moved.group = target.dataset.group;
    at = arr.findLastIndex((x) => x.group === moved.group) + 1 || arr.length;
  } else {
    moved.group = '';
    at = arr.findLastIndex((x) => x.group === '') + 1;
  }
  arr.splice(at, 0, moved);
  await sendOrder('reorder_entries', arr);
}

async function handleGroupDrop(name, target) {
  if (!name) return;
  const order = [...state.groups];
  const from = order.indexOf(name);
  if (from < 0) return;
  if (target && target.classList.contains('group') && target.dataset.group === name) return;
  order.splice(from, 1);
  let before = null;
  if (target && target.classList.contains('group')) {
    before = target.dataset.group ?? null;
  } else if (target) {
    const entry = state.entries.find((e) => e.id === target.dataset.id);
    if (entry && entry.group !== '') before = entry.group;
  }
  const at = before === null ? -1 : order.indexOf(before);
  order.splice(at < 0 ? order.length : at, 0, name);
  await sendOrder('reorder_groups', order);
}

export function wireDrag() {
  const list = $('entry-list');
  list.addEventListener('dragstart', onDragStart);
  list.addEventListener('dragover', onDragOver);
  list.addEventListener('drop', onDrop);
  list.addEventListener('dragend', onDragEnd);
  // Leaving the list ends its edge scrolling.
  document.addEventListener('dragover', (e) => {
    if (!list.contains(e.target)) stopEdgeScroll();
  });
}
