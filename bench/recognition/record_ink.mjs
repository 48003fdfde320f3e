// Records handwriting through the browser front end, as a user writes it:
// a blank page opened in the real host's "serve" and Debian's chromium, the
// black pen picked, and phrases written line by line with real pointer
// input through the DevTools protocol (the mouse, a pen with pressure and
// tilt, or a finger), in the strokes one of the benchmark's hands draws
// (hand_strokes). Each stroke moves at a speed of its own, slowing into its
// corners, its events 8 to 16 ms apart; the hand trembles a little, each
// line slopes by up to 3 degrees and lines come in mixed sizes. The
// browser's sampling and coalescing and the front end's point handling
// shape the ink on its way; the page is saved through the front end.
//
// usage: node bench/recognition/record_ink.mjs OUT_DIR [PHRASES] [--kinds mouse,pen,touch,direct]
//        [--hands dkg,script] [--lines N] [--first K] [--seed S]
// (bench/recognition/record_ink.sh builds what it needs and runs it.)
// Writes OUT_DIR/KIND-HAND.pdf and beside it KIND-HAND.txt, the phrases in
// the order written, one a line. Prints, per file, how the ink changed on
// its way: the generator's points per stroke, the events sent, the points
// saved, and how far the saved points lie from the path the pointer took.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { startServer, launchBrowser, cleanup, buildDir, scratch, annots, fixtures, hostApi } from '../../tests/web/harness.mjs';
import { openPage, pressButton, strokeCount } from '../../tests/web/page_helpers.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
};
const kinds = option('--kinds', 'mouse,pen').split(',');
const handNames = option('--hands', 'dkg,script').split(',');
const lineCount = Number(option('--lines', 10));
const firstLine = Number(option('--first', 0));
const seed = Number(option('--seed', 1));
const [outDir, phraseFile = path.join(path.dirname(new URL(import.meta.url).pathname), 'phrases.txt')] = args;
if (!outDir) {
  console.error('usage: record_ink.mjs OUT_DIR [PHRASES] [--kinds mouse,pen,touch,direct] [--hands dkg,script] [--lines N] [--first K] [--seed S]');
  process.exit(2);
}
if (path.basename(phraseFile) === 'sealed.txt') {
  console.error('sealed.txt is for the one reported run of the reader, not for recording');
  process.exit(2);
}
const phrases = readFileSync(phraseFile, 'utf8').split('\n').map((l) => l.replace(/\r$/, '')).filter((l) => l)
  .slice(firstLine, firstLine + lineCount);

// Letter paper; picture pixels at 100% are points, y down.
const kPageWidth = 612;
const kPageHeight = 792;
const kSizes = [13, 17, 22];

// A small seeded generator (mulberry32), so that a run can be repeated.
function randomFrom(s) {
  let a = s >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const uniform = (lo, hi) => lo + (hi - lo) * next();
  const gauss = () => Math.sqrt(-2 * Math.log(1 - next())) * Math.cos(2 * Math.PI * next());
  return { next, uniform, gauss };
}

// The hand's strokes for one phrase: page points, baseline from (0, 0), y up.
function handStrokes(hand, text, size, phraseSeed) {
  const tool = path.join(buildDir, 'bin', 'hand_strokes');
  const out = execFileSync(tool, [hand, '--size', String(size), '--seed', String(phraseSeed)], { input: `${text}\n`, encoding: 'utf8' });
  return JSON.parse(out.trim().split('\n')[0]);
}

// How a device writes: its speed in letter sizes a second, its tremor, its
// pointer events.
// "direct" is no device: the hand's points go straight to the host's pen
// requests, as a measure of what the way through the browser changes.
const devices = {
  mouse: { speed: [2.5, 6], tremor: 0.35, noise: 0.08, wholePixels: true },
  pen: { speed: [4, 10], tremor: 0.15, noise: 0.04, wholePixels: false },
  touch: { speed: [3, 8], tremor: 0.25, noise: 0.06, wholePixels: false },
  direct: {},
};

// A line's strokes placed on the page: rotated by its slope about the start
// of its baseline (rising to the right when the slope is positive), in
// picture pixels.
function placeLine(strokes, x0, baseY, slopeDegrees) {
  const a = (slopeDegrees * Math.PI) / 180;
  return strokes.map((s) => s.map(([x, y]) => [x0 + x * Math.cos(a) - y * Math.sin(a), baseY - (x * Math.sin(a) + y * Math.cos(a))]));
}

