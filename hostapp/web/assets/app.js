// The host's browser front end. It shows the model the host publishes
// (GET /api/state) and sends the user's actions back (POST /api/...); the
// host does all the work. Page pictures come from the host at the view's
// zoom and rotation and are patched where the host says pages changed.
'use strict';

const $ = (id) => document.getElementById(id);

let state = null;        // the last state the host published
let version = 0;
let uiKey = '';          // the user interface as last drawn (JSON)
let uiHeld = 0;          // the uiVersion of the state it came with: the host leaves it out while it is current
const pages = new Map(); // page number -> its element record
let stroke = null;       // the pen stroke being drawn
let drag = null;         // a text-selection drag

// ---- Talking to the host ------------------------------------------------------

function showMessage(text, isError) {
  const m = $('message');
  m.textContent = text || '';
  m.className = isError ? 'error' : '';
}

async function readReply(response) {
  const type = response.headers.get('Content-Type') || '';
  const body = type.startsWith('application/json') ? await response.json() : null;
  if (!response.ok) {
    const why = body && body.error ? body.error : response.statusText;
    showMessage(why, true);
    throw new Error(why);
  }
  takeReply(body);
  return body;
}

// What a reply brings besides the state: pictures, a help page to open.
function takeReply(body) {
  if (body && body.pictures) keepPictures(body.pictures);
  if (body && body.pending && body.state) apply(body.state);
  else if (body && body.model) apply(body);
  if (body && body.help) openHelp(body.help);
}

// The help page opens in a tab of its own; where the browser blocks that,
// the message bar offers a link to it.
function openHelp(url) {
  const tab = window.open(url, '_blank');
  if (tab) {
    tab.opener = null;
    return;
  }
  const link = Object.assign(document.createElement('a'), { href: url, target: '_blank', rel: 'noopener', textContent: 'Open the help page' });
  showMessage('');
  $('message').append(link);
}

async function post(path, params) {
  const response = await fetch(path, { method: 'POST', body: new URLSearchParams({ ...params, ui: uiHeld }) });
  return readReply(response);
}

// Runs an action; its errors were shown already.
function act(path, params) {
  return post(path, params).catch(() => {});
}

async function poll() {
  for (;;) {
    try {
      const response = await fetch(`/api/state?since=${version}&wait=25000&ui=${uiHeld}`);
      if (!response.ok) throw new Error(response.statusText);
      apply(await response.json());
    } catch (e) {
      showMessage('The host does not answer (stopped?)', true);
      await new Promise((r) => setTimeout(r, 1000));
    }
  }
}

// ---- Applying the state ------------------------------------------------------

function activeDoc() {
  return state && state.model.view ? state.model.view.doc : 0;
}

function apply(next) {
  if (!next || !next.model || next.version < version) return;
  if (next.model.ui === undefined) {
    // Left out as the one held; should it not be, the whole state is asked for.
    if (!state || next.uiVersion !== uiHeld) {
      fetch('/api/state').then((r) => r.json()).then(apply, () => {});
      return;
    }
    next.model.ui = state.model.ui;
  }
  uiHeld = next.uiVersion;
  version = next.version;
  releaseHeld(next);
  state = next;
  const model = next.model;
  // The page pictures are asked for first: the host answers in order.
  drawView(model);
  drawUi(model.ui);
  drawDocs(model);
  const vp = $('viewport');
  if (model.view && !sizeSent && (vp.clientWidth !== model.view.width || vp.clientHeight !== model.view.height)) sendSize();
  drawCursor(model.cursor);
  drawProgress(next.progress);
  drawDialogs(next.dialogs);
  offerDownloads(next.downloads);
  drawModal(next.modal);
  document.body.dataset.version = String(version);
  document.body.dataset.selected = String(model.selection.length);
  document.body.dataset.live = String(model.live.length);
}

function drawDocs(model) {
  const select = $('docs');
  select.replaceChildren(...model.docs.map((d) => {
    const o = document.createElement('option');
    o.value = d.id;
    o.textContent = d.name + (d.modified ? ' *' : '');
    o.selected = d.active;
    return o;
  }));
  const none = model.docs.length === 0;
  for (const id of ['save', 'saveas', 'close', 'prev', 'next', 'zoomin', 'zoomout', 'rotate', 'layout', 'pageno'])
    $(id).disabled = none;
  const view = model.view;
  const doc = model.docs.find((d) => d.id === activeDoc());
  $('pagecount').textContent = doc ? doc.pages : 0;
  if (view) {
    if (document.activeElement !== $('pageno')) $('pageno').value = view.page + 1;
    $('zoom').textContent = Math.round(view.zoom * 100) + '%';
    $('layout').value = view.layout;
  }
  document.title = doc ? `${doc.name}${doc.modified ? ' *' : ''} - Scribova Host` : 'Scribova Host';
}

