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
  if (!screens.vault.hidden) {
    drawEntries();
    renderDetail();
  }
  if (!$("settings-modal").hidden) {
    retranslateGeneral();
    if (!$("pw-settings-body").hidden) {
      updateSettingsLevel();
      updateRecoverySetting("vault").catch(drop);
    }
    if (!$("totp-settings-body").hidden) updateRecoverySetting("totp").catch(drop);
  }
}

// ---- Screens and routing ----

function show(name) {
  // Under the notepad every screen stays hidden; routing goes on behind it.
  for (const [key, el] of Object.entries(screens)) el.hidden = inDecoy || key !== name;
  syncIdleTimer();
  if (name === "create") $("create-pw").focus();
  else if (name === "unlock") $("unlock-pw").focus();
}

async function route() {
  vaultOpen = (await invoke("is_unlocked")) === true;
  if (vaultOpen) {
    await enterVault();
  } else if ((await invoke("vault_exists")) === true) {
    await refreshLevel();
    await refreshForgotLink();
    show("unlock");
  } else {
    show("create");
  }
}

async function routeTotp() {
  totpOpen = (await invoke("totp_is_unlocked")) === true;
  if (totpOpen) {
    await enterTotp();
  } else if ((await invoke("totp_exists")) === true) {
    await refreshTotpForgotLink();
    show("totpUnlock");
    $("totp-unlock-pw").focus();
  } else {
    show("totpCreate");
    $("totp-create-pw").focus();
  }
}

async function switchSpace(space) {
  currentSpace = space;
  $("tab-passwords").classList.toggle("is-active", space === "passwords");
  $("tab-totp").classList.toggle("is-active", space === "totp");
  stopTotpTimer();
  if (space === "totp") await routeTotp();
  else await route();
}

async function refreshForgotLink() {
  $("forgot-link").hidden = !(await answersTrue("vault_has_recovery"));
}

// Loads what the workspace draws; the list and detail pane draw from these.
async function renderVault() {
  await refreshLevel();
  groups = await invoke("list_groups");
  favGroups = await invoke("list_group_favorites");
  entries = await invoke("list_entries");
  drawEntries();
  renderDetail();
}

function forgetWorkspace() {
  closeAllMenus();
  closeLevelModal();
  closeGroupModal();
  closeHealthModal();
  setPwnedIndicator("none");
  selectedEntryId = null;
  detailRevealed = false;
  detailPassword = null;
  entries = [];
  groups = [];
  favGroups = [];
  closeModal();
  // The hidden workspace keeps nothing of the vault either.
  healthData = null;
  for (const id of ["entry-list", "detail", "f-group", "health-body"]) $(id).replaceChildren();
}

// ---- Security level and theme ----

let levelIconPending = [];

// While the notepad shows, its disguise owns the window icon.
function sendLevelIcon(level, theme) {
  if (inDecoy) return;
  const sent = invoke("set_level_icon", { level, theme }).catch(drop);
  levelIconPending.push(sent);
  sent.then(() => { levelIconPending = levelIconPending.filter((p) => p !== sent); });
}

function levelIconsSent() {
  return Promise.all(levelIconPending);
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
  forgetTotp();
  forgetWorkspace();
  vaultOpen = false;
  totpOpen = false;
  await invoke("lock_vault").catch(drop);
  await invoke("lock_totp").catch(drop);
  await refreshLevel();
  await refreshForgotLink();
  await switchSpace(currentSpace);
  if (discreetEnabled()) await enterDecoy();
}

// ---- Shared helpers for buttons, fields and selects ----

// A yes-or-no question to the backend; a rejection counts as no.
async function answersTrue(cmd) {
  try {
    return (await invoke(cmd)) === true;
  } catch {
    return false;
  }
}

// A decimal integer from a stored or chosen text; missing or unreadable is 0.
function intOrZero(text) {
  const n = Number.parseInt(text ?? "", 10);
  return Number.isNaN(n) ? 0 : n;
}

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

// The page's rule for a new master password; answers the text key of the fault, or null.
function newPasswordFault(pw, confirm) {
  if (pw.length < 8) return "val.min8";
  if (confirm !== pw) return "val.mismatch";
  return null;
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
  const showText = inDecoy ? t("decoy.trayShow") : t("tray.show");
  invoke("update_tray_labels", { show: showText, quit: t("tray.quit") }).catch(drop);
}

// ---- Vault entry screens ----

// The create and unlock screens of both stores run the same steps; a store's
// screens name their ids, commands, how the store is marked open and entered.
const VAULT_SCREENS = {
  target: "vault",
  create: { btn: "create-btn", pw: "create-pw", pw2: "create-pw2", recovery: "create-recovery", err: "create-err", command: "create_vault" },
  unlock: { btn: "unlock-btn", pw: "unlock-pw", err: "unlock-err", command: "unlock_vault" },
  createArgs: () => ({ level: selectedLevel }),
  setOpen: () => { vaultOpen = true; },
  enter: enterVault,
};

async function enterVault() {
  await renderVault();
  show("vault");
}

async function createStore(store) {
  const ids = store.create;
  const btn = $(ids.btn);
  if (btn.disabled) return;
  const err = $(ids.err);
  err.textContent = "";
  const pw = $(ids.pw).value;
  const fault = newPasswordFault(pw, $(ids.pw2).value);
  if (fault) {
    err.textContent = t(fault);
    return;
  }
  const withRecovery = $(ids.recovery).checked;
  try {
    await withButton(btn, t("load.creating"), async () => {
      const code = await invoke(ids.command, { masterPassword: pw, ...store.createArgs(), withRecovery });
      store.setOpen();
      $(ids.pw).value = "";
      $(ids.pw2).value = "";
      $(ids.recovery).checked = false;
      // With a code the store is entered only once the user has noted it.
      if (code !== null && code !== undefined) {
        markRecoveryRotated(store.target);
        showRecoveryCode(code, store.enter);
        return;
      }
      await store.enter();
    });
  } catch (e) {
    err.textContent = errText(e);
  }
}

// Only a password unlock checks the recovery key's renewal.
async function unlockStore(store) {
  const ids = store.unlock;
  const btn = $(ids.btn);
  if (btn.disabled) return;
  const field = $(ids.pw);
  const err = $(ids.err);
  err.textContent = "";
  try {
    await withButton(btn, t("load.unlocking"), async () => {
      await invoke(ids.command, { masterPassword: field.value });
      store.setOpen();
      field.value = "";
      await store.enter();
    });
  } catch (e) {
    field.value = "";
    err.textContent = errText(e);
    return;
  }
  checkRecoveryRotation(store.target).catch(drop);
}

async function createVault() {
  await createStore(VAULT_SCREENS);
}

async function unlockVault() {
  await unlockStore(VAULT_SCREENS);
}

async function lockVault() {
  forgetWorkspace();
  vaultOpen = false;
  await invoke("lock_vault").catch(drop);
  await refreshLevel();
  await refreshForgotLink();
  if (discreetEnabled()) await enterDecoy();
  else show("unlock");
}

