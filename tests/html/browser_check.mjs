// Opens report pages in headless Chromium (the one on PATH, never a
// downloaded build) and prints what a person would see, per page a block of
// "key<TAB>value" lines (strings as JSON) ending with "end":
//   node browser_check.mjs [--no-webgl] [--screenshot-dir DIR] [--click] [--far] PAGE.html...
// Run with NODE_PATH pointing at web/node_modules. The table draws only the
// rows near the screen, so its rows are read by scrolling through it.
// --far reaches the last row by scrolling and by keys, and clicks it.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, basename } from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(join(process.env.NODE_PATH || '.', 'x.js'));
const { chromium } = require('playwright-core');

const args = process.argv.slice(2);
let noWebgl = false, click = false, far = false, shots = null;
const pages = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--no-webgl') noWebgl = true;
  else if (args[i] === '--click') click = true;
  else if (args[i] === '--far') far = true;
  else if (args[i] === '--screenshot-dir') shots = args[++i];
  else pages.push(args[i]);
}

const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
if (noWebgl) flags.push('--disable-webgl', '--disable-3d-apis');

// Every row of the table in the order shown, read screen by screen from the
// top, as a person scrolling would see them.
async function tableRows(page) {
  return page.evaluate(async () => {
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const rows = new Map();
    let drawnMost = 0, uncovered = 0;
    window.scrollTo(0, 0);
    await frames();
    for (let step = 0; step < 5000; step++) {
      const drawn = document.querySelectorAll('#items tbody tr[data-index]');
      drawnMost = Math.max(drawnMost, drawn.length);
      // The drawn rows must cover the part of the screen the table is on.
      const tbody = document.querySelector('#items tbody');
      if (drawn.length && tbody) {
        const t = tbody.getBoundingClientRect();
        const from = Math.max(0, t.top), to = Math.min(window.innerHeight, t.bottom);
        if (drawn[0].getBoundingClientRect().top > from + 1 || drawn[drawn.length - 1].getBoundingClientRect().bottom < to - 1) uncovered++;
      }
      for (const r of drawn) {
        const cell = r.querySelector('td.message');
        rows.set(Number(r.getAttribute('aria-rowindex') || r.sectionRowIndex + 2), {
          index: r.dataset.index, kind: r.dataset.kind, line: r.dataset.line || '0', elementId: r.dataset.elementId || '',
          message: cell && cell.firstChild ? cell.firstChild.textContent : '',
        });
      }
      const before = window.scrollY;
      const body = document.querySelector('#items tbody');
      if (!body || body.getBoundingClientRect().bottom <= window.innerHeight) break;
      window.scrollBy(0, window.innerHeight * 0.8);
      await frames();
      if (window.scrollY === before) break;
    }
    window.scrollTo(0, 0);
    await frames();
    return { rows: [...rows.keys()].sort((a, b) => a - b).map((k) => rows.get(k)), drawnMost, uncovered };
  });
}

