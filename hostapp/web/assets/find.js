// The find box: the host counts where the text occurs page by page (a slice
// of the document per request, so that the count grows as it goes and the
// pen is never kept waiting), and gives the places of the occurrences on a
// page when the page is shown; they are drawn over the page pictures, the
// current one in a stronger colour. Enter and Shift+Enter step through them.
'use strict';

const finding = {
  query: '',
  doc: 0,
  rotation: 0,
  counts: [],          // occurrences by page, for the pages counted so far
  total: 0,
  pages: 0,            // the document's page count
  run: 0,              // the search going on (a new one ends the old)
  current: null,       // { page, index } of the occurrence shown
  places: new Map(),   // page -> its occurrences (quads at zoom 1), or a promise of them
  reveal: false,       // the current occurrence is to be scrolled into view when its page is shown
};

function findOpen() {
  return !$('findbar').hidden;
}

function openFind() {
  if (!state || !state.model.view) return;
  const opening = !findOpen();
  $('findbar').hidden = false;
  $('find-button').setAttribute('aria-pressed', 'true');
  $('find-text').focus();
  $('find-text').select();
  if (opening) {
    viewportResized();
    if ($('find-text').value.trim()) startSearch();
  }
}

function closeFind() {
  $('findbar').hidden = true;
  $('find-button').setAttribute('aria-pressed', 'false');
  finding.run++;
  finding.query = '';
  finding.current = null;
  finding.places.clear();
  redrawFound();
  viewportResized();
  $('viewport').focus({ preventScroll: true });
}

function redrawFound() {
  if (state && state.model.view) for (const rec of pages.values()) drawOverlay(rec);
}

function showFindCount() {
  const el = $('find-count');
  const searching = finding.query && finding.counts.length < finding.pages;
  if (!finding.query) el.textContent = '';
  else if (finding.total === 0) el.textContent = searching ? `Searching… ${Math.round((100 * finding.counts.length) / finding.pages)}%` : 'No matches';
  else {
    const at = finding.current ? finding.counts.slice(0, finding.current.page).reduce((a, b) => a + b, 0) + finding.current.index + 1 : 0;
    el.textContent = (at ? `${at} of ${finding.total}` : `${finding.total} found`) + (searching ? '…' : '');
  }
  document.body.dataset.found = searching ? 'searching' : String(finding.total);
}

async function startSearch() {
  const view = state && state.model.view;
  const query = $('find-text').value;
  const run = ++finding.run;
  const doc = view && state.model.docs.find((d) => d.id === view.doc);
  Object.assign(finding, {
    query: query.trim() ? query : '', doc: view ? view.doc : 0, rotation: view ? view.rotation : 0,
    counts: [], total: 0, pages: doc ? doc.pages : 0, current: null, reveal: false,
  });
  finding.places.clear();
  redrawFound();
  showFindCount();
  if (!finding.query || !view) return;
  const start = view.page;
  while (run === finding.run && finding.counts.length < finding.pages) {
    let reply;
    try {
      const response = await fetch(`/api/find?doc=${finding.doc}&from=${finding.counts.length}&q=${encodeURIComponent(finding.query)}`);
      if (!response.ok) throw new Error((await response.json().catch(() => ({}))).error || response.statusText);
      reply = await response.json();
    } catch (e) {
      if (run === finding.run) showMessage(`Find stopped: ${e.message}`, true);
      return;
    }
    if (run !== finding.run) return;
    finding.counts.push(...reply.counts);
    finding.total += reply.counts.reduce((a, b) => a + b, 0);
    // The first occurrence from the page shown on becomes the current one.
    if (!finding.current) {
      for (let p = Math.max(start, reply.from); p < finding.counts.length; p++) {
        if (finding.counts[p] > 0) {
          finding.current = { page: p, index: 0 };
          finding.reveal = true;
          break;
        }
      }
    }
    showFindCount();
    redrawFound();
    if (finding.reveal) revealCurrent();
  }
  // Nothing after the page shown: the first one from the start.
  if (run === finding.run && !finding.current && finding.total > 0) stepMatch(1);
  showFindCount();
}