function formatRecovery(code) {
  return code;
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
      // The code opens the whole store: it leaves the clipboard like a password.
      scheduleClipboardClear();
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

// ---- Settings dialog ----

async function openSettings() {
  $("settings-modal").hidden = false;
  $("settings-err").textContent = "";
  $("idle-select").value = String(idleSeconds());
  await applyAutostartToggle();
  applyDiscreetToggle();
  await applyUpdatesToggle();
  const pwOpen = await answersTrue("is_unlocked");
  const otpOpen = await answersTrue("totp_is_unlocked");
  $("pw-settings-body").hidden = !pwOpen;
  $("pw-settings-locked").hidden = pwOpen;
  $("totp-settings-body").hidden = !otpOpen;
  $("totp-settings-locked").hidden = otpOpen;
  if (pwOpen) {
    await refreshLevel();
    updateSettingsLevel();
    await updateRecoverySetting("vault");
    await refreshMaintenance();
  }
  if (otpOpen) await updateRecoverySetting("totp");
  showSettingsSection(currentSpace === "totp" ? "totp" : "vault");
}

function showSettingsSection(section) {
  for (const tab of document.querySelectorAll("#settings-nav .settings-nav__item")) {
    tab.classList.toggle("is-active", tab.dataset.section === section);
  }
  for (const block of document.querySelectorAll(".settings-section")) {
    block.hidden = block.dataset.section !== section;
  }
  closeAllMenus();
}

function closeSettings() {
  closeAllMenus();
  $("settings-modal").hidden = true;
}

// ---- Settings: general ----

const START_UPDATE_CHECK_MS = 2500;

function setSwitch(el, on) {
  el.classList.toggle("is-on", on);
  el.setAttribute("aria-checked", on ? "true" : "false");
}

async function applyAutostartToggle() {
  // An unreadable state shows on, so that a click asks the backend to turn it off.
  let on = true;
  try {
    on = (await invoke("get_autostart")) === true;
  } catch {
    on = true;
  }
  setSwitch($("autostart-switch"), on);
}

async function toggleAutostart() {
  const wanted = $("autostart-switch").getAttribute("aria-checked") !== "true";
  await invoke("set_autostart", { enabled: wanted }).catch(drop);
  // The switch shows what the backend reports, also after a failed change.
  await applyAutostartToggle();
}

function changeIdle(e) {
  localStorage.setItem("idleSeconds", e.target.value);
  startIdleTimer();
}

function applyDiscreetToggle() {
  const on = discreetEnabled();
  setSwitch($("discreet-switch"), on);
  $("discreet-config").hidden = true;
  $("discreet-code").value = "";
  $("discreet-note").textContent = on ? t("discreet.active") : "";
}

function toggleDiscreet() {
  if (discreetEnabled()) {
    localStorage.removeItem("discreet.on");
    localStorage.removeItem("discreet.hash");
    invoke("set_discreet", { on: false }).catch(drop);
    applyDiscreetToggle();
    return;
  }
  // The switch stays off until a code is saved.
  $("discreet-config").hidden = false;
  $("discreet-note").textContent = "";
  $("discreet-code").value = "";
  $("discreet-code").focus();
}

async function saveDiscreetCode() {
  const code = $("discreet-code").value.trim();
  if (code.length < 3) {
    $("discreet-note").textContent = t("discreet.tooShort");
    return;
  }
  // Only the hash is kept; the notepad hashes each trimmed line the same way.
  const hash = await sha256Hex(code);
  localStorage.setItem("discreet.hash", hash);
  localStorage.setItem("discreet.on", "1");
  await invoke("set_discreet", { on: true }).catch(drop);
  applyDiscreetToggle();
}

function cancelDiscreetCode() {
  applyDiscreetToggle();
}

function updatesEnabled() {
  return localStorage.getItem("updates.on") !== "0";
}

async function showVersionLine() {
  const line = $("update-current");
  try {
    line.textContent = t("update.current", { v: await invoke("app_version") });
  } catch {
    line.textContent = "";
  }
}

async function applyUpdatesToggle() {
  setSwitch($("updates-switch"), updatesEnabled());
  $("update-status").textContent = "";
  await showVersionLine();
}

// The switch governs only the check at start-up; the manual check always runs.
function toggleUpdates() {
  localStorage.setItem("updates.on", updatesEnabled() ? "0" : "1");
  applyUpdatesToggle().catch(drop);
}

async function checkForUpdates(manual) {
  const status = $("update-status");
  if (manual) status.textContent = t("update.checking");
  let info;
  try {
    info = await invoke("check_update");
  } catch (e) {
    if (manual) status.textContent = errText(e);
    return;
  }
  if (info !== null && typeof info === "object") {
    if (manual) status.textContent = "";
    openUpdateModal(info);
  } else if (manual) {
    status.textContent = t("update.upToDate");
  }
}

function openUpdateModal(info) {
  // Nothing of the password manager may show through the notepad.
  if (inDecoy) return;
  $("update-desc").textContent = t("update.available", { v: info.version });
  const notes = typeof info.notes === "string" ? info.notes.trim() : "";
  const box = $("update-notes");
  box.textContent = notes;
  box.hidden = notes === "";
  $("update-progress").textContent = "";
  $("update-now").disabled = false;
  $("update-modal").hidden = false;
}

function closeUpdateModal() {
  $("update-modal").hidden = true;
}

async function runUpdateInstall() {
  const btn = $("update-now");
  btn.disabled = true;
  $("update-progress").textContent = t("update.installing");
  try {
    // On success the program ends and the installer takes over.
    await invoke("install_update");
  } catch (e) {
    btn.disabled = false;
    $("update-progress").textContent = errText(e);
  }
}

// The lines drawn here, not through data-i18n, follow a change of language.
function retranslateGeneral() {
  const note = $("discreet-note");
  if (note.textContent !== "") note.textContent = t($("discreet-config").hidden ? "discreet.active" : "discreet.tooShort");
  showVersionLine().catch(drop);
}

function wireGeneralSettings() {
  $("autostart-switch").addEventListener("click", () => toggleAutostart().catch(drop));
  $("idle-select").addEventListener("change", changeIdle);
  $("discreet-switch").addEventListener("click", toggleDiscreet);
  $("discreet-save").addEventListener("click", () => saveDiscreetCode().catch(drop));
  onEnter($("discreet-code"), () => saveDiscreetCode().catch(drop));
  $("discreet-cancel").addEventListener("click", cancelDiscreetCode);
  $("updates-switch").addEventListener("click", toggleUpdates);
  $("update-check-btn").addEventListener("click", () => checkForUpdates(true).catch(drop));
  for (const id of ["update-later", "update-close-x", "update-backdrop"]) $(id).addEventListener("click", closeUpdateModal);
  $("update-now").addEventListener("click", () => runUpdateInstall().catch(drop));
}

// ---- Settings: credentials and recovery keys ----

let pendingLevel = "normal";
let passwordTarget = "vault";
let rotateTarget = "vault";
let recoverTarget = "vault";

// Both stores share one recovery implementation; only these texts differ.
const RECOVERY_TARGETS = {
  vault: {
    stateEl: "#recovery-state",
    menuBtnEl: "#recovery-menu-btn",
    menuEl: "#recovery-menu",
    rowEl: "#recovery-rotate-row",
    selEl: "#recovery-rotate",
    hasCmd: "has_recovery",
    setupCmd: "setup_recovery",
    removeCmd: "remove_recovery",
    unlockRecCmd: "unlock_vault_recovery",
    resetPwCmd: "reset_master_password",
    kMonths: "recoveryRotateMonths",
    kAt: "recoveryRotatedAt",
    kSnooze: "recoveryRotateSnooze",
  },
  totp: {
    stateEl: "#totp-recovery-state",
    menuBtnEl: "#totp-recovery-menu-btn",
    menuEl: "#totp-recovery-menu",
    rowEl: "#totp-recovery-rotate-row",
    selEl: "#totp-recovery-rotate",
    hasCmd: "has_totp_recovery",
    setupCmd: "setup_totp_recovery",
    removeCmd: "remove_totp_recovery",
    unlockRecCmd: "unlock_totp_recovery",
    resetPwCmd: "reset_totp_master_password",
    kMonths: "totpRecoveryRotateMonths",
    kAt: "totpRecoveryRotatedAt",
    kSnooze: "totpRecoveryRotateSnooze",
  },
};

const ROTATE_MONTH_MS = 30 * 24 * 60 * 60 * 1000;
const ROTATE_SNOOZE_MS = 7 * 24 * 60 * 60 * 1000;

const recoveryTarget = (target) => RECOVERY_TARGETS[target === "totp" ? "totp" : "vault"];
const recoveryEl = (target, field) => document.querySelector(recoveryTarget(target)[field]);
const submitButtonOf = (form) => form.querySelector('button[type="submit"]');


// A dynamic title keeps its key in data-i18n, so a language change redraws it.
function setTextKey(el, key) {
  el.dataset.i18n = key;
  el.textContent = t(key);
}

// The three credential dialogs: each opens emptied with the focus in its first
// field, and closing empties its fields (its error line waits for the next opening).
const CREDENTIAL_DIALOGS = {
  level: { modal: "level-modal", err: "level-modal-err", fields: ["level-modal-pw"] },
  password: { modal: "password-modal", err: "password-err", fields: ["cur-pw", "new-pw", "new-pw2"] },
  recover: { modal: "recover-modal", err: "recover-err", fields: ["recover-code", "recover-new", "recover-new2"] },
};

function showCredentialDialog(name) {
  const d = CREDENTIAL_DIALOGS[name];
  for (const id of d.fields) $(id).value = "";
  $(d.err).textContent = "";
  $(d.modal).hidden = false;
  $(d.fields[0]).focus();
}

function hideCredentialDialog(name) {
  const d = CREDENTIAL_DIALOGS[name];
  $(d.modal).hidden = true;
  for (const id of d.fields) $(id).value = "";
}

function openLevelModal() {
  selectPendingLevel(root.dataset.level || "normal");
  showCredentialDialog("level");
}

function selectPendingLevel(level) {
  pendingLevel = normLevel(level);
  for (const btn of $("level-modal-picker").querySelectorAll(".level")) {
    btn.classList.toggle("is-active", btn.dataset.level === pendingLevel);
  }
  $("level-modal-desc").textContent = levelDesc(pendingLevel);
}

async function submitLevelChange(e) {
  e.preventDefault();
  const btn = submitButtonOf($("level-form"));
  if (btn.disabled) return;
  const field = $("level-modal-pw");
  const err = $("level-modal-err");
  err.textContent = "";
  // Not trimmed: a password of spaces is the backend's to judge.
  const masterPassword = field.value;
  if (masterPassword === "") {
    err.textContent = t("val.masterRequired");
    return;
  }
  const level = pendingLevel;
  try {
    await withButton(btn, t("load.reencrypting"), () => invoke("change_level", { masterPassword, level }));
  } catch (ex) {
    field.value = "";
    err.textContent = errText(ex);
    return;
  }
  field.value = "";
  closeLevelModal();
  await refreshLevel();
  updateSettingsLevel();
}

function closeLevelModal() {
  hideCredentialDialog("level");
}

function updateSettingsLevel() {
  const key = normLevel(root.dataset.level);
  $("settings-level-name").textContent = levelName(key);
  renderGauge($("settings-gauge"), key);
}

function openPasswordModal(target) {
  passwordTarget = target === "totp" ? "totp" : "vault";
  setTextKey($("password-modal-title"), passwordTarget === "totp" ? "password.titleTotp" : "password.title");
  showCredentialDialog("password");
}

async function submitPasswordChange(e) {
  e.preventDefault();
  const btn = submitButtonOf($("password-form"));
  if (btn.disabled) return;
  const err = $("password-err");
  err.textContent = "";
  const current = $("cur-pw").value;
  const next = $("new-pw").value;
  const fault = newPasswordFault(next, $("new-pw2").value);
  if (fault) {
    err.textContent = t(fault);
    return;
  }
  const cmd = passwordTarget === "totp" ? "change_totp_master_password" : "change_master_password";
  try {
    await withButton(btn, t("load.reencrypting"), () => invoke(cmd, { current, new: next }));
  } catch (ex) {
    $("cur-pw").value = "";
    err.textContent = errText(ex);
    return;
  }
  closePasswordModal();
}

function closePasswordModal() {
  hideCredentialDialog("password");
}

function recoveryRotateMonths(target) {
  return intOrZero(localStorage.getItem(recoveryTarget(target).kMonths));
}

// The renewal reminder of a recovery key counts from this stamp.
function markRecoveryRotated(target) {
  const r = recoveryTarget(target);
  localStorage.setItem(r.kAt, String(Date.now()));
  localStorage.removeItem(r.kSnooze);
}

function hasRecovery(target) {
  return answersTrue(recoveryTarget(target).hasCmd);
}

async function updateRecoverySetting(target) {
  const on = await hasRecovery(target);
  const state = recoveryEl(target, "stateEl");
  state.textContent = t(on ? "recovery.on" : "recovery.off");
  state.classList.toggle("is-off", !on);
  recoveryEl(target, "rowEl").hidden = !on;
  recoveryEl(target, "selEl").value = String(recoveryRotateMonths(target));
}

function recoveryMenuItem(label, onClick, danger) {
  const b = el("button", danger ? "menu__item danger" : "menu__item", label);
  b.type = "button";
  b.addEventListener("click", () => {
    closeAllMenus();
    Promise.resolve(onClick()).catch(drop);
  });
  return b;
}

async function toggleRecoveryMenu(target, btn) {
  const menu = recoveryEl(target, "menuEl");
  const wasHidden = menu.hidden;
  closeAllMenus();
  if (!wasHidden) return;
  const on = await hasRecovery(target);
  const setup = () => runRecoverySetup(target);
  menu.replaceChildren(...(on
    ? [recoveryMenuItem(t("recovery.reset"), setup), recoveryMenuItem(t("recovery.disable"), () => disableRecovery(target), true)]
    : [recoveryMenuItem(t("recovery.setup"), setup)]));
  menu.hidden = false;
  positionMenu(menu, btn);
}

// The row changes only once the user confirmed the code is written down.
async function runRecoverySetup(target) {
  const err = $("settings-err");
  err.textContent = "";
  let code;
  try {
    code = await invoke(recoveryTarget(target).setupCmd);
  } catch (e) {
    err.textContent = errText(e);
    return;
  }
  markRecoveryRotated(target);
  showRecoveryCode(code, () => updateRecoverySetting(target));
}

// The period stays, so it applies again to the next key.
async function disableRecovery(target) {
  const r = recoveryTarget(target);
  const err = $("settings-err");
  err.textContent = "";
  try {
    await invoke(r.removeCmd);
    localStorage.removeItem(r.kAt);
    localStorage.removeItem(r.kSnooze);
  } catch (e) {
    err.textContent = errText(e);
  }
  await updateRecoverySetting(target);
}

// An existing stamp is never moved here.
function changeRecoveryRotate(target, value) {
  const r = recoveryTarget(target);
  const months = intOrZero(value);
  localStorage.setItem(r.kMonths, String(months));
  if (months > 0 && !localStorage.getItem(r.kAt)) localStorage.setItem(r.kAt, String(Date.now()));
  localStorage.removeItem(r.kSnooze);
}

async function checkRecoveryRotation(target) {
  const r = recoveryTarget(target);
  if (!(await hasRecovery(target))) return;
  const months = recoveryRotateMonths(target);
  if (months <= 0) return;
  const now = Date.now();
  const rotatedAt = intOrZero(localStorage.getItem(r.kAt));
  // A key without a stamp starts its period now instead of reminding.
  if (rotatedAt === 0) {
    localStorage.setItem(r.kAt, String(now));
    return;
  }
  // A snooze that is not a number never silences.
  if (now < intOrZero(localStorage.getItem(r.kSnooze))) return;
  if (now - rotatedAt >= months * ROTATE_MONTH_MS) {
    rotateTarget = target === "totp" ? "totp" : "vault";
    $("rotate-modal").hidden = false;
  }
}

// A failure stores nothing, so the reminder comes back at the next unlock.
async function rotateNow() {
  const btn = $("rotate-now");
  if (btn.disabled) return;
  const target = rotateTarget;
  let code;
  try {
    code = await withButton(btn, t("load.generating"), () => invoke(recoveryTarget(target).setupCmd));
  } catch {
    $("rotate-modal").hidden = true;
    return;
  }
  markRecoveryRotated(target);
  $("rotate-modal").hidden = true;
  showRecoveryCode(code);
}

function rotateLater() {
  localStorage.setItem(recoveryTarget(rotateTarget).kSnooze, String(Date.now() + ROTATE_SNOOZE_MS));
  $("rotate-modal").hidden = true;
}

function openRecoverModal(target) {
  recoverTarget = target === "totp" ? "totp" : "vault";
  setTextKey($("recover-modal-title"), recoverTarget === "totp" ? "recover.titleTotp" : "recover.title");
  showCredentialDialog("recover");
}

// Works on the values taken at submission, even if the dialog is closed or
// reopened meanwhile. The renewal stamp stays: the store keeps its key.
async function submitRecover(e) {
  e.preventDefault();
  const btn = submitButtonOf($("recover-form"));
  if (btn.disabled) return;
  const err = $("recover-err");
  err.textContent = "";
  const recovery = $("recover-code").value;
  const next = $("recover-new").value;
  if (recovery.trim() === "") {
    err.textContent = t("e.noRecovery");
    return;
  }
  const fault = newPasswordFault(next, $("recover-new2").value);
  if (fault) {
    err.textContent = t(fault);
    return;
  }
  const target = recoverTarget;
  const r = recoveryTarget(target);
  try {
    await withButton(btn, t("load.recovering"), async () => {
      // Sent as typed: the backend ignores dashes, spaces and case.
      await invoke(r.unlockRecCmd, { recovery });
      if (target === "totp") totpOpen = true;
      else vaultOpen = true;
      await invoke(r.resetPwCmd, { new: next });
      closeRecoverModal();
      if (target === "totp") await switchSpace("totp");
      else await enterVault();
    });
  } catch (ex) {
    err.textContent = errText(ex);
  }
}

function closeRecoverModal() {
  hideCredentialDialog("recover");
}

function wireCredentials() {
  $("change-level-btn").addEventListener("click", openLevelModal);
  $("level-modal-picker").addEventListener("click", (e) => {
    const btn = e.target.closest(".level");
    if (btn) selectPendingLevel(btn.dataset.level);
  });
  $("level-form").addEventListener("submit", (e) => submitLevelChange(e).catch(drop));
  for (const id of ["level-cancel", "level-close-x", "level-backdrop"]) $(id).addEventListener("click", closeLevelModal);
  $("change-password-btn").addEventListener("click", () => openPasswordModal("vault"));
  $("change-totp-password-btn").addEventListener("click", () => openPasswordModal("totp"));
  $("password-form").addEventListener("submit", (e) => submitPasswordChange(e).catch(drop));
  for (const id of ["password-cancel", "password-close-x", "password-backdrop"]) $(id).addEventListener("click", closePasswordModal);
  for (const target of Object.keys(RECOVERY_TARGETS)) {
    const btn = recoveryEl(target, "menuBtnEl");
    btn.addEventListener("click", () => toggleRecoveryMenu(target, btn).catch(drop));
    const sel = recoveryEl(target, "selEl");
    sel.addEventListener("change", () => changeRecoveryRotate(target, sel.value));
  }
  $("rotate-now").addEventListener("click", () => rotateNow().catch(drop));
  $("rotate-later").addEventListener("click", rotateLater);
  $("rotate-backdrop").addEventListener("click", rotateLater);
  $("recover-form").addEventListener("submit", (e) => submitRecover(e).catch(drop));
  for (const id of ["recover-cancel", "recover-close-x", "recover-backdrop"]) $(id).addEventListener("click", closeRecoverModal);
}

// ---- Settings: vault maintenance and emergency sheet ----

// Run by openSettings while the vault is open.
async function refreshMaintenance() {
  $("pw-rotate").value = String(pwRotateMonths());
  backupStatus("", false);
  armRestore(false);
  const path = $("settings-vault-path");
  try {
    path.textContent = await invoke("vault_location");
  } catch (e) {
    path.textContent = errText(e);
  }
}

// The detail pane and the health audit read the period when they next draw.
function changePwRotate(e) {
  localStorage.setItem("pwRotateMonths", String(intOrZero(e.target.value)));
}

async function changeVaultLocation() {
  const err = $("settings-err");
  err.textContent = "";
  try {
    $("settings-vault-path").textContent = await invoke("change_vault_location");
  } catch (e) {
    err.textContent = errText(e);
  }
}

function backupStatus(msg, isError) {
  const line = $("backup-status");
  line.textContent = msg;
  line.classList.toggle("is-error", isError === true);
  line.classList.toggle("is-ok", isError !== true && msg !== "");
}

// The text key follows the state, so a change of language keeps it right.
function armRestore(armed) {
  const btn = $("restore-btn");
  btn.dataset.confirm = armed ? "1" : "";
  btn.classList.toggle("btn--danger", armed);
  btn.dataset.i18n = armed ? "btn.confirm" : "backup.restore";
  btn.textContent = t(btn.dataset.i18n);
}

async function exportVault() {
  backupStatus("", false);
  try {
    const written = await withButton($("export-btn"), t("backup.exporting"), () => invoke("export_vault"));
    if (written === true) backupStatus(t("backup.exported"), false);
  } catch (e) {
    backupStatus(errText(e), true);
  }
}

// Replacing the vault file needs a second click on the same button.
async function restoreVault() {
  backupStatus("", false);
  if ($("restore-btn").dataset.confirm !== "1") {
    armRestore(true);
    backupStatus(t("backup.confirmRestore"), true);
    return;
  }
  armRestore(false);
  let restored;
  try {
    restored = await invoke("restore_vault");
  } catch (e) {
    backupStatus(errText(e), true);
    return;
  }
  if (restored !== true) return;
  // The backend locked the vault: forget what the page held of the old one.
  forgetWorkspace();
  closeSettings();
  await switchSpace("passwords");
}

async function importCsv() {
  backupStatus("", false);
  let count = 0;
  try {
    await withButton($("import-csv-btn"), t("backup.importing"), async () => {
      count = await invoke("import_csv");
      if (count > 0) await renderVault();
    });
  } catch (e) {
    backupStatus(errText(e), true);
    return;
  }
  if (count > 0) backupStatus(t("backup.imported", { n: count }), false);
}

async function openEmergencyModal() {
  let where = "";
  try {
    where = await invoke("vault_location");
  } catch {
    where = "";
  }
  $("emergency-location").textContent = where;
  const line = $("emergency-recovery");
  line.dataset.i18n = (await answersTrue("vault_has_recovery")) ? "emergency.recoveryOn" : "emergency.recoveryOff";
  line.textContent = t(line.dataset.i18n);
  $("emergency-modal").hidden = false;
}

function closeEmergencyModal() {
  $("emergency-modal").hidden = true;
}

// The print rules of the stylesheet leave the sheet alone on the page.
function printEmergency() {
  window.print();
}

function wireMaintenance() {
  $("pw-rotate").addEventListener("change", changePwRotate);
  $("change-location-btn").addEventListener("click", () => changeVaultLocation().catch(drop));
  $("export-btn").addEventListener("click", () => exportVault().catch(drop));
  $("restore-btn").addEventListener("click", () => restoreVault().catch(drop));
  $("import-csv-btn").addEventListener("click", () => importCsv().catch(drop));
  $("emergency-btn").addEventListener("click", () => openEmergencyModal().catch(drop));
  $("emergency-close-x").addEventListener("click", closeEmergencyModal);
  $("emergency-cancel").addEventListener("click", closeEmergencyModal);
  $("emergency-backdrop").addEventListener("click", closeEmergencyModal);
  $("emergency-print").addEventListener("click", printEmergency);
}

// ---- Authenticator space ----

let totpEntries = [];
let totpTimer = null;
let totpRaf = null;

const TOTP_PLACEHOLDER = "••• •••";
const RING_C = 2 * Math.PI * 9;
const RING_DANGER_S = 5;
const TOTP_RING = '<svg class="totp__ring" viewBox="0 0 24 24" aria-hidden="true"><circle class="totp__ring-bg" cx="12" cy="12" r="9"/><circle class="totp__ring-fg" cx="12" cy="12" r="9"/></svg>';
const ICON_TRASH = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M4 7h16"/><path d="M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12"/><path d="M10 11v6M14 11v6"/><path d="M9 7V4h6v3"/></svg>';

const TOTP_SCREENS = {
  target: "totp",
  create: { btn: "totp-create-btn", pw: "totp-create-pw", pw2: "totp-create-pw2", recovery: "totp-create-recovery", err: "totp-create-err", command: "create_totp" },
  unlock: { btn: "totp-unlock-btn", pw: "totp-unlock-pw", err: "totp-unlock-err", command: "unlock_totp" },
  createArgs: () => ({}),
  setOpen: () => { totpOpen = true; },
  enter: enterTotp,
};

async function enterTotp() {
  await renderTotp();
  show("totp");
  startTotpTimer();
}

async function createTotpVault() {
  await createStore(TOTP_SCREENS);
}

async function unlockTotpVault() {
  await unlockStore(TOTP_SCREENS);
}

// Never the notepad: this button locks only the authenticator store.
async function lockTotp() {
  forgetTotp();
  totpOpen = false;
  await invoke("lock_totp").catch(drop);
  await refreshTotpForgotLink();
  show("totpUnlock");
  $("totp-unlock-pw").focus();
}

// What the code list showed goes with the lock.
function forgetTotp() {
  stopTotpTimer();
  closeTotpModal();
  totpEntries = [];
  $("totp-list").replaceChildren();
}

async function refreshTotpForgotLink() {
  $("totp-forgot-link").hidden = !(await answersTrue("totp_has_recovery"));
}

function formatCode(code) {
  return code.length === 6 ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}

function buildTotpRow(item) {
  const li = document.createElement("li");
  li.className = "totp";
  li.dataset.id = item.id;
  li.innerHTML = TOTP_RING;
  li.querySelector(".totp__ring-fg").dataset.ring = item.id;
  const main = document.createElement("div");
  main.className = "totp__main";
  const label = document.createElement("span");
  label.className = "totp__label";
  label.textContent = item.label === "" ? t("detail.noName") : item.label;
  main.append(label);
  if (item.issuer !== "") {
    const issuer = document.createElement("span");
    issuer.className = "totp__issuer";
    issuer.textContent = item.issuer;
    main.append(issuer);
  }
  const code = document.createElement("span");
  code.className = "totp__code";
  code.dataset.codeId = item.id;
  code.textContent = TOTP_PLACEHOLDER;
  const actions = document.createElement("div");
  actions.className = "totp__actions";
  const copy = totpButton("totp__copy", "copy-totp", "", "Copier le code");
  copy.append(icon("copy"));
  actions.append(copy,
    totpButton("totp__del", "del-totp", ICON_TRASH, t("btn.delete")));
  li.append(main, code, actions);
  return li;
}

function totpButton(cls, action, icon, name) {
  const btn = document.createElement("button");
  btn.type = "button";
  btn.className = cls;
  btn.dataset.action = action;
  btn.innerHTML = icon;
  if (name) {
    btn.title = name;
    btn.setAttribute("aria-label", name);
  }
  return btn;
}

async function renderTotp() {
  $("totp-err").textContent = "";
  totpEntries = await invoke("list_totp");
  const list = $("totp-list");
  list.replaceChildren();
  $("totp-empty").hidden = totpEntries.length > 0;
  for (const item of totpEntries) list.append(buildTotpRow(item));
  await updateTotpCodes();
}

async function updateTotpCodes() {
  let codes;
  try {
    codes = await invoke("totp_codes");
  } catch {
    return;
  }
  for (const c of codes) {
    const cell = document.querySelector(`[data-code-id="${CSS.escape(c.id)}"]`);
    if (cell) cell.textContent = formatCode(c.code);
    const ring = document.querySelector(`[data-ring="${CSS.escape(c.id)}"]`);
    if (ring) ring.dataset.period = String(c.period);
  }
}

// Follows the page clock, so the ring turns smoothly between the code answers.
function animateRings() {
  const now = Date.now() / 1000;
  for (const ring of document.querySelectorAll(".totp__ring-fg")) {
    let period = Number(ring.dataset.period);
    if (!(period > 0)) period = 30;
    const remaining = period - (now % period);
    ring.style.strokeDasharray = String(RING_C);
    ring.style.strokeDashoffset = String(RING_C * (1 - remaining / period));
    ring.style.stroke = remaining <= RING_DANGER_S ? "var(--danger)" : "var(--accent)";
  }
  totpRaf = requestAnimationFrame(animateRings);
}

function startTotpTimer() {
  stopTotpTimer();
  updateTotpCodes().catch(drop);
  totpTimer = setInterval(() => updateTotpCodes().catch(drop), 1000);
  animateRings();
}

function stopTotpTimer() {
  if (totpTimer !== null) clearInterval(totpTimer);
  if (totpRaf !== null) cancelAnimationFrame(totpRaf);
  totpTimer = null;
  totpRaf = null;
}

async function onTotpListClick(e) {
  const target = e.target.closest("[data-action]");
  const row = e.target.closest(".totp");
  if (!target || !row) return;
  const id = row.dataset.id;
  const action = target.dataset.action;
  if (action === "copy-totp") {
    await copyTotpCode(row, target);
  } else if (action === "del-totp") {
    const confirm = document.createElement("button");
    confirm.type = "button";
    confirm.className = "totp__confirm";
    confirm.dataset.action = "confirm-del-totp";
    confirm.textContent = t("btn.delete");
    const cancel = document.createElement("button");
    cancel.type = "button";
    cancel.className = "totp__cancel";
    cancel.dataset.action = "cancel-del-totp";
    cancel.textContent = t("btn.cancel");
    row.querySelector(".totp__actions").replaceChildren(confirm, cancel);
  } else if (action === "confirm-del-totp") {
    let failure = null;
    try {
      await invoke("delete_totp", { id });
    } catch (err) {
      failure = err;
    }
    await renderTotp();
    if (failure !== null) $("totp-err").textContent = errText(failure);
  } else if (action === "cancel-del-totp") {
    await renderTotp();
  }
}

async function copyTotpCode(row, btn) {
  const code = row.querySelector(".totp__code").textContent.replace(/\s/g, "");
  if (code === "" || code.includes("•")) return;
  $("totp-err").textContent = "";
  try {
    await invoke("copy_text", { text: code });
  } catch (e) {
    $("totp-err").textContent = errText(e);
    return;
  }
  const before = [...btn.childNodes];
  btn.replaceChildren(icon("check"));
  setTimeout(() => {
    if (btn.isConnected) btn.replaceChildren(...before);
  }, 1500);
}

function openTotpModal() {
  for (const id of ["t-label", "t-issuer", "t-secret"]) $(id).value = "";
  $("totp-modal-err").textContent = "";
  $("totp-modal").hidden = false;
  $("t-label").focus();
}

function closeTotpModal() {
  $("totp-modal").hidden = true;
  for (const id of ["t-label", "t-issuer", "t-secret"]) $(id).value = "";
}

// Only what the store computes correctly: HMAC-SHA1 codes of 1 to 9 digits.
function readOtpauth(text, fields) {
  let url;
  let path;
  try {
    url = new URL(text);
    path = decodeURIComponent(url.pathname.replace(/^\/+/, ""));
  } catch {
    return null;
  }
  const q = url.searchParams;
  if (url.host.toLowerCase() !== "totp") return null;
  const algorithm = q.get("algorithm");
  if (algorithm !== null && algorithm.toUpperCase() !== "SHA1") return null;
  const out = { ...fields };
  const secret = q.get("secret");
  if (secret) out.secret = secret;
  for (const key of ["digits", "period"]) {
    const raw = q.get(key);
    if (raw && !Number.isNaN(Number(raw))) out[key] = Number(raw);
  }
  if (!(Number.isInteger(out.digits) && out.digits >= 1 && out.digits <= 9)) return null;
  if (!(Number.isInteger(out.period) && out.period >= 1 && out.period <= 86400)) return null;
  const colon = path.indexOf(":");
  if (out.label === "") out.label = colon >= 0 ? path.slice(colon + 1) : path;
  if (out.issuer === "") out.issuer = q.get("issuer") || (colon >= 0 ? path.slice(0, colon) : "");
  return out;
}

async function submitTotp(e) {
  e.preventDefault();
  const err = $("totp-modal-err");
  err.textContent = "";
  let input = {
    label: $("t-label").value.trim(),
    issuer: $("t-issuer").value.trim(),
    secret: $("t-secret").value.trim(),
    digits: 6,
    period: 30,
  };
  if (input.secret.toLowerCase().startsWith("otpauth://")) {
    input = readOtpauth(input.secret, input);
    if (input === null) {
      err.textContent = t("val.otpauthInvalid");
      return;
    }
  }
  if (input.label === "") {
    err.textContent = t("val.nameRequired");
    return;
  }
  if (input.secret === "") {
    err.textContent = t("val.secretRequired");
    return;
  }
  try {
    await invoke("add_totp", { input });
  } catch (x) {
    err.textContent = errText(x);
    return;
  }
  closeTotpModal();
  await renderTotp();
}

function wireTotp() {
  $("totp-create-btn").addEventListener("click", createTotpVault);
  $("totp-unlock-btn").addEventListener("click", unlockTotpVault);
  onEnter($("totp-create-pw"), createTotpVault);
  onEnter($("totp-create-pw2"), createTotpVault);
  onEnter($("totp-unlock-pw"), unlockTotpVault);
  $("totp-forgot-link").addEventListener("click", () => openRecoverModal("totp"));
  $("totp-lock-btn").addEventListener("click", () => lockTotp().catch(drop));
  $("totp-add-btn").addEventListener("click", openTotpModal);
  for (const id of ["totp-cancel", "totp-backdrop", "totp-close-x"]) $(id).addEventListener("click", closeTotpModal);
  $("totp-form").addEventListener("submit", (e) => submitTotp(e).catch(drop));
  $("totp-list").addEventListener("click", (e) => onTotpListClick(e).catch(drop));
}

// ---- Decoy notepad ----

let inDecoy = false;

function discreetHash() {
  return localStorage.getItem("discreet.hash") || "";
}

// Without a usable code the user could never leave the notepad, so it stays off.
function discreetEnabled() {
  return localStorage.getItem("discreet.on") === "1" && /^[0-9a-f]{64}$/i.test(discreetHash());
}

async function sha256Hex(text) {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

function currentLevelAttr() {
  return root.dataset.level || "normal";
}

async function enterDecoy() {
  inDecoy = true;
  document.querySelector(".app").classList.add("is-decoy");
  $("titlebar-name").textContent = t("decoy.appName");
  for (const el of Object.values(screens)) el.hidden = true;
  closeSettings();
  $("decoy").hidden = false;
  $("decoy-text").value = localStorage.getItem("decoy.notes") ?? "";
  // Level icons sent just before must land first, or they would replace the disguise.
  await levelIconsSent();
  await invoke("set_disguise", { on: true, title: t("decoy.appName"), level: currentLevelAttr(), theme: currentTheme() }).catch(drop);
  updateTrayLabels();
  $("decoy-text").focus();
}

async function exitDecoy() {
  inDecoy = false;
  document.querySelector(".app").classList.remove("is-decoy");
  $("titlebar-name").textContent = "orvane";
  $("decoy").hidden = true;
  await invoke("set_disguise", { on: false, title: "Orvane", level: currentLevelAttr(), theme: currentTheme() }).catch(drop);
  updateTrayLabels();
  await switchSpace("passwords");
}

async function onDecoyInput() {
  const area = $("decoy-text");
  const text = area.value;
  localStorage.setItem("decoy.notes", text);
  const target = discreetHash().toLowerCase();
  if (target === "" || !inDecoy) return;
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].trim();
    if (line === "") continue;
    if ((await sha256Hex(line)) !== target) continue;
    if (!inDecoy) return;
    lines.splice(i, 1);
    area.value = lines.join("\n");
    localStorage.setItem("decoy.notes", area.value);
    await exitDecoy();
    return;
  }
}