// ---- Menus and toolbars ----------------------------------------------------------

function bitmap(n) {
  const img = document.createElement('img');
  img.src = `/api/bitmap?id=${n}`;
  img.alt = '';
  return img;
}

function closePopups(except) {
  for (const el of document.querySelectorAll('.menu.open, .tb-group.open'))
    if (el !== except) el.classList.remove('open');
}

function menuItems(menu) {
  const box = document.createElement('div');
  box.className = 'menu-items';
  for (const item of menu.items) {
    if (item.label === '-') {
      box.append(Object.assign(document.createElement('div'), { className: 'menu-sep' }));
      continue;
    }
    const el = document.createElement('div');
    el.className = 'menu-item' + (item.enabled ? '' : ' disabled') + (item.marked ? ' marked' : '') + (item.submenu ? ' sub' : '');
    el.dataset.name = item.name;
    el.setAttribute('role', 'menuitem');
    if (item.bitmap) el.append(bitmap(item.bitmap));
    el.append(document.createTextNode(item.label));
    if (item.submenu) el.append(menuItems(item.submenu));
    else el.addEventListener('click', (e) => {
      e.stopPropagation();
      closePopups();
      if (item.enabled) act('/api/press', { name: item.name });
    });
    box.append(el);
  }
  return box;
}

function toolButton(b) {
  if (b.separator) return Object.assign(document.createElement('span'), { className: 'tb-sep' });
  const button = document.createElement('button');
  button.className = 'tb' + (b.marked ? ' marked' : '');
  button.dataset.name = b.name;
  button.title = b.tooltip;
  button.disabled = !b.enabled;
  button.setAttribute('aria-pressed', b.marked ? 'true' : 'false');
  if (b.bitmap) button.append(bitmap(b.bitmap));
  if (b.label !== null) button.append(document.createTextNode(b.label));
  else if (!b.bitmap) button.append(document.createTextNode(b.name));
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    closePopups();
    act('/api/press', { name: b.name });
  });
  if (!b.flyout) return button;
  const group = document.createElement('span');
  group.className = 'tb-group';
  const more = Object.assign(document.createElement('button'), { className: 'tb-more', textContent: '▾', title: b.tooltip });
  more.addEventListener('click', (e) => {
    e.stopPropagation();
    closePopups(group);
    group.classList.toggle('open');
  });
  const fly = document.createElement('div');
  fly.className = 'flyout';
  fly.append(...b.flyout.map(toolButton));
  group.append(button, more, fly);
  return group;
}

function drawUi(ui) {
  const key = JSON.stringify(ui);
  if (key === uiKey) return;
  uiKey = key;
  const open = [...document.querySelectorAll('.menu.open')].map((m) => m.dataset.name);
  $('menus').replaceChildren(...ui.menus.map((menu) => {
    const el = document.createElement('div');
    el.className = 'menu' + (open.includes(menu.name) ? ' open' : '');
    el.dataset.name = menu.name;
    const title = Object.assign(document.createElement('button'), { textContent: menu.title });
    title.addEventListener('click', (e) => {
      e.stopPropagation();
      closePopups(el);
      el.classList.toggle('open');
    });
    el.append(title, menuItems(menu));
    return el;
  }));
  // The host's own tools (its default tool selects text).
  $('tools').replaceChildren(...ui.tools.filter((t) => !t.type.includes(':')).map((t) => {
    const b = Object.assign(document.createElement('button'), { className: 'tb' + (t.active ? ' marked' : '') });
    b.textContent = t.type === 'Hand' ? 'Select' : t.type;
    b.title = t.type === 'Hand' ? 'Select text (the host\'s own tool)' : t.type;
    b.dataset.tool = t.type;
    b.setAttribute('aria-pressed', t.active ? 'true' : 'false');
    b.addEventListener('click', () => act('/api/tool', { type: t.type }));
    return b;
  }));
  $('toolbars').replaceChildren(...ui.toolbars.filter((t) => !(t.position && t.position.hidden)).map((bar) => {
    const el = document.createElement('div');
    el.className = 'toolbar';
    el.dataset.name = bar.name;
    el.append(Object.assign(document.createElement('span'), { className: 'title', textContent: bar.title }));
    el.append(...bar.buttons.map(toolButton));
    return el;
  }));
}

