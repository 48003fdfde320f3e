// Pen strokes on their way to the host. Each stroke has an id of its own
// (this page's client id and a number) and goes in numbered batches: the
// pen-down, moves, the pen-up, each with at most kBatchPoints points as
// plain text ("x,y;x,y" in page-picture pixels). While the pen is down one
// batch is on its way at a time (points that come meanwhile go with the
// next); once it is up, what is left goes at once, even while a move is on
// its way (the host takes a stroke's batches in their order).
//
// A batch the host could not take is sent again, in order, after a pause:
// while an alert or a dialog waits for the user (the host says "later"), or
// for a while when the host does not answer. Any other refusal is shown and
// the stroke's live ink goes. The host never takes a batch twice. A pen
// that rests still says now and then that its stroke is alive (the host ends
// a stroke it hears nothing of for a while); when the page goes (a reload, a
// closed tab), what the host has not taken goes as beacons, the pen-up last.
'use strict';

const kBatchPoints = 1000;
const kBeatMs = 3000;
const kNetworkTries = 8;
const penClient = Math.random().toString(36).slice(2);
const strokesOut = new Set();   // strokes with batches the host has not taken
let strokeCount = 0;

function newStroke(rec, e, p, eraser) {
  const s = {
    id: ++strokeCount, rec, pointerId: e.pointerId, pointerType: e.pointerType, end: eraser ? 'eraser' : 'tip',
    ink: eraser ? null : state.model.ink, points: [p], queue: [p], outbox: [], nextN: 0, ended: false, upCut: false,
    retrying: false, tries: 0, wait: 0, done: false, held: false, failed: false, lastSent: performance.now(),
  };
  s.key = `${penClient}-${s.id}`;
  s.beat = setInterval(() => beat(s), kBeatMs);
  strokesOut.add(s);
  pump(s);
  return s;
}

function addPoint(s, p) {
  s.points.push(p);
  s.queue.push(p);
}

function endStroke(s) {
  if (s.ended) return;
  s.ended = true;
  clearInterval(s.beat);
  pump(s);
}

function beat(s) {
  if (s.ended || s.outbox.length || performance.now() - s.lastSent < kBeatMs / 2) return;
  s.outbox.push({ n: s.nextN++, phase: 'move', body: '' });
  pump(s);
}

// The points waiting become batches; once the pen is up, the last batch
// never sent carries the pen-up.
function cut(s) {
  while (s.queue.length) {
    const pts = s.queue.splice(0, kBatchPoints);
    s.outbox.push({ n: s.nextN, phase: s.nextN === 0 ? 'down' : 'move', body: pts.map((q) => `${q[0]},${q[1]}`).join(';') });
    s.nextN++;
  }
  if (!s.ended || s.upCut) return;
  s.upCut = true;
  const last = s.outbox[s.outbox.length - 1];
  if (last && last.phase === 'move' && !last.sent) last.phase = 'up';
  else s.outbox.push({ n: s.nextN++, phase: 'up', body: '' });
}

function pump(s) {
  if (s.failed) return;
  if (s.ended || !s.outbox.some((b) => b.inFlight)) cut(s);
  const together = s.ended && !s.retrying;
  for (const b of s.outbox) {
    if (b.inFlight) {
      if (together) continue;
      return;
    }
    if (s.wait) return;
    send(s, b);
    if (!together) return;
  }
}

function penUrl(s, b) {
  const params = { doc: s.rec.doc, page: s.rec.page, phase: b.phase, end: s.end, stroke: s.key, n: b.n, ui: uiHeld };
  return `/api/pen?${new URLSearchParams(params)}`;
}

async function readPenReply(response) {
  const type = response.headers.get('Content-Type') || '';
  const body = type.startsWith('application/json') ? await response.json() : null;
  if (!response.ok) return { ok: false, later: !!(body && body.later), error: (body && body.error) || response.statusText };
  takeReply(body);
  return { ok: true, body };
}

async function send(s, b) {
  b.inFlight = true;
  b.sent = true;
  s.lastSent = performance.now();
  const request = fetch(penUrl(s, b), { method: 'POST', body: b.body, headers: { 'Content-Type': 'text/plain' } })
    .then(readPenReply)
    .catch(() => ({ ok: false, network: true, error: 'the host does not answer' }));
  // The pen-up's reply brings the host's drawing of the stroke: the page
  // waits for it rather than ask for the same picture.
  if (b.phase === 'up') s.rec.upReply = request.then(() => {});
  const r = await request;
  b.inFlight = false;
  if (s.failed) return;
  if (r.ok) {
    s.outbox.splice(s.outbox.indexOf(b), 1);
    s.tries = 0;
    if (b.phase === 'up') {
      s.held = !!(r.body && r.body.held);
      finishStroke(s, true);
    }
    pump(s);
    return;
  }
  if (!r.later && !(r.network && s.tries < kNetworkTries)) {
    failStroke(s, r.error);
    return;
  }
  s.tries++;
  s.retrying = true;
  if (!s.wait) {
    s.wait = setTimeout(() => {
      s.wait = 0;
      pump(s);
    }, Math.min(2000, 250 * s.tries));
  }
}

function failStroke(s, why) {
  s.failed = true;
  s.outbox = [];
  clearInterval(s.beat);
  showMessage(`A stroke could not be written: ${why}`, true);
  finishStroke(s, false);
}

// The stroke's live ink stays until the page picture shows the host's
// drawing of it: a held stroke's until the host has drawn it.
function finishStroke(s, drawn) {
  if (s.done) return;
  s.done = true;
  strokesOut.delete(s);
  s.held = drawn && s.held && (state.model.heldStrokes || []).includes(s.key);
  s.doneSeq = drawn ? state.model.damage.seq : -1;
  document.body.dataset.strokes = String(Number(document.body.dataset.strokes || 0) + 1);
  refresh(s.rec);
}

// As a state is applied: held strokes the host has drawn by then show in
// the pictures from this state's damage on.
function releaseHeld(next) {
  const held = next.model.heldStrokes || [];
  for (const rec of pages.values()) {
    for (const s of rec.live) {
      if (!s.held || held.includes(s.key)) continue;
      s.held = false;
      s.doneSeq = next.model.damage.seq;
    }
  }
}

// Resolves once the host has taken (or refused) every stroke whose pen is up.
function strokesSent() {
  return new Promise((resolve) => {
    const check = () => ([...strokesOut].some((s) => s.ended) ? setTimeout(check, 30) : resolve());
    check();
  });
}

window.addEventListener('pagehide', () => {
  for (const s of strokesOut) {
    if (s.failed) continue;
    s.ended = true;
    clearInterval(s.beat);
    cut(s);
    for (const b of s.outbox) navigator.sendBeacon(penUrl(s, b), b.body);
  }
});