// ---- Vault workspace ----

let filterText = "";
let renamingGroup = null;
let collapsedGroups = loadCollapsed();
let revealedFields = new Set();
let editingId = null;

const DOTS = "\u2022".repeat(12);
const STRENGTH_COLORS = ["#e0483f", "#e0902f", "#cbb52f", "#3fa85f"];
const COPY_TICK_MS = 1500;
const CLIPBOARD_CLEAR_MS = 20000;
const ICONS = {
  star: ["M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z"],
  dots: ["M12 6h.01M12 12h.01M12 18h.01"],
  caret: ["M9 6l6 6-6 6"],
  eye: ["M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z", "M12 9a3 3 0 1 0 0 6 3 3 0 1 0 0-6z"],
  eyeOff: ["M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z", "M12 9a3 3 0 1 0 0 6 3 3 0 1 0 0-6z", "M4 4l16 16"],
  copy: ["M9 9h11v11H9z", "M5 15H4V4h11v1"],
  check: ["M5 12.5l4.5 4.5L19 7"],
};

function icon(name, cls) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  if (cls) svg.setAttribute("class", cls);
  for (const d of ICONS[name]) {
    const p = document.createElementNS(SVG_NS, "path");
    p.setAttribute("d", d);
    svg.append(p);
  }
  return svg;
}

