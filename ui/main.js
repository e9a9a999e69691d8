// The page: frame, routing, idle lock, translations and the vault entry screens.
// Every store state comes from the backend through window.orvane.invoke.
import { I18N } from "./i18n.js";

const bridge = window.orvane;
const invoke = (name, args = {}) => bridge.invoke(name, args);
const $ = (id) => document.getElementById(id);
const root = document.documentElement;
const drop = () => {};
const has = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);

const LEVELS = { normal: { fill: 1 }, fort: { fill: 2 }, parano: { fill: 3 } };
const GAUGE_TOTAL = 3;
const SVG_NS = "http://www.w3.org/2000/svg";

const screens = {
  create: $("screen-create"),
  unlock: $("screen-unlock"),
  vault: $("screen-vault"),
  totpCreate: $("screen-totp-create"),
  totpUnlock: $("screen-totp-unlock"),
  totp: $("screen-totp"),
};

let currentSpace = "passwords";
let selectedLevel = "normal";
let idleTimer = null;
let lang = loadLang();

// Whether each store was open when the page last asked or changed it; used
// only to keep the idle timer armed while either store is open.
let vaultOpen = false;
let totpOpen = false;

// The workspace's data and selection; every lock forgets them.
let entries = [];
let groups = [];
let favGroups = [];
let selectedEntryId = null;
let detailRevealed = false;
let detailPassword = null;

// ---- Translations ----

function supportedLang(code) {
  return typeof code === "string" && has(I18N["tab.passwords"], code);
}

function loadLang() {
  const stored = localStorage.getItem("lang");
  if (supportedLang(stored)) return stored;
  const tag = (navigator.language || "fr").slice(0, 2).toLowerCase();
  return supportedLang(tag) ? tag : "fr";
}

function t(key, vars) {
  if (!has(I18N, key)) return key;
  const row = I18N[key];
  let text = row[lang] || row.fr;
  if (vars) {
    for (const [name, value] of Object.entries(vars)) text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

function errText(e) {
  return t(String(e));
}

const normLevel = (level) => (has(LEVELS, level) ? level : "normal");

function levelName(level) {
  return t(`level.${normLevel(level)}`);
}

function levelDesc(level) {
  return t(`level.${normLevel(level)}Desc`);
}

function applyI18n() {
  root.lang = lang;
  for (const el of document.querySelectorAll("[data-i18n]")) el.textContent = t(el.dataset.i18n);
  for (const el of document.querySelectorAll("[data-i18n-ph]")) el.placeholder = t(el.dataset.i18nPh);
  for (const el of document.querySelectorAll("[data-i18n-title]")) {
    const text = t(el.dataset.i18nTitle);
    el.title = text;
    el.setAttribute("aria-label", text);
  }
}

function setLang(value) {
  lang = supportedLang(value) ? value : "fr";
  localStorage.setItem("lang", lang);
  applyI18n();
  applyLevel(root.dataset.level || "normal");
  $("level-desc").textContent = levelDesc(selectedLevel);
  updateTrayLabels();
}

// ---- Screens and routing ----

function show(name) {
  for (const [key, el] of Object.entries(screens)) el.hidden = key !== name;
  syncIdleTimer();
  if (name === "create") $("create-pw").focus();
  else if (name === "unlock") $("unlock-pw").focus();
}

async function route() {
  vaultOpen = (await invoke("is_unlocked")) === true;
  if (vaultOpen) {
    await renderVault();
    show("vault");
  } else if ((await invoke("vault_exists")) === true) {
    await refreshLevel();
    await refreshForgotLink();
    show("unlock");
  } else {
    show("create");
  }
}

// The authenticator space draws its own screens; the frame only picks one.
async function routeTotp() {
  totpOpen = (await invoke("totp_is_unlocked")) === true;
  if (totpOpen) show("totp");
  else if ((await invoke("totp_exists")) === true) show("totpUnlock");
  else show("totpCreate");
}

async function switchSpace(space) {
  currentSpace = space;
  $("tab-passwords").classList.toggle("is-active", space === "passwords");
  $("tab-totp").classList.toggle("is-active", space === "totp");
  if (space === "totp") await routeTotp();
  else await route();
}

async function refreshForgotLink() {
  let shown = false;
  try {
    shown = (await invoke("vault_has_recovery")) === true;
  } catch {
    shown = false;
  }
  $("forgot-link").hidden = !shown;
}

// Loads what the workspace draws; the list and detail pane draw from these.
async function renderVault() {
  await refreshLevel();
  groups = await invoke("list_groups");
  favGroups = await invoke("list_group_favorites");
  entries = await invoke("list_entries");
}

function forgetWorkspace() {
  selectedEntryId = null;
  detailRevealed = false;
  detailPassword = null;
  entries = [];
  groups = [];
  favGroups = [];
}

// ---- Security level and theme ----

function sendLevelIcon(level, theme) {
  invoke("set_level_icon", { level, theme }).catch(drop);
}

function renderGauge(el, key) {
  el.replaceChildren();
  for (let i = 0; i < GAUGE_TOTAL; i++) {
    const seg = document.createElement("span");
    seg.className = i < LEVELS[key].fill ? "gauge__seg is-on" : "gauge__seg";
    el.append(seg);
  }
}

function applyLevel(level) {
  const key = normLevel(level);
  root.dataset.level = key;
  $("chip-name").textContent = levelName(key);
  renderGauge($("gauge-bar"), key);
  sendLevelIcon(key, currentTheme());
}

function selectLevel(level) {
  selectedLevel = normLevel(level);
  for (const btn of $("level-picker").querySelectorAll(".level")) {
    btn.classList.toggle("is-active", btn.dataset.level === selectedLevel);
  }
  $("level-desc").textContent = levelDesc(selectedLevel);
  applyLevel(selectedLevel);
}

async function refreshLevel() {
  let level = "normal";
  try {
    level = await invoke("vault_level");
  } catch {
    level = "normal";
  }
  applyLevel(level);
}

function currentTheme() {
  return localStorage.getItem("theme") === "light" ? "light" : "dark";
}

function applyTheme(theme) {
  root.dataset.theme = theme;
  sendLevelIcon(root.dataset.level || "normal", theme);
}

function setTheme(theme) {
  localStorage.setItem("theme", theme);
  applyTheme(theme);
}

// ---- Idle lock ----

function idleSeconds() {
  const n = parseInt(localStorage.getItem("idleSeconds") ?? "", 10);
  return Number.isNaN(n) ? 300 : n;
}

function clearIdleTimer() {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
}

function startIdleTimer() {
  clearIdleTimer();
  const seconds = idleSeconds();
  if (seconds > 0) idleTimer = setTimeout(() => idleLock().catch(drop), seconds * 1000);
}

// Armed on every screen while either store is open.
function syncIdleTimer() {
  if (vaultOpen || totpOpen) startIdleTimer();
  else clearIdleTimer();
}

function onActivity() {
  if (idleTimer !== null) startIdleTimer();
}

async function idleLock() {
  clearIdleTimer();
  forgetWorkspace();
  vaultOpen = false;
  totpOpen = false;
  await invoke("lock_vault").catch(drop);
  await invoke("lock_totp").catch(drop);
  await refreshLevel();
  await refreshForgotLink();
  await switchSpace(currentSpace);
}

// ---- Shared helpers for buttons, fields and selects ----

async function withButton(btn, label, task) {
  const text = btn.textContent;
  btn.disabled = true;
  btn.textContent = label;
  try {
    return await task();
  } finally {
    btn.disabled = false;
    btn.textContent = text;
  }
}

function onEnter(el, fn) {
  el.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    fn();
  });
}

