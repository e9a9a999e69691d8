// The list's search: a case-blind substring of the name or the username.
export function matches(entry, query) {
  if (!query) return true;
  const q = query.toLowerCase();
  return String(entry.name).toLowerCase().includes(q) || String(entry.username).toLowerCase().includes(q);
}