// Lays the phrases out down the page: mixed sizes, each fitted to the
// width, each line a little sloped, below the lowest ink of the line above.
function layOut(hand, random, phraseSeedBase) {
  const lines = [];
  let bottom = 48;
  for (const [k, text] of phrases.entries()) {
    let size = kSizes[Math.floor(random.next() * kSizes.length)];
    const x0 = random.uniform(36, 56);
    let written = handStrokes(hand, text, size, phraseSeedBase + k);
    const room = kPageWidth - x0 - 36;
    if (written.width > room) {
      size = Math.floor((size * room) / written.width);
      written = handStrokes(hand, text, size, phraseSeedBase + k);
    }
    const slope = random.uniform(-3, 3);
    const flat = placeLine(written.strokes, x0, 0, slope);
    const top = Math.min(...flat.flat().map(([, y]) => y));
    const baseY = bottom + 0.45 * size - top;
    const strokes = placeLine(written.strokes, x0, baseY, slope);
    bottom = Math.max(...strokes.flat().map(([, y]) => y));
    if (bottom > kPageHeight - 36) throw new Error(`the page is full after ${lines.length} lines; write fewer (--lines)`);
    lines.push({ text, size, slope, strokes });
  }
  return lines;
}

// The path split where it turns sharply: a hand slows into each corner.
function pieces(points) {
  const out = [[points[0]]];
  for (let i = 1; i < points.length; i++) {
    out[out.length - 1].push(points[i]);
    if (i + 1 < points.length) {
      const [a, b, c] = [points[i - 1], points[i], points[i + 1]];
      const t1 = Math.atan2(b[1] - a[1], b[0] - a[0]);
      const t2 = Math.atan2(c[1] - b[1], c[0] - b[0]);
      let turn = Math.abs(t2 - t1);
      if (turn > Math.PI) turn = 2 * Math.PI - turn;
      if (turn > Math.PI / 3) out.push([points[i]]);
    }
  }
  return out;
}

function length(points) {
  let l = 0;
  for (let i = 1; i < points.length; i++) l += Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
  return l;
}

function pointAt(points, distance) {
  for (let i = 1; i < points.length; i++) {
    const d = Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
    if (distance <= d || i === points.length - 1) {
      const f = d > 0 ? Math.min(1, distance / d) : 1;
      return [points[i - 1][0] + f * (points[i][0] - points[i - 1][0]), points[i - 1][1] + f * (points[i][1] - points[i - 1][1])];
    }
    distance -= d;
  }
  return points[points.length - 1];
}

// The events of one stroke: [ms from its start, x, y, pressure]. Each piece
// between corners is drawn with a minimum-jerk profile (slow, fast, slow);
// the events come every 8 to 16 ms; the hand trembles at 8 to 11 Hz.
function timeStroke(points, size, device, random) {
  const speed = size * random.uniform(...device.speed);
  const interval = random.uniform(8, 16);
  const peak = random.uniform(0.45, 0.85);
  const tremor = [0, 1].map(() => ({ f: random.uniform(8, 11), phase: random.uniform(0, 2 * Math.PI), amp: device.tremor * random.uniform(0.5, 1) }));
  const path = [];   // [t, x, y] without tremor
  let t0 = 0;
  for (const piece of pieces(points)) {
    const l = length(piece);
    const duration = Math.max(25, (1000 * l) / speed);
    for (let t = 0; t < duration; t += interval + random.uniform(-1, 1)) {
      const s = t / duration;
      const reach = 10 * s ** 3 - 15 * s ** 4 + 6 * s ** 5;
      path.push([t0 + t, ...pointAt(piece, reach * l)]);
    }
    t0 += duration;
  }
  path.push([t0, ...points[points.length - 1]]);
  const total = t0;
  return path.map(([t, x, y]) => {
    const wobble = (k) => tremor[k].amp * Math.sin((2 * Math.PI * tremor[k].f * t) / 1000 + tremor[k].phase);
    let px = x + wobble(0) + device.noise * random.gauss();
    let py = y + wobble(1) + device.noise * random.gauss();
    if (device.wholePixels) [px, py] = [Math.round(px), Math.round(py)];
    const ramp = Math.min(1, t / 40, (total - t) / 40);
    return [t, px, py, Math.max(0.05, peak * Math.sqrt(Math.max(0, ramp)))];
  });
}

const sleepUntil = (at) => new Promise((resolve) => setTimeout(resolve, Math.max(0, at - performance.now())));

