// Placeholder texts until the real page lands.
const TEXTS = {
    fr: { heading: "Orvane", ready: "Pont prêt", show: "Ouvrir Orvane", quit: "Quitter" },
    en: { heading: "Orvane", ready: "Bridge ready", show: "Open Orvane", quit: "Quit" },
};

export function t(key) {
    const texts = TEXTS[localStorage.getItem("lang")] || TEXTS.fr;
    return texts[key] ?? TEXTS.fr[key] ?? key;
}
