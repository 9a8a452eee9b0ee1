// Bundles the 3D view (three.js and its orbit controls) into one classic
// script that the page builder inlines: the page loads nothing from outside.
// Usage: node build.mjs OUTPUT.js
import { build } from 'esbuild';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
  console.error('usage: node build.mjs OUTPUT.js');
  process.exit(2);
}
const result = await build({
  entryPoints: [join(here, 'src', 'viewer.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2020',
  write: false,
  // three.js' MIT notice stays with its code.
  legalComments: 'eof',
  logLevel: 'warning',
});
const text = result.outputFiles[0].text;
// Inline in <script>: a closing tag or a comment opener would end or bend it.
if (/<\/script|<!--/i.test(text)) {
  console.error('build.mjs: the bundle holds "</script" or "<!--" and cannot be inlined');
  process.exit(1);
}
writeFileSync(output, text);
