// Pen strokes between the page and the host, as a user (pen, mouse, fingers,
// a palm on the screen, a reload, a closed tab) and as other clients make
// them: every stroke is written whole under its own id, however it ends;
// the stroke after a palm, an abandoned stroke or a huge batch is taken; the
// strokes of clients drawing at once stay apart. The saved file is read
// back with the host's "annots".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, cleanup, hostApi, inkPaths } from './harness.mjs';
import { openPage, dragMouse, dragPen, devices, pagePoint, setZoom, strokeCount, strokesPast, withRedPen } from './page_helpers.mjs';

const H = 842;   // the page's height: picture pixels at 100% are points, y down

const row = (x0, x1, y, step = 10) => {
  const points = [];
  for (let x = x0; x <= x1; x += step) points.push([x, y]);
  return points;
};
const along = (paths, y) => paths.filter((p) => p.every(([, py]) => Math.abs(py - y) <= 3));
const xsOf = (p) => p.map(([x]) => x);

// One path along row y from x0 to x1: the stroke is there, and whole.
function assertWhole(paths, y, x0, x1, what) {
  const on = along(paths, y);
  assert.equal(on.length, 1, `${what}: one path along y=${y}, got ${on.length}`);
  const xs = xsOf(on[0]);
  assert.ok(Math.min(...xs) <= x0 + 3 && Math.max(...xs) >= x1 - 3,
    `${what}: it runs from ${x0} to ${x1} (it runs ${Math.min(...xs).toFixed(1)}..${Math.max(...xs).toFixed(1)})`);
}

// The paths along row y cover x0..x1 with no gap wider than gap: nothing
// drawn is missing, in however many pieces.
function assertCovered(paths, y, x0, x1, gap, what) {
  const spans = along(paths, y).map((p) => [Math.min(...xsOf(p)), Math.max(...xsOf(p))]).sort((a, b) => a[0] - b[0]);
  assert.ok(spans.length > 0, `${what}: ink along y=${y}`);
  let reach = spans[0][0];
  assert.ok(reach <= x0 + 3, `${what}: starts at ${x0} (${reach})`);
  for (const [a, b] of spans) {
    assert.ok(a <= reach + gap, `${what}: a gap from ${reach} to ${a}`);
    reach = Math.max(reach, b);
  }
  assert.ok(reach >= x1 - 3, `${what}: reaches ${x1} (${reach})`);
}

const withPage = (fn, device = {}) => withRedPen(fn, device);
const shot = (page, server, name) => page.screenshot({ path: path.join(process.env.SCRIBOVA_SHOTS || server.dir, name) });

async function saveInPage(page) {
  await page.click('#save');
  await page.waitForFunction(() => /Saved\.|Not saved/.test(document.getElementById('message').textContent));
  assert.equal(await page.textContent('#message'), 'Saved.');
}

const devicesUsed = [
  { name: 'a desktop', kinds: ['pen', 'mouse'], rows: [150, 260] },
  { name: 'a tablet', kinds: ['pen'], rows: [150], viewport: { width: 834, height: 1194 }, options: { hasTouch: true, isMobile: true } },
];

for (const device of devicesUsed) {
  test(`on ${device.name}, a touch while a pen or the mouse is down is a palm: the stroke goes on whole, is written, and the next is taken`, async () => {
    await withPage(async ({ server, page }) => {
      const input = await devices(page);
      for (const [i, kind] of device.kinds.entries()) {
        const y = device.rows[i];
        const before = await strokeCount(page);
        await input.press(kind, [60, y]);
        await input.drag(kind, row(70, 300, y));
        // A resting hand: two fingers land, move a little and lift while the stroke goes on.
        await input.touch('touchStart', [[200, 600], [260, 640]]);
        await input.touch('touchMove', [[215, 615], [275, 655]]);
        await input.drag(kind, row(310, 450, y));
        await input.touch('touchMove', [[230, 630], [290, 670]]);
        await input.touch('touchEnd');
        await input.drag(kind, row(460, 540, y));
        await input.release(kind, [540, y]);
        await strokesPast(page, before + 1);
        // The stroke after it is taken.
        await dragPen(page, row(60, 200, y + 50, 20));
      }
      assert.equal(await page.textContent('#message'), '', 'no error was shown');
      // The document with its new ink is marked modified before it is saved.
      await page.waitForFunction(() => document.title.includes('*'));
      await shot(page, server, `palm-strokes-${device.kinds.length}.png`);
      await saveInPage(page);

      const paths = inkPaths(server.files[0], 1, H);
      for (const [i, kind] of device.kinds.entries()) {
        assertWhole(paths, device.rows[i], 60, 540, `the ${kind} stroke with a palm on the screen`);
        assertWhole(paths, device.rows[i] + 50, 60, 200, `the stroke after the ${kind} stroke`);
      }
      const palmInk = paths.filter((p) => p.some(([x, y]) => x > 180 && x < 310 && y > 580 && y < 690));
      assert.equal(palmInk.length, 0, 'the fingers drew nothing');
      assert.equal(paths.length, 2 * device.kinds.length, `${2 * device.kinds.length} strokes drawn, ${paths.length} written`);
    }, device);
  });
}