document.addEventListener('click', () => closePopups());

// ---- The page view ---------------------------------------------------------------

function viewKey(view) {
  return `${view.doc}:${view.zoom}:${view.rotation}`;
}

function pageRecord(view, p) {
  let rec = pages.get(p.page);
  const key = viewKey(view);
  if (rec && rec.key === key && rec.width === p.width && rec.height === p.height) return rec;
  if (rec) rec.el.remove();
  const el = document.createElement('div');
  el.className = 'page';
  el.dataset.page = p.page;
  const picture = document.createElement('canvas');
  const overlay = document.createElement('canvas');
  for (const c of [picture, overlay]) {
    c.width = p.width;
    c.height = p.height;
    c.style.width = p.width + 'px';
    c.style.height = p.height + 'px';
  }
  picture.className = 'picture';
  overlay.className = 'overlay';
  el.append(picture, overlay);
  el.style.width = p.width + 'px';
  el.style.height = p.height + 'px';
  rec = { el, picture, overlay, key, doc: view.doc, page: p.page, width: p.width, height: p.height, seq: -1, loading: null, live: [] };
  attachPointer(rec);
  pages.set(p.page, rec);
  $('viewport').append(el);
  return rec;
}

// The page came with <img> elements of the pictures it shows first, which
// the browser loaded along with the scripts: one that shows this page at
// this view is used (once) instead of asking again.
function findFirstPicture(rec, view) {
  return [...document.querySelectorAll('img.first-picture')].find((i) => Number(i.dataset.doc) === view.doc &&
    Number(i.dataset.page) === rec.page && Number(i.dataset.rotation) === view.rotation &&
    Math.abs(Number(i.dataset.zoom) - view.zoom) < 1e-9);
}

function takeFirstPicture(rec, view) {
  const img = findFirstPicture(rec, view);
  if (img) img.remove();
  return img;
}

// Resolves to the loaded picture, or null when it is none (the view changed
// first, an alert came up): then the picture is asked for again.
async function loaded(img) {
  const ok = img.complete || await new Promise((resolve) => {
    img.addEventListener('load', () => resolve(true));
    img.addEventListener('error', () => resolve(false));
  });
  return ok && img.naturalWidth > 0 ? img : null;
}

// A first picture that has loaded already is drawn at once, before the rest
// of the page is built. Drawing decodes it there and then (img.decode()
// would wait for the compositor's next frame, which is slower).
function drawFirstPicture(rec, view) {
  if (rec.seq >= 0 || rec.loading || !view || viewKey(view) !== rec.key) return;
  const img = findFirstPicture(rec, view);
  if (!img || !img.complete) return;   // still loading: refresh waits for it
  img.remove();
  if (img.naturalWidth === 0) return;
  rec.picture.getContext('2d').drawImage(img, 0, 0);
  rec.seq = state.model.damage.seq;
}

// Pictures of damaged parts of pages that came with a reply (the host's
// drawing of a finished stroke comes with the pen-up's), by damage number,
// decoding while the state is applied; used instead of asking for them.
const attached = new Map();
function base64Bytes(text) {
  const chars = atob(text);
  const bytes = new Uint8ClampedArray(chars.length);
  for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
  return bytes;
}

function keepPictures(list) {
  for (const p of list) {
    let image = null;
    try {
      // Plain pixels are put in place as they are; a PNG is decoded first.
      image = p.rgba ? Promise.resolve(new ImageData(base64Bytes(p.rgba), p.width, p.height))
        : createImageBitmap(new Blob([base64Bytes(p.png)], { type: 'image/png' })).catch(() => null);
    } catch (e) {
      continue;   // asked for instead
    }
    attached.set(p.seq, { ...p, image });
  }
  for (const seq of attached.keys()) if (attached.size > 64) attached.delete(seq);
}

function attachedPicture(rec, view, d) {
  const p = attached.get(d.seq);
  if (!p || p.doc !== view.doc || p.page !== rec.page || p.rotation !== view.rotation || Math.abs(p.zoom - view.zoom) > 1e-9 ||
      p.x0 !== d.x0 || p.y0 !== d.y0) return null;
  attached.delete(d.seq);
  return p.image;
}

