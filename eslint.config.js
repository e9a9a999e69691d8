// Lint rules for the page, its tests and its benchmark; prettier owns the layout
// (quotes included, see .prettierrc.json).
import js from '@eslint/js';
import globals from 'globals';

export default [
  // The bridge script is the host's, embedded as written.
  { ignores: ['build*/**', 'node_modules/**', 'src/**'] },
  js.configs.recommended,
  {
    files: ['ui/**/*.js', 'bench/page/**/*.js'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['tests/page/**/*.mjs', 'tests/ui/**/*.mjs', 'bench/page/**/*.mjs', 'tools/**/*.mjs', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none', ignoreRestSiblings: true }],
    },
  },
];