function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

function loadCollapsed() {
  try {
    const value = JSON.parse(localStorage.getItem("collapsedGroups"));
    return new Set(Array.isArray(value) ? value : []);
  } catch {
    return new Set();
  }
}

function saveCollapsed() {
  localStorage.setItem("collapsedGroups", JSON.stringify([...collapsedGroups]));
}

function matches(entry, query) {
  if (!query) return true;
  const q = query.toLowerCase();
  return String(entry.name).toLowerCase().includes(q) || String(entry.username).toLowerCase().includes(q);
}

// Rows are clones of one row built once: at thousands of entries, cloning
// costs about half of building each row's nodes (and their script wrappers).
let entryRowModel = null;

function entryRowTemplate() {
  if (entryRowModel) return entryRowModel;
  const li = el("li", "entry");
  li.dataset.action = "select";
  li.append(el("span", "entry__name"));
  const actions = el("div", "entry__actions");
  const btn = el("button", "entry__menu-btn");
  btn.type = "button";
  btn.dataset.action = "entry-menu";
  btn.setAttribute("aria-label", "Actions");
  btn.append(icon("dots"));
  const menu = el("div", "menu");
  menu.hidden = true;
  actions.append(btn, menu);
  li.append(actions);
  entryRowModel = li;
  return li;
}