async function fetchPicture(rec, view, clip) {
  const first = clip ? null : takeFirstPicture(rec, view);
  if (first && await loaded(first)) return first;
  let url = `/api/page?doc=${view.doc}&page=${rec.page}&zoom=${view.zoom}&rotation=${view.rotation}`;
  if (clip) url += `&x0=${clip.x0}&y0=${clip.y0}&x1=${clip.x1}&y1=${clip.y1}`;
  try {
    const response = await fetch(url);
    // 202: an alert came up first; 409: the view changed meanwhile. Any
    // other refusal of the request lasts (a page too large to draw at this
    // zoom): the host says why, and the page is not asked for again at this
    // view.
    if (response.status >= 400 && response.status < 500 && response.status !== 409) {
      const body = await response.json().catch(() => null);
      rec.refused = (body && body.error) || response.statusText;
      showMessage(`Page ${rec.page + 1} cannot be shown: ${rec.refused}`, true);
      return null;
    }
    if (response.status !== 200 || response.headers.get('Content-Type') !== 'image/png') return null;
    return await createImageBitmap(await response.blob());
  } catch (e) {
    return null;
  }
}

// Brings a page's picture up to date: the whole page once, then the parts
// the host invalidated since the picture was taken.
async function refresh(rec) {
  drawFirstPicture(rec, state.model.view);
  if (rec.loading) {
    rec.again = true;
    return rec.loading.done;
  }
  // The body starts at once (its request goes out before anything else the
  // state asks for) and may finish before this assignment: it clears only
  // its own run.
  const run = {};
  rec.loading = run;
  run.done = (async () => {
    let missed = false;
    do {
      rec.again = false;
      while (rec.upReply) {
        const reply = rec.upReply;
        await reply;
        if (rec.upReply === reply) rec.upReply = null;
      }
      const view = state.model.view;
      if (!view || viewKey(view) !== rec.key || rec.refused) break;
      const damage = state.model.damage;
      const ctx = rec.picture.getContext('2d');
      const mine = damage.rects.filter((d) => d.doc === view.doc && d.page === rec.page && d.seq > rec.seq);
      const complete = damage.rects.length === 0 || damage.rects[0].seq <= rec.seq + 1;
      if (rec.seq < 0 || !complete) {
        const seq = damage.seq;
        const image = await fetchPicture(rec, view);
        if (image) {
          ctx.drawImage(image, 0, 0);
          rec.seq = seq;
        } else {
          missed = true;
        }
      } else if (mine.length) {
        const seq = damage.seq;
        const images = await Promise.all(mine.map(async (d) => await attachedPicture(rec, view, d) || fetchPicture(rec, view, d)));
        images.forEach((image, i) => {
          if (image instanceof ImageData) ctx.putImageData(image, Math.max(0, mine[i].x0), Math.max(0, mine[i].y0));
          else if (image) ctx.drawImage(image, Math.max(0, mine[i].x0), Math.max(0, mine[i].y0));
        });
        if (images.every((image) => image)) rec.seq = seq;
        else missed = true;
      } else {
        rec.seq = Math.max(rec.seq, damage.seq);
      }
    } while (rec.again && !missed);
    if (rec.loading === run) rec.loading = null;
    // A picture the host could not give now (an alert is up) is asked again.
    if (missed && !rec.refused) setTimeout(() => refresh(rec), 200);
    // Live ink the host has drawn now is replaced by its picture.
    // (Marks for timing: when the first picture and a finished stroke are shown.)
    if (!rec.marked && rec.seq >= 0) rec.marked = performance.mark('page-shown', { detail: rec.page });
    for (const s of rec.live) if (s.done && !s.held && s.doneSeq >= 0 && s.doneSeq <= rec.seq) performance.mark('stroke-shown', { detail: s.id });
    rec.live = rec.live.filter((s) => !s.done || s.held || s.doneSeq > rec.seq);
    drawOverlay(rec);
    document.body.dataset.drawn = String(rec.seq);
  })();
  return run.done;
}

