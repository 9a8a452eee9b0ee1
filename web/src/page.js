// The table of diagnostics and findings: sorting, filtering, and the link
// between a row and the element it names in the 3D view. Works on its own
// when there is no 3D view.
//
// The rows come from the page's data (#qif-items), and only those near the
// screen are in the document: a report of tens of thousands of findings
// would otherwise cost seconds of layout on load and on every click. Rows
// not drawn are stood in for by two spacer rows of their estimated height,
// so the page scrolls as if every row were there.
(function () {
  'use strict';
  const table = document.getElementById('items');
  const dataBlock = document.getElementById('qif-items');
  if (!table || !dataBlock) return;
  const body = table.tBodies[0];
  const data = JSON.parse(dataBlock.textContent);
  const count = data.message.length;
  const kindFilter = document.getElementById('filter-kind');
  const codeFilter = document.getElementById('filter-code');
  const textFilter = document.getElementById('filter-text');
  const shownCount = document.getElementById('shown-count');
  const view = document.getElementById('view');
  const status = document.getElementById('selection-status');

  // Rows drawn beyond the screen, above and below, in pixels.
  const OVERSCAN_PX = 800;
  // However tall the screen, at most this many rows are drawn at once.
  const MAX_DRAWN = 400;

  const kindClass = (i) => data.kinds[data.kind.charCodeAt(i) - 48][0];
  const kindLabel = (i) => data.kinds[data.kind.charCodeAt(i) - 48][1];
  const code = (i) => data.codes[data.code[i]];
  const place = (i) => data.line[i] ? data.line[i] + (data.column[i] ? ':' + data.column[i] : '') : '';

  // Document lines by number, for the context under a message.
  const lineAt = new Map();
  for (let k = 0; k < data.lineNumbers.length; k++) lineAt.set(data.lineNumbers[k], data.lineTexts[k]);

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function context(i) {
    const at = data.line[i];
    if (!at) return null;
    const pre = element('pre', 'context');
    let any = false;
    for (let line = Math.max(1, at - data.contextLines); line <= at + data.contextLines; line++) {
      if (!lineAt.has(line)) continue;
      any = true;
      const span = element('span', line === at ? 'hit' : '');
      span.append(element('span', 'ln', String(line).padStart(6) + '  '), lineAt.get(line));
      pre.append(span, '\n');
    }
    if (!any) return null;
    const details = element('details');
    details.append(element('summary', '', 'document line ' + at), pre);
    return details;
  }

  // The same row the page builder writes as markup.
  function buildRow(i) {
    const row = document.createElement('tr');
    row.tabIndex = 0;
    row.dataset.index = String(i);
    row.dataset.kind = kindClass(i);
    row.dataset.code = code(i);
    row.dataset.line = data.line[i] ? String(data.line[i]) : '';
    row.dataset.element = data.path[i];
    if (data.element[i]) {
      row.classList.add('named');
      row.dataset.elementId = data.element[i];
    }
    const message = element('td', 'message', data.message[i]);
    const details = context(i);
    if (details) message.append(details);
    const path = element('td', 'element');
    path.append(element('code', '', data.path[i]));
    row.append(element('td', '', String(i + 1)), element('td', 'kind-' + kindClass(i), kindLabel(i)),
      element('td', '', code(i)), message, element('td', '', place(i)), path);
    if (i === selected) row.classList.add('selected');
    return row;
  }

  function spacer() {
    const row = document.createElement('tr');
    row.className = 'spacer';
    row.setAttribute('aria-hidden', 'true');
    row.append(element('td'));
    row.firstChild.colSpan = 6;
    return row;
  }
  const topSpacer = spacer(), bottomSpacer = spacer();

  let order = new Uint32Array(count);  // every item, in the sorted order
  for (let i = 0; i < count; i++) order[i] = i;
  let shown = order;  // the items that pass the filters, in order
  const positionOf = new Int32Array(count);  // item -> place in `shown`, -1 when filtered out
  const heights = new Float32Array(count);  // measured row heights; 0: not yet drawn
  let measuredSum = 0, measuredRows = 0;
  let offsets = new Float64Array(1);  // top of each shown row within the body
  let offsetsStale = true;
  let selected = -1;
  let drawn = new Map();  // item -> its row in the document
  let searchText = null;  // lower-case text of each item, built on the first search

  // Rows not yet drawn are as tall as the first rows drawn were on
  // average. The estimate is fixed then: were it to follow every row drawn,
  // each one would move all the rows after it.
  let rowEstimate = 0;
  function estimate() {
    if (!rowEstimate && measuredRows) rowEstimate = measuredSum / measuredRows;
    return rowEstimate || 48;
  }

  function updateOffsets() {
    if (!offsetsStale) return;
    const fallback = estimate();
    if (offsets.length !== shown.length + 1) offsets = new Float64Array(shown.length + 1);
    for (let k = 0; k < shown.length; k++) offsets[k + 1] = offsets[k] + (heights[shown[k]] || fallback);
    offsetsStale = false;
  }

  // The first place whose row ends below `y`.
  function placeAt(y) {
    let lo = 0, hi = shown.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (offsets[mid + 1] <= y) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  function measure() {
    let changed = false;
    for (const [item, row] of drawn) {
      const h = row.getBoundingClientRect().height;
      if (h > 0 && Math.abs(h - heights[item]) > 0.5) {
        if (heights[item]) { measuredSum -= heights[item]; measuredRows--; }
        heights[item] = h;
        measuredSum += h;
        measuredRows++;
        changed = true;
      }
    }
    if (changed) offsetsStale = true;
    return changed;
  }

  // Draws the rows from place `first` to `last` (exclusive), keeping the
  // rows already drawn (and the focus on one of them).
  function drawRange(first, last) {
    const focused = document.activeElement && document.activeElement.parentNode === body ? document.activeElement : null;
    const next = new Map();
    const rows = [];
    for (let k = first; k < last; k++) {
      const item = shown[k];
      const row = drawn.get(item) || buildRow(item);
      row.setAttribute('aria-rowindex', String(k + 2));
      next.set(item, row);
      rows.push(row);
    }
    const same = body.children.length === rows.length + 2 && rows.every((row, k) => body.children[k + 1] === row);
    drawn = next;
    if (!same) body.replaceChildren(topSpacer, ...rows, bottomSpacer);
    updateOffsets();
    topSpacer.firstChild.style.height = offsets[first] + 'px';
    bottomSpacer.firstChild.style.height = (offsets[shown.length] - offsets[last]) + 'px';
    topSpacer.hidden = first === 0;
    bottomSpacer.hidden = last === shown.length;
    // Moving a row in the document takes the focus away from it.
    if (focused && focused.isConnected && document.activeElement !== focused) focused.focus({ preventScroll: true });
  }

  let range = [0, 0];
  function render() {
    // Rows measured for the first time change where every later row is
    // estimated to be: draw again until the drawn rows cover the screen.
    for (let pass = 0; pass < 6; pass++) {
      updateOffsets();
      // The screen's top in the body's own coordinates.
      const top = -body.getBoundingClientRect().top;
      let first = placeAt(Math.max(0, top - OVERSCAN_PX));
      let last = Math.max(first, placeAt(top + window.innerHeight + OVERSCAN_PX) + 1);
      last = Math.min(shown.length, last, first + MAX_DRAWN);
      first = Math.min(first, last);
      range = [first, last];
      drawRange(first, last);
      if (!measure()) break;
      updateOffsets();
      drawRange(first, last);
    }
  }

  let renderPending = false;
  function scheduleRender() {
    if (renderPending) return;
    renderPending = true;
    requestAnimationFrame(() => { renderPending = false; render(); });
  }
  window.addEventListener('scroll', scheduleRender, { passive: true });
  window.addEventListener('resize', scheduleRender);
  // An opened context changes its row's height.
  body.addEventListener('toggle', () => { measure(); scheduleRender(); }, true);

  // Brings an item's row on screen (drawing it) and returns the row.
  function revealItem(item, block) {
    const k = positionOf[item];
    if (k < 0) return null;
    updateOffsets();
    const bodyTop = body.getBoundingClientRect().top + window.scrollY;
    const rowTop = bodyTop + offsets[k], rowBottom = bodyTop + offsets[k + 1];
    if (block === 'nearest' && drawn.has(item)) {
      const r = drawn.get(item).getBoundingClientRect();
      if (r.top >= 0 && r.bottom <= window.innerHeight) return drawn.get(item);
    }
    if (block === 'nearest' && rowTop >= window.scrollY && rowBottom <= window.scrollY + window.innerHeight) {
      render();
    } else {
      window.scrollTo(window.scrollX, Math.max(0, rowTop - window.innerHeight / 2 + (rowBottom - rowTop) / 2));
      render();
    }
    const row = drawn.get(item);
    // Measured heights may have moved it from where it was estimated.
    if (row) {
      row.scrollIntoView({ block: block === 'nearest' ? 'nearest' : 'center' });
      render();
    }
    return drawn.get(item) || null;
  }

  function itemText(i) {
    const parts = [String(i + 1), kindLabel(i), code(i), data.message[i]];
    if (data.line[i]) {
      parts.push('document line ' + data.line[i]);
      for (let line = Math.max(1, data.line[i] - data.contextLines); line <= data.line[i] + data.contextLines; line++)
        if (lineAt.has(line)) parts.push(String(line), lineAt.get(line));
    }
    parts.push(place(i), data.path[i]);
    return parts.join(' ').toLowerCase();
  }

  function applyFilters() {
    const kind = kindFilter.value, wantedCode = codeFilter.value, text = textFilter.value.trim().toLowerCase();
    if (text && !searchText) {
      searchText = new Array(count);
      for (let i = 0; i < count; i++) searchText[i] = itemText(i);
    }
    const kindIndex = kind ? String(data.kinds.findIndex((k) => k[0] === kind)) : '';
    const codeIndex = wantedCode ? data.codes.indexOf(wantedCode) : -1;
    const passing = [];
    for (let k = 0; k < order.length; k++) {
      const i = order[k];
      if (kind && data.kind[i] !== kindIndex) continue;
      if (wantedCode && data.code[i] !== codeIndex) continue;
      if (text && !searchText[i].includes(text)) continue;
      passing.push(i);
    }
    shown = kind || wantedCode || text ? Uint32Array.from(passing) : order;
    positionOf.fill(-1);
    for (let k = 0; k < shown.length; k++) positionOf[shown[k]] = k;
    offsetsStale = true;
    shownCount.textContent = String(shown.length);
    table.dataset.shown = String(shown.length);
    table.setAttribute('aria-rowcount', String(shown.length + 1));
    render();
  }
  for (const control of [kindFilter, codeFilter]) control.addEventListener('change', applyFilters);
  textFilter.addEventListener('input', applyFilters);

  const sortValue = {
    index: (i) => i,
    line: (i) => data.line[i],
    kind: kindClass,
    code,
    message: (i) => data.message[i],
    element: (i) => data.path[i],
  };
  const numeric = new Set(['index', 'line']);
  let sortKey = 'index', ascending = true;
  function sortBy(key) {
    if (!sortValue[key]) return;
    ascending = key === sortKey ? !ascending : true;
    sortKey = key;
    const value = sortValue[key];
    const keys = new Array(count);
    for (let i = 0; i < count; i++) keys[i] = value(i);
    const sorted = Array.from({ length: count }, (_, i) => i);
    const text = !numeric.has(key);
    sorted.sort((a, b) => {
      const x = keys[a], y = keys[b];
      const order = text ? (x < y ? -1 : x > y ? 1 : a - b) : (x - y || a - b);
      return ascending ? order : -order;
    });
    order = Uint32Array.from(sorted);
    for (const th of table.tHead.rows[0].cells) {
      th.setAttribute('aria-sort', th.dataset.sort === key ? (ascending ? 'ascending' : 'descending') : 'none');
    }
    applyFilters();
  }
  for (const th of table.tHead.rows[0].cells) {
    if (!th.dataset.sort) continue;
    const button = th.querySelector('button');
    (button || th).addEventListener('click', () => sortBy(th.dataset.sort));
  }

  function selectItem(item, options) {
    if (!(item >= 0 && item < count)) return;
    if (selected >= 0 && drawn.has(selected)) drawn.get(selected).classList.remove('selected');
    selected = item;
    table.dataset.selected = String(item);
    if (positionOf[item] < 0) { kindFilter.value = ''; codeFilter.value = ''; textFilter.value = ''; applyFilters(); }
    if (drawn.has(item)) drawn.get(item).classList.add('selected');
    if (options && options.fromView) {
      revealItem(item, 'nearest');
      status.textContent = 'Selected finding ' + (item + 1) + ' from the 3D view.';
    } else if (window.qifView) {
      status.textContent = window.qifView.focusItem(item)
        ? 'The 3D view shows the element of finding ' + (item + 1) + '.'
        : 'Finding ' + (item + 1) + ' names no element of the 3D view.';
    }
  }
  body.addEventListener('click', (ev) => {
    if (ev.target.closest('summary, pre')) return;
    const row = ev.target.closest('tr[data-index]');
    if (row) selectItem(Number(row.dataset.index));
  });

  // Keys move through every row, drawn or not: arrows by one, Page Up and
  // Page Down by a screen, Home and End to the ends.
  function focusPlace(k) {
    if (!shown.length) return;
    k = Math.max(0, Math.min(shown.length - 1, k));
    const row = revealItem(shown[k], 'nearest');
    if (row) row.focus({ preventScroll: true });
  }
  body.addEventListener('keydown', (ev) => {
    const row = ev.target.closest('tr[data-index]');
    if (!row || ev.target !== row) return;
    const k = positionOf[Number(row.dataset.index)];
    const page = Math.max(1, Math.floor(window.innerHeight / estimate()) - 1);
    const moves = { ArrowDown: k + 1, ArrowUp: k - 1, PageDown: k + page, PageUp: k - page, Home: 0, End: shown.length - 1 };
    if (ev.key === 'Enter' || ev.key === ' ') {
      ev.preventDefault();
      selectItem(Number(row.dataset.index));
    } else if (ev.key in moves) {
      ev.preventDefault();
      focusPlace(moves[ev.key]);
    }
  });

  table.dataset.virtual = 'true';
  applyFilters();
  window.qifPage = {
    selectItem, sortBy, applyFilters, revealItem: (item) => revealItem(item, 'center'),
    drawnRange: () => range.slice(),
  };
  if (view) view.dataset.pageScript = 'ready';
})();
