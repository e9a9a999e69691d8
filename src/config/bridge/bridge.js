// window.orvane: the page's only way to the program, and the title bar's
// drag handling. Messages are JSON text so the host sees the arguments in the
// page's own key order.
(() => {
    "use strict";
    const handlers = window.webkit && window.webkit.messageHandlers;
    const channel = handlers && handlers.orvane;
    if (!channel || window.orvane) return;
    const post = channel.postMessage.bind(channel);
    const reason = (e) => String(e && e.message ? e.message : e);

    // The host answers every call as the reply's error message, the cheapest
    // way across for a long text: "o" + result JSON, or "e" + the rejection
    // text. Anything else (a value, another text) is the engine's own failure.
    const answer = (s) => {
        if (s.charAt(0) === "o") return JSON.parse(s.slice(1));
        throw s.slice(1);
    };
    const send = (message) => {
        let text;
        try {
            text = JSON.stringify(message);
        } catch (e) {
            return Promise.reject(reason(e));
        }
        return post(text).then((reply) => {
            throw reason(reply);
        }, (e) => {
            const s = reason(e);
            const kind = s.charAt(0);
            if (kind !== "o" && kind !== "e") throw s;
            return answer(s);
        });
    };

    const invoke = (name, args) => send(["invoke", String(name), args === undefined ? {} : args]);
    const host = (operation) => () => send(["host", operation]).then(() => undefined);
    const current = Object.freeze({
        label: "main",
        minimize: host("window.minimize"),
        toggleMaximize: host("window.toggle_maximize"),
        close: host("window.close"),
    });
    Object.defineProperty(window, "orvane", {
        value: Object.freeze({ invoke, window: Object.freeze({ getCurrent: () => current }) }),
        writable: false,
        configurable: false,
        enumerable: true,
    });

    // A left press on a drag region moves the window, a double press toggles maximise.
    const ATTR = "data-drag-region";
    const CLICKABLE = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
    const ROLES = new Set(["button", "link", "checkbox", "radio", "switch", "tab", "menuitem",
        "menuitemcheckbox", "menuitemradio", "option", "textbox", "searchbox", "slider",
        "spinbutton", "combobox", "listbox", "scrollbar", "treeitem", "gridcell"]);
    const clickable = (el) => CLICKABLE.has(el.tagName) || el.isContentEditable ||
        (el.hasAttribute("tabindex") && el.tabIndex !== -1) || ROLES.has(el.getAttribute("role"));
    const isDragRegion = (target) => {
        for (let el = target; el && el.nodeType === 1; el = el.parentElement) {
            if (el.hasAttribute(ATTR)) {
                const value = el.getAttribute(ATTR);
                if (value === "deep") return true;
                if (value === "false") return false;
                if (value === "" || value === "true") return el === target;
            } else if (clickable(el)) {
                return false;
            }
        }
        return false;
    };
    document.addEventListener("mousedown", (e) => {
        if (e.button !== 0 || (e.detail !== 1 && e.detail !== 2)) return;
        if (!isDragRegion(e.target)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        send(["host", e.detail === 2 ? "window.internal_toggle_maximize" : "window.start_dragging"]).catch(() => {});
    }, true);
})();