function drawView(model) {
  const view = model.view;
  if (!view) {
    for (const rec of pages.values()) rec.el.remove();
    pages.clear();
    return;
  }
  const shown = new Set();
  for (const p of view.pages) {
    const rec = pageRecord(view, p);
    rec.el.style.left = p.x + 'px';
    rec.el.style.top = p.y + 'px';
    shown.add(p.page);
    refresh(rec);
    drawOverlay(rec);
  }
  for (const [n, rec] of pages) {
    if (!shown.has(n)) {
      rec.el.remove();
      pages.delete(n);
    }
  }
}

let sizeSent = false;
function sendSize() {
  const doc = activeDoc();
  const vp = $('viewport');
  if (!doc || vp.clientWidth < 10 || vp.clientHeight < 10) return;
  sizeSent = true;
  act('/api/view', { doc, width: vp.clientWidth, height: vp.clientHeight });
}
let resizeTimer = 0;
window.addEventListener('resize', () => {
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(sendSize, 150);
});

// The overlay shows the text selection and the live ink of strokes the host
// has not drawn yet.
function drawOverlay(rec) {
  const ctx = rec.overlay.getContext('2d');
  ctx.clearRect(0, 0, rec.overlay.width, rec.overlay.height);
  ctx.fillStyle = 'rgba(40, 110, 220, 0.3)';
  for (const s of state.model.selection) {
    if (s.page !== rec.page || activeDoc() !== rec.doc) continue;
    const q = s.quad;  // upper-left, upper-right, lower-left, lower-right
    ctx.beginPath();
    ctx.moveTo(q[0], q[1]);
    ctx.lineTo(q[2], q[3]);
    ctx.lineTo(q[6], q[7]);
    ctx.lineTo(q[4], q[5]);
    ctx.closePath();
    ctx.fill();
  }
  // Ink the collector holds (pooled strokes not yet written), in window
  // pixels: moved by the page's place in the view.
  const box = state.model.view && state.model.view.pages.find((q) => q.page === rec.page);
  if (box && activeDoc() === rec.doc) {
    for (const h of state.model.live) {
      const points = [];
      for (let i = 0; i + 1 < h.points.length; i += 2) points.push([h.points[i] - box.x, h.points[i + 1] - box.y]);
      drawLive(ctx, { ink: h, points }, 0);
    }
  }
  for (const s of rec.live) drawLive(ctx, s, 0);
  if (drag && drag.rec === rec) {
    ctx.strokeStyle = 'rgba(40, 110, 220, 0.8)';
    ctx.setLineDash([4, 3]);
    ctx.strokeRect(drag.x0, drag.y0, drag.x1 - drag.x0, drag.y1 - drag.y0);
    ctx.setLineDash([]);
  }
}

// Draws a live stroke from its from-th point on, with the collector's
// drawing attributes: a highlighter's raster operation multiplies, an
// eraser's paints white.
function drawLive(ctx, s, from) {
  if (!s.ink || s.points.length === 0) return;
  ctx.save();
  const colour = s.ink.mode === 'white' ? '#ffffff' : s.ink.color;
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.lineWidth = Math.max(1, s.ink.width);
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.globalAlpha = s.ink.opacity;
  const multiply = s.ink.mode === 'multiply';
  if (multiply) ctx.globalCompositeOperation = 'multiply';
  const pts = s.points;
  if (pts.length === 1) {
    ctx.beginPath();
    ctx.arc(pts[0][0], pts[0][1], ctx.lineWidth / 2, 0, Math.PI * 2);
    ctx.fill();
  } else if (from === 0) {
    ctx.beginPath();
    ctx.moveTo(pts[0][0], pts[0][1]);
    for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i][0], pts[i][1]);
    ctx.stroke();
  } else {
    ctx.beginPath();
    ctx.moveTo(pts[from - 1][0], pts[from - 1][1]);
    for (let i = from; i < pts.length; i++) ctx.lineTo(pts[i][0], pts[i][1]);
    ctx.stroke();
  }
  ctx.restore();
}

// ---- Pointer input ----------------------------------------------------------------

function isEraser(e) {
  return e.pointerType === 'eraser' || e.button === 5 || (e.buttons & 32) !== 0;
}

function pointIn(rec, e) {
  const box = rec.el.getBoundingClientRect();
  return [Math.round((e.clientX - box.left) * 100) / 100, Math.round((e.clientY - box.top) * 100) / 100];
}