function enhanceSelects() {
  for (const select of document.querySelectorAll("select.field")) {
    if (select.parentElement.classList.contains("select-wrap")) continue;
    const wrap = document.createElement("span");
    wrap.className = select.id === "f-group" ? "select-wrap select-wrap--full" : "select-wrap";
    select.replaceWith(wrap);
    wrap.append(select);
    const arrow = document.createElement("span");
    arrow.className = "select-wrap__arrow";
    const svg = document.createElementNS(SVG_NS, "svg");
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.setAttribute("aria-hidden", "true");
    const line = document.createElementNS(SVG_NS, "polyline");
    line.setAttribute("points", "6 9 12 15 18 9");
    svg.append(line);
    arrow.append(svg);
    wrap.append(arrow);
    // Dropping the focus turns the chevron back once a choice is made.
    select.addEventListener("change", () => select.blur());
  }
}

function updateTrayLabels() {
  invoke("update_tray_labels", { show: t("tray.show"), quit: t("tray.quit") }).catch(drop);
}

// ---- Vault entry screens ----

async function createVault() {
  const btn = $("create-btn");
  if (btn.disabled) return;
  const err = $("create-err");
  err.textContent = "";
  const pw = $("create-pw").value;
  if (pw.length < 8) {
    err.textContent = t("val.min8");
    return;
  }
  if ($("create-pw2").value !== pw) {
    err.textContent = t("val.mismatch");
    return;
  }
  const withRecovery = $("create-recovery").checked;
  try {
    await withButton(btn, t("load.creating"), async () => {
      const code = await invoke("create_vault", { masterPassword: pw, level: selectedLevel, withRecovery });
      vaultOpen = true;
      $("create-pw").value = "";
      $("create-pw2").value = "";
      $("create-recovery").checked = false;
      const enter = async () => {
        await renderVault();
        show("vault");
      };
      if (code !== null && code !== undefined) {
        markRecoveryRotated("vault");
        showRecoveryCode(code, enter);
        return;
      }
      await enter();
    });
  } catch (e) {
    err.textContent = errText(e);
  }
}

