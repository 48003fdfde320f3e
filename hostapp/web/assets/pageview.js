// The page view: the host's layout in a scrolling area of the browser's own
// (native scroll bars, centred when narrower than the window). In the
// continuous layout the area is as long as the document and only the pages
// near the window have elements and pictures, rendered at the screen's
// device pixel ratio. The host's view follows the scrolling (the device
// point at the window's top-left corner, from which it makes the page in the
// middle the current one) and the page follows the host's view when the host
// moves it (a page chosen, a zoom). Ctrl+wheel and pinch zoom around the
// pointer: the pages are scaled at once and the host is asked once the
// gesture rests.
'use strict';

const pageView = {
  layout: null,         // the host's layout of every page: { key, boxes (x, y, w, h each), extent }
  layoutWanted: '',     // the key of the layout asked for
  shift: 0,             // CSS pixels the layout is moved right to centre it
  sent: null,           // the origin the host was last told or last showed [x, y]
  syncing: 0,           // view changes on their way to the host
  syncTimer: 0,
  following: false,     // the area is being scrolled to the host's origin
  zoomTarget: 0,        // the zoom a gesture asks for, while it goes on
  zoomAnchor: null,     // the gesture's point [x, y] in window pixels
  zoomTimer: 0,
  zoomAsked: 0,         // the zoom last asked of the host, until its answer is in
  pictures: [],         // pages waiting for their turn to ask for a whole picture
  picturesOut: 0,
};

const kMaxPicturePixels = 16e6;   // past it a picture is rendered coarser
const kPicturesAtOnce = 2;
const kZoomMin = 0.5, kZoomMax = 4;

function layoutKey(view) {
  const doc = state.model.docs.find((d) => d.id === view.doc);
  return `${view.doc}:${view.zoom}:${view.rotation}:${view.layout}:${doc ? doc.pages : 0}:${view.extent.join('x')}`;
}

// Device pixels per CSS pixel of a page's picture: the screen's, unless the
// picture would be too large.
function pictureScaleFor(width, height) {
  const fits = Math.sqrt(kMaxPicturePixels / Math.max(1, width * height));
  return Math.max(0.25, Math.floor(Math.min(window.devicePixelRatio || 1, fits) * 16) / 16);
}

// ---- Where the pages are --------------------------------------------------------

function continuous(view) {
  return view.layout === 'continuous' && pageView.layout && pageView.layout.key === layoutKey(view);
}

// A page's box in device pixels, or null when the layout does not show it.
function pageBox(view, page) {
  if (continuous(view)) {
    const b = pageView.layout.boxes;
    const i = page * 4;
    return i + 3 < b.length ? { page, x: b[i], y: b[i + 1], width: b[i + 2], height: b[i + 3] } : null;
  }
  const p = view.pages.find((q) => q.page === page);
  return p ? { page, x: p.x + view.origin[0], y: p.y + view.origin[1], width: p.width, height: p.height } : null;
}

// The pages whose boxes meet device rows top..bottom.
function pagesBetween(view, top, bottom) {
  if (!continuous(view)) return view.pages.map((p) => p.page);
  const b = pageView.layout.boxes;
  const count = b.length / 4;
  let lo = 0, hi = count;
  while (lo < hi) {   // the first page ending below top
    const mid = (lo + hi) >> 1;
    if (b[mid * 4 + 1] + b[mid * 4 + 3] <= top) lo = mid + 1;
    else hi = mid;
  }
  const out = [];
  for (let i = lo; i < count && b[i * 4 + 1] < bottom; i++) out.push(i);
  return out;
}

async function fetchLayout(view) {
  const key = layoutKey(view);
  if (pageView.layoutWanted === key) return;
  pageView.layoutWanted = key;
  try {
    const response = await fetch(`/api/layout?doc=${view.doc}`);
    if (!response.ok) throw new Error(response.statusText);
    const layout = await response.json();
    const now = state.model.view;
    // A layout of another zoom than the one shown now is of no use.
    if (!now || now.doc !== layout.doc || Math.abs(now.zoom - layout.zoom) > 1e-9 || now.rotation !== layout.rotation) {
      if (pageView.layoutWanted === key) pageView.layoutWanted = '';
      return;
    }
    pageView.layout = { key, boxes: layout.boxes, extent: layout.extent };
    layoutChanged();
  } catch (e) {
    if (pageView.layoutWanted === key) pageView.layoutWanted = '';
  }
}

// Hook for what else shows the layout (the thumbnails).
let layoutChanged = () => {
  if (state && state.model.view) updatePages();
};

// ---- The scrolling area ------------------------------------------------------------