test('strokes written quickly one after another are each written whole', async () => {
  await withPage(async ({ server, page }) => {
    const input = await devices(page);
    const before = await strokeCount(page);
    // Handwriting pace: the next stroke begins before the host has answered the last.
    const rows = Array.from({ length: 16 }, (_, i) => 100 + 30 * i);
    for (const y of rows) {
      await input.press('pen', [60, y]);
      await input.drag('pen', row(80, 240, y, 40));
      await input.release('pen', [240, y]);
    }
    await strokesPast(page, before + rows.length);
    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    await saveInPage(page);
    const paths = inkPaths(server.files[0], 1, H);
    for (const y of rows) assertWhole(paths, y, 60, 240, `the stroke along y=${y}`);
    assert.equal(paths.length, rows.length, `${rows.length} strokes drawn, ${paths.length} written`);
  });
});

test('a second finger turns a finger\'s stroke into a gesture: neither finger draws, the stroke after it is taken', async () => {
  await withPage(async ({ server, page }) => {
    const input = await devices(page);
    const before = await strokeCount(page);
    await input.touch('touchStart', [[60, 330]]);
    for (const [x, y] of row(70, 250, 330)) await input.touch('touchMove', [[x, y]]);
    // A pinch begins: the second finger lands, both move apart, both lift.
    // Fingers stay where they are on the screen while the page scales under
    // them, so their points are window points, taken before the pinch.
    const [[ax, ay], [bx, by]] = [await pagePoint(page, [250, 330]), await pagePoint(page, [400, 500])];
    await input.touchWindow('touchStart', [[ax, ay], [bx, by]]);
    await input.touchWindow('touchMove', [[ax - 10, ay - 10], [bx + 20, by + 20]]);
    await input.touchWindow('touchMove', [[ax - 20, ay - 20], [bx + 40, by + 40]]);
    await input.touchWindow('touchEnd');
    await strokesPast(page, before + 1);
    // The pinch zoomed (once the fingers rest): back to 100% (picture pixels are points) at the top.
    await page.waitForFunction(() => state.model.view.zoom > 1 && !pageView.zoomTarget && !pageView.zoomAsked);
    await setZoom(page, 1);
    await page.evaluate(() => document.getElementById('viewport').scrollTo({ top: 0, left: 0, behavior: 'instant' }));
    await dragPen(page, row(60, 300, 400));
    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    await saveInPage(page);

    const paths = inkPaths(server.files[0], 1, H);
    assert.equal(along(paths, 330).length, 0, 'the finger\'s stroke a pinch began with is not written');
    assertWhole(paths, 400, 60, 300, 'the pen stroke after the pinch');
    assert.equal(paths.length, 1, `one stroke is written, got ${paths.length}`);
  });
});

