// Bundles the page's modules (ui/src/) into the one served script, and
// writes the served copy of the text table beside it.
//
//   node tools/bundle_page.mjs OUT.js
//
// The text table stays its own file: the bundle imports it as the page serves
// it, next to the script (OUT's folder/i18n.js).
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'esbuild';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = process.argv[2];
if (!out) {
  console.error('usage: node tools/bundle_page.mjs OUT.js');
  process.exit(2);
}

const textTableApart = {
  name: 'text-table-apart',
  setup(b) {
    b.onResolve({ filter: /(^|\/)i18n\.js$/ }, () => ({ path: './i18n.js', external: true }));
  },
};

await build({
  entryPoints: [path.join(root, 'ui', 'src', 'main.js')],
  outfile: out,
  bundle: true,
  format: 'esm',
  // ASCII only: the engine keeps a script of Latin-1 text in one byte a
  // character, and one with any other character in two, beside its bytes.
  charset: 'ascii',
  legalComments: 'none',
  // Less to decompress, hand over and parse before the first frame.
  minify: true,
  logLevel: 'warning',
  plugins: [textTableApart],
});

// The table as one JSON text: the engine parses it straight into its rows
// instead of compiling and keeping code that builds some 2,000 properties one
// by one. Escaped to ASCII, as the bundle.
const { I18N } = await import(pathToFileURL(path.join(root, 'ui', 'i18n.js')).href);
const json = JSON.stringify(I18N).replace(
  /[\u007f-\uffff]/g,
  (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`,
);
// Inside a '...' literal the text's backslashes and quotes are escaped once more.
const literal = json.replace(/\\/g, '\\\\').replace(/'/g, "\\'");
await writeFile(path.join(path.dirname(out), 'i18n.js'), `export const I18N = JSON.parse('${literal}');\n`);