// Sizes the area for the view's layout and follows the host's origin when the
// host moved it.
function placeSheet(view) {
  const vp = $('viewport');
  const sheet = $('sheet');
  if (layoutKey(view) !== (pageView.layout && pageView.layout.key)) fetchLayout(view);
  const [w, h] = view.extent;
  pageView.shift = Math.max(0, Math.floor((vp.clientWidth - w) / 2));
  sheet.style.width = Math.max(w, vp.clientWidth) + 'px';
  sheet.style.height = h + 'px';
  // A gesture that goes on while the host zoomed scales from the new zoom.
  if (!pageView.zoomTarget) sheet.style.transform = '';
  else sheet.style.transform = `scale(${pageView.zoomTarget / view.zoom})`;
  followHost(view);
  // The centring moved (the window or the layout changed size): the host hears
  // where the window shows the layout now.
  const [x, y] = originShown();
  if (!pageView.following && pageView.syncing === 0 && (x !== view.origin[0] || y !== view.origin[1])) scheduleSync(0);
}

function originShown() {
  const vp = $('viewport');
  return [Math.round(vp.scrollLeft - pageView.shift), Math.round(vp.scrollTop)];
}

function followHost(view) {
  const [x, y] = view.origin;
  if (pageView.syncing > 0 || pageView.zoomTarget) return;
  if (pageView.sent && pageView.sent[0] === x && pageView.sent[1] === y) return;
  pageView.sent = [x, y];
  const [sx, sy] = originShown();
  if (sx === x && sy === y) return;
  const vp = $('viewport');
  pageView.following = true;
  vp.scrollTo({ left: x + pageView.shift, top: y, behavior: 'instant' });
  // The area may not scroll as far (the window is larger than the layout):
  // the host hears where it ended up.
  requestAnimationFrame(() => {
    pageView.following = false;
    scheduleSync(0);
  });
}

// Tells the host where the window is now, once the scrolling rests a little
// (never during a stroke: its points are placed by the view as it was).
function scheduleSync(delay = 120) {
  if (pageView.syncTimer) return;
  pageView.syncTimer = setTimeout(() => {
    pageView.syncTimer = 0;
    syncView();
  }, delay);
}

// Changes of the view reach the host in the order they were made: each is
// sent once the one before it has been answered. Sent at once, over
// connections of their own, two quick zoom steps could overtake each other
// and leave the view at the first.
let viewChanges = Promise.resolve();
function postView(params) {
  const sent = viewChanges.then(() => post('/api/view', params));
  viewChanges = sent.catch(() => {});
  return sent;
}

function syncView(beforeStroke) {
  const view = state && state.model.view;
  // While a zoom is on its way the window shows the old layout: the host
  // hears nothing of it.
  if (!view || pageView.following || pageView.zoomTarget || pageView.zoomAsked) return Promise.resolve();
  if (stroke && !beforeStroke) {
    scheduleSync();
    return Promise.resolve();
  }
  const [x, y] = originShown();
  if (pageView.sent && pageView.sent[0] === x && pageView.sent[1] === y) return Promise.resolve();
  pageView.sent = [x, y];
  pageView.syncing++;
  pageView.lastSync = postView({ doc: view.doc, x, y }).catch(() => {}).finally(() => { pageView.syncing--; });
  return pageView.lastSync;
}

// Whatever the host must know of the window before a pen touches the page.
function viewSynced() {
  clearTimeout(pageView.syncTimer);
  pageView.syncTimer = 0;
  syncView(true);
  return pageView.lastSync || Promise.resolve();
}

function onScroll() {
  if (!state || !state.model.view) return;
  updatePagesSoon();
  if (!pageView.following) scheduleSync();
}

let updateFrame = 0;
function updatePagesSoon() {
  if (updateFrame) return;
  updateFrame = requestAnimationFrame(() => {
    updateFrame = 0;
    if (state && state.model.view) updatePages();
  });
}

// Makes elements for the pages in and near the window (and drops those far
// from it), places them, and brings their pictures up to date.
function updatePages() {
  const view = state.model.view;
  const vp = $('viewport');
  const top = vp.scrollTop, height = vp.clientHeight;
  const shown = new Set(pagesBetween(view, top, top + height));
  const near = pagesBetween(view, top - height / 2, top + height * 1.75);
  const keep = new Set(pagesBetween(view, top - height * 3, top + height * 4));
  for (const p of view.pages) keep.add(p.page);
  for (const [n, rec] of pages) {
    if (!keep.has(n) || rec.doc !== view.doc) {
      rec.el.remove();
      pages.delete(n);
    }
  }
  for (const n of near) {
    const box = pageBox(view, n);
    if (!box) continue;
    const rec = pageRecord(view, box);
    rec.el.style.left = box.x + pageView.shift + 'px';
    rec.el.style.top = box.y + 'px';
    rec.shown = shown.has(n);
    refresh(rec);
  }
  for (const rec of pages.values()) drawOverlay(rec);
  pumpPictures();
}