function buildEntryRow(entry, grouped, draggable) {
  const li = entryRowTemplate().cloneNode(true);
  if (entry.id === selectedEntryId) li.classList.add("is-selected");
  if (grouped) li.classList.add("entry--grouped");
  li.dataset.id = entry.id;
  li.draggable = draggable;
  li.firstChild.textContent = entry.name;
  li.lastChild.firstChild.dataset.id = entry.id;
  if (entry.favorite) li.prepend(icon("star", "entry__star"));
  return li;
}

function buildGroupHeader(name, count, collapsed, draggable) {
  const li = el("li", "group");
  if (collapsed) li.classList.add("is-collapsed");
  li.dataset.group = name;
  li.draggable = draggable;
  const toggle = el("button", "group__toggle");
  toggle.type = "button";
  toggle.dataset.action = "toggle-group";
  toggle.dataset.group = name;
  toggle.append(icon("caret", "group__caret"));
  if (favGroups.includes(name)) toggle.append(icon("star", "group__star"));
  toggle.append(el("span", "group__name", name), el("span", "group__count", String(count)));
  const actions = el("div", "group__actions");
  const btn = el("button", "group__menu-btn");
  btn.type = "button";
  btn.dataset.action = "group-menu";
  btn.dataset.group = name;
  btn.setAttribute("aria-label", "Actions du groupe");
  btn.append(icon("dots"));
  const menu = el("div", "menu");
  menu.hidden = true;
  actions.append(btn, menu);
  li.append(toggle, actions);
  return li;
}

function buildFavHeader(count) {
  const li = el("li", "group group--fav");
  const block = el("div", "group__toggle group__toggle--static");
  block.append(icon("star", "group__star"), el("span", "group__name", t("fav.title")), el("span", "group__count", String(count)));
  li.append(block);
  return li;
}

function drawEntries() {
  $("vault-err").textContent = "";
  const list = $("entry-list");
  list.replaceChildren();
  const searching = filterText.trim() !== "";
  const draggable = !searching;
  const shown = entries.filter((e) => matches(e, filterText));
  const items = [];
  let pool = shown;
  if (!searching) {
    const favs = shown.filter((e) => e.favorite);
    if (favs.length) {
      items.push(buildFavHeader(favs.length));
      for (const e of favs) items.push(buildEntryRow(e, true, draggable));
    }
    pool = shown.filter((e) => !e.favorite);
  }
  // An entry whose group is not in the vault's list counts as ungrouped.
  const known = new Set(groups);
  const byGroup = new Map(groups.map((g) => [g, []]));
  for (const e of pool) {
    if (e.group === "" || !known.has(e.group)) items.push(buildEntryRow(e, false, draggable));
    else byGroup.get(e.group).push(e);
  }
  const order = searching ? groups : [...groups.filter((g) => favGroups.includes(g)), ...groups.filter((g) => !favGroups.includes(g))];
  for (const name of order) {
    const members = byGroup.get(name);
    if (searching && !members.length) continue;
    const collapsed = !searching && collapsedGroups.has(name);
    items.push(buildGroupHeader(name, members.length, collapsed, draggable));
    if (!collapsed) for (const e of members) items.push(buildEntryRow(e, true, draggable));
  }
  list.append(...items);
  $("vault-empty").hidden = items.length > 0;
}

function onSearch(e) {
  filterText = e.target.value;
  drawEntries();
}

function menuItem(label, action, danger) {
  const b = el("button", danger ? "danger" : "", label);
  b.type = "button";
  b.dataset.action = action;
  return b;
}

function entryMenuItem(label, action, id, danger) {
  const b = menuItem(label, action, danger);
  b.dataset.id = id;
  return b;
}

function groupMenuItem(label, action, group, danger) {
  const b = menuItem(label, action, danger);
  b.dataset.group = group;
  return b;
}

function closeAllMenus() {
  for (const m of document.querySelectorAll(".menu")) m.hidden = true;
  for (const row of document.querySelectorAll(".entry.has-menu")) row.classList.remove("has-menu");
}

function positionMenu(menu, btn) {
  const r = btn.getBoundingClientRect();
  const h = menu.offsetHeight;
  const w = menu.offsetWidth;
  let top = r.bottom + 4;
  if (top + h > window.innerHeight - 8) top = r.top - h - 4;
  if (top < 8) top = 8;
  let left = r.right - w;
  if (left < 8) left = 8;
  menu.style.top = `${top}px`;
  menu.style.left = `${left}px`;
}

function openMenu(btn, items) {
  const menu = btn.nextElementSibling;
  const wasHidden = menu.hidden;
  closeAllMenus();
  if (!wasHidden) return;
  menu.replaceChildren(...items);
  btn.closest(".entry")?.classList.add("has-menu");
  menu.hidden = false;
  positionMenu(menu, btn);
}

function toggleEntryMenu(btn) {
  const id = btn.dataset.id;
  openMenu(btn, [entryMenuItem(t("btn.edit"), "edit-entry-row", id), entryMenuItem(t("btn.delete"), "delete-entry-row", id, true)]);
}

function toggleGroupMenu(btn) {
  const g = btn.dataset.group;
  openMenu(btn, [
    groupMenuItem(t(favGroups.includes(g) ? "group.unpin" : "group.pin"), "toggle-group-fav", g),
    groupMenuItem(t("btn.rename"), "rename-group", g),
    groupMenuItem(t("btn.delete"), "delete-group", g, true),
  ]);
}

function onListClick(e) {
  const target = e.target.closest("[data-action]");
  if (!target || !$("entry-list").contains(target)) return;
  const { id, group } = target.dataset;
  const menu = target.closest(".menu");
  switch (target.dataset.action) {
    case "select": selectEntry(id); break;
    case "entry-menu": toggleEntryMenu(target); break;
    case "edit-entry-row": closeAllMenus(); startEditEntry(id); break;
    case "delete-entry-row":
      menu.replaceChildren(entryMenuItem(t("btn.confirm"), "confirm-del-row", id, true), entryMenuItem(t("btn.cancel"), "cancel-del-row", id));
      break;
    case "confirm-del-row": closeAllMenus(); deleteEntryById(id); break;
    case "cancel-del-row": closeAllMenus(); break;
    case "toggle-group": toggleGroup(group); break;
    case "group-menu": toggleGroupMenu(target); break;
    case "toggle-group-fav": closeAllMenus(); toggleGroupFavorite(group); break;
    case "rename-group": closeAllMenus(); openGroupModal(group); break;
    case "delete-group":
      menu.replaceChildren(groupMenuItem(t("btn.delete"), "confirm-del-group", group, true), groupMenuItem(t("btn.cancel"), "cancel-del-group", group));
      break;
    case "confirm-del-group": closeAllMenus(); doDeleteGroup(group); break;
    case "cancel-del-group": closeAllMenus(); break;
    default: break;
  }
}

// A click outside any actions block closes the menus; a target the click
// already removed (the replaced Delete item) is not outside.
function onDocumentClick(e) {
  if (!e.target.isConnected) return;
  if (e.target.closest(".group__actions, .entry__actions, .detail__actions, .setting__actions")) return;
  closeAllMenus();
}

async function startEditEntry(id) {
  const entry = entries.find((e) => e.id === id);
  if (!entry) return;
  let password;
  try {
    password = await invoke("reveal_password", { id });
  } catch (e) {
    $("vault-err").textContent = errText(e);
    return;
  }
  openModal(entry, password);
}

async function deleteEntryById(id) {
  $("vault-err").textContent = "";
  let failure = "";
  try {
    await invoke("delete_entry", { id });
  } catch (e) {
    failure = errText(e);
  }
  if (id === selectedEntryId) {
    selectedEntryId = null;
    detailRevealed = false;
    detailPassword = null;
  }
  setPwnedIndicator(null);
  await renderVault().catch(drop);
  if (failure) $("vault-err").textContent = failure;
}

function toggleGroup(name) {
  if (collapsedGroups.has(name)) collapsedGroups.delete(name);
  else collapsedGroups.add(name);
  saveCollapsed();
  drawEntries();
}

async function toggleGroupFavorite(group) {
  let pinned;
  try {
    pinned = await invoke("toggle_group_favorite", { name: group });
  } catch (e) {
    $("vault-err").textContent = errText(e);
    return;
  }
  if (pinned) {
    if (!favGroups.includes(group)) favGroups.push(group);
  } else {
    favGroups = favGroups.filter((g) => g !== group);
  }
  drawEntries();
}

function openGroupModal(existing) {
  renamingGroup = existing || null;
  $("group-modal-title").textContent = t(renamingGroup ? "group.renameTitle" : "group.newTitle");
  $("group-name").value = existing || "";
  $("group-err").textContent = "";
  $("group-modal").hidden = false;
  $("group-name").focus();
}

function closeGroupModal() {
  $("group-modal").hidden = true;
  $("group-name").value = "";
  renamingGroup = null;
}

