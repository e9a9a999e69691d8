// Every dialog registers its close function here; Escape and the locks walk
// the registry in registration order instead of naming the dialogs.
const dialogs = [];

/** `escape`: Escape closes it; `locks`: the stores whose lock closes it. */
export function registerDialog(close, { escape = true, locks = [] } = {}) {
  dialogs.push({ close, escape, locks });
}

export function closeOnEscape() {
  for (const d of dialogs) if (d.escape) d.close();
}

export function closeForLock(store) {
  for (const d of dialogs) if (d.locks.includes(store)) d.close();
}
