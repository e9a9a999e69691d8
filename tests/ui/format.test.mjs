// Display forms: recovery codes, authenticator codes and ages.
import assert from 'node:assert/strict';
import test from 'node:test';
import { formatCode, formatRecovery, timeAgo } from '../../ui/src/pure/format.js';

test('a recovery code is shown exactly as the backend made it', () => {
  for (const code of ['ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567', 'abcd efgh', 'ABCDEFGH', '']) {
    assert.equal(formatRecovery(code), code);
  }
});

test('six-digit codes read as two groups of three, others as they are', () => {
  const cases = [
    ['123456', '123 456'],
    ['000000', '000 000'],
    ['1234567', '1234567'],
    ['12345', '12345'],
    ['12345678', '12345678'],
    ['1', '1'],
  ];
  for (const [code, shown] of cases) assert.equal(formatCode(code), shown, code);
});

test('ages take the first unit that fits, in whole units', () => {
  const now = 1_800_000_000;
  const MIN = 60;
  const HOUR = 3600;
  const DAY = 86400;
  const cases = [
    [0, null, 'no stamp'],
    [undefined, null, 'absent stamp'],
    [now, { key: 'time.now' }, 'this second'],
    [now + 500, { key: 'time.now' }, 'a stamp in the future counts as now'],
    [now - 59, { key: 'time.now' }, '59 s'],
    [now - MIN, { key: 'time.min', vars: { n: 1 } }, '60 s'],
    [now - (HOUR - 1), { key: 'time.min', vars: { n: 59 } }, 'just under an hour'],
    [now - 5 * HOUR, { key: 'time.hour', vars: { n: 5 } }, '5 h'],
    [now - (DAY - 1), { key: 'time.hour', vars: { n: 23 } }, 'just under a day'],
    [now - 29 * DAY, { key: 'time.day', vars: { n: 29 } }, '29 days'],
    [now - 30 * DAY, { key: 'time.month', vars: { n: 1 } }, 'a month is 30 days'],
    [now - 359 * DAY, { key: 'time.month', vars: { n: 11 } }, '359 days'],
    [now - 360 * DAY, { key: 'time.yearOne', vars: { n: 1 } }, '12 months of 30 days, under 365 days'],
    [now - 729 * DAY, { key: 'time.yearOne', vars: { n: 1 } }, 'just under two years'],
    [now - 730 * DAY, { key: 'time.yearMany', vars: { n: 2 } }, 'two years'],
  ];
  for (const [ts, expected, why] of cases) assert.deepEqual(timeAgo(ts, now), expected, why);
});
