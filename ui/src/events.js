// Page-wide happenings, so translation, locking and the level look never call
// the screens by name: "lang" (the language changed), "locked" (a store was
// locked: "vault" or "totp") and "level" (the level look changed).
const listeners = new Map();

export function on(name, fn) {
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(fn);
}

export function emit(name, ...args) {
  for (const fn of listeners.get(name) ?? []) fn(...args);
}