// ---- Asking for whole pictures in turn --------------------------------------------

// Resolves when the page may ask for its whole picture (the pages in the
// window first, then those nearest it); to false when it is no longer near.
function pictureTurn(rec) {
  return new Promise((resolve) => {
    pageView.pictures.push({ rec, resolve });
    pumpPictures();
  });
}

function pictureDone() {
  pageView.picturesOut--;
  pumpPictures();
}

function pumpPictures() {
  const vp = $('viewport');
  const middle = vp.scrollTop + vp.clientHeight / 2;
  const distance = (rec) => {
    const top = parseFloat(rec.el.style.top) || 0;
    return rec.shown ? -1e12 + Math.abs(top - middle) : Math.abs(top + rec.height / 2 - middle);
  };
  pageView.pictures = pageView.pictures.filter(({ rec, resolve }) => {
    if (pages.get(rec.page) === rec && rec.el.isConnected) return true;
    resolve(false);
    return false;
  });
  pageView.pictures.sort((a, b) => distance(a.rec) - distance(b.rec));
  while (pageView.picturesOut < kPicturesAtOnce && pageView.pictures.length) {
    pageView.picturesOut++;
    pageView.pictures.shift().resolve(true);
  }
}

// ---- Zoom ------------------------------------------------------------------------------

function clampZoom(z) {
  return Math.min(kZoomMax, Math.max(kZoomMin, z));
}

// Scales the pages at once around a window point, and asks the host for the
// zoom when the gesture rests.
function zoomBy(factor, clientX, clientY) {
  const view = state && state.model.view;
  if (!view) return;
  const vp = $('viewport');
  const box = vp.getBoundingClientRect();
  const ax = clientX === undefined ? vp.clientWidth / 2 : clientX - box.left;
  const ay = clientY === undefined ? vp.clientHeight / 2 : clientY - box.top;
  const from = pageView.zoomTarget || pageView.zoomAsked || view.zoom;
  const to = clampZoom(from * factor);
  if (Math.abs(to - from) < 1e-6 && !pageView.zoomTarget) return;
  if (!pageView.zoomTarget) pageView.zoomAnchor = [ax, ay];
  pageView.zoomTarget = to;
  const [px, py] = pageView.zoomAnchor;
  const sheet = $('sheet');
  sheet.style.transformOrigin = `${vp.scrollLeft + px}px ${vp.scrollTop + py}px`;
  sheet.style.transform = `scale(${to / view.zoom})`;
  clearTimeout(pageView.zoomTimer);
  pageView.zoomTimer = setTimeout(finishZoom, 220);
}

function finishZoom() {
  const view = state && state.model.view;
  const zoom = pageView.zoomTarget;
  const [ax, ay] = pageView.zoomAnchor || [0, 0];
  if (!view || !zoom) return;
  pageView.syncing++;
  pageView.zoomTarget = 0;
  pageView.zoomAsked = zoom;
  pageView.sent = null;
  postView({ doc: view.doc, zoom, ax: Math.round(ax), ay: Math.round(ay) }).catch(() => {}).finally(() => {
    pageView.syncing--;
    if (pageView.zoomAsked === zoom) pageView.zoomAsked = 0;
    if (!pageView.zoomTarget) $('sheet').style.transform = '';
    if (state.model.view) placeSheet(state.model.view);
  });
}

const zoomSteps = [0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4];

function zoomStep(direction) {
  const view = state && state.model.view;
  if (!view) return;
  const z = pageView.zoomAsked || view.zoom;   // steps go on from a step still on its way
  const next = direction > 0 ? zoomSteps.find((v) => v > z + 1e-6) : [...zoomSteps].reverse().find((v) => v < z - 1e-6);
  if (next) zoomTo(next);
}

// A zoom around the window's middle.
function zoomTo(zoom) {
  const view = state && state.model.view;
  if (!view) return;
  const vp = $('viewport');
  const asked = clampZoom(zoom);
  pageView.sent = null;
  pageView.zoomAsked = asked;
  postView({ doc: view.doc, zoom: asked, ax: Math.round(vp.clientWidth / 2), ay: Math.round(vp.clientHeight / 2) }).catch(() => {}).finally(() => {
    if (pageView.zoomAsked === asked) pageView.zoomAsked = 0;
  });
}

function fit(kind) {
  const view = state && state.model.view;
  if (!view) return;
  pageView.sent = null;
  postView({ doc: view.doc, fit: kind }).catch(() => {});
}

// ---- Pages: go to one, step, scroll a screen -------------------------------------------

