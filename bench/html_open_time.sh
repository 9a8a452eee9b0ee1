#!/bin/bash
# How long the HTML report page of each NIST model takes to open in headless
# Chromium: from the start of navigation to the first drawn frame of the 3D
# view (the page's own performance clock), the median of several fresh
# loads, and the wall-clock time the driver waited. Also the time to build
# the page and its size. The largest model (by file size) is marked. A
# generated model of 4,000 circle edges (64 segments each) shows whether
# orbiting a large model stays smooth: "frame ms" is the mean time per frame
# over 60 redraws (headless Chromium paces frames at 60 per second, so
# 16.7 ms is the floor).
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
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
for (const file of pages) {
  const firstFrame = [], wall = [];
  for (let i = 0; i < Number(runs); i++) {
    const page = await context.newPage();
    const t0 = Date.now();
    await page.goto(pathToFileURL(file).href);
    await page.waitForFunction(() => document.getElementById('view').dataset.firstFrameMs, null, { timeout: 60000 });
    wall.push(Date.now() - t0);
    firstFrame.push(Number(await page.evaluate(() => document.getElementById('view').dataset.firstFrameMs)));
    await page.close();
  }
  const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => document.getElementById('view').dataset.firstFrameMs, null, { timeout: 60000 });
  const frameMs = await page.evaluate(async () => {
    const t0 = performance.now();
    for (let i = 0; i < 60; i++) {
      window.qifView.fit();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }
    return (performance.now() - t0) / 120;
  });
  await page.close();
  console.log(file + '\t' + median(firstFrame) + '\t' + Math.max(...firstFrame) + '\t' + median(wall) + '\t' + frameMs.toFixed(1));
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
printf '%-32s %9s %6s %9s %10s %14s %12s %10s %9s\n' model "size KB" edges "page KB" "build ms" "first frame ms" "max ms" "wall ms" "frame ms"
pages=()
for model in "$shared"/qif3-samples/NISTmodels/*.qif "$work/generated_4000_circles.qif"; do
  name=$(basename "$model" .qif)
  [ -f "$work/$name.xml" ] || "$build/cli/qif-validate" --quiet "$model" "$work/$name.xml" > /dev/null 2>&1 || true
  start=$(date +%s%N)
  "$build/tests/html/html_report_page" "$model" "$work/$name.xml" "$work/$name.html"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) > "$work/$name.buildms"
  pages+=("$work/$name.html")
done
NODE_PATH=$root/web/node_modules CHROMIUM=$chromium node "$work/open.mjs" "$runs" "${pages[@]}" > "$work/times.tsv"
while IFS=$'\t' read -r page first max wall frame; do
  name=$(basename "$page" .html)
  model="$shared/qif3-samples/NISTmodels/$name.qif"
  [ -f "$model" ] || model="$work/$name.qif"
  edges=$(grep -o 'data-expected-edges="[0-9]*"' "$page" | grep -o '[0-9]*')
  mark=""
  [ "$model" = "$largest" ] && mark=" (largest)"
  printf '%-32s %9d %6d %9d %10d %14d %12d %10d %9s%s\n' "$name" $(( $(stat -c %s "$model") / 1024 )) "$edges" \
    $(( $(stat -c %s "$page") / 1024 )) "$(cat "$work/$name.buildms")" "$first" "$max" "$wall" "$frame" "$mark"
done < "$work/times.tsv"
