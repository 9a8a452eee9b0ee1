#!/bin/bash
# How the HTML report page opens in headless Chromium, for each NIST model,
# a generated model of 4,000 circle edges and a generated 10 MB model (a
# NIST model repeated by bench/make_large_model.py, with its real report of
# about 19,500 findings). Per page, the median of several fresh loads:
#   first paint    the page's first contentful paint (performance clock)
#   3D frame       the first drawn frame of the 3D view ("max": the slowest load)
#   wall           how long the driver waited for the page to be ready
#   first click    from the input event of the first click on a row nine
#                  tenths down the table to the frame after it was handled
#   frame ms       the mean time per frame over 60 redraws (headless Chromium
#                  paces frames at 60 per second, so 16.7 ms is the floor)
# and the time to build the page, its size and its rows. The largest NIST
# model (by file size) is marked.
#
#   bench/html_open_time.sh [--build DIR] [--runs N] [--shared DIR]
#
# Needs a build with the 3D view (scripts/setup-web.sh, then build) and
# Debian's chromium; nothing is asserted, the table is printed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
build=$root/build
runs=5
shared=$root/../shared
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --runs) runs=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "html_open_time.sh: no chromium on PATH (scripts/setup-web.sh installs it)" >&2; exit 2; }
[ -d "$root/web/node_modules/playwright-core" ] || { echo "html_open_time.sh: run scripts/setup-web.sh first" >&2; exit 2; }
for tool in "$build/cli/qif-validate" "$build/tests/html/html_report_page"; do
  [ -x "$tool" ] || { echo "html_open_time.sh: $tool is missing; build first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/open.mjs" <<'JS'
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
const require = createRequire(join(process.env.NODE_PATH, 'x.js'));
const { chromium } = require('playwright-core');
const [runs, ...pages] = process.argv.slice(2);
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];
if (process.getuid() === 0) flags.push('--no-sandbox');
const profile = mkdtempSync(join(tmpdir(), 'qif-html-bench-'));
const context = await chromium.launchPersistentContext(profile, { executablePath: process.env.CHROMIUM, headless: true,
  args: flags, viewport: { width: 1400, height: 900 } });
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const ready = () => {
  const v = document.getElementById('view');
  return v.dataset.state !== 'loading' && (v.dataset.state !== 'ready' || v.dataset.firstFrameMs);
};
for (const file of pages) {
  const paint = [], firstFrame = [], wall = [], click = [];
  for (let i = 0; i < Number(runs); i++) {
    const page = await context.newPage();
    const t0 = Date.now();
    await page.goto(pathToFileURL(file).href);
    await page.waitForFunction(ready, null, { timeout: 120000 });
    wall.push(Date.now() - t0);
    paint.push(await page.evaluate(() => {
      const p = performance.getEntriesByName('first-contentful-paint')[0];
      return p ? Math.round(p.startTime) : -1;
    }));
    firstFrame.push(Number(await page.evaluate(() => document.getElementById('view').dataset.firstFrameMs || -1)));
    // The first click on a row nine tenths of the way down, brought on
    // screen the way the page offers: from the input event to the frame
    // after the page has handled it.
    const item = await page.evaluate(() => {
      const rows = Number(document.getElementById('items').dataset.rows);
      if (!rows) return -1;
      const item = Math.floor(rows * 0.9);
      if (window.qifPage.revealItem) window.qifPage.revealItem(item);
      else document.querySelector(`#items tr[data-index="${item}"]`).scrollIntoView({ block: 'center' });
      document.addEventListener('click', (ev) => {
        const started = ev.timeStamp;
        requestAnimationFrame(() => setTimeout(() => {
          document.body.dataset.clickMs = String(Math.round(performance.now() - started));
        }, 0));
      }, { capture: true, once: true });
      return item;
    });
    if (item >= 0) {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await page.click(`#items tr[data-index="${item}"] td.element`, { timeout: 120000 });
      await page.waitForFunction(() => document.body.dataset.clickMs, null, { timeout: 120000 });
      click.push(Number(await page.evaluate(() => document.body.dataset.clickMs)));
    }
    await page.close();
  }
  let frameMs = '-';
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(ready, null, { timeout: 120000 });
  if (await page.evaluate(() => !!window.qifView)) {
    frameMs = (await page.evaluate(async () => {
      const t0 = performance.now();
      for (let i = 0; i < 60; i++) {
        window.qifView.fit();
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      }
      return (performance.now() - t0) / 120;
    })).toFixed(1);
  }
  await page.close();
  console.log([file, median(paint), median(firstFrame), Math.max(...firstFrame), median(wall),
    click.length ? median(click) : -1, click.length ? Math.max(...click) : -1, frameMs].join('\t'));
}
await context.close();
rmSync(profile, { recursive: true, force: true });
JS

