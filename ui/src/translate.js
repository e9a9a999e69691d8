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

export function applyI18n() {
  root.lang = lang;
  for (const elem of document.querySelectorAll('[data-i18n]')) elem.textContent = t(elem.dataset.i18n);
  for (const elem of document.querySelectorAll('[data-i18n-ph]')) elem.placeholder = t(elem.dataset.i18nPh);
  for (const elem of document.querySelectorAll('[data-i18n-title]')) {
    const text = t(elem.dataset.i18nTitle);
    elem.title = text;
    elem.setAttribute('aria-label', text);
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
