// The new-password rule and the reading of stored numbers.
import assert from 'node:assert/strict';
import test from 'node:test';
import { intOrZero, newPasswordFault } from '../../ui/src/pure/rules.js';

test('a new master password needs 8 characters and an equal confirmation', () => {
  const cases = [
    ['', '', 'val.min8'],
    ['1234567', '1234567', 'val.min8'],
    ['       ', '       ', 'val.min8'],
    ['12345678', '12345678', null],
    ['        ', '        ', null],
    ['12345678', '1234567', 'val.mismatch'],
    ['12345678', '12345678 ', 'val.mismatch'],
    ['Password', 'password', 'val.mismatch'],
    ['1234567', 'other', 'val.min8'],
  ];
  for (const [pw, confirm, fault] of cases) assert.equal(newPasswordFault(pw, confirm), fault, `${pw}/${confirm}`);
});

test('stored numbers read as decimal integers, anything else as 0', () => {
  const cases = [
    ['6', 6],
    ['12 months', 12],
    ['-3', -3],
    ['0x10', 0],
    ['08', 8],
    ['abc', 0],
    ['', 0],
    [null, 0],
    [undefined, 0],
  ];
  for (const [text, n] of cases) assert.equal(intOrZero(text), n, String(text));
});