async function submitGroup(e) {
  e.preventDefault();
  const name = $("group-name").value.trim();
  const err = $("group-err");
  err.textContent = "";
  if (!name) {
    err.textContent = t("val.groupRequired");
    return;
  }
  try {
    if (renamingGroup !== null) {
      const from = renamingGroup;
      await invoke("rename_group", { from, to: name });
      if (collapsedGroups.has(from)) {
        collapsedGroups.delete(from);
        collapsedGroups.add(name);
        saveCollapsed();
      }
    } else {
      await invoke("create_group", { name });
    }
  } catch (ex) {
    err.textContent = errText(ex);
    return;
  }
  closeGroupModal();
  await renderVault().catch(drop);
}

async function doDeleteGroup(name) {
  $("vault-err").textContent = "";
  let failure = "";
  try {
    await invoke("delete_group", { name });
  } catch (e) {
    failure = errText(e);
  }
  collapsedGroups.delete(name);
  saveCollapsed();
  await renderVault().catch(drop);
  if (failure) $("vault-err").textContent = failure;
}

function populateGroupSelect(selected) {
  const select = $("f-group");
  const none = el("option", "", t("group.none"));
  none.value = "";
  const options = [none];
  for (const g of groups) {
    const o = el("option", "", g);
    o.value = g;
    options.push(o);
  }
  select.replaceChildren(...options);
  select.value = selected && groups.includes(selected) ? selected : "";
}

// -- Drag-and-drop ordering --

let dragKind = null;
let dragId = null;
let dragGroup = null;

function clearDropIndicators() {
  for (const n of document.querySelectorAll(".drop-before, .drop-into")) n.classList.remove("drop-before", "drop-into");
}

const dropTargetOf = (node) => (node instanceof Element ? node.closest("#entry-list .entry, #entry-list .group") : null);

function onDragStart(e) {
  e.dataTransfer.effectAllowed = "move";
  const start = e.target instanceof Element ? e.target : e.target.parentElement;
  const rowEl = start && start.closest(".entry");
  const header = start && start.closest(".group");
  let data;
  if (rowEl) {
    dragKind = "entry";
    dragId = rowEl.dataset.id;
    rowEl.classList.add("is-dragging");
    data = dragId;
  } else if (header) {
    dragKind = "group";
    dragGroup = header.dataset.group;
    header.classList.add("is-dragging");
    data = dragGroup;
  } else {
    return;
  }
  try {
    e.dataTransfer.setData("text/plain", data);
  } catch {
    e.dataTransfer.dropEffect = "move";
  }
}

function onDragOver(e) {
  if (!dragKind) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = "move";
  clearDropIndicators();
  const target = dropTargetOf(e.target);
  if (!target) return;
  const isGroup = target.classList.contains("group");
  if (dragKind === "group") {
    if (isGroup && target.dataset.group !== dragGroup) target.classList.add("drop-before");
  } else if (!isGroup) {
    if (target.dataset.id !== dragId) target.classList.add("drop-before");
  } else if (target.dataset.group !== undefined) {
    target.classList.add("drop-into");
  }
}

function onDrop(e) {
  if (!dragKind) return;
  e.preventDefault();
  const target = dropTargetOf(e.target);
  const kind = dragKind;
  const id = dragId;
  const group = dragGroup;
  dragKind = dragId = dragGroup = null;
  clearDropIndicators();
  if (kind === "group") handleGroupDrop(group, target);
  else handleEntryDrop(id, target);
}

function onDragEnd() {
  dragKind = dragId = dragGroup = null;
  for (const n of document.querySelectorAll(".is-dragging")) n.classList.remove("is-dragging");
  clearDropIndicators();
}

async function sendOrder(command, order) {
  let failure = "";
  try {
    await invoke(command, { order });
  } catch (e) {
    failure = errText(e);
  }
  await renderVault().catch(drop);
  if (failure) $("vault-err").textContent = failure;
}

async function handleEntryDrop(id, target) {
  if (!id) return;
  if (target && target.classList.contains("entry") && target.dataset.id === id) return;
  // The Favorites header names no group: a drop there changes nothing.
  if (target && target.classList.contains("group") && target.dataset.group === undefined) return;
  const arr = entries.map((e) => ({ id: e.id, group: e.group }));
  const from = arr.findIndex((x) => x.id === id);
  if (from < 0) return;
  const [moved] = arr.splice(from, 1);
  let at;
  if (target && target.classList.contains("entry")) {
    at = arr.findIndex((x) => x.id === target.dataset.id);
    if (at < 0) return;
    moved.group = arr[at].group;
  } else if (target) {
    moved.group = target.dataset.group;
    at = arr.findLastIndex((x) => x.group === moved.group) + 1 || arr.length;
  } else {
    moved.group = "";
    at = arr.findLastIndex((x) => x.group === "") + 1;
  }
  arr.splice(at, 0, moved);
  await sendOrder("reorder_entries", arr);
}

async function handleGroupDrop(name, target) {
  if (!name) return;
  const order = [...groups];
  const from = order.indexOf(name);
  if (from < 0) return;
  if (target && target.classList.contains("group") && target.dataset.group === name) return;
  order.splice(from, 1);
  let before = null;
  if (target && target.classList.contains("group")) {
    before = target.dataset.group ?? null;
  } else if (target) {
    const entry = entries.find((e) => e.id === target.dataset.id);
    if (entry && entry.group !== "") before = entry.group;
  }
  const at = before === null ? -1 : order.indexOf(before);
  order.splice(at < 0 ? order.length : at, 0, name);
  await sendOrder("reorder_groups", order);
}

function wireWorkspace() {
  const list = $("entry-list");
  list.addEventListener("dragstart", onDragStart);
  list.addEventListener("dragover", onDragOver);
  list.addEventListener("drop", onDrop);
  list.addEventListener("dragend", onDragEnd);
  list.addEventListener("click", onListClick);
  list.addEventListener("scroll", closeAllMenus);
  $("detail").addEventListener("scroll", closeAllMenus);
  $("detail").addEventListener("click", onDetailClick);
  $("search").addEventListener("input", onSearch);
  $("add-btn").addEventListener("click", () => openModal(null, ""));
  $("add-group-btn").addEventListener("click", () => openGroupModal());
  for (const id of ["group-cancel", "group-backdrop", "group-close-x"]) $(id).addEventListener("click", closeGroupModal);
  $("group-form").addEventListener("submit", submitGroup);
  document.addEventListener("click", onDocumentClick);
  $("health-btn").addEventListener("click", openHealthModal);
  $("health-close-x").addEventListener("click", closeHealthModal);
  $("health-backdrop").addEventListener("click", closeHealthModal);
  $("health-body").addEventListener("click", onHealthClick);
}

// -- Detail pane --

const nowSeconds = () => Math.floor(Date.now() / 1000);

function relativeTime(ts) {
  if (!ts) return null;
  const d = Math.max(0, nowSeconds() - ts);
  const minutes = Math.floor(d / 60);
  const hours = Math.floor(d / 3600);
  const days = Math.floor(d / 86400);
  const months = Math.floor(days / 30);
  const years = Math.max(1, Math.floor(days / 365));
  if (d < 60) return t("time.now");
  if (minutes < 60) return t("time.min", { n: minutes });
  if (hours < 24) return t("time.hour", { n: hours });
  if (days < 30) return t("time.day", { n: days });
  if (months < 12) return t("time.month", { n: months });
  return t(years === 1 ? "time.yearOne" : "time.yearMany", { n: years });
}

function passwordStrength(pw) {
  let pool = 0;
  if (/[a-z]/.test(pw)) pool += 26;
  if (/[A-Z]/.test(pw)) pool += 26;
  if (/[0-9]/.test(pw)) pool += 10;
  if (/[^a-zA-Z0-9]/.test(pw)) pool += 32;
  const bits = pw.length * (pool > 1 ? Math.log2(pool) : 0);
  if (pw.length < 8 || bits < 40) return 0;
  if (bits < 70) return 1;
  if (bits < 100) return 2;
  return 3;
}

function strengthValue(pw) {
  const score = passwordStrength(pw);
  const wrap = el("div", "detail__strength");
  const bar = el("div", "strength__bar");
  for (let i = 0; i < 4; i++) {
    const seg = el("span", "strength__seg");
    if (i <= score) seg.style.background = STRENGTH_COLORS[score];
    bar.append(seg);
  }
  const label = el("span", "strength__label", t(`strength.${score}`));
  label.style.color = STRENGTH_COLORS[score];
  wrap.append(bar, label);
  return wrap;
}

function pwRotateMonths() {
  return intOrZero(localStorage.getItem("pwRotateMonths"));
}

function isEntryPwOld(entry) {
  const months = pwRotateMonths();
  if (months <= 0 || entry.kind === "note") return false;
  const ts = entry.password_modified || entry.modified;
  if (!ts) return false;
  return nowSeconds() - ts > months * 2592000;
}

function detailIcon(action, name, label) {
  const b = el("button", "detail__ico");
  b.type = "button";
  b.dataset.action = action;
  b.setAttribute("aria-label", label);
  b.title = label;
  b.append(icon(name));
  return b;
}

function detailField(label, value) {
  const row = el("div", "detail__field");
  row.append(el("div", "detail__label", label), value);
  return row;
}

function identBlock(username) {
  const row = el("div", "detail__copyrow");
  row.append(el("span", "detail__ident", username), detailIcon("copy-username", "copy", "Copier l'identifiant"));
  return row;
}

function passwordBlock() {
  const row = el("div", "detail__pw");
  const shown = detailRevealed && detailPassword !== null;
  row.append(el("span", "detail__pw-val", shown ? detailPassword : DOTS),
    detailIcon("reveal", detailRevealed ? "eyeOff" : "eye", "Afficher ou masquer"),
    detailIcon("copy", "copy", "Copier"));
  return row;
}

function fieldValueBlock(field, i) {
  const row = el("div", "detail__pw");
  const masked = field.secret && !revealedFields.has(i);
  row.append(el("span", "detail__pw-val", masked ? DOTS : field.value));
  if (field.secret) row.append(detailIcon("reveal-field", masked ? "eye" : "eyeOff", t("entry.fieldSecret")));
  row.append(detailIcon("copy-field", "copy", t("btn.copy")));
  for (const b of row.querySelectorAll("button")) b.dataset.i = String(i);
  return row;
}

function detailMenuItem(label, action, danger) {
  return menuItem(label, action, danger);
}

function selectedEntry() {
  return entries.find((e) => e.id === selectedEntryId) || null;
}

function selectEntry(id) {
  $("detail-edit").hidden = true;
  $("detail").hidden = false;
  editingId = null;
  selectedEntryId = id;
  detailRevealed = false;
  detailPassword = null;
  revealedFields = new Set();
  drawEntries();
  renderDetail();
  loadDetailSecret();
}

async function loadDetailSecret() {
  const id = selectedEntryId;
  if (id === null) return;
  let pw = null;
  try {
    pw = await invoke("reveal_password", { id });
  } catch {
    pw = null;
  }
  if (selectedEntryId !== id) return;
  detailPassword = pw;
  renderDetail();
}