const profile = mkdtempSync(join(tmpdir(), 'qif-html-browser-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: flags,
  viewport: { width: 1400, height: 900 },
});
try {
  for (const file of pages) {
    const page = await context.newPage();
    const errors = [], requests = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('request', (r) => { if (!r.url().startsWith('file:')) requests.push(r.url()); });
    let dialogs = 0;
    page.on('dialog', (d) => { dialogs++; d.dismiss(); });
    const started = Date.now();
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
    await page.waitForFunction(() => {
      const v = document.getElementById('view');
      return v && v.dataset.state !== 'loading' && (v.dataset.state !== 'ready' || Number(v.dataset.frames || 0) > 0);
    }, null, { timeout: 30000 }).catch(() => {});
    const openMs = Date.now() - started;
    const result = await page.evaluate(() => {
      const v = document.getElementById('view');
      return {
        title: document.title,
        heading: document.getElementById('document-name').textContent,
        scripts: document.scripts.length,
        state: v.dataset.state,
        status: document.getElementById('view-status').textContent,
        expectedEdges: Number(v.dataset.expectedEdges),
        expectedHighlighted: Number(v.dataset.expectedHighlighted),
        edgesDrawn: Number(v.dataset.edgesDrawn || 0),
        edgesHighlighted: Number(v.dataset.edgesHighlighted || 0),
        marks: Number(v.dataset.marks || 0),
        notDrawn: document.getElementById('not-drawn') ? Number(document.getElementById('not-drawn').dataset.edges) : 0,
        tableRows: Number(document.getElementById('items') ? document.getElementById('items').dataset.rows : 0),
      };
    });
    const { rows, drawnMost, uncovered } = await tableRows(page);
    Object.assign(result, {
      rows: rows.length,
      drawnMost,
      uncovered,
      messages: rows.map((r) => r.message),
      kinds: rows.map((r) => r.kind),
      named: rows.filter((r) => r.elementId).map((r) => r.index + ':' + r.elementId),
    });
    result.file = basename(file);
    result.openMs = openMs;
    if (click) {
      // A click on the first row whose element is in the view focuses it;
      // a click on that element in the view selects the row again.
      const target = await page.evaluate(() => {
        const rows = Array.from(document.querySelectorAll('#items tbody tr[data-element-id]'));
        const row = rows.find((r) => window.qifView && window.qifView.hasItem(Number(r.dataset.index)));
        return row ? { index: Number(row.dataset.index), id: row.dataset.elementId } : null;
      });
      if (target) {
        await page.click(`#items tbody tr[data-index="${target.index}"] td.element`);
        await page.waitForTimeout(100);
        result.clickedItem = target.index;
        result.expectedFocus = target.id;
        result.focusedId = await page.evaluate(() => document.getElementById('view').dataset.focusedId);
        // Select something else, then pick the element in the view.
        await page.evaluate(() => { document.getElementById('items').dataset.selected = ''; });
        const point = await page.evaluate((i) => window.qifView.screenPointOfItem(i), target.index);
        if (point) {
          await page.mouse.click(point.x, point.y);
          await page.waitForTimeout(100);
          result.selectedFromView = await page.evaluate(() => document.getElementById('items').dataset.selected);
          result.pickedEdgeId = await page.evaluate(() => document.getElementById('view').dataset.pickedEdgeId || '');
        }
      }
      // Sorting by line, filtering by kind, hiding hidden bodies.
      if (result.rows > 0) {
        await page.click('#items th[data-sort="line"] button');
        result.sortedAria = await page.evaluate(() => document.querySelector('#items th[data-sort="line"]').getAttribute('aria-sort'));
        result.linesAfterSort = (await tableRows(page)).rows.map((r) => r.line).join(',');
        await page.selectOption('#filter-kind', 'quality');
        result.shownQuality = await page.evaluate(() => Number(document.getElementById('items').dataset.shown));
        await page.selectOption('#filter-kind', '');
      }
      if (await page.$('#show-hidden:not([disabled])')) {
        await page.uncheck('#show-hidden');
        result.hiddenShown = await page.evaluate(() => document.getElementById('view').dataset.hiddenShown);
        await page.check('#show-hidden');
      }
    }
    if (far && result.tableRows > 0) {
      // Sorted by line, from the largest: rows of every height, read again.
      await page.click('#items th[data-sort="line"] button');
      await page.click('#items th[data-sort="line"] button');
      const sorted = await tableRows(page);
      result.sortedRows = sorted.rows.length;
      result.sortedUncovered = sorted.uncovered;
      result.sortedFirstLines = sorted.rows.slice(0, 3).map((r) => r.line).join(',');
      await page.click('#items th[data-sort="index"] button');
      // The last row, reached by scrolling to the end of the page (drawn
      // rows are measured as they come, so the end moves until it is there).
      const last = result.tableRows - 1;
      result.farItem = last;
      result.farReachedByScrolling = await page.evaluate(async (last) => {
        const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        for (let tries = 0; tries < 50; tries++) {
          window.scrollTo(0, document.documentElement.scrollHeight);
          await frames();
          const row = document.querySelector(`#items tbody tr[data-index="${last}"]`);
          if (row && row.getBoundingClientRect().bottom <= window.innerHeight + 1) return true;
        }
        return false;
      }, last);
      result.farDrawnRows = await page.evaluate(() => document.querySelectorAll('#items tbody tr[data-index]').length);
      if (result.farReachedByScrolling) {
        await page.click(`#items tbody tr[data-index="${last}"] td.element`);
        await page.waitForTimeout(100);
        result.farSelected = await page.evaluate(() => document.getElementById('items').dataset.selected);
        result.farElementId = await page.evaluate((last) =>
          document.querySelector(`#items tbody tr[data-index="${last}"]`).dataset.elementId || '', last);
        result.farFocusedId = await page.evaluate(() => document.getElementById('view').dataset.focusedId || '');
      }
      // By keys: End from the first row, then Up, then Enter.
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.waitForTimeout(50);
      await page.focus('#items tbody tr[data-index="0"]');
      await page.keyboard.press('ArrowDown');
      result.focusAfterDown = await page.evaluate(() => document.activeElement.dataset.index || '');
      await page.keyboard.press('End');
      result.focusAfterEnd = await page.evaluate(() => document.activeElement.dataset.index || '');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      result.selectedByKeys = await page.evaluate(() => document.getElementById('items').dataset.selected);
      result.selectedByKeysOnScreen = await page.evaluate(() => {
        const r = document.activeElement.getBoundingClientRect();
        return r.top >= 0 && r.bottom <= window.innerHeight;
      });
      // A search finds the last row's unique text.
      await page.fill('#filter-text', 'far finding ' + last + ' end');
      result.farSearchShown = await page.evaluate(() => Number(document.getElementById('items').dataset.shown));
      result.farSearchRow = await page.evaluate(() => {
        const r = document.querySelector('#items tbody tr[data-index]');
        return r ? r.dataset.index : '';
      });
      await page.fill('#filter-text', '');
    }
    result.edgesHidden = await page.evaluate(() => Number(document.getElementById('view').dataset.edgesHidden || 0));
    if (shots) await page.screenshot({ path: join(shots, basename(file).replace(/\.html$/, '') + '.png'), fullPage: false });
    result.consoleErrors = errors;
    result.requests = requests;
    result.dialogs = dialogs;
    result.scriptsRan = await page.evaluate(() => window.__qifInjected === true);
    const out = [];
    for (const [key, value] of Object.entries(result)) {
      if (Array.isArray(value)) {
        for (const v of value) out.push(key + '\t' + JSON.stringify(v));
        out.push(key + 'Count\t' + value.length);
      } else {
        out.push(key + '\t' + (typeof value === 'string' ? JSON.stringify(value) : String(value)));
      }
    }
    out.push('end');
    console.log(out.join('\n'));
    await page.close();
  }
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
