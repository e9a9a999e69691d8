// Display forms of codes and ages.

// A recovery code is shown exactly as the backend made it.
export function formatRecovery(code) {
  return code;
}

// Six-digit authenticator codes read as two groups of three.
export function formatCode(code) {
  return code.length === 6 ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}

/** How long ago `ts` was at `now` (both in seconds), as a text key and its values; null without a stamp. */
export function timeAgo(ts, now) {
  if (!ts) return null;
  const d = Math.max(0, now - ts);
  const minutes = Math.floor(d / 60);
  const hours = Math.floor(d / 3600);
  const days = Math.floor(d / 86400);
  const months = Math.floor(days / 30);
  const years = Math.max(1, Math.floor(days / 365));
  if (d < 60) return { key: 'time.now' };
  if (minutes < 60) return { key: 'time.min', vars: { n: minutes } };
  if (hours < 24) return { key: 'time.hour', vars: { n: hours } };
  if (days < 30) return { key: 'time.day', vars: { n: days } };
  if (months < 12) return { key: 'time.month', vars: { n: months } };
  return { key: years === 1 ? 'time.yearOne' : 'time.yearMany', vars: { n: years } };
}
