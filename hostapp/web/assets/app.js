// The host's browser front end. It shows the model the host publishes
// (GET /api/state) and sends the user's actions back (POST /api/...); the
// host does all the work. Page pictures come from the host at the view's
// zoom and rotation and are patched where the host says pages changed.
'use strict';

const $ = (id) => document.getElementById(id);

let state = null;        // the last state the host published
let version = 0;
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
  if (model.view && (vp.clientWidth !== model.view.width || vp.clientHeight !== model.view.height)) {
    // Another tab may have set the host's view to its own size.
    if (!sizeSent.startsWith(`${model.view.doc}:${model.view.width}x${model.view.height}`)) sizeSent = '';
    sendSize();
  }
  drawThumbs(model);
  drawFound(model);
  drawCursor(model.cursor);
  drawProgress(next.progress);
  drawDialogs(next.dialogs);
  fitDialogs();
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
  for (const id of ['save', 'saveas', 'close', 'prev', 'next', 'zoomin', 'zoomout', 'zoom', 'rotate', 'layout', 'pageno',
    'find-button', 'thumbs-button'])
    $(id).disabled = none;
  const view = model.view;
  const doc = model.docs.find((d) => d.id === activeDoc());
  const count = String(doc ? doc.pages : 0);
  if ($('pagecount').textContent !== count) {
    $('pagecount').textContent = count;
    requestAnimationFrame(fitBar);   // the row's length changed
  }
  if (view) {
    if (document.activeElement !== $('pageno')) $('pageno').value = view.page + 1;
    const percent = Math.round(view.zoom * 100) + '%';
    $('zoom').textContent = percent;
    $('zoom').setAttribute('aria-label', `Zoom ${percent}${view.fit !== 'none' ? `, fit ${view.fit}` : ''}: choose a zoom or a fit`);
    for (const b of document.querySelectorAll('#zoom-panel [data-fit]')) b.setAttribute('aria-pressed', String(b.dataset.fit === view.fit));
    $('layout').value = view.layout;
    $('pageno').setAttribute('aria-label', `Page number, of ${doc ? doc.pages : 0}`);
  }
  document.title = doc ? `${doc.name}${doc.modified ? ' *' : ''} - Scribova Host` : 'Scribova Host';
}

// ---- The page view ---------------------------------------------------------------

function viewKey(view) {
  return `${view.doc}:${view.zoom}:${view.rotation}`;
}

// A page's element: its picture (at the screen's pixel ratio) with an
// overlay for the selection, live ink and found text. At another zoom the
// element is kept, its old picture stretched, until the new one is drawn.
// The picture is put together on a canvas that is not shown (the host's
// whole page, then the parts it redrew) and shown as a bitmap: a large
// canvas of pixels on the screen slows the browser's scrolling several times.
function pageRecord(view, p) {
  let rec = pages.get(p.page);
  const key = viewKey(view);
  const scale = pictureScaleFor(p.width, p.height);
  if (rec && rec.key === key && rec.width === p.width && rec.height === p.height && rec.scale === scale) return rec;
  if (!rec || rec.doc !== view.doc) {
    if (rec) rec.el.remove();
    const el = document.createElement('div');
    el.className = 'page';
    el.dataset.page = p.page;
    el.setAttribute('role', 'img');
    const picture = document.createElement('canvas');
    const screen = document.createElement('canvas');
    const overlay = document.createElement('canvas');
    picture.className = 'picture';
    screen.className = 'screen';
    overlay.className = 'overlay';
    overlay.width = overlay.height = 0;   // sized when something is drawn on it
    el.append(picture, screen, overlay);
    rec = { el, picture, screen, overlay, doc: view.doc, page: p.page, seq: -1, loading: null, live: [], presented: 0 };
    picture.width = Math.round(p.width * scale);
    picture.height = Math.round(p.height * scale);
    attachPointer(rec);
    // The overlay is sized before the pen code draws on it.
    el.addEventListener('pointerdown', () => sizeOverlay(rec), { capture: true });
    pages.set(p.page, rec);
    $('sheet').append(el);
  }
  Object.assign(rec, { key, scale, width: p.width, height: p.height, seq: -1, refused: null });
  const patches = [...rec.el.querySelectorAll('canvas.patch')];
  if (patches.length) present(rec).then(() => patches.forEach((c) => c.remove()));
  rec.el.setAttribute('aria-label', `Page ${p.page + 1}`);
  for (const c of [rec.el, rec.picture, rec.screen, rec.overlay]) {
    c.style.width = p.width + 'px';
    c.style.height = p.height + 'px';
  }
  if (rec.overlay.width) sizeOverlay(rec, true);
  return rec;
}