function goToPage(page) {
  const view = state && state.model.view;
  if (!view) return;
  const doc = state.model.docs.find((d) => d.id === view.doc);
  page = Math.min(doc.pages - 1, Math.max(0, page));
  pageView.sent = null;
  return postView({ doc: view.doc, page }).catch(() => {});
}

function step(delta) {
  const view = state && state.model.view;
  if (!view) return;
  const by = view.layout === 'facing' ? 2 : 1;
  goToPage(view.page + delta * by);
}

// A screen down or up; in the single and facing layouts past a page's end to the next page.
function scrollScreen(direction) {
  const view = state && state.model.view;
  const vp = $('viewport');
  if (!view) return;
  const atEnd = direction > 0 ? vp.scrollTop + vp.clientHeight >= vp.scrollHeight - 2 : vp.scrollTop <= 0;
  if (view.layout !== 'continuous' && atEnd) return step(direction);
  vp.scrollBy({ top: direction * vp.clientHeight * 0.9, behavior: 'instant' });
}

function scrollToEnd(last) {
  const view = state && state.model.view;
  if (!view) return;
  const doc = state.model.docs.find((d) => d.id === view.doc);
  if (view.layout === 'continuous') {
    const vp = $('viewport');
    vp.scrollTo({ top: last ? vp.scrollHeight : 0, behavior: 'instant' });
  } else {
    goToPage(last ? doc.pages - 1 : 0);
  }
}

// Scrolls so that a rectangle of a page (its picture's pixels) is in the
// window, in its middle when it was not.
function revealOnPage(page, x0, y0, x1, y1) {
  const view = state && state.model.view;
  const box = view && pageBox(view, page);
  const vp = $('viewport');
  if (!box) {
    goToPage(page);
    return false;
  }
  const left = box.x + pageView.shift + x0, top = box.y + y0, right = box.x + pageView.shift + x1, bottom = box.y + y1;
  const inView = top >= vp.scrollTop && bottom <= vp.scrollTop + vp.clientHeight &&
    left >= vp.scrollLeft && right <= vp.scrollLeft + vp.clientWidth;
  if (!inView) {
    vp.scrollTo({
      top: Math.max(0, (top + bottom) / 2 - vp.clientHeight / 2),
      left: Math.max(0, (left + right) / 2 - vp.clientWidth / 2),
      behavior: 'instant',
    });
  }
  return true;
}

// ---- Size of the window -------------------------------------------------------------------

let sizeSent = '';
function sendSize() {
  const doc = activeDoc();
  const vp = $('viewport');
  if (!doc || vp.clientWidth < 10 || vp.clientHeight < 10) return;
  const key = `${doc}:${vp.clientWidth}x${vp.clientHeight}@${window.devicePixelRatio || 1}`;
  if (key === sizeSent) return;
  sizeSent = key;
  pageView.sent = null;
  const params = { doc, width: vp.clientWidth, height: vp.clientHeight, scale: window.devicePixelRatio || 1 };
  // What the bars take of the window, as a window opening the page next will have it.
  if ($('sidebar').hidden && $('findbar').hidden && !document.body.classList.contains('collapsed'))
    params.window = `${innerWidth}x${innerHeight}`;
  postView(params).catch(() => {});
}

let resizeTimer = 0;
function viewportResized() {
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(() => {
    sendSize();
    if (state && state.model.view) placeSheet(state.model.view);
  }, 120);
}

function initPageView() {
  const vp = $('viewport');
  vp.addEventListener('scroll', onScroll, { passive: true });
  new ResizeObserver(viewportResized).observe(vp);
  vp.addEventListener('wheel', (e) => {
    if (e.ctrlKey || e.metaKey) {
      // Ctrl+wheel, and a touchpad's pinch (which the browser sends so).
      e.preventDefault();
      zoomBy(Math.exp(-e.deltaY * (e.deltaMode === 1 ? 0.05 : 0.002)), e.clientX, e.clientY);
      return;
    }
    const view = state && state.model.view;
    if (!view || view.layout === 'continuous') return;   // the browser scrolls
    // Single and facing pages: past the page's end the wheel turns the page.
    const atEnd = e.deltaY > 0 ? vp.scrollTop + vp.clientHeight >= vp.scrollHeight - 2 : vp.scrollTop <= 0;
    if (!atEnd || e.deltaY === 0) return;
    e.preventDefault();
    pageView.wheel = (pageView.wheel || 0) + e.deltaY;
    if (Math.abs(pageView.wheel) >= 100) {
      step(Math.sign(pageView.wheel));
      pageView.wheel = 0;
    }
  }, { passive: false });
  // The browser's own page zoom stays out of it.
  window.addEventListener('gesturestart', (e) => e.preventDefault());
}