// Touch pointers down on the pages: a finger that is one of several is a
// gesture, not ink.
const touches = new Set();
for (const type of ['pointerup', 'pointercancel']) document.addEventListener(type, (e) => touches.delete(e.pointerId), true);
// A stroke's pointer that comes up away from its page (a pointer the page
// could not capture) ends it too.
for (const type of ['pointerup', 'pointercancel']) {
  document.addEventListener(type, (e) => {
    if (!stroke || stroke.pointerId !== e.pointerId) return;
    endStroke(stroke);
    stroke = null;
  });
}

function attachPointer(rec) {
  const el = rec.overlay;
  el.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') touches.add(e.pointerId);
    if (!state || state.modal || e.button === 2) return;
    if (stroke && stroke.pointerId !== e.pointerId) {
      // A second pointer while a stroke is drawn. While a pen or the mouse
      // is down, a touch is the hand resting on the screen: not ink. A second
      // finger (a pinch) or a pen after a finger ends the stroke with what
      // was drawn.
      e.preventDefault();
      if (e.pointerType === 'touch' && stroke.pointerType !== 'touch') return;
      endStroke(stroke);
      stroke = null;
      if (e.pointerType === 'touch') return;
    }
    if (e.pointerType === 'touch' && touches.size > 1) return;
    try {
      el.setPointerCapture(e.pointerId);
    } catch (err) { /* a pointer the browser does not track (synthetic events) */ }
    const p = pointIn(rec, e);
    if (state.model.ink) {
      e.preventDefault();
      stroke = newStroke(rec, e, p, isEraser(e));
      rec.live.push(stroke);
      drawLive(rec.overlay.getContext('2d'), stroke, 0);
    } else {
      drag = { rec, pointerId: e.pointerId, x0: p[0], y0: p[1], x1: p[0], y1: p[1] };
    }
  });
  el.addEventListener('pointermove', (e) => {
    if (stroke && stroke.rec === rec && stroke.pointerId === e.pointerId) {
      if (e.buttons === 0 && e.pointerType !== 'touch') {
        // Its button came up where the page did not see it.
        endStroke(stroke);
        stroke = null;
        return;
      }
      const events = e.getCoalescedEvents ? e.getCoalescedEvents() : [e];
      const from = stroke.points.length;
      for (const c of events.length ? events : [e]) addPoint(stroke, pointIn(rec, c));
      // Opaque ink grows by its new segments; translucent ink is drawn anew.
      if (stroke.ink && stroke.ink.mode === 'copy' && stroke.ink.opacity >= 1) drawLive(rec.overlay.getContext('2d'), stroke, from);
      else drawOverlay(rec);
      pump(stroke);
    } else if (drag && drag.rec === rec && drag.pointerId === e.pointerId) {
      [drag.x1, drag.y1] = pointIn(rec, e);
      drawOverlay(rec);
    } else if (!e.buttons) {
      hover(rec, e);
    }
  });
  // Every way a stroke's pointer goes ends the stroke: up, cancelled (the
  // browser took it for a gesture), its capture lost.
  const end = (e) => {
    if (stroke && stroke.rec === rec && stroke.pointerId === e.pointerId) {
      const p = pointIn(rec, e);
      const last = stroke.points[stroke.points.length - 1];
      if (e.type === 'pointerup' && (p[0] !== last[0] || p[1] !== last[1])) addPoint(stroke, p);
      performance.mark('stroke-up', { startTime: e.timeStamp, detail: stroke.id });
      endStroke(stroke);
      stroke = null;
    } else if (drag && drag.rec === rec && drag.pointerId === e.pointerId) {
      const d = drag;
      drag = null;
      if (Math.hypot(d.x1 - d.x0, d.y1 - d.y0) < 3) act('/api/select', { doc: rec.doc, none: 1 });
      else act('/api/select', { doc: rec.doc, page: rec.page, x0: d.x0, y0: d.y0, x1: d.x1, y1: d.y1 });
      drawOverlay(rec);
    }
  };
  el.addEventListener('pointerup', end);
  el.addEventListener('pointercancel', end);
  el.addEventListener('lostpointercapture', end);
}

// The active tool sets the cursor as the pointer moves over a page; the host
// is asked now and then, not on every move.
let hoverAt = 0;
function hover(rec, e) {
  const now = performance.now();
  if (now - hoverAt < 250 || !state || state.modal) return;
  hoverAt = now;
  const p = pointIn(rec, e);
  const view = state.model.view;
  const box = view && view.pages.find((q) => q.page === rec.page);
  if (box) act('/api/hover', { doc: rec.doc, x: Math.round(box.x + p[0]), y: Math.round(box.y + p[1]) });
}