function sizeOverlay(rec, again) {
  const ratio = window.devicePixelRatio || 1;
  const w = Math.round(rec.width * ratio), h = Math.round(rec.height * ratio);
  if (!again && rec.overlay.width === w && rec.overlay.height === h) return;
  rec.overlay.width = w;
  rec.overlay.height = h;
  rec.overlay.getContext('2d').setTransform(ratio, 0, 0, ratio, 0, 0);
  rec.overlayDrawn = true;
}

// The page came with <img> elements of the pictures it shows first, which
// the browser loaded along with the scripts: one that shows this page at
// this view is used (once) instead of asking again. They are coarser than
// the screen (quicker to render): shown stretched until the sharp one comes.
function findFirstPicture(rec, view) {
  return [...document.querySelectorAll('img.first-picture')].find((i) => Number(i.dataset.doc) === view.doc &&
    Number(i.dataset.page) === rec.page && Number(i.dataset.rotation) === view.rotation &&
    Math.abs(Number(i.dataset.zoom) - view.zoom) < 1e-9);
}

function sharp(rec, img) {
  return Math.abs(Number(img.dataset.scale) - rec.scale) < 1e-9;
}

function showCoarse(rec, img) {
  rec.picture.getContext('2d').drawImage(img, 0, 0, rec.picture.width, rec.picture.height);
  present(rec).then(() => {
    if (!rec.marked) rec.marked = performance.mark('page-shown', { detail: rec.page });
  });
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

// Draws a whole picture, pixel for pixel (the host's picture may be a pixel
// larger, its edges rounded outwards), the canvas made the page's size first.
function drawWhole(rec, image) {
  const w = Math.round(rec.width * rec.scale), h = Math.round(rec.height * rec.scale);
  if (rec.picture.width !== w || rec.picture.height !== h) {
    rec.picture.width = w;
    rec.picture.height = h;
  }
  const ctx = rec.picture.getContext('2d');
  if (image instanceof ImageData) ctx.putImageData(image, 0, 0);
  else ctx.drawImage(image, 0, 0);
}

// Shows the picture as it is now on its canvas; resolves once it does (a
// later call supersedes an earlier one still on its way).
async function present(rec) {
  const turn = ++rec.presented;
  const bitmap = await createImageBitmap(rec.picture);
  if (turn !== rec.presented) {
    bitmap.close();
    return;
  }
  rec.screen.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
}

// A part the host redrew shows at once as a small canvas over the picture
// (making the whole picture's bitmap anew takes a while); the parts are
// merged into it once the page rests.
function showPatch(rec, image, x, y) {
  const c = document.createElement('canvas');
  c.className = 'patch';
  c.width = image.width;
  c.height = image.height;
  if (image instanceof ImageData) c.getContext('2d').putImageData(image, 0, 0);
  else c.getContext('2d').drawImage(image, 0, 0);
  Object.assign(c.style, { left: `${x / rec.scale}px`, top: `${y / rec.scale}px`, width: `${c.width / rec.scale}px`, height: `${c.height / rec.scale}px` });
  rec.el.insertBefore(c, rec.overlay);
  clearTimeout(rec.mergeTimer);
  rec.mergeTimer = setTimeout(() => {
    const patches = [...rec.el.querySelectorAll('canvas.patch')];
    present(rec).then(() => patches.forEach((p) => p.remove()));
  }, 800);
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
  if (!sharp(rec, img)) return showCoarse(rec, img);
  drawWhole(rec, img);
  present(rec);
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

// A damaged part in the picture's own pixels.
function scaledClip(rec, d) {
  const s = rec.scale;
  return { x0: Math.floor(d.x0 * s), y0: Math.floor(d.y0 * s), x1: Math.ceil(d.x1 * s), y1: Math.ceil(d.y1 * s) };
}

function attachedPicture(rec, view, d) {
  const p = attached.get(d.seq);
  const clip = scaledClip(rec, d);
  if (!p || p.doc !== view.doc || p.page !== rec.page || p.rotation !== view.rotation || Math.abs(p.zoom - view.zoom) > 1e-9 ||
      Math.abs((p.scale || 1) - rec.scale) > 1e-9 || p.x0 !== clip.x0 || p.y0 !== clip.y0) return null;
  attached.delete(d.seq);
  return p.image;
}

// A picture sent as plain pixels: its box (four 32-bit integers), then RGBA rows.
function plainPixels(buffer) {
  const box = new DataView(buffer, 0, 16);
  const x0 = box.getInt32(0, true), y0 = box.getInt32(4, true), x1 = box.getInt32(8, true), y1 = box.getInt32(12, true);
  const image = new ImageData(new Uint8ClampedArray(buffer, 16), x1 - x0, y1 - y0);
  image.x0 = x0;
  image.y0 = y0;
  return image;
}

async function fetchPicture(rec, view, clip) {
  const first = clip ? null : takeFirstPicture(rec, view);
  if (first && await loaded(first)) {
    if (sharp(rec, first)) return first;
    showCoarse(rec, first);
  }
  // Whole pictures are asked for a few at a time, those in the window first.
  if (!clip && !await pictureTurn(rec)) return null;
  // Plain pixels: a large PNG takes the host longer to make than the page to render.
  let url = `/api/page?doc=${view.doc}&page=${rec.page}&zoom=${view.zoom}&rotation=${view.rotation}&scale=${rec.scale}&format=rgba`;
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
    const type = response.headers.get('Content-Type');
    if (response.status !== 200) return null;
    if (type === 'image/png') return await createImageBitmap(await response.blob());   // rendered before
    if (type !== 'application/octet-stream') return null;
    return plainPixels(await response.arrayBuffer());
  } catch (e) {
    return null;
  } finally {
    if (!clip) pictureDone();
  }
}

// Whether a change of the document published after the page's picture may
// have reached the page where the host did not say (it was out of view).
function changedElsewhere(rec, damage, view) {
  return damage.rects.some((d) => d.page === -1 && d.doc === view.doc && d.seq > rec.seq && (rec.page < d.first || rec.page > d.last));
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
      if (!view || viewKey(view) !== rec.key || pages.get(rec.page) !== rec || rec.refused) break;
      const key = rec.key, scale = rec.scale;
      const current = () => rec.key === key && rec.scale === scale && pages.get(rec.page) === rec;
      const damage = state.model.damage;
      const ctx = rec.picture.getContext('2d');
      const mine = damage.rects.filter((d) => d.doc === view.doc && d.page === rec.page && d.seq > rec.seq);
      const complete = damage.rects.length === 0 || damage.rects[0].seq <= rec.seq + 1;
      const elsewhere = changedElsewhere(rec, damage, view);
      // A page out of the window that only may have changed is asked for
      // again once it shows (not at once: the pen's next stroke would wait
      // behind it).
      if (elsewhere && rec.seq >= 0 && complete && !rec.shown && !mine.length) break;
      if (rec.seq < 0 || !complete || elsewhere) {
        const seq = damage.seq;
        const image = await fetchPicture(rec, view);
        if (!current()) break;
        if (image) {
          drawWhole(rec, image);
          await present(rec);
          for (const p of rec.el.querySelectorAll('canvas.patch')) p.remove();
          rec.seq = seq;
        } else {
          missed = pages.get(rec.page) === rec;
        }
      } else if (mine.length) {
        const seq = damage.seq;
        const images = await Promise.all(mine.map(async (d) => await attachedPicture(rec, view, d) || fetchPicture(rec, view, scaledClip(rec, d))));
        if (!current()) break;
        images.forEach((image, i) => {
          const clip = scaledClip(rec, mine[i]);
          const x = image && image.x0 !== undefined ? image.x0 : Math.max(0, clip.x0);
          const y = image && image.y0 !== undefined ? image.y0 : Math.max(0, clip.y0);
          if (image instanceof ImageData) ctx.putImageData(image, x, y);
          else if (image) ctx.drawImage(image, x, y);
          if (image) showPatch(rec, image, x, y);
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
    if (rec.seq >= 0) {
      if (!rec.marked) rec.marked = performance.mark('page-shown', { detail: rec.page });
      if (rec.shownKey !== rec.key) {
        rec.shownKey = rec.key;
        performance.mark('picture-shown', { detail: { page: rec.page, key: rec.key } });
      }
    }
    for (const s of rec.live) if (s.done && !s.held && s.doneSeq >= 0 && s.doneSeq <= rec.seq) performance.mark('stroke-shown', { detail: s.id });
    rec.live = rec.live.filter((s) => !s.done || s.held || s.doneSeq > rec.seq);
    drawOverlay(rec);
    // (For tests: the change the pages in the window show, the oldest.)
    const shown = state.model.view ? state.model.view.pages.map((p) => pages.get(p.page)).filter((r) => r) : [];
    document.body.dataset.drawn = String(shown.length ? Math.min(...shown.map((r) => r.seq)) : rec.seq);
  })();
  return run.done;
}

function drawView(model) {
  const view = model.view;
  if (!view) {
    for (const rec of pages.values()) rec.el.remove();
    pages.clear();
    $('sheet').style.height = '0';
    return;
  }
  placeSheet(view);
  updatePages();
}

// The overlay shows the text selection, found text and the live ink of
// strokes the host has not drawn yet. It has pixels only while it shows any.
function drawOverlay(rec) {
  const box = state.model.view && state.model.view.pages.find((q) => q.page === rec.page);
  const mine = activeDoc() === rec.doc;
  const selection = mine ? state.model.selection.filter((s) => s.page === rec.page) : [];
  const live = box && mine ? state.model.live : [];
  const found = foundOn(rec);
  const dragging = drag && drag.rec === rec;
  if (!selection.length && !live.length && !found.length && !rec.live.length && !dragging) {
    if (rec.overlayDrawn) {
      rec.overlay.getContext('2d').clearRect(0, 0, rec.overlay.width, rec.overlay.height);
      rec.overlayDrawn = false;
    }
    return;
  }
  sizeOverlay(rec);
  rec.overlayDrawn = true;
  const ctx = rec.overlay.getContext('2d');
  ctx.clearRect(0, 0, rec.width, rec.height);
  drawFoundOn(ctx, found);
  ctx.fillStyle = 'rgba(40, 110, 220, 0.3)';
  for (const s of selection) {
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
  for (const h of live) {
    const points = [];
    for (let i = 0; i + 1 < h.points.length; i += 2) points.push([h.points[i] - box.x, h.points[i + 1] - box.y]);
    drawLive(ctx, { ink: h, points }, 0);
  }
  for (const s of rec.live) drawLive(ctx, s, 0);
  if (dragging) {
    ctx.strokeStyle = 'rgba(40, 110, 220, 0.8)';
    ctx.setLineDash([4, 3]);
    ctx.strokeRect(drag.x0, drag.y0, drag.x1 - drag.x0, drag.y1 - drag.y0);
    ctx.setLineDash([]);
  }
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
    if (stroke && stroke.pointerId === e.pointerId) strokeOver(false);
  });
}

// The stroke's pointer is up: the host gets all of it, and the whole stroke
// stays on the overlay until the host's picture of it comes. A finger's
// stroke that turned into a gesture (dropped) is never written.
function strokeOver(dropped) {
  const s = stroke;
  stroke = null;
  if (dropped) dropStroke(s);
  else endStroke(s);
  clearAhead(s.rec);
  drawOverlay(s.rec);
}

// Pen, mouse and fingers: a pen or the mouse always uses the current tool.
// A finger does too while fingers draw (touchModel); otherwise it is left to
// the browser, which scrolls. While a pen or the mouse is down every touch
// is the hand resting on the screen, and is ignored.
function attachPointer(rec) {
  const el = rec.overlay;
  el.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') touches.add(e.pointerId);
    notePointer(e);
    if (!state || state.modal || e.button === 2) return;
    // (A pointer pressed again whose lift the page missed ends its stroke.)
    if (stroke && stroke.pointerId === e.pointerId) strokeOver(false);
    if (stroke) {
      e.preventDefault();
      if (e.pointerType === 'touch' && stroke.pointerType !== 'touch') return;
      // A second finger turns a finger's stroke into a gesture; a pen after
      // a finger finds that the finger was a resting hand. The finger's
      // stroke goes unwritten; the mouse's stroke ends with what it drew.
      strokeOver(stroke.pointerType === 'touch');
      if (e.pointerType === 'touch') return;
    }
    if (e.pointerType === 'touch' && (touches.size > 1 || !fingersDraw())) return;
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
      drag = { rec, pointerId: e.pointerId, pointerType: e.pointerType, x0: p[0], y0: p[1], x1: p[0], y1: p[1] };
    }
  });
  el.addEventListener('pointermove', (e) => {
    if (stroke && stroke.rec === rec && stroke.pointerId === e.pointerId) {
      if (e.buttons === 0 && e.pointerType !== 'touch') {
        // Its button came up where the page did not see it.
        strokeOver(false);
        return;
      }
      // Every point the pointer passed through since the last event goes
      // to the host; the points predicted past it are only drawn.
      const events = e.getCoalescedEvents ? e.getCoalescedEvents() : [e];
      const from = stroke.points.length;
      for (const c of events.length ? events : [e]) addPoint(stroke, pointIn(rec, c));
      // Opaque ink grows by its new pieces; translucent ink is drawn anew.
      if (stroke.ink && stroke.ink.mode === 'copy' && stroke.ink.opacity >= 1) drawLive(rec.overlay.getContext('2d'), stroke, from);
      else drawOverlay(rec);
      const predicted = e.getPredictedEvents ? e.getPredictedEvents().map((c) => pointIn(rec, c)) : [];
      drawAhead(rec, stroke, predicted);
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
      strokeOver(false);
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

// The plug-in's dialogs are laid out in dialog units for a desktop screen:
// on a smaller one they are scaled down to fit.
function fitDialogs() {
  for (const dlg of document.querySelectorAll('#dialogs .dlg')) {
    dlg.style.transform = '';
    const s = Math.min(1, (innerWidth - 12) / dlg.offsetWidth, (innerHeight - 12) / dlg.offsetHeight);
    if (s < 1) dlg.style.transform = `translate(-50%, -50%) scale(${s})`;
  }
}
window.addEventListener('resize', fitDialogs);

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
  pageView.sent = null;
  if (doc) postView({ doc, ...params }).catch(() => {});
}

function openFile() {
  $('picker').click();
}

async function save() {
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
}

$('docs').addEventListener('change', (e) => act('/api/activate', { doc: e.target.value }));
$('open').addEventListener('click', openFile);
$('picker').addEventListener('change', async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  const form = new FormData();
  form.append('file', file);
  showMessage(`Opening ${file.name}…`);
  try {
    await readReply(await fetch('/api/open', { method: 'POST', body: form }));
    showMessage('');
    sizeSent = '';
    sendSize();
  } catch (err) { /* shown */ }
  e.target.value = '';
});
$('save').addEventListener('click', save);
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
  if (n >= 1) goToPage(n - 1);
});
$('pageno').addEventListener('focus', (e) => e.target.select());
$('zoomin').addEventListener('click', () => zoomStep(1));
$('zoomout').addEventListener('click', () => zoomStep(-1));
for (const b of document.querySelectorAll('#zoom-panel [data-fit]')) b.addEventListener('click', () => fit(b.dataset.fit));
$('zoom-panel').querySelector('.zoom-levels').append(...zoomSteps.map((z) => {
  const b = Object.assign(document.createElement('button'), { className: 'tb labelled', textContent: `${Math.round(z * 100)}%` });
  b.addEventListener('click', () => zoomTo(z));
  return b;
}));
$('rotate').addEventListener('click', () => changeView({ rotate: (state.model.view.rotation + 90) % 360 }));
$('layout').addEventListener('change', (e) => changeView({ layout: e.target.value }));
for (const panel of document.querySelectorAll('#zoom-panel, #menu-panel'))
  panel.addEventListener('click', (e) => { if (e.target.closest('button')) closePopups(); });

// The page carries the state it was made with; a page made before the host
// published anything asks for it.
function firstState() {
  const el = $('first-state');
  const s = el ? JSON.parse(el.textContent) : null;
  if (s && s.model && s.model.docs) return Promise.resolve(s);
  return fetch('/api/state').then((r) => r.json());
}

initBar();
initDialogHolds();
initPageView();
initTouch();
initFind();
initThumbs();
initKeys();
firstState().then((s) => {
  apply(s);
  sendSize();
  poll();
});