test('a stroke ends on the host however its pointer goes: cancelled, its capture lost, the page reloaded or closed', async () => {
  await withPage(async ({ server, browser, page, api }) => {
    // A finger's stroke the browser cancels (it took it for a gesture).
    let input = await devices(page);
    let before = await strokeCount(page);
    await input.touch('touchStart', [[60, 120]]);
    for (const [x, y] of row(70, 300, 120)) await input.touch('touchMove', [[x, y]]);
    await input.touch('touchCancel');
    await strokesPast(page, before + 1);

    // A pen stroke whose pointer capture is lost (the browser gives no pen-up).
    before = await strokeCount(page);
    await page.evaluate((points) => {
      const target = document.querySelector('.page[data-page="0"] canvas.overlay');
      const box = target.getBoundingClientRect();
      const fire = (type, [x, y], buttons) => target.dispatchEvent(new PointerEvent(type, {
        bubbles: true, cancelable: true, pointerId: 91, pointerType: 'pen', isPrimary: true,
        clientX: box.left + x, clientY: box.top + y, button: 0, buttons, pressure: 0.5,
      }));
      fire('pointerdown', points[0], 1);
      for (const p of points.slice(1)) fire('pointermove', p, 1);
      fire('lostpointercapture', points[points.length - 1], 1);
    }, row(60, 300, 180));
    await strokesPast(page, before + 1);

    // A pen stroke when the page is reloaded with the pen still down.
    await input.press('pen', [60, 240]);
    await input.drag('pen', row(70, 300, 240));
    // The pen goes on moving and pressing while the page loads anew: what
    // the page's scripts meet before they are all in is no error.
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    let loaded = false;
    const reloading = page.reload().finally(() => { loaded = true; });
    for (let i = 0; !loaded && i < 400; i++) {
      await input.drag('pen', [[300, 240], [301, 241]]).catch(() => {});
      if (i % 10 === 5) await input.press('pen', [300, 240]).catch(() => {});
    }
    await reloading;
    await page.waitForFunction(() => Number(document.body.dataset.drawn ?? -1) >= 0);
    assert.deepEqual(errors, [], 'no error in the page while it loaded under the pen');
    input = await devices(page);
    await input.release('pen', [300, 240]);

    // A pen stroke in a second tab that is closed with the pen down.
    const other = await openPage(browser, server);
    const otherInput = await devices(other);
    await otherInput.press('pen', [60, 300]);
    await otherInput.drag('pen', row(70, 300, 300));
    await other.close();

    // The next stroke is taken, and everything drawn is saved.
    await dragPen(page, row(60, 300, 360));
    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    await shot(page, server, 'strokes-ended.png');
    const saved = await api.post('/api/save', 'doc=1');
    assert.equal(saved.status, 200, saved.body);

    const paths = inkPaths(server.files[0], 1, H);
    for (const [y, what] of [[120, 'the cancelled finger stroke'], [180, 'the stroke whose capture was lost'],
      [240, 'the stroke of the reloaded page'], [300, 'the stroke of the closed tab'], [360, 'the stroke after them']])
      assertWhole(paths, y, 60, 300, what);
  });
});

// Red pixels of a canvas of page 0 along a row from x0 to x1.
const redAlong = (page, canvas, y, x0, x1) => page.evaluate(({ canvas, y, x0, x1 }) => {
  const c = document.querySelector(`.page[data-page="0"] canvas.${canvas}`);
  const data = c.getContext('2d').getImageData(x0, y - 2, x1 - x0, 5).data;
  let n = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i] > 180 && data[i + 1] < 90 && data[i + 2] < 90) n++;
  return n;
}, { canvas, y, x0, x1 });