function renderDetail() {
  const pane = $("detail");
  pane.replaceChildren();
  const entry = selectedEntry();
  if (!entry) {
    pane.append(el("div", "detail__placeholder", entries.length ? t("detail.select") : ""));
    return;
  }
  const head = el("div", "detail__head");
  const titles = el("div", "detail__titles");
  titles.append(el("h2", "detail__name", entry.name));
  if (entry.url) titles.append(el("div", "detail__url", entry.url));
  const actions = el("div", "detail__actions");
  const fav = el("button", entry.favorite ? "detail__fav is-on" : "detail__fav");
  fav.type = "button";
  fav.dataset.action = "toggle-fav";
  const favLabel = t(entry.favorite ? "title.unfavorite" : "title.favorite");
  fav.title = favLabel;
  fav.setAttribute("aria-label", favLabel);
  fav.append(icon("star"));
  const menuBtn = el("button", "detail__menu-btn");
  menuBtn.type = "button";
  menuBtn.dataset.action = "detail-menu";
  menuBtn.setAttribute("aria-label", "Actions");
  menuBtn.append(icon("dots"));
  const menu = el("div", "menu");
  menu.hidden = true;
  actions.append(fav, menuBtn, menu);
  head.append(titles, actions);
  pane.append(head, el("hr", "detail__rule"));
  if (entry.username) pane.append(detailField(t("detail.identifiant"), identBlock(entry.username)));
  const isNote = entry.kind === "note";
  const hasPw = typeof detailPassword === "string" && detailPassword !== "";
  if (!isNote) pane.append(detailField(t("detail.password"), passwordBlock()));
  if (!isNote && hasPw) pane.append(detailField(t("detail.strength"), strengthValue(detailPassword)));
  if (entry.note) pane.append(detailField(t("detail.note"), el("div", "detail__pw-val detail__note-val", entry.note)));
  (entry.fields || []).forEach((f, i) => {
    if (!f.label && !f.value) return;
    pane.append(detailField(f.label || "\u2014", fieldValueBlock(f, i)));
  });
  pane.append(el("div", "detail__meta", t("detail.lastChange", { v: relativeTime(entry.modified) ?? t("detail.unknown") })));
  if (isEntryPwOld(entry)) pane.append(el("div", "detail__oldwarn", t("detail.pwOld")));
  if (hasPw) {
    const leak = el("div", "detail__leak");
    const check = el("button", "btn btn--ghost btn--sm", t("detail.checkLeaks"));
    check.type = "button";
    check.dataset.action = "check-pwned";
    const result = el("span", "detail__leak-result");
    result.id = "leak-result";
    leak.append(check, result);
    pane.append(leak);
  }
}

function onDetailClick(e) {
  const target = e.target.closest("[data-action]");
  if (!target || !$("detail").contains(target)) return;
  const i = Number(target.dataset.i);
  switch (target.dataset.action) {
    case "toggle-fav": toggleFavorite(); break;
    case "detail-menu": toggleDetailMenu(target); break;
    case "edit-entry": closeAllMenus(); startEditDetail(); break;
    case "delete-entry":
      target.closest(".menu").replaceChildren(detailMenuItem(t("btn.confirm"), "confirm-del-entry", true), detailMenuItem(t("btn.cancel"), "cancel-del-entry"));
      break;
    case "confirm-del-entry": closeAllMenus(); deleteDetail(); break;
    case "cancel-del-entry": closeAllMenus(); break;
    case "reveal": toggleDetailReveal(); break;
    case "copy": copyDetail(target); break;
    case "copy-username": copyUsername(target); break;
    case "reveal-field":
      if (revealedFields.has(i)) revealedFields.delete(i);
      else revealedFields.add(i);
      renderDetail();
      break;
    case "copy-field": copyFieldValue(i, target); break;
    case "check-pwned": checkPwned(target); break;
    case "regen-detail": regenDetail(target); break;
    default: break;
  }
}

function toggleDetailMenu(btn) {
  openMenu(btn, [detailMenuItem(t("btn.edit"), "edit-entry"), detailMenuItem(t("btn.delete"), "delete-entry", true)]);
}

function toggleDetailReveal() {
  detailRevealed = !detailRevealed;
  renderDetail();
}

function showCopyTick(btn) {
  btn.replaceChildren(icon("check"));
  setTimeout(() => {
    if (btn.isConnected) btn.replaceChildren(icon("copy"));
  }, COPY_TICK_MS);
}

function scheduleClipboardClear() {
  setTimeout(() => invoke("clear_clipboard").catch(drop), CLIPBOARD_CLEAR_MS);
}

async function copyVia(btn, command, args, secret) {
  $("vault-err").textContent = "";
  try {
    await invoke(command, args);
  } catch (e) {
    $("vault-err").textContent = errText(e);
    return;
  }
  showCopyTick(btn);
  if (secret) scheduleClipboardClear();
}

function copyDetail(btn) {
  if (selectedEntryId === null) return;
  return copyVia(btn, "copy_password", { id: selectedEntryId }, true);
}

function copyUsername(btn) {
  const entry = selectedEntry();
  if (!entry) return;
  return copyVia(btn, "copy_text", { text: entry.username }, false);
}

function copyFieldValue(i, btn) {
  const field = selectedEntry()?.fields?.[i];
  if (!field) return;
  return copyVia(btn, "copy_text", { text: field.value }, field.secret === true);
}

async function toggleFavorite() {
  const id = selectedEntryId;
  if (id === null) return;
  let flag;
  try {
    flag = await invoke("toggle_favorite", { id });
  } catch (e) {
    $("vault-err").textContent = errText(e);
    return;
  }
  const entry = entries.find((x) => x.id === id);
  if (entry) entry.favorite = flag;
  drawEntries();
  renderDetail();
}

// The editor never opens with an empty password in place of one it could not read.
async function startEditDetail() {
  const entry = selectedEntry();
  if (!entry) return;
  let password = detailPassword;
  if (password === null) {
    try {
      password = await invoke("reveal_password", { id: entry.id });
    } catch (e) {
      $("vault-err").textContent = errText(e);
      return;
    }
  }
  openModal(entry, password);
}

async function deleteDetail() {
  $("vault-err").textContent = "";
  let failure = "";
  try {
    await invoke("delete_entry", { id: selectedEntryId });
  } catch (e) {
    failure = errText(e);
  }
  selectedEntryId = null;
  detailRevealed = false;
  detailPassword = null;
  setPwnedIndicator(null);
  await renderVault().catch(drop);
  if (failure) $("vault-err").textContent = failure;
}

async function checkPwned(btn) {
  const block = btn.closest(".detail__leak");
  block.querySelector('[data-action="regen-detail"]')?.remove();
  const result = block.querySelector(".detail__leak-result");
  result.className = "detail__leak-result";
  result.textContent = t("leak.checking");
  btn.disabled = true;
  try {
    const n = await invoke("check_pwned", { id: selectedEntryId });
    if (n > 0) {
      result.textContent = t(n === 1 ? "leak.seenOne" : "leak.seenMany", { n });
      result.classList.add("is-bad");
      if (!block.querySelector('[data-action="regen-detail"]')) {
        const regen = el("button", "btn btn--ghost btn--sm", t("detail.replaceGen"));
        regen.type = "button";
        regen.dataset.action = "regen-detail";
        block.append(regen);
      }
    } else {
      result.textContent = t("leak.none");
      result.classList.add("is-good");
    }
  } catch (e) {
    result.textContent = errText(e);
    result.classList.add("is-bad");
  } finally {
    btn.disabled = false;
  }
}

async function regenDetail(btn) {
  const id = selectedEntryId;
  if (id === null) return;
  let pw;
  try {
    pw = await withButton(btn, t("load.generating"), () => invoke("regenerate_password", { id }));
  } catch (e) {
    $("vault-err").textContent = errText(e);
    return;
  }
  if (selectedEntryId === id) {
    detailPassword = pw;
    detailRevealed = true;
  }
  setPwnedIndicator(null);
  await renderVault().catch(drop);
}

function setPwnedIndicator(state) {
  const btn = $("health-btn");
  if (!btn) return;
  btn.classList.remove("is-good", "is-bad");
  if (state === "good") btn.classList.add("is-good");
  else if (state === "bad") btn.classList.add("is-bad");
}

// -- Health audit --

let healthData = null;
const freshHealth = () => ({ weak: [], dups: [], old: [], leaked: null, checking: false, error: false });

async function loadHealthLists(data) {
  const months = pwRotateMonths();
  data.weak = await invoke("find_weak");
  data.dups = await invoke("find_duplicates");
  data.old = months > 0 ? await invoke("find_old", { months }) : [];
}

async function openHealthModal() {
  healthData = freshHealth();
  const data = healthData;
  const body = $("health-body");
  body.replaceChildren(el("p", "pwned__summary", t("health.analyzing")));
  $("health-modal").hidden = false;
  try {
    await loadHealthLists(data);
  } catch (e) {
    if (healthData === data) body.replaceChildren(el("p", "error", errText(e)));
    return;
  }
  if (healthData === data) await runHealthLeakCheck();
}

function closeHealthModal() {
  $("health-modal").hidden = true;
}

