// The decoy notepad: discreet mode hides the password manager behind it until
// a line of the notepad matches the saved code.
import { $, drop, invoke } from './dom.js';
import { currentLevelAttr, currentTheme, levelIconsSent } from './look.js';
import { screens, switchSpace } from './routing.js';
import { closeSettings } from './settings.js';
import { state } from './state.js';
import { t, updateTrayLabels } from './translate.js';

function discreetHash() {
  return localStorage.getItem('discreet.hash') || '';
}

// Without a usable code the user could never leave the notepad, so it stays off.
export function discreetEnabled() {
  return localStorage.getItem('discreet.on') === '1' && /^[0-9a-f]{64}$/i.test(discreetHash());
}

export async function sha256Hex(text) {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

export async function enterDecoy() {
  state.inDecoy = true;
  document.querySelector('.app').classList.add('is-decoy');
  $('titlebar-name').textContent = t('decoy.appName');
  for (const screen of Object.values(screens)) screen.hidden = true;
  closeSettings();
  $('decoy').hidden = false;
  $('decoy-text').value = localStorage.getItem('decoy.notes') ?? '';
  // Level icons sent just before must land first, or they would replace the disguise.
  await levelIconsSent();
  await invoke('set_disguise', {
    on: true,
    title: t('decoy.appName'),
    level: currentLevelAttr(),
    theme: currentTheme(),
  }).catch(drop);
  updateTrayLabels();
  $('decoy-text').focus();
}

async function exitDecoy() {
  state.inDecoy = false;
  document.querySelector('.app').classList.remove('is-decoy');
  $('titlebar-name').textContent = 'orvane';
  $('decoy').hidden = true;
  await invoke('set_disguise', { on: false, title: 'Orvane', level: currentLevelAttr(), theme: currentTheme() }).catch(
    drop,
  );
  updateTrayLabels();
  await switchSpace('passwords');
}

async function onDecoyInput() {
  const area = $('decoy-text');
  const text = area.value;
  localStorage.setItem('decoy.notes', text);
  const target = discreetHash().toLowerCase();
  if (target === '' || !state.inDecoy) return;
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].trim();
    if (line === '') continue;
    if ((await sha256Hex(line)) !== target) continue;
    if (!state.inDecoy) return;
    lines.splice(i, 1);
    area.value = lines.join('\n');
    localStorage.setItem('decoy.notes', area.value);
    await exitDecoy();
    return;
  }
}

export function wireDecoy() {
  $('decoy-text').addEventListener('input', () => onDecoyInput().catch(drop));
}
