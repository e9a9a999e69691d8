// Renewal dates: the recovery key's reminder and the age of entry passwords.
import assert from 'node:assert/strict';
import test from 'node:test';
import { ROTATE_MONTH_MS, ROTATE_SNOOZE_MS, passwordIsOld, recoveryRenewal } from '../../ui/src/pure/renewal.js';

const DAY_MS = 24 * 60 * 60 * 1000;

test('the recovery reminder comes once the period is over and no snooze holds', () => {
  const now = 1_800_000_000_000;
  const cases = [
    [{ months: 0, rotatedAt: 1, snoozeUntil: 0 }, null, 'no period'],
    [{ months: -3, rotatedAt: 1, snoozeUntil: 0 }, null, 'a negative period is none'],
    [{ months: 3, rotatedAt: 0, snoozeUntil: 0 }, 'start', 'no stamp yet'],
    [{ months: 3, rotatedAt: 0, snoozeUntil: now + DAY_MS }, 'start', 'no stamp, even when snoozed'],
    [{ months: 1, rotatedAt: now - 30 * DAY_MS, snoozeUntil: 0 }, 'remind', 'a month is 30 days'],
    [{ months: 1, rotatedAt: now - 30 * DAY_MS + 1, snoozeUntil: 0 }, null, 'a millisecond short'],
    [{ months: 6, rotatedAt: now - 180 * DAY_MS, snoozeUntil: 0 }, 'remind', 'six months'],
    [{ months: 6, rotatedAt: now - 179 * DAY_MS, snoozeUntil: 0 }, null, 'a day short of six months'],
    [{ months: 1, rotatedAt: now - 90 * DAY_MS, snoozeUntil: now + 1 }, null, 'snoozed'],
    [{ months: 1, rotatedAt: now - 90 * DAY_MS, snoozeUntil: now }, 'remind', 'the snooze ends at its stamp'],
    [{ months: 1, rotatedAt: now + DAY_MS, snoozeUntil: 0 }, null, 'a stamp in the future'],
  ];
  for (const [input, expected, why] of cases) assert.equal(recoveryRenewal({ now, ...input }), expected, why);
});

test('the period and the snooze have their lengths', () => {
  assert.equal(ROTATE_MONTH_MS, 30 * DAY_MS);
  assert.equal(ROTATE_SNOOZE_MS, 7 * DAY_MS);
});

test('an entry password is old past its months, counted from its last change', () => {
  const now = 1_800_000_000;
  const DAY = 86400;
  const cases = [
    [{ kind: 'login', password_modified: now - 31 * DAY }, 1, true, 'over a month'],
    [{ kind: 'login', password_modified: now - 30 * DAY }, 1, false, 'exactly 30 days is not over'],
    [{ kind: 'login', password_modified: now - 30 * DAY - 1 }, 1, true, 'a second over'],
    [{ kind: 'login', password_modified: now - 400 * DAY }, 0, false, 'no period'],
    [{ kind: 'note', password_modified: now - 400 * DAY }, 1, false, 'notes never age'],
    [{ kind: 'login', modified: now - 100 * DAY }, 3, true, 'no password stamp: the entry change counts'],
    [{ kind: 'login', password_modified: now - DAY, modified: now - 100 * DAY }, 3, false, 'the password stamp wins'],
    [{ kind: 'login' }, 1, false, 'no stamp at all'],
  ];
  for (const [entry, months, expected, why] of cases) assert.equal(passwordIsOld(entry, months, now), expected, why);
});