test('a stroke held behind another client\'s stays shown until drawn; batches refused while an alert waits go again', async () => {
  await withPage(async ({ server, page, api }) => {
    const send = (stroke, n, phase, points) =>
      api.post('/api/pen', `doc=1&page=0&phase=${phase}&stroke=${stroke}&n=${n}&pts=${points.map((p) => p.join(',')).join(';')}`);
    // Another client's stroke is live: the page's stroke is held, and its
    // live ink stays on the page until the host draws it.
    assert.equal((await send('other-1', 0, 'down', row(60, 200, 120))).status, 200);
    await dragPen(page, row(60, 300, 200));
    assert.deepEqual(await page.evaluate(() => state.model.heldStrokes.length), 1, 'the page\'s stroke is held');
    await page.waitForTimeout(500);
    assert.ok(await redAlong(page, 'overlay', 200, 60, 300) > 150, 'the held stroke is still shown');
    assert.equal(await page.evaluate(() => pages.get(0).live.length), 1, 'as the page\'s own ink');
    assert.equal((await send('other-1', 1, 'up', [[300, 120]])).status, 200);
    await page.waitForFunction(() => state.model.heldStrokes.length === 0);
    // The page's own ink gives way to the host's drawing of the stroke (the
    // page picture, or the ink the host pools, drawn on the overlay).
    await page.waitForFunction(() => [...pages.values()].every((r) => r.live.length === 0));
    const shown = await redAlong(page, 'picture', 200, 60, 300) + await redAlong(page, 'overlay', 200, 60, 300);
    assert.ok(shown > 150, `the host's drawing of the stroke is shown (${shown} red pixels)`);

    // An alert comes up in the middle of a stroke (another client's
    // command): the batches it refuses go again once it is answered.
    let refusedBatches = 0;
    page.on('response', (r) => { if (r.url().includes('/api/pen') && r.status() === 409) refusedBatches++; });
    const input = await devices(page);
    await input.press('pen', [60, 300]);
    await input.drag('pen', row(70, 200, 300));
    const pressed = api.post('/api/press', 'name=TOVR:ScribovaYellowHighlighter');
    await page.waitForSelector('#modal:not([hidden])');
    await input.drag('pen', row(210, 400, 300));
    await input.release('pen', [400, 300]);
    await page.waitForTimeout(800);
    const modal = await page.evaluate(() => state.modal.id);
    assert.equal((await api.post('/api/answer', `id=${modal}&answer=ok`)).status, 200);
    await pressed;
    await page.waitForFunction(() => strokesOut.size === 0, null, { timeout: 15000 });
    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    assert.ok(refusedBatches > 0, 'batches were refused while the alert waited');
    assert.equal((await api.post('/api/save', 'doc=1')).status, 200);
    const paths = inkPaths(server.files[0], 1, H);
    assertWhole(paths, 120, 60, 300, 'the other client\'s stroke');
    assertWhole(paths, 200, 60, 300, 'the held stroke');
    assertCovered(paths, 300, 60, 400, 12, 'the stroke an alert came up in');
  });
});

