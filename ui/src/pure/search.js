// The list's search: a case-blind substring of the name or the username.
// The lowered texts are made once per list load; each keystroke only compares.
export const searchKey = (entry) => [String(entry.name).toLowerCase(), String(entry.username).toLowerCase()];

/** `q` is the lowered query. */
export const keyMatches = (key, q) => key[0].includes(q) || key[1].includes(q);

export function matches(entry, query) {
  if (!query) return true;
  return keyMatches(searchKey(entry), query.toLowerCase());
}
