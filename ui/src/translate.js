// The translation runtime: the page's language, its texts and the static
// texts marked in the markup.
import { I18N } from '../i18n.js';
import { $, drop, has, invoke, root } from './dom.js';
import { emit } from './events.js';
import { state } from './state.js';

export let lang = loadLang();

function supportedLang(code) {
  return typeof code === 'string' && has(I18N['tab.passwords'], code);
}

export function loadLang() {
  const stored = localStorage.getItem('lang');
  if (supportedLang(stored)) return stored;
  const tag = (navigator.language || 'fr').slice(0, 2).toLowerCase();
  return supportedLang(tag) ? tag : 'fr';
}

export function t(key, vars) {
  if (!has(I18N, key)) return key;
  const row = I18N[key];
  let text = row[lang] || row.fr;
  if (vars) {
    for (const [name, value] of Object.entries(vars)) text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

export function errText(e) {
  return t(String(e));
}

// A dynamic title keeps its key in data-i18n, so a language change redraws it.
export function setTextKey(elem, key) {
  elem.dataset.i18n = key;
  elem.textContent = t(key);
}

// Indexed loops: for...of over a few hundred nodes runs the engine's iterator
// often enough to have it compiled by the optimising tier at start.
export function applyI18n() {
  root.lang = lang;
  const texts = document.querySelectorAll('[data-i18n]');
  for (let i = 0; i < texts.length; i++) texts[i].textContent = t(texts[i].dataset.i18n);
  const hints = document.querySelectorAll('[data-i18n-ph]');
  for (let i = 0; i < hints.length; i++) hints[i].placeholder = t(hints[i].dataset.i18nPh);
  const titled = document.querySelectorAll('[data-i18n-title]');
  for (let i = 0; i < titled.length; i++) {
    const text = t(titled[i].dataset.i18nTitle);
    titled[i].title = text;
    titled[i].setAttribute('aria-label', text);
  }
}

// The rooms that draw texts themselves redraw them on "lang".
export function setLang(value) {
  lang = supportedLang(value) ? value : 'fr';
  localStorage.setItem('lang', lang);
  applyI18n();
  emit('lang');
}

export function updateTrayLabels() {
  const showText = state.inDecoy ? t('decoy.trayShow') : t('tray.show');
  invoke('update_tray_labels', { show: showText, quit: t('tray.quit') }).catch(drop);
}

export function wireLanguage() {
  const langSelect = $('lang-select');
  langSelect.addEventListener('change', () => setLang(langSelect.value));
  langSelect.value = lang;
}
