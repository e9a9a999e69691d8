// Bundles the page's modules (ui/src/) into the one served script.
//
//   node tools/bundle_page.mjs OUT.js
//
// The text table stays its own file: the bundle imports it as the page serves
// it, next to the script.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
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
  charset: 'utf8',
  legalComments: 'none',
  // Less to decompress, hand over and parse before the first frame.
  minify: true,
  logLevel: 'warning',
  plugins: [textTableApart],
});
