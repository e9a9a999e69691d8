// A small page that exercises the bridge until the real page lands.
import { t } from "./i18n.js";

const win = window.orvane.window.getCurrent();
document.getElementById("win-min").addEventListener("click", () => win.minimize());
document.getElementById("win-max").addEventListener("click", () => win.toggleMaximize());
document.getElementById("win-close").addEventListener("click", () => win.close());

document.getElementById("heading").textContent = t("heading");
window.orvane.invoke("update_tray_labels", { show: t("show"), quit: t("quit") }).catch(() => {});
document.getElementById("status").textContent = t("ready");
document.documentElement.dataset.ready = "1";