largest=$(ls -S "$shared"/qif3-samples/NISTmodels/*.qif | head -1)

# 4,000 full-circle edges in a grid, with a finding on every tenth.
python3 - "$work/generated_4000_circles.qif" "$work/generated_4000_circles.xml" <<'PY'
import sys
n = 4000
curves = ''.join(f'<ArcCircular13 id="{i + 1}"><ArcCircular13Core domain="0 6.283185307179586"><Radius>0.4</Radius>'
                 f'<Center>{i % 64} {i // 64} {(i % 7) * 0.1}</Center><DirBeg>1 0 0</DirBeg><Normal>0 0 1</Normal>'
                 f'</ArcCircular13Core></ArcCircular13>\n' for i in range(n))
edges = ''.join(f'<Edge id="{n + i + 1}"><Curve><Id>{i + 1}</Id></Curve><VertexBeg><Id>1</Id></VertexBeg>'
                f'<VertexEnd><Id>1</Id></VertexEnd></Edge>\n' for i in range(n))
open(sys.argv[1], 'w').write('<?xml version="1.0"?>\n<QIFDocument xmlns="http://qifstandards.org/xsd/qif3"><Product>'
    f'<GeometrySet><Curve13Set n="{n}">{curves}</Curve13Set></GeometrySet><TopologySet><EdgeSet n="{n}">{edges}'
    '</EdgeSet></TopologySet></Product></QIFDocument>\n')
findings = ''.join(f'<Error><Report>Over-used edge (G-SH-NM): id={n + i + 1}</Report>'
                   f'<Node>/QIFDocument/Product/TopologySet/EdgeSet/Edge[{i + 1}]{{{n + i + 1}}}</Node></Error>'
                   for i in range(0, n, 10))
open(sys.argv[2], 'w').write('<qif_validation><XSDValidation><Warnings count="0"/><Errors count="0"/>'
    '<FatalErrors count="0"/></XSDValidation><XSLTValidation><CheckFormat/><CheckQuality>' + findings +
    '</CheckQuality><CheckSemantic/></XSLTValidation></qif_validation>\n')
PY
python3 "$here/make_large_model.py" "$shared/qif3-samples/NISTmodels/nist_ftc_06_asme1_ap242.qif" 10 \
  "$work/generated_10mb.qif"
printf '%-28s %8s %6s %6s %8s %8s %8s %8s %6s %7s %8s %6s %6s\n' model "size KB" edges rows "page KB" "build ms" \
  "paint ms" "3D ms" "max" "wall ms" "click ms" "max" "frame"
pages=()
for model in "$shared"/qif3-samples/NISTmodels/*.qif "$work/generated_4000_circles.qif" "$work/generated_10mb.qif"; do
  name=$(basename "$model" .qif)
  [ -f "$work/$name.xml" ] || "$build/cli/qif-validate" --quiet "$model" "$work/$name.xml" > /dev/null 2>&1 || true
  start=$(date +%s%N)
  "$build/tests/html/html_report_page" "$model" "$work/$name.xml" "$work/$name.html"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) > "$work/$name.buildms"
  pages+=("$work/$name.html")
done
NODE_PATH=$root/web/node_modules CHROMIUM=$chromium node "$work/open.mjs" "$runs" "${pages[@]}" > "$work/times.tsv"
while IFS=$'\t' read -r page paint first max wall click clickmax frame; do
  name=$(basename "$page" .html)
  model="$shared/qif3-samples/NISTmodels/$name.qif"
  [ -f "$model" ] || model="$work/$name.qif"
  edges=$(grep -o 'data-expected-edges="[0-9]*"' "$page" | grep -o '[0-9]*')
  rows=$(grep -o 'id="items" data-rows="[0-9]*"' "$page" | grep -o '[0-9][0-9]*' || echo 0)
  mark=""
  [ "$model" = "$largest" ] && mark=" (largest)"
  printf '%-28s %8d %6d %6d %8d %8d %8d %8d %6d %7d %8d %6d %6s%s\n' "$name" $(( $(stat -c %s "$model") / 1024 )) \
    "$edges" "${rows:-0}" $(( $(stat -c %s "$page") / 1024 )) "$(cat "$work/$name.buildms")" "$paint" "$first" "$max" \
    "$wall" "$click" "$clickmax" "$frame" "$mark"
done < "$work/times.tsv"