async function unlockVault() {
  const btn = $("unlock-btn");
  if (btn.disabled) return;
  const field = $("unlock-pw");
  const err = $("unlock-err");
  err.textContent = "";
  try {
    await withButton(btn, t("load.unlocking"), async () => {
      await invoke("unlock_vault", { masterPassword: field.value });
      vaultOpen = true;
      field.value = "";
      await renderVault();
      show("vault");
    });
  } catch (e) {
    field.value = "";
    err.textContent = errText(e);
  }
}

async function lockVault() {
  forgetWorkspace();
  vaultOpen = false;
  await invoke("lock_vault").catch(drop);
  await refreshLevel();
  await refreshForgotLink();
  show("unlock");
}

function formatRecovery(code) {
  return code;
}

// The renewal reminder of a recovery key counts from this stamp.
function markRecoveryRotated(target) {
  const totp = target === "totp";
  localStorage.setItem(totp ? "totpRecoveryRotatedAt" : "recoveryRotatedAt", String(Date.now()));
  localStorage.removeItem(totp ? "totpRecoveryRotateSnooze" : "recoveryRotateSnooze");
}

function showRecoveryCode(code, onDone) {
  const modal = $("recovery-modal");
  const box = $("recovery-code");
  const copyBtn = $("recovery-copy");
  const doneBtn = $("recovery-done");
  box.textContent = formatRecovery(code);
  copyBtn.textContent = t("recovery.copy");
  const copy = async () => {
    try {
      await invoke("copy_text", { text: code });
      copyBtn.textContent = t("recovery.copied");
    } catch (e) {
      copyBtn.textContent = errText(e);
    }
  };
  const done = async () => {
    copyBtn.removeEventListener("click", copy);
    doneBtn.removeEventListener("click", done);
    modal.hidden = true;
    box.textContent = "";
    if (onDone) await onDone().catch(drop);
  };
  copyBtn.addEventListener("click", copy);
  doneBtn.addEventListener("click", done);
  modal.hidden = false;
}

// ---- Settings (language and theme; the other sections join later) ----

function openSettings() {
  $("settings-err").textContent = "";
  $("settings-modal").hidden = false;
}

function closeSettings() {
  $("settings-modal").hidden = true;
}

// ---- Start-up ----

function onKeydown(e) {
  if (e.key === "Escape") {
    // The recovery-code dialog is left out on purpose: only its done button closes it.
    closeSettings();
    return;
  }
  if ((e.key === "l" || e.key === "L") && (e.ctrlKey || e.metaKey) && (!screens.vault.hidden || !screens.totp.hidden)) {
    e.preventDefault();
    idleLock().catch(drop);
  }
}

function wireWindowButtons() {
  const win = bridge.window.getCurrent();
  const call = (fn) => () => Promise.resolve(fn.call(win)).catch(drop);
  $("win-min").addEventListener("click", call(win.minimize));
  $("win-max").addEventListener("click", call(win.toggleMaximize));
  $("win-close").addEventListener("click", call(win.close));
}

function wireControls() {
  $("create-btn").addEventListener("click", createVault);
  $("unlock-btn").addEventListener("click", unlockVault);
  $("lock-btn").addEventListener("click", lockVault);
  $("level-picker").addEventListener("click", (e) => {
    const btn = e.target.closest(".level");
    if (btn) selectLevel(btn.dataset.level);
  });
  $("tab-passwords").addEventListener("click", () => switchSpace("passwords").catch(drop));
  $("tab-totp").addEventListener("click", () => switchSpace("totp").catch(drop));
  $("open-settings-btn").addEventListener("click", openSettings);
  $("settings-close-x").addEventListener("click", closeSettings);
  $("settings-backdrop").addEventListener("click", closeSettings);
  $("theme-toggle").addEventListener("click", () => setTheme(currentTheme() === "dark" ? "light" : "dark"));
  onEnter($("create-pw"), createVault);
  onEnter($("create-pw2"), createVault);
  onEnter($("unlock-pw"), unlockVault);
  // The lock rule runs before onActivity, so Ctrl+L is not re-armed by its own key.
  document.addEventListener("keydown", onKeydown);
  document.addEventListener("mousedown", onActivity);
  document.addEventListener("keydown", onActivity);
}

document.addEventListener("DOMContentLoaded", () => {
  wireWindowButtons();
  wireControls();
  const langSelect = $("lang-select");
  langSelect.addEventListener("change", () => setLang(langSelect.value));
  langSelect.value = lang;
  applyI18n();
  updateTrayLabels();
  applyTheme(currentTheme());
  enhanceSelects();
  selectLevel("normal");
  route().catch(drop);
});
