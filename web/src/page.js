// The table of diagnostics and findings: sorting, filtering, and the link
// between a row and the element it names in the 3D view. Works on its own
// when there is no 3D view.
(function () {
  'use strict';
  const table = document.getElementById('items');
  if (!table) return;
  const body = table.tBodies[0];
  const rows = Array.from(body.rows);
  const kindFilter = document.getElementById('filter-kind');
  const codeFilter = document.getElementById('filter-code');
  const textFilter = document.getElementById('filter-text');
  const shownCount = document.getElementById('shown-count');
  const view = document.getElementById('view');
  const status = document.getElementById('selection-status');

  function applyFilters() {
    const kind = kindFilter.value, code = codeFilter.value, text = textFilter.value.trim().toLowerCase();
    let shown = 0;
    for (const row of rows) {
      const ok = (!kind || row.dataset.kind === kind) && (!code || row.dataset.code === code) &&
        (!text || row.textContent.toLowerCase().includes(text));
      row.hidden = !ok;
      if (ok) shown++;
    }
    shownCount.textContent = String(shown);
    table.dataset.shown = String(shown);
  }
  for (const control of [kindFilter, codeFilter]) control.addEventListener('change', applyFilters);
  textFilter.addEventListener('input', applyFilters);

  const numeric = new Set(['index', 'line']);
  let sortKey = 'index', ascending = true;
  function sortBy(key) {
    ascending = key === sortKey ? !ascending : true;
    sortKey = key;
    const value = (row) => numeric.has(key) ? Number(row.dataset[key] || 0) : (row.dataset[key] || '');
    rows.sort((a, b) => {
      const x = value(a), y = value(b);
      const order = x < y ? -1 : x > y ? 1 : Number(a.dataset.index) - Number(b.dataset.index);
      return ascending ? order : -order;
    });
    body.append(...rows);
    for (const th of table.tHead.rows[0].cells) {
      th.setAttribute('aria-sort', th.dataset.sort === key ? (ascending ? 'ascending' : 'descending') : 'none');
    }
  }
  for (const th of table.tHead.rows[0].cells) {
    if (!th.dataset.sort) continue;
    const button = th.querySelector('button');
    (button || th).addEventListener('click', () => sortBy(th.dataset.sort));
  }

  let selected = null;
  function selectItem(item, options) {
    const row = rows.find((r) => Number(r.dataset.index) === item);
    if (!row) return;
    if (selected) selected.classList.remove('selected');
    selected = row;
    row.classList.add('selected');
    table.dataset.selected = String(item);
    if (row.hidden) { kindFilter.value = ''; codeFilter.value = ''; textFilter.value = ''; applyFilters(); }
    if (options && options.fromView) {
      row.scrollIntoView({ block: 'nearest' });
      status.textContent = 'Selected finding ' + (item + 1) + ' from the 3D view.';
    } else if (window.qifView) {
      status.textContent = window.qifView.focusItem(item)
        ? 'The 3D view shows the element of finding ' + (item + 1) + '.'
        : 'Finding ' + (item + 1) + ' names no element of the 3D view.';
    }
  }
  body.addEventListener('click', (ev) => {
    if (ev.target.closest('summary, pre')) return;
    const row = ev.target.closest('tr');
    if (row) selectItem(Number(row.dataset.index));
  });
  body.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    const row = ev.target.closest('tr');
    if (row && ev.target === row) { ev.preventDefault(); selectItem(Number(row.dataset.index)); }
  });

  applyFilters();
  window.qifPage = { selectItem, sortBy, applyFilters };
  if (view) view.dataset.pageScript = 'ready';
})();