test('a stroke belongs to its id: an abandoned stroke ends, clients drawing at once stay apart, nothing is taken twice', async () => {
  const server = await startServer(['elstest-5p.pdf']);
  const api = hostApi(server);
  const pts = (points) => points.map(([x, y]) => `${x},${y}`).join(';');
  const send = (stroke, n, phase, points) =>
    api.post('/api/pen', `doc=1&page=0&phase=${phase}&stroke=${stroke}&n=${n}&pts=${pts(points)}`);
  const ok = (r, what) => assert.equal(r.status, 200, `${what}: ${r.body}`);
  const stateNow = async () => (await api.get('/api/state')).json;
  try {
    ok(await api.post('/api/press', 'name=TOVR:VellumixRedInk'), 'the red pen');
    // At 100% (a document opens fitting the window's width) picture pixels are points.
    ok(await api.post('/api/view', 'doc=1&zoom=1'), 'the zoom');

    // Four clients draw at once, their batches interleaved.
    const clients = [0, 1, 2, 3].map((i) => ({ id: `client${i}-1`, y: 100 + 40 * i }));
    await Promise.all(clients.map((c) => send(c.id, 0, 'down', row(60, 80, c.y)).then((r) => ok(r, `${c.id} down`))));
    for (let step = 0; step < 4; step++) {
      await Promise.all(clients.map((c) =>
        send(c.id, step + 1, 'move', row(90 + 100 * step, 180 + 100 * step, c.y)).then((r) => ok(r, `${c.id} move ${step}`))));
    }
    await Promise.all(clients.map((c) => send(c.id, 5, 'up', [[540, c.y]]).then((r) => ok(r, `${c.id} up`))));

    // A stroke whose pen-up never comes, then another client's stroke: it
    // is taken, held, and drawn once the first times out.
    ok(await send('tabA-1', 0, 'down', row(60, 200, 300)), 'an abandoned stroke');
    ok(await send('tabA-1', 1, 'move', row(210, 300, 300)), 'its move');
    ok(await send('tabB-1', 0, 'down', row(60, 150, 340)), 'the next client\'s stroke');
    const held = await send('tabB-1', 1, 'up', row(160, 300, 340));
    ok(held, 'its pen-up');
    assert.equal(held.json.held, true, 'it waits for the abandoned stroke');
    assert.deepEqual((await stateNow()).model.heldStrokes, ['tabB-1']);
    const waited = Date.now();
    let state = await stateNow();
    while (state.model.heldStrokes.length > 0 && Date.now() - waited < 20000) {
      await new Promise((r) => setTimeout(r, 250));
      state = await stateNow();
    }
    assert.deepEqual(state.model.heldStrokes, [], 'the abandoned stroke timed out and the held one was drawn');
    assert.equal(state.model.docs[0].modified, true, 'the document is marked modified');

    // A client's pen-up is lost, or still on its way when the client's next
    // stroke comes: the next is taken and waits, its first is never cut.
    ok(await send('tabC-1', 0, 'down', row(60, 200, 380)), 'a stroke whose pen-up is late');
    ok(await send('tabC-2', 0, 'down', row(60, 150, 420)), 'the same client\'s next stroke');
    const next = await send('tabC-2', 1, 'up', row(160, 300, 420));
    ok(next, 'its pen-up');
    assert.equal(next.json.held, true, 'it waits for the first');
    ok(await send('tabC-1', 1, 'up', row(210, 300, 380)), 'the late pen-up');
    assert.deepEqual((await stateNow()).model.heldStrokes, [], 'the waiting stroke is drawn once the first ends');

    // A batch sent twice (no answer came the first time) is taken once.
    ok(await send('tabD-1', 0, 'down', row(60, 100, 460)), 'a stroke');
    ok(await send('tabD-1', 1, 'move', row(110, 200, 460)), 'a move');
    ok(await send('tabD-1', 1, 'move', row(110, 200, 460)), 'the same move again');
    ok(await send('tabD-1', 2, 'up', row(210, 300, 460)), 'the pen-up');

    // A command in the middle of a stroke writes what was drawn; the rest
    // goes on from there.
    ok(await send('tabE-1', 0, 'down', row(60, 150, 500)), 'a stroke');
    ok(await api.post('/api/press', 'name=TOVR:VellumixBlueInk'), 'another pen');
    ok(await send('tabE-1', 1, 'move', row(160, 250, 500)), 'the stroke goes on');
    ok(await send('tabE-1', 2, 'up', row(260, 300, 500)), 'its pen-up');
    // A page change and the next stroke are taken.
    ok(await api.post('/api/view', 'doc=1&page=1'), 'the next page');
    ok(await api.post('/api/view', 'doc=1&page=0'), 'back');
    ok(await send('tabF-1', 0, 'down', row(60, 300, 540)), 'a stroke after them');
    ok(await send('tabF-1', 1, 'up', [[300, 540]]), 'its pen-up');

    // Strokes held behind a live one are bounded, and the one past the
    // bound is refused with a reason, not dropped.
    ok(await send('tabG-1', 0, 'down', [[60, 600]]), 'a live stroke');
    for (let i = 0; i < 64; i++) ok(await send(`many${i}-1`, 0, 'down', [[60 + i, 620]]), `held stroke ${i}`);
    const refused = await send('many64-1', 0, 'down', [[200, 620]]);
    assert.equal(refused.status, 503);
    assert.match(refused.json.error, /too many strokes are waiting to be drawn/);

    ok(await api.post('/api/save', 'doc=1'), 'the save');
    const paths = inkPaths(server.files[0], 1, H);
    for (const c of clients) {
      assertWhole(paths, c.y, 60, 540, c.id);
      const xs = xsOf(along(paths, c.y)[0]);
      assert.deepEqual(xs, [...xs].sort((a, b) => a - b), `${c.id}: its points in the order drawn`);
    }
    assertWhole(paths, 300, 60, 300, 'the abandoned stroke');
    assertWhole(paths, 340, 60, 300, 'the stroke held behind it');
    assertWhole(paths, 380, 60, 300, 'the stroke whose pen-up came late');
    assertWhole(paths, 420, 60, 300, 'the same client\'s next stroke');
    assertWhole(paths, 460, 60, 300, 'the stroke with a batch sent twice');
    const twice = xsOf(along(paths, 460)[0]);
    assert.deepEqual(twice, [...new Set(twice)].sort((a, b) => a - b), 'no point of it is there twice');
    assertCovered(paths, 500, 60, 300, 12, 'the stroke a command went through');
    assertWhole(paths, 540, 60, 300, 'the stroke after a change of pen and page');
  } finally {
    await server.stop();
    cleanup(server.dir);
  }
});

