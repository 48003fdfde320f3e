// Latency of the browser front end on a large document, in headless
// Chromium: from opening to the first page shown, and from pointer-up to
// the page showing the written stroke; and whether the live ink is drawn in
// the frame of the pointer event that brings it.
//
// usage: node bench/web/latency.mjs FILE.pdf [STROKES] [PAGE] [POOLING on|off]
// (bench/web/run.sh finds the file and the build; see there.)
import { performance as clock } from 'node:perf_hooks';
import { startServer, launchBrowser, cleanup, sessionCookie } from '../../tests/web/harness.mjs';

const [file, strokeArg, pageArg, poolingArg] = process.argv.slice(2);
const strokes = Number(strokeArg || 50);
const pageNo = Number(pageArg || 1);
const pooling = (poolingArg || 'on') === 'on';

const pct = (values, p) => {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.ceil((p / 100) * v.length) - 1)];
};
const row = (name, values) =>
  `| ${name} | ${values.length} | ${pct(values, 50).toFixed(1)} | ${pct(values, 95).toFixed(1)} | ${Math.max(...values).toFixed(1)} |`;

async function dialogAction(page, action) {
  return page.evaluate(async (a) => (await fetch('/api/dialog', {
    method: 'POST', body: new URLSearchParams({ depth: String(state.dialogs[state.dialogs.length - 1].depth), action: JSON.stringify(a) }),
  })).status, action);
}

const started = clock.now();
const server = await startServer([file]);
const listening = clock.now() - started;
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.context().addCookies([sessionCookie(server)]);
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => performance.getEntriesByName('page-shown').length > 0, null, { timeout: 60000 });
  const firstShown = await page.evaluate(() => performance.getEntriesByName('page-shown')[0].startTime);
  // The first picture comes coarser than the screen; then the sharp one.
  await page.waitForFunction(() => performance.getEntriesByName('picture-shown').length > 0, null, { timeout: 60000 });
  const firstSharp = await page.evaluate(() => performance.getEntriesByName('picture-shown')[0].startTime);
  const zoom = await page.evaluate(() => state.model.view.zoom);
  // What of it the browser spent before our server saw the request, and until the HTML was in.
  const navigation = await page.evaluate(() => {
    const n = performance.getEntriesByType('navigation')[0];
    return { requested: n.requestStart, received: n.responseEnd };
  });

  // Ink pooling (on by default) holds strokes in the collector: the page
  // then shows them from the host's live ink, not yet from the document.
  if (!pooling) {
    await page.evaluate(() => act('/api/press', { name: 'TOVR:VellumixPreferences' }));
    await page.waitForFunction(() => state.dialogs.length === 1);
    await dialogAction(page, { action: 'check', id: 1029, on: false });
    await dialogAction(page, { action: 'ok' });
    await page.waitForFunction(() => state.dialogs.length === 0 && !state.busy);
  }
  if (pageNo > 1) {
    await page.evaluate((n) => fetch('/api/view', { method: 'POST', body: new URLSearchParams({ doc: state.model.view.doc, page: n - 1 }) }), pageNo);
    await page.waitForFunction((n) => state.model.view.page === n - 1 && document.querySelector(`.page[data-page="${n - 1}"]`), pageNo);
    await page.waitForFunction((n) => performance.getEntriesByName('page-shown').some((m) => m.detail === n - 1), pageNo, { timeout: 60000 });
  }
  await page.evaluate(() => act('/api/press', { name: 'TOVR:VellumixRedInk' }));
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');

  // Same-frame check: a listener after the page's own looks at the overlay
  // under the pointer; ink there is painted with this event's frame.
  await page.evaluate((n) => {
    window.benchFrames = { moves: 0, inked: 0 };
    const overlay = document.querySelector(`.page[data-page="${n}"] canvas.overlay`);
    let down = false;   // between this overlay's pointerdown and pointerup
    overlay.addEventListener('pointerdown', () => { down = true; });
    overlay.addEventListener('pointerup', () => { down = false; });
    overlay.addEventListener('pointermove', (e) => {
      if (!down) return;
      // The stroke's newest piece is drawn on the layer above the overlay
      // (with the predicted points) until the next event.
      const r = overlay.getBoundingClientRect();
      const x = Math.round(e.clientX - r.left);
      const y = Math.round(e.clientY - r.top);
      const layers = [overlay, ...overlay.parentElement.querySelectorAll('canvas.ahead')];
      window.benchFrames.moves++;
      if (layers.some((c) => c.getContext('2d').getImageData(x, y, 1, 1).data[3] > 0)) window.benchFrames.inked++;
    });
  }, pageNo - 1);

  const box = await page.locator(`.page[data-page="${pageNo - 1}"]`).boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const send = (type, x, y, buttons) => cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons, clickCount: 1, pointerType: 'pen', force: 0.5,
  });
  const visibleHeight = Math.min(box.height, 800 - box.y) - 40;
  for (let i = 0; i < strokes; i++) {
    const x0 = box.x + 60 + (i % 5) * 90;
    const y0 = box.y + 30 + ((Math.floor(i / 5) * 37) % Math.max(60, visibleHeight - 30));
    const before = await page.evaluate(() => performance.getEntriesByName('stroke-shown').length);
    await send('mouseMoved', x0, y0, 0);
    await send('mousePressed', x0, y0, 1);
    for (let k = 1; k <= 16; k++) await send('mouseMoved', x0 + k * 4, y0 + 12 * Math.sin(k / 2.5), 1);
    await send('mouseReleased', x0 + 64, y0 + 12 * Math.sin(16 / 2.5), 0);
    await page.waitForFunction((n) => performance.getEntriesByName('stroke-shown').length > n, before, { timeout: 30000 });
  }
  const { up, shown, frames } = await page.evaluate(() => ({
    up: performance.getEntriesByName('stroke-up').map((m) => [m.detail, m.startTime]),
    shown: performance.getEntriesByName('stroke-shown').map((m) => [m.detail, m.startTime]),
    frames: window.benchFrames,
  }));
  const upAt = new Map(up);
  const latencies = shown.filter(([id]) => upAt.has(id)).map(([id, t]) => t - upAt.get(id));

  console.log(`file ${file}, page ${pageNo}, ink pooling ${pooling ? 'on' : 'off'}, 1280x800, zoom ${Math.round(zoom * 100)}% (fit width)`);
  console.log('| measure | n | p50 ms | p95 ms | max ms |');
  console.log('|---|---|---|---|---|');
  console.log(row('host start until listening (document opened)', [listening]));
  console.log(row('navigation until first page shown', [firstShown]));
  console.log(row('navigation until first page shown sharp', [firstSharp]));
  console.log(row('  of which: navigation until the page is requested', [navigation.requested]));
  console.log(row('  of which: navigation until the page (HTML) is in', [navigation.received]));
  console.log(row('pointer-up until the page shows the stroke', latencies));
  console.log(`live ink under the pointer within its own event: ${frames.inked} of ${frames.moves} pointer moves`);
  await cdp.detach();
} finally {
  await browser.close();
  await server.stop();
  cleanup(server.dir);
}