// Sends one stroke's events at their times, without waiting for each to be
// handled (the browser coalesces what comes faster than it takes it), the
// pointer moving over from where it was (the mouse and the pen hover; a
// finger lifts).
async function drawStroke(cdp, box, kind, events, from, random, lateness) {
  const screen = ([x, y]) => [box.x + x, box.y + y];
  const sends = [];
  const mouse = (type, [x, y], buttons, force = 0) => sends.push(cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: type === 'mouseMoved' && !buttons ? 'none' : 'left', buttons, clickCount: 1,
    pointerType: kind, force, ...(kind === 'pen' ? { tiltX: 25 + random.uniform(-3, 3), tiltY: -12 + random.uniform(-3, 3) } : {}),
  }));
  const touch = (type, [x, y], force) => sends.push(cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, force, radiusX: 4, radiusY: 4 }],
  }));
  // Over to the stroke's start: a pause, and a few hover moves on the way.
  const start = screen([events[0][1], events[0][2]]);
  let at = performance.now() + random.uniform(40, 120);
  if (kind !== 'touch' && from) {
    const hops = 3;
    for (let i = 1; i <= hops; i++) {
      await sleepUntil(at);
      mouse('mouseMoved', [from[0] + ((start[0] - from[0]) * i) / hops, from[1] + ((start[1] - from[1]) * i) / hops], 0);
      at += random.uniform(10, 20);
    }
  }
  await sleepUntil(at);
  const t0 = performance.now();
  let last = start;
  for (const [i, [t, x, y, force]] of events.entries()) {
    await sleepUntil(t0 + t);
    lateness.push(performance.now() - (t0 + t));
    last = screen([x, y]);
    if (kind === 'touch') touch(i === 0 ? 'touchStart' : 'touchMove', last, force);
    else if (i === 0) mouse('mousePressed', last, 1, force);
    else mouse('mouseMoved', last, 1, force);
  }
  await sleepUntil(performance.now() + random.uniform(5, 15));
  if (kind === 'touch') touch('touchEnd', last, 0);
  else mouse('mouseReleased', last, 0);
  await Promise.all(sends);
  return last;
}

// Distance from a point to a polyline.
function distanceTo(points, [x, y]) {
  let best = Infinity;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[Math.min(i + 1, points.length - 1)];
    const dx = b[0] - a[0], dy = b[1] - a[1];
    const l2 = dx * dx + dy * dy;
    const f = l2 ? Math.max(0, Math.min(1, ((x - a[0]) * dx + (y - a[1]) * dy) / l2)) : 0;
    best = Math.min(best, Math.hypot(x - a[0] - f * dx, y - a[1] - f * dy));
  }
  return best;
}

// The saved file made small: the ink annotations' appearance streams left
// out (a reader draws ink from its InkList; ink to text reads only that)
// and the objects packed into compressed object streams. The ink, its
// colour, width and pen are as the host saved them.
function keepInkOnly(saved, out, dir) {
  const json = JSON.parse(execFileSync('qpdf', ['--json-output', saved, '-'], { encoding: 'utf8', maxBuffer: 1 << 28 }));
  for (const object of Object.values(json.qpdf[1])) {
    if (object.value && object.value['/Subtype'] === '/Ink') delete object.value['/AP'];
  }
  const edited = path.join(dir, 'edited.json');
  writeFileSync(edited, JSON.stringify(json));
  execFileSync('qpdf', ['--json-input', edited, '--object-streams=generate', '--compress-streams=y', '--recompress-flate', out]);
}