function drawCursor(cursor) {
  let css = 'default';
  if (cursor && cursor.system) css = cursor.system;
  else if (cursor && cursor.id) css = `url(/api/cursor?id=${cursor.id}) ${cursor.hotX} ${cursor.hotY}, crosshair`;
  if (state.model.ink && (!cursor || cursor.system === 'default')) css = 'crosshair';
  if (!state.model.ink && (!cursor || cursor.system === 'default')) css = 'text';
  $('viewport').style.cursor = css;
  document.body.dataset.cursor = cursor && cursor.id ? String(cursor.id) : css;
}

// ---- Progress and alerts ------------------------------------------------------------

// The host's progress of the operation running; once one has ended, how it
// ended is told once (not to a page opened after it).
let progressTold = null;   // the operation whose end was told last
function drawProgress(progress) {
  const running = !!progress && !progress.ended;
  $('progress').hidden = !running;
  $('progress').dataset.operation = running ? progress.id : '';
  $('progress-text').textContent = running ? progress.text : '';
  $('progress-bar').value = running ? progress.percent : 0;
  const ended = progress && progress.ended ? progress.id : 0;
  if (progressTold === null) progressTold = ended;
  if (ended === 0 || ended === progressTold) return;
  progressTold = ended;
  const title = (progress.title || progress.text).replace(/(\.\.\.|…)$/, '');
  showMessage(progress.cancelled ? `Cancelled: ${progress.text}` : `${title}: done.`);
}

let modalShown = 0;
function drawModal(modal) {
  $('modal').hidden = !modal;
  if (!modal || modal.id === modalShown) {
    if (!modal) modalShown = 0;
    return;
  }
  modalShown = modal.id;
  $('modal-caption').textContent = modal.caption || (modal.kind === 'confirm' ? 'Please confirm' : 'Scribova Host');
  $('modal-text').textContent = modal.text;
  const words = { ok: 'OK', cancel: 'Cancel', yes: 'Yes', no: 'No', retry: 'Retry' };
  $('modal-buttons').replaceChildren(...modal.answers.map((a) => {
    const b = Object.assign(document.createElement('button'), { textContent: words[a] || a });
    b.dataset.answer = a;
    b.addEventListener('click', () => act('/api/answer', { id: modal.id, answer: a }));
    return b;
  }));
  $('modal-buttons').firstChild.focus();
}

document.addEventListener('keydown', (e) => {
  if (state && state.modal && e.key === 'Escape') {
    const answers = state.modal.answers;
    act('/api/answer', { id: state.modal.id, answer: answers[answers.length - 1] });
  } else if (e.key === 'c' && e.ctrlKey && state && state.progress) {
    e.preventDefault();
    act('/api/cancel', {});
  }
});

// Ctrl+Z presses the host's Undo; Ctrl+Shift+Z and Ctrl+Y its Redo (greyed:
// nothing). Text fields and dialogs keep the keys for themselves.
function hostItemEnabled(name) {
  const items = (menus) => menus.flatMap((m) => m.items.flatMap((i) => [i, ...(i.submenu ? items([i.submenu]) : [])]));
  return !!state && items(state.model.ui.menus).some((i) => i.name === name && i.enabled);
}

document.addEventListener('keydown', (e) => {
  const key = e.key.toLowerCase();
  if (!(e.ctrlKey || e.metaKey) || e.altKey || (key !== 'z' && key !== 'y')) return;
  const t = e.target;
  if (t && (t.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(t.tagName))) return;
  if (!state || state.modal || (state.dialogs && state.dialogs.length)) return;
  e.preventDefault();
  const name = key === 'y' || e.shiftKey ? 'Redo' : 'Undo';
  if (hostItemEnabled(name)) act('/api/press', { name });
});

// ---- Document and view commands ----------------------------------------------------

function changeView(params) {
  const doc = activeDoc();
  if (doc) act('/api/view', { doc, ...params });
}

function step(delta) {
  const view = state && state.model.view;
  if (!view) return;
  const doc = state.model.docs.find((d) => d.id === view.doc);
  const by = view.layout === 'facing' ? 2 : 1;
  const page = Math.min(doc.pages - 1, Math.max(0, view.page + delta * by));
  if (page !== view.page) changeView({ page });
}