async function runHealthLeakCheck() {
  const data = healthData;
  data.checking = true;
  data.error = false;
  renderHealth();
  try {
    const items = await invoke("check_all_pwned");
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
  return el("div", `health__sectionTitle ${bad ? "is-bad" : "is-good"}`, `${label} \u00b7 ${count}`);
}

function healthEntryItem(id, name) {
  const b = el("button", "health__item", name);
  b.type = "button";
  b.dataset.action = "health-select";
  b.dataset.id = id;
  return b;
}

function healthList(items, cls) {
  const list = el("div", cls ? `health__list ${cls}` : "health__list");
  list.append(...items.map((x) => healthEntryItem(x.id, x.name)));
  return list;
}

function healthActions(cls, action, label) {
  const row = el("div", "health__actions");
  const b = el("button", cls, label);
  b.type = "button";
  b.dataset.action = action;
  row.append(b);
  return row;
}

function renderHealth() {
  const d = healthData;
  const total = entries.length;
  const risk = healthAtRisk();
  const healthy = Math.max(0, total - risk.size);
  // Integer arithmetic so that halves round up exactly.
  const pct = total === 0 ? 100 : Math.floor((healthy * 200 + total) / (2 * total));
  const tone = pct >= 80 ? "is-good" : pct >= 50 ? "is-warn" : "is-bad";
  setPwnedIndicator(risk.size > 0 ? "bad" : d.leaked !== null ? "good" : "none");
  const body = $("health-body");
  body.replaceChildren();
  const score = el("div", `health__score ${tone}`);
  score.append(el("span", "health__pct", `${pct}%`), el("span", "health__scoreLabel", t("health.healthy", { n: healthy, total })));
  const meter = el("div", "health__meter");
  const fill = el("div", `health__meter-fill ${tone}`);
  fill.style.width = `${pct}%`;
  meter.append(fill);
  body.append(score, meter);
  if (d.checking) body.append(el("p", "health__note", t("health.checkingLeaks")));
  else if (d.error) body.append(el("p", "health__note", t("health.leaksFailed")));
  body.append(healthSectionTitle(t("health.weak"), d.weak.length, d.weak.length > 0));
  if (d.weak.length) body.append(healthList(d.weak));
  body.append(healthSectionTitle(t("health.reused"), d.dups.length, d.dups.length > 0));
  for (const group of d.dups) body.append(healthList(group, "health__dupgroup"));
  if (pwRotateMonths() > 0) {
    body.append(healthSectionTitle(t("health.old"), d.old.length, d.old.length > 0));
    if (d.old.length) body.append(healthList(d.old));
  }
  const leakCount = d.checking ? "\u2026" : d.leaked !== null ? d.leaked.length : "\u2014";
  body.append(healthSectionTitle(t("health.leaks"), leakCount, d.leaked !== null && d.leaked.length > 0));
  if (d.error) {
    body.append(healthActions("btn btn--ghost btn--sm", "health-check-leaks", t("health.retry")));
  } else if (d.leaked && d.leaked.length) {
    body.append(healthList(d.leaked),
      healthActions("btn btn--primary btn--sm", "health-replace-leaked", t("health.replaceLeaked", { n: d.leaked.length })));
  }
}

async function replaceLeaked(btn) {
  const data = healthData;
  try {
    await withButton(btn, t("pwned.replacing"), async () => {
      const ids = data.leaked.map((x) => x.id);
      for (const id of ids) await invoke("regenerate_password", { id });
      await renderVault();
      if (ids.includes(selectedEntryId)) loadDetailSecret();
      data.leaked = [];
      await loadHealthLists(data);
    });
  } catch (e) {
    $("vault-err").textContent = errText(e);
    return;
  }
  if (healthData === data) renderHealth();
}

function onHealthClick(e) {
  const target = e.target.closest("[data-action]");
  if (!target) return;
  switch (target.dataset.action) {
    case "health-select": closeHealthModal(); selectEntry(target.dataset.id); break;
    case "health-check-leaks": runHealthLeakCheck(); break;
    case "health-replace-leaked": replaceLeaked(target); break;
    default: break;
  }
}

// -- Entry editor --

let entryKind = "login";
let genMode = "chars";
const FIELD_LOCK = ["M6 11h12v9H6z", "M8.5 11V8a3.5 3.5 0 0 1 7 0v3"];
const FIELD_X = ["M7 7l10 10M17 7 7 17"];
ICONS.lock = FIELD_LOCK;
ICONS.cross = FIELD_X;

function openModal(entry, password) {
  editingId = entry ? entry.id : null;
  $("edit-title").textContent = t(entry ? "entry.editTitle" : "entry.newTitle");
  $("f-name").value = entry ? entry.name : "";
  $("f-username").value = entry ? entry.username : "";
  $("f-url").value = entry ? entry.url : "";
  $("f-note").value = entry ? entry.note : "";
  populateGroupSelect(entry ? entry.group : "");
  $("f-password").type = "password";
  $("f-password").value = password;
  setGenMode("chars");
  setEntryType(entry && entry.kind === "note" ? "note" : "login");
  $("f-fields").replaceChildren();
  for (const f of (entry && entry.fields) || []) addFieldRow(f.label, f.value, f.secret);
  $("entry-err").textContent = "";
  $("detail").hidden = true;
  $("detail-edit").hidden = false;
  $("detail-edit").scrollTop = 0;
  $("f-name").focus();
}

function closeModal() {
  if ($("detail-edit").hidden) return;
  $("detail-edit").hidden = true;
  $("detail").hidden = false;
  for (const f of $("entry-form").querySelectorAll(".field")) f.value = "";
  $("f-fields").replaceChildren();
  editingId = null;
  renderDetail();
}

function setEntryType(kind) {
  entryKind = kind === "note" ? "note" : "login";
  for (const b of $("entry-type").querySelectorAll("[data-kind]")) b.classList.toggle("is-active", b.dataset.kind === entryKind);
  $("f-login-fields").hidden = entryKind === "note";
  $("entry-form").classList.toggle("is-note", entryKind === "note");
}

function setGenMode(mode) {
  genMode = mode === "phrase" ? "phrase" : "chars";
  for (const b of $("gen-modes").querySelectorAll("[data-genmode]")) b.classList.toggle("is-active", b.dataset.genmode === genMode);
  $("gen-chars").hidden = genMode !== "chars";
  $("gen-phrase").hidden = genMode !== "phrase";
}

function fieldRowButton(cls, data, iconName, label) {
  const b = el("button", cls);
  b.type = "button";
  b.dataset[data] = "";
  b.setAttribute("aria-label", label);
  b.title = label;
  b.append(icon(iconName));
  return b;
}

function addFieldRow(label, value, secret) {
  const row = el("div", "field-row");
  const l = el("input", "field field--sm");
  l.type = "text";
  l.dataset.fieldlabel = "";
  l.placeholder = t("entry.fieldLabel");
  l.value = label;
  const v = el("input", "field field--sm");
  v.type = secret ? "password" : "text";
  v.dataset.fieldvalue = "";
  v.placeholder = t("entry.fieldValue");
  v.value = value;
  const lock = fieldRowButton(secret ? "field-row__btn is-on" : "field-row__btn", "fieldsecret", "lock", t("entry.fieldSecret"));
  const del = fieldRowButton("field-row__btn", "fielddel", "cross", t("btn.delete"));
  row.append(l, v, lock, del);
  $("f-fields").append(row);
}

function onFieldsClick(e) {
  const row = e.target.closest(".field-row");
  if (!row) return;
  if (e.target.closest("[data-fielddel]")) {
    row.remove();
  } else {
    const lock = e.target.closest("[data-fieldsecret]");
    if (!lock) return;
    const on = lock.classList.toggle("is-on");
    row.querySelector("[data-fieldvalue]").type = on ? "password" : "text";
  }
}

function gatherFields() {
  const out = [];
  for (const row of $("f-fields").querySelectorAll(".field-row")) {
    const label = row.querySelector("[data-fieldlabel]").value.trim();
    const value = row.querySelector("[data-fieldvalue]").value;
    // A value of spaces is kept: only the label is trimmed.
    if (!label && !value) continue;
    out.push({ label, value, secret: row.querySelector("[data-fieldsecret]").classList.contains("is-on") });
  }
  return out;
}

const numberOf = (id) => ($(id).value === "" ? 0 : Number($(id).value));

async function generatePassword() {
  const err = $("entry-err");
  err.textContent = "";
  let pw;
  try {
    if (genMode === "phrase") {
      pw = await invoke("generate_passphrase", { options: {
        words: numberOf("gen-words"), separator: $("gen-sep").value, capitalize: $("gen-cap").checked, number: $("gen-num").checked,
      } });
    } else {
      pw = await invoke("generate_password", { options: {
        length: numberOf("gen-length"), lowercase: $("gen-lower").checked, uppercase: $("gen-upper").checked,
        digits: $("gen-digits").checked, symbols: $("gen-symbols").checked,
      } });
    }
  } catch (e) {
    err.textContent = errText(e);
    return;
  }
  $("f-password").type = "text";
  $("f-password").value = pw;
}

async function saveEntry(e) {
  e.preventDefault();
  const err = $("entry-err");
  err.textContent = "";
  const login = entryKind === "login";
  const input = {
    name: $("f-name").value.trim(),
    username: login ? $("f-username").value : "",
    password: login ? $("f-password").value : "",
    url: login ? $("f-url").value.trim() : "",
    note: $("f-note").value.trim(),
    group: $("f-group").value,
    kind: entryKind,
    fields: gatherFields(),
  };
  if (!input.name) {
    err.textContent = t("val.nameRequired");
    return;
  }
  let id = editingId;
  try {
    if (id !== null) await invoke("update_entry", { id, input });
    else id = await invoke("add_entry", { input });
  } catch (ex) {
    err.textContent = errText(ex);
    return;
  }
  closeModal();
  setPwnedIndicator(null);
  await renderVault().catch(drop);
  selectEntry(id);
}

function wireEditor() {
  $("entry-type").addEventListener("click", (e) => {
    const b = e.target.closest("[data-kind]");
    if (b) setEntryType(b.dataset.kind);
  });
  $("gen-modes").addEventListener("click", (e) => {
    const b = e.target.closest("[data-genmode]");
    if (b) setGenMode(b.dataset.genmode);
  });
  $("gen-btn").addEventListener("click", generatePassword);
  $("add-field-btn").addEventListener("click", () => addFieldRow("", "", false));
  $("f-fields").addEventListener("click", onFieldsClick);
  $("entry-form").addEventListener("submit", saveEntry);
  $("cancel-btn").addEventListener("click", closeModal);
}

// ---- Start-up ----

function onKeydown(e) {
  if (e.key === "Escape") {
    // The recovery-code dialog and the renewal reminder are left out on purpose:
    // only their own buttons close them.
    closeTotpModal();
    closeLevelModal();
    closePasswordModal();
    closeRecoverModal();
    closeEmergencyModal();
    closeUpdateModal();
    closeSettings();
    closeAllMenus();
    closeGroupModal();
    closeHealthModal();
    closeModal();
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
  $("win-close").addEventListener("click", async () => {
    if (discreetEnabled() && !inDecoy) await enterDecoy().catch(drop);
    await Promise.resolve(win.close()).catch(drop);
  });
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
  $("open-settings-btn").addEventListener("click", () => openSettings().catch(drop));
  $("settings-nav").addEventListener("click", (e) => {
    const tab = e.target.closest(".settings-nav__item");
    if (tab) showSettingsSection(tab.dataset.section);
  });
  $("settings-close-x").addEventListener("click", closeSettings);
  $("settings-backdrop").addEventListener("click", closeSettings);
  $("theme-toggle").addEventListener("click", () => setTheme(currentTheme() === "dark" ? "light" : "dark"));
  onEnter($("create-pw"), createVault);
  onEnter($("create-pw2"), createVault);
  onEnter($("unlock-pw"), unlockVault);
  $("forgot-link").addEventListener("click", () => openRecoverModal("vault"));
  wireTotp();
  wireCredentials();
  wireMaintenance();
  $("decoy-text").addEventListener("input", () => onDecoyInput().catch(drop));
  // The lock rule runs before onActivity, so Ctrl+L is not re-armed by its own key.
  document.addEventListener("keydown", onKeydown);
  document.addEventListener("mousedown", onActivity);
  document.addEventListener("keydown", onActivity);
}

document.addEventListener("DOMContentLoaded", () => {
  wireWindowButtons();
  wireControls();
  wireWorkspace();
  wireEditor();
  const langSelect = $("lang-select");
  langSelect.addEventListener("change", () => setLang(langSelect.value));
  langSelect.value = lang;
  wireGeneralSettings();
  applyI18n();
  updateTrayLabels();
  applyTheme(currentTheme());
  enhanceSelects();
  selectLevel("normal");
  (discreetEnabled() ? enterDecoy() : route()).catch(drop);
  if (updatesEnabled()) setTimeout(() => checkForUpdates(false).catch(drop), START_UPDATE_CHECK_MS);
});
