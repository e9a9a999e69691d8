// The security level's look (chip, gauges, window icon) and the theme.
import { $, drop, has, invoke, root } from './dom.js';
import { emit, on } from './events.js';
import { state } from './state.js';
import { t, updateTrayLabels } from './translate.js';

const LEVELS = { normal: { fill: 1 }, fort: { fill: 2 }, parano: { fill: 3 } };
const GAUGE_TOTAL = 3;

// The level picked on the create screen.
export let selectedLevel = 'normal';
let levelIconPending = [];

export const normLevel = (level) => (has(LEVELS, level) ? level : 'normal');

export function levelName(level) {
  return t(`level.${normLevel(level)}`);
}

export function levelDesc(level) {
  return t(`level.${normLevel(level)}Desc`);
}

export function currentLevelAttr() {
  return root.dataset.level || 'normal';
}

// While the notepad shows, its disguise owns the window icon.
function sendLevelIcon(level, theme) {
  if (state.inDecoy) return;
  const sent = invoke('set_level_icon', { level, theme }).catch(drop);
  levelIconPending.push(sent);
  sent.then(() => {
    levelIconPending = levelIconPending.filter((p) => p !== sent);
  });
}

export function levelIconsSent() {
  return Promise.all(levelIconPending);
}

export function renderGauge(elem, key) {
  elem.replaceChildren();
  for (let i = 0; i < GAUGE_TOTAL; i++) {
    const seg = document.createElement('span');
    seg.className = i < LEVELS[key].fill ? 'gauge__seg is-on' : 'gauge__seg';
    elem.append(seg);
  }
}

export function applyLevel(level) {
  const key = normLevel(level);
  root.dataset.level = key;
  $('chip-name').textContent = levelName(key);
  renderGauge($('gauge-bar'), key);
  sendLevelIcon(key, currentTheme());
  emit('level', key);
}

export function selectLevel(level) {
  selectedLevel = normLevel(level);
  for (const btn of $('level-picker').querySelectorAll('.level')) {
    btn.classList.toggle('is-active', btn.dataset.level === selectedLevel);
  }
  $('level-desc').textContent = levelDesc(selectedLevel);
  applyLevel(selectedLevel);
}

export async function refreshLevel() {
  let level;
  try {
    level = await invoke('vault_level');
  } catch {
    level = 'normal';
  }
  applyLevel(level);
}

export function currentTheme() {
  return localStorage.getItem('theme') === 'light' ? 'light' : 'dark';
}

export function applyTheme(theme) {
  root.dataset.theme = theme;
  sendLevelIcon(currentLevelAttr(), theme);
}

export function setTheme(theme) {
  localStorage.setItem('theme', theme);
  applyTheme(theme);
}

export function wireLook() {
  $('level-picker').addEventListener('click', (e) => {
    const btn = e.target.closest('.level');
    if (btn) selectLevel(btn.dataset.level);
  });
  $('theme-toggle').addEventListener('click', () => setTheme(currentTheme() === 'dark' ? 'light' : 'dark'));
  on('lang', () => {
    applyLevel(currentLevelAttr());
    $('level-desc').textContent = levelDesc(selectedLevel);
    updateTrayLabels();
  });
}
