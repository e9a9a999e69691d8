// The strength score: length times log2 of the character pool, cut at 40, 70
// and 100 bits, and never above 0 under 8 characters.
import assert from 'node:assert/strict';
import test from 'node:test';
import { passwordStrength } from '../../ui/src/pure/strength.js';

test('strength follows the pool and the bit thresholds', () => {
  const cases = [
    ['', 0, 'empty'],
    ['Ab1!Ab1', 0, 'seven characters, whatever the pool'],
    ['abcdefgh', 0, '8 lower-case letters: 37.6 bits'],
    ['abcdefghi', 1, '9 lower-case letters: 42.3 bits'],
    ['123456789012', 0, '12 digits: 39.9 bits'],
    ['1234567890123', 1, '13 digits: 43.2 bits'],
    ['Abcdefgh1!', 1, '10 of the full pool: 65.5 bits'],
    ['Abcdefgh1!xy', 2, '12 of the full pool: 78.7 bits'],
    ['abcdefghijklmno', 2, '15 lower-case letters: 70.5 bits'],
    ['Abcdefgh1!xyzuvw', 3, '16 of the full pool: 104.9 bits'],
    ['ABCDEFGHIJKLMNOPQRSTUVW', 3, '23 upper-case letters: 108.1 bits'],
    ['éééééééé', 1, 'non-ASCII letters count as symbols: 40 bits'],
    ['aaaaaaaaaaaaaaaaaaaaa', 2, 'repeats are not penalised: 98.7 bits'],
  ];
  for (const [pw, score, why] of cases) assert.equal(passwordStrength(pw), score, why);
});