// The occurrences on a page, once the host has said where they are (asked for
// once; the page is drawn again when the answer comes).
function placesOn(page) {
  const known = finding.places.get(page);
  if (Array.isArray(known)) return known;
  if (known) return null;
  const run = finding.run;
  const asked = fetch(`/api/find?doc=${finding.doc}&page=${page}&q=${encodeURIComponent(finding.query)}`)
    .then((r) => (r.ok ? r.json() : { matches: [] }))
    .catch(() => ({ matches: [] }))
    .then((reply) => {
      if (run !== finding.run) return;
      finding.places.set(page, reply.matches);
      const rec = pages.get(page);
      if (rec) drawOverlay(rec);
      if (finding.reveal && finding.current && finding.current.page === page) revealCurrent();
    });
  finding.places.set(page, asked);
  return null;
}

// What the overlay of a page draws of the search.
function foundOn(rec) {
  if (!finding.query || rec.doc !== finding.doc || !(finding.counts[rec.page] > 0)) return [];
  const places = placesOn(rec.page);
  if (!places) return [];
  const zoom = state.model.view.zoom;
  return places.map((quads, index) => ({
    quads: quads.map((v) => v * zoom),
    current: !!finding.current && finding.current.page === rec.page && finding.current.index === index,
  }));
}

function drawFoundOn(ctx, found) {
  for (const f of found) {
    ctx.fillStyle = f.current ? 'rgba(255, 110, 0, 0.55)' : 'rgba(255, 214, 0, 0.45)';
    ctx.beginPath();
    // Each character's quad (upper-left, upper-right, lower-left, lower-right) in one path.
    for (let i = 0; i + 7 < f.quads.length; i += 8) {
      const q = f.quads;
      ctx.moveTo(q[i], q[i + 1]);
      ctx.lineTo(q[i + 2], q[i + 3]);
      ctx.lineTo(q[i + 6], q[i + 7]);
      ctx.lineTo(q[i + 4], q[i + 5]);
      ctx.closePath();
    }
    ctx.fill('nonzero');
  }
}

// Scrolls the current occurrence into view once its place is known.
function revealCurrent() {
  const c = finding.current;
  if (!c) return;
  const view = state.model.view;
  if (!view || view.doc !== finding.doc) return;
  const places = placesOn(c.page);
  if (!places) return;   // asked for: revealed when it comes
  const quads = places[c.index];
  finding.reveal = false;
  if (!quads) return;
  const xs = quads.filter((_, i) => i % 2 === 0).map((v) => v * view.zoom);
  const ys = quads.filter((_, i) => i % 2 === 1).map((v) => v * view.zoom);
  if (!revealOnPage(c.page, Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys))) finding.reveal = true;
  redrawFound();
}

// The next (or previous) occurrence, round the document once it is counted.
function stepMatch(direction) {
  if (!finding.query) return openFind();
  if (finding.total === 0) return;
  const counts = finding.counts;
  const done = counts.length >= finding.pages;
  let { page, index } = finding.current || { page: state.model.view.page, index: direction > 0 ? -1 : (counts[state.model.view.page] || 0) };
  index += direction;
  for (let guard = 0; guard <= counts.length + 1; guard++) {
    if (index >= 0 && index < (counts[page] || 0)) {
      finding.current = { page, index };
      finding.reveal = true;
      revealCurrent();
      showFindCount();
      return;
    }
    page += direction;
    if (page >= counts.length) {
      if (!done) return;
      page = 0;
    } else if (page < 0) {
      if (!done) return;
      page = counts.length - 1;
    }
    index = direction > 0 ? 0 : (counts[page] || 0) - 1;
  }
}

// On every state: a search of another document or turn of its pages starts again.
function drawFound(model) {
  const view = model.view;
  if (!finding.query) return;
  if (!view || view.doc !== finding.doc || view.rotation !== finding.rotation) {
    if (findOpen() && view) startSearch();
    else {
      finding.run++;
      finding.query = '';
      showFindCount();
    }
    return;
  }
  if (finding.reveal) revealCurrent();
}

function initFind() {
  let typing = 0;
  $('find-button').addEventListener('click', () => (findOpen() ? closeFind() : openFind()));
  $('find-text').addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(startSearch, 250);
  });
  $('find-text').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      if ($('find-text').value !== finding.query && $('find-text').value.trim()) {
        clearTimeout(typing);
        startSearch();
      } else {
        stepMatch(e.shiftKey ? -1 : 1);
      }
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeFind();
    }
  });
  $('findbar').addEventListener('submit', (e) => {
    e.preventDefault();
    stepMatch(1);
  });
  $('find-prev').addEventListener('click', () => stepMatch(-1));
  $('find-close').addEventListener('click', closeFind);
}