// The hand's stroke as one pen-down batch and its pen-up, in picture
// pixels at 100%, without the browser.
async function postStroke(api, key, points) {
  const pts = points.map(([x, y]) => `${x.toFixed(2)},${y.toFixed(2)}`).join(';');
  for (const [n, phase, body] of [[0, 'down', pts], [1, 'up', '']]) {
    const r = await api.postText(`/api/pen?doc=1&page=0&phase=${phase}&stroke=${key}&n=${n}`, body);
    if (r.status !== 200) throw new Error(`the host refused a stroke: ${r.status} ${r.body}`);
  }
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;

async function record(kind, hand, handIndex) {
  const random = randomFrom(seed * 7919 + handIndex * 131 + Object.keys(devices).indexOf(kind) * 17);
  const dir = scratch();
  const base = path.join(dir, `${kind}-${hand}.pdf`);
  // One blank Letter page to write on.
  execFileSync('qpdf', ['--empty', '--pages', path.join(fixtures, 'blank_pages.pdf'), '1', '--', base]);
  mkdirSync(path.join(dir, 'serve'));
  const server = await startServer([base], path.join(dir, 'serve'));
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, server, { width: 900, height: 1000 }, kind === 'touch' ? { hasTouch: true } : {});
    await pressButton(page, 'TOVR:VellumixBlackInk');
    await page.waitForSelector('button.tb[data-name="TOVR:VellumixBlackInk"][aria-pressed="true"]', { state: 'attached' });
    const cdp = await page.context().newCDPSession(page);
    // The page stays where it is in the window while it is written on.
    const box = await page.locator('.page[data-page="0"]').boundingBox();
    const lateness = [];   // ms each event went after its time
    const api = hostApi(server);
    // The phrases of each hand are written with seeds of their own, the
    // same whatever the device, so that devices write the same strokes.
    const lines = layOut(hand, randomFrom(seed * 7919 + handIndex * 131), seed * 1000 + firstLine);
    const sent = [];   // per stroke: the generator's points, the events sent
    let at = null;
    for (const line of lines) {
      const before = await strokeCount(page);
      for (const stroke of line.strokes) {
        if (kind === 'direct') {
          await postStroke(api, `direct-${sent.length}`, stroke);
          sent.push({ generator: stroke, events: stroke });
          continue;
        }
        const events = timeStroke(stroke, line.size, devices[kind], random);
        at = await drawStroke(cdp, box, kind, events, at, random, lateness);
        sent.push({ generator: stroke, events: events.map(([, x, y]) => [x, y]) });
      }
      if (kind === 'direct') continue;
      await page.waitForFunction((n) => Number(document.body.dataset.strokes || 0) >= n, before + line.strokes.length, { timeout: 120000 });
      await new Promise((resolve) => setTimeout(resolve, random.uniform(300, 600)));
    }
    await cdp.detach();
    mkdirSync(outDir, { recursive: true });
    await page.click('#save');
    await page.waitForFunction(() => /Saved\.|Not saved/.test(document.getElementById('message').textContent), null, { timeout: 60000 });
    const message = await page.textContent('#message');
    if (message !== 'Saved.') throw new Error(`saving ${kind}-${hand}: ${message}`);
    await browser.close();
    await server.stop();

    // Each stroke is an Ink annotation, or a Circle when it came to a
    // single point (a dot).
    const marks = annots(server.files[0]).filter((a) => a.page === 1 && (a.subtype === 'Ink' || a.subtype === 'Circle'));
    if (marks.length !== sent.length) {
      const kept = path.join(outDir, `${kind}-${hand}.failed.pdf`);
      copyFileSync(server.files[0], kept);
      throw new Error(`${kind}-${hand}: ${sent.length} strokes drawn, ${marks.length} saved (kept in ${kept})`);
    }
    const inked = marks.map((a, i) => ({ a, i })).filter(({ a }) => a.subtype === 'Ink');
    const saved = inked.map(({ a }) => a.inkList.flatMap((flat) => {
      const points = [];
      for (let k = 0; k + 1 < flat.length; k += 2) points.push([flat[k], kPageHeight - flat[k + 1]]);
      return points;
    }));
    const sentInk = inked.map(({ i }) => sent[i]);
    mkdirSync(outDir, { recursive: true });
    const out = path.join(outDir, `${kind}-${hand}.pdf`);
    keepInkOnly(server.files[0], out, dir);
    writeFileSync(path.join(outDir, `${kind}-${hand}.txt`), lines.map((l) => `${l.text}\n`).join(''));

    const off = saved.flatMap((p, i) => p.map((q) => distanceTo(sentInk[i].events, q)));
    const offGenerator = saved.flatMap((p, i) => p.map((q) => distanceTo(sentInk[i].generator, q)));
    const perLength = (lists) => mean(lists.map((p, i) => p.length / Math.max(1, length(sentInk[i].generator))));
    console.log(`${kind}-${hand}: ${lines.length} lines, ${sent.length} strokes (${sent.length - saved.length} saved as dots), ` +
      `${statSync(out).size} bytes; points per ink stroke (median): generator ${median(sentInk.map((s) => s.generator.length))}, ` +
      `events sent ${median(sentInk.map((s) => s.events.length))}, saved ${median(saved.map((p) => p.length))}; ` +
      `points per point of length: generator ${perLength(sentInk.map((s) => s.generator)).toFixed(2)}, ` +
      `sent ${perLength(sentInk.map((s) => s.events)).toFixed(2)}, saved ${perLength(saved).toFixed(2)}; ` +
      `events late by over 4 ms: ${((100 * lateness.filter((l) => l > 4).length) / Math.max(1, lateness.length)).toFixed(1)} %; ` +
      `saved points off the pointer's path: mean ${mean(off).toFixed(2)} pt, max ${Math.max(...off).toFixed(2)} pt; ` +
      `off the hand's path: mean ${mean(offGenerator).toFixed(2)} pt, max ${Math.max(...offGenerator).toFixed(2)} pt`);
  } finally {
    await browser.close().catch(() => {});
    await server.stop().catch(() => {});
    cleanup(dir);
  }
}

for (const kind of kinds) {
  if (!devices[kind]) throw new Error(`no device named ${kind} (mouse, pen, touch, direct)`);
  for (const [i, hand] of handNames.entries()) await record(kind, hand, i);
}
