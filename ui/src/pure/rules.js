// The page's rules for typed and stored values.

// The page's rule for a new master password; answers the text key of the fault, or null.
export function newPasswordFault(pw, confirm) {
  if (pw.length < 8) return 'val.min8';
  if (confirm !== pw) return 'val.mismatch';
  return null;
}

// A decimal integer from a stored or chosen text; missing or unreadable is 0.
export function intOrZero(text) {
  const n = Number.parseInt(text ?? '', 10);
  return Number.isNaN(n) ? 0 : n;
}