// A zig-zag of n points from x0 along row y: up and down by 2 pixels a point.
function zigzag(x0, y, n) {
  const points = [];
  for (let i = 0; i < n; i++) {
    const k = i % 20;
    points.push([Math.round((x0 + i * 0.16) * 100) / 100, y + 2 * (k < 10 ? k : 20 - k)]);
  }
  return points;
}
// How often a path turns between going down and going up.
function turns(p) {
  let count = 0, last = 0;
  for (let i = 1; i < p.length; i++) {
    const d = Math.sign(p[i][1] - p[i - 1][1]);
    if (d !== 0 && last !== 0 && d !== last) count++;
    if (d !== 0) last = d;
  }
  return count;
}

test('a batch is never refused for its size: thousands of points at once are all written', async () => {
  await withPage(async ({ server, page, api }) => {
    // In the page: a busy page's backlog of 3000 pen points goes at the pen-up.
    const before = await strokeCount(page);
    await page.evaluate((points) => {
      const target = document.querySelector('.page[data-page="0"] canvas.overlay');
      const box = target.getBoundingClientRect();
      const fire = (type, [x, y], buttons) => target.dispatchEvent(new PointerEvent(type, {
        bubbles: true, cancelable: true, pointerId: 92, pointerType: 'pen', isPrimary: true,
        clientX: box.left + x, clientY: box.top + y, button: buttons ? 0 : -1, buttons, pressure: 0.5,
      }));
      fire('pointerdown', points[0], 1);
      for (const p of points.slice(1)) fire('pointermove', p, 1);
      fire('pointerup', points[points.length - 1], 0);
    }, zigzag(60, 150, 3000));
    await strokesPast(page, before + 1);
    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    // The next stroke is taken.
    await dragPen(page, row(60, 300, 260));

    // Over HTTP: 5000 points in one batch, as plain text.
    const text = (points) => points.map(([x, y]) => `${x},${y}`).join(';');
    const huge = zigzag(60, 330, 5000);
    const down = await api.postText('/api/pen?doc=1&page=0&phase=down&stroke=big-1&n=0', text(huge.slice(0, 1)));
    assert.equal(down.status, 200, down.body);
    const move = await api.postText('/api/pen?doc=1&page=0&phase=move&stroke=big-1&n=1', text(huge.slice(1)));
    assert.equal(move.status, 200, move.body);
    const up = await api.postText('/api/pen?doc=1&page=0&phase=up&stroke=big-1&n=2', '');
    assert.equal(up.status, 200, up.body);
    // A batch past the host's bound is refused with a message that says so.
    const tooMany = await api.postText('/api/pen?doc=1&page=0&phase=down&stroke=big-2&n=0', text(zigzag(60, 400, 20001)));
    assert.equal(tooMany.status, 413);
    assert.match(tooMany.json.error, /at most 20000 points/);
    await shot(page, server, 'huge-batches.png');
    await saveInPage(page);

    const paths = inkPaths(server.files[0], 1, H);
    const inBand = (y0, y1) => paths.filter((p) => p.every(([, y]) => y >= y0 - 3 && y <= y1 + 3));
    const pageZig = inBand(150, 170);
    assert.equal(pageZig.length, 1, `the page's stroke is one path (${pageZig.length})`);
    assert.ok(turns(pageZig[0]) >= 250, `every zig-zag of the page's stroke is there (${turns(pageZig[0])} turns of 299)`);
    assertWhole(paths, 260, 60, 300, 'the stroke after it');
    const httpZig = inBand(330, 350);
    assert.equal(httpZig.length, 1, `the 5000-point stroke is one path (${httpZig.length})`);
    assert.ok(turns(httpZig[0]) >= 450, `every zig-zag of the 5000-point stroke is there (${turns(httpZig[0])} turns of 499)`);
    assert.equal(inBand(400, 420).length, 0, 'the refused batch drew nothing');
  });
});
