// Live ink: strokes the host has not drawn yet, drawn on a page's overlay
// with the collector's drawing attributes (a highlighter's raster operation
// multiplies, an eraser's paints white). A stroke is drawn as quadratic
// curves through the midpoints between its points, smooth at any rate of
// points. While its pointer is down the stroke's last piece (from the last
// midpoint to the pointer) and the points the browser predicts are drawn on
// a layer of their own, redrawn at every move: a prediction never stays on
// the page, and the host never hears of one.
'use strict';

function inkStyle(ctx, ink) {
  const colour = ink.mode === 'white' ? '#ffffff' : ink.color;
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.lineWidth = Math.max(1, ink.width);
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.globalAlpha = ink.opacity;
  if (ink.mode === 'multiply') ctx.globalCompositeOperation = 'multiply';
}

function midpoint(a, b) {
  return [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
}

// Traces pieces first..last of the smooth path through pts: piece 0 runs from
// the first point to the first midpoint, piece i from midpoint i-1 round
// point i to midpoint i.
function tracePieces(ctx, pts, first, last) {
  const start = first === 0 ? pts[0] : midpoint(pts[first - 1], pts[first]);
  ctx.moveTo(start[0], start[1]);
  for (let i = first; i <= last; i++) {
    const m = midpoint(pts[i], pts[i + 1]);
    if (i === 0) ctx.lineTo(m[0], m[1]);
    else ctx.quadraticCurveTo(pts[i][0], pts[i][1], m[0], m[1]);
  }
}

// Draws a live stroke: all of it (from 0), or the pieces its points from the
// from-th on complete. A stroke whose pointer is still down (ended false)
// leaves its last piece to drawAhead.
function drawLive(ctx, s, from) {
  const pts = s.points;
  if (!s.ink || pts.length === 0) return;
  ctx.save();
  inkStyle(ctx, s.ink);
  ctx.beginPath();
  if (pts.length === 1) {
    if (from === 0) ctx.arc(pts[0][0], pts[0][1], ctx.lineWidth / 2, 0, Math.PI * 2);
    ctx.fill();
  } else {
    const first = from === 0 ? 0 : Math.max(0, from - 1);
    if (first <= pts.length - 2) tracePieces(ctx, pts, first, pts.length - 2);
    if (s.ended !== false) ctx.lineTo(pts[pts.length - 1][0], pts[pts.length - 1][1]);
    ctx.stroke();
  }
  ctx.restore();
}

// The layer over the overlay for the piece of a stroke still being drawn.
function aheadLayer(rec) {
  if (!rec.ahead) {
    rec.ahead = document.createElement('canvas');
    rec.ahead.className = 'ahead';
    rec.el.append(rec.ahead);
  }
  const c = rec.ahead;
  if (c.width !== rec.overlay.width || c.height !== rec.overlay.height) {
    c.width = rec.overlay.width;
    c.height = rec.overlay.height;
    c.style.width = rec.overlay.style.width;
    c.style.height = rec.overlay.style.height;
  }
  const ctx = c.getContext('2d');
  ctx.setTransform(c.width / Math.max(1, rec.width), 0, 0, c.height / Math.max(1, rec.height), 0, 0);
  ctx.clearRect(0, 0, rec.width, rec.height);
  return ctx;
}

// The stroke's last piece and, after it, the points predicted (page pixels).
function drawAhead(rec, s, predicted) {
  const ctx = aheadLayer(rec);
  const pts = s.points;
  if (!s.ink || pts.length < 2) return;
  ctx.save();
  inkStyle(ctx, s.ink);
  ctx.beginPath();
  const from = midpoint(pts[pts.length - 2], pts[pts.length - 1]);
  ctx.moveTo(from[0], from[1]);
  for (const p of [pts[pts.length - 1], ...predicted]) ctx.lineTo(p[0], p[1]);
  ctx.stroke();
  ctx.restore();
}

function clearAhead(rec) {
  if (rec.ahead) rec.ahead.getContext('2d').clearRect(0, 0, rec.width, rec.height);
}