$('docs').addEventListener('change', (e) => act('/api/activate', { doc: e.target.value }));
$('open').addEventListener('click', () => $('picker').click());
$('picker').addEventListener('change', async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  const form = new FormData();
  form.append('file', file);
  showMessage(`Opening ${file.name}…`);
  try {
    await readReply(await fetch('/api/open', { method: 'POST', body: form }));
    showMessage('');
    sizeSent = false;
  } catch (err) { /* shown */ }
  e.target.value = '';
});
$('save').addEventListener('click', async () => {
  const doc = activeDoc();
  if (!doc) return;
  // What the page shows is what is saved: its strokes reach the host first.
  await strokesSent();
  try {
    await post('/api/save', { doc });
    showMessage('Saved.');
  } catch (e) {
    // The host's own words say why; a copy can still be saved.
    showMessage(`Not saved: ${e instanceof TypeError ? 'the host does not answer' : e.message}`, true);
    const saveAs = Object.assign(document.createElement('button'), { textContent: 'Save As…', title: 'Save a copy (download)' });
    saveAs.addEventListener('click', () => $('saveas').click());
    $('message').append(' ', saveAs);
  }
});
// The copy is fetched first, so that a copy the host cannot write says why.
$('saveas').addEventListener('click', async () => {
  const doc = activeDoc();
  if (!doc) return;
  await strokesSent();
  try {
    const response = await fetch(`/api/download?doc=${doc}`);
    if (response.headers.get('Content-Type') !== 'application/pdf') {
      const body = await response.json();
      takeReply(body);   // 202: an alert came up first
      throw new Error(body.error || 'an alert came up first');
    }
    const name = /filename="([^"]*)"/.exec(response.headers.get('Content-Disposition') || '')?.[1] || 'document.pdf';
    const url = URL.createObjectURL(await response.blob());
    const a = Object.assign(document.createElement('a'), { href: url, download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    showMessage(`${name} saved (downloaded).`);
  } catch (e) {
    showMessage(`Not saved: ${e instanceof TypeError ? 'the host does not answer' : e.message}`, true);
  }
});
$('close').addEventListener('click', async () => {
  await strokesSent();
  const doc = state && state.model.docs.find((d) => d.id === activeDoc());
  if (!doc) return;
  if (doc.modified && !window.confirm(`Close ${doc.name} without saving its changes?`)) return;
  act('/api/close', { doc: doc.id });
});
$('cancel').addEventListener('click', () => act('/api/cancel', {}));
$('prev').addEventListener('click', () => step(-1));
$('next').addEventListener('click', () => step(1));
$('pageno').addEventListener('change', (e) => {
  const n = parseInt(e.target.value, 10);
  if (n >= 1) changeView({ page: n - 1 });
});
const zooms = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
$('zoomin').addEventListener('click', () => {
  const z = state.model.view.zoom;
  changeView({ zoom: zooms.find((v) => v > z + 1e-6) || z });
});
$('zoomout').addEventListener('click', () => {
  const z = state.model.view.zoom;
  changeView({ zoom: [...zooms].reverse().find((v) => v < z - 1e-6) || z });
});
$('rotate').addEventListener('click', () => changeView({ rotate: (state.model.view.rotation + 90) % 360 }));
$('layout').addEventListener('change', (e) => changeView({ layout: e.target.value }));

let wheel = 0;
$('viewport').addEventListener('wheel', (e) => {
  e.preventDefault();
  wheel += e.deltaY;
  if (Math.abs(wheel) >= 100) {
    step(Math.sign(wheel));
    wheel = 0;
  }
}, { passive: false });
$('viewport').addEventListener('keydown', (e) => {
  if (e.key === 'PageDown' || e.key === 'ArrowDown') step(1);
  else if (e.key === 'PageUp' || e.key === 'ArrowUp') step(-1);
  else if (e.key === 'Home') changeView({ page: 0 });
});

// The page carries the state it was made with; a page made before the host
// published anything asks for it.
function firstState() {
  const el = $('first-state');
  const s = el ? JSON.parse(el.textContent) : null;
  if (s && s.model && s.model.docs) return Promise.resolve(s);
  return fetch('/api/state').then((r) => r.json());
}

firstState().then((s) => {
  apply(s);
  if (!sizeSent) sendSize();
  poll();
});
