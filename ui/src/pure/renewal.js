// When a recovery key is due for renewal and when an entry's password is old.
export const ROTATE_MONTH_MS = 30 * 24 * 60 * 60 * 1000;
export const ROTATE_SNOOZE_MS = 7 * 24 * 60 * 60 * 1000;
const MONTH_S = 2592000;

/**
 * The reminder's decision at `now` (ms) for a key renewed every `months`,
 * last at `rotatedAt` and snoozed until `snoozeUntil` (0: never): "start" (no
 * stamp yet: the period starts now), "remind", or null.
 */
export function recoveryRenewal({ now, months, rotatedAt, snoozeUntil }) {
  if (months <= 0) return null;
  if (rotatedAt === 0) return 'start';
  if (now < snoozeUntil) return null;
  return now - rotatedAt >= months * ROTATE_MONTH_MS ? 'remind' : null;
}

/** Whether an entry's password (`nowS` in seconds) is older than `months`; notes never are. */
export function passwordIsOld(entry, months, nowS) {
  if (months <= 0 || entry.kind === 'note') return false;
  const ts = entry.password_modified || entry.modified;
  if (!ts) return false;
  return nowS - ts > months * MONTH_S;
}
