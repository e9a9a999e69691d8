// The list's search filter.
import assert from 'node:assert/strict';
import test from 'node:test';
import { matches } from '../../ui/src/pure/search.js';

test('the search matches a case-blind part of the name or the username', () => {
  const entry = { name: 'GitHub Work', username: 'Alice@Example.org', url: 'https://github.com', note: 'token' };
  const cases = [
    ['', true, 'an empty query keeps every entry'],
    ['github', true, 'name, other case'],
    ['HUB W', true, 'name, across the space'],
    ['alice@', true, 'username, other case'],
    ['example.ORG', true, 'end of the username'],
    ['github.com', false, 'the address is not searched'],
    ['token', false, 'the note is not searched'],
    [' github', false, 'the query is not trimmed'],
    ['gitlab', false, 'no part'],
  ];
  for (const [query, expected, why] of cases) assert.equal(matches(entry, query), expected, why);
});

test('the search reads names and usernames that are not texts', () => {
  assert.equal(matches({ name: 2024, username: null }, '02'), true);
  assert.equal(matches({ name: 2024, username: null }, 'null'), true);
  assert.equal(matches({ name: 2024, username: null }, 'x'), false);
});
