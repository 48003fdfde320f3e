// Fingers and a pen on a phone and a tablet (touch screens, the DevTools
// protocol's touch events and pen pointer events): once a pen has been used
// one finger scrolls the document and draws nothing; a hand resting on the
// screen during a pen stroke neither draws nor scrolls, and the stroke is
// written whole; two fingers pinch to zoom; until a pen is used one finger
// draws, and a second finger turns its stroke into a pinch without writing
// it; "Draw with finger" gives the finger its ink back. What is written is
// read back from the saved file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { inkPaths } from './harness.mjs';
import { devices, setZoom, strokeCount, strokesPast, withRedPen } from './page_helpers.mjs';

const H = 842;   // the page's height: picture pixels at 100% are points, y down
const screens = [
  { name: 'phone', viewport: { width: 390, height: 844 }, options: { hasTouch: true, isMobile: true, deviceScaleFactor: 3 } },
  { name: 'tablet', viewport: { width: 1024, height: 1366 }, options: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } },
];

const row = (x0, x1, y, step = 10) => {
  const points = [];
  for (let x = x0; x <= x1; x += step) points.push([x, y]);
  return points;
};
const along = (paths, y) => paths.filter((p) => p.every(([, py]) => Math.abs(py - y) <= 3));

// One path along row y from x0 to x1.
function assertWhole(paths, y, x0, x1, what) {
  const on = along(paths, y);
  assert.equal(on.length, 1, `${what}: one path along y=${y}, got ${on.length}`);
  const xs = on[0].map(([x]) => x);
  assert.ok(Math.min(...xs) <= x0 + 3 && Math.max(...xs) >= x1 - 3,
    `${what}: it runs from ${x0} to ${x1} (it runs ${Math.min(...xs).toFixed(1)}..${Math.max(...xs).toFixed(1)})`);
}

// The red pen in hand on the screen; fingers at window points.
function withScreen(screen, fn) {
  return withRedPen(async ({ server, page, api }) => {
    const input = await devices(page);
    await fn({ server, page, api, input, fingers: input.touchWindow });
  }, screen);
}

const scrollTop = (page) => page.evaluate(() => document.getElementById('viewport').scrollTop);
const shot = (page, server, name) => page.screenshot({ path: path.join(process.env.SCRIBOVA_SHOTS || server.dir, name) });
const fingersDraw = (page) => page.evaluate(() => [document.body.classList.contains('fingers-draw'),
  document.getElementById('fingers-draw').checked, getComputedStyle(document.querySelector('.page')).touchAction]);

async function penStroke(page, input, y, x0 = 60, x1 = 300) {
  const before = await strokeCount(page);
  await input.press('pen', [x0, y]);
  await input.drag('pen', row(x0 + 10, x1, y));
  await input.release('pen', [x1, y]);
  await strokesPast(page, before + 1);
}

// Two fingers apart by from..to (window pixels) around the window point
// (cx, cy), spread in steps, then lifted.
async function pinch(fingers, cx, cy, from, to) {
  const at = (d) => [[cx - d / 2, cy], [cx + d / 2, cy]];
  await fingers('touchStart', at(from));
  for (let i = 1; i <= 8; i++) await fingers('touchMove', at(from + ((to - from) * i) / 8));
  await fingers('touchEnd');
}

async function windowMiddle(page) {
  return page.evaluate(() => {
    const r = document.getElementById('viewport').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
}

async function saved(api, server) {
  const r = await api.post('/api/save', 'doc=1');
  assert.equal(r.status, 200, r.body);
  return inkPaths(server.files[0], 1, H);
}

for (const screen of screens) {
  test(`${screen.name}: after a pen, one finger scrolls and draws nothing, a resting hand is ignored, two fingers zoom`, async () => {
    await withScreen(screen, async ({ server, page, api, input, fingers }) => {
      assert.deepEqual(await fingersDraw(page), [true, true, 'none'], 'before a pen is used a finger draws');
      await penStroke(page, input, 100);
      assert.deepEqual(await fingersDraw(page), [false, false, 'pan-x pan-y'], 'once a pen is used fingers scroll');

      // A hand rests on the screen and slides while the pen draws.
      const before = await strokeCount(page);
      const top0 = await scrollTop(page);
      const [mx, my] = await windowMiddle(page);
      await input.press('pen', [60, 150]);
      await input.drag('pen', row(70, 180, 150));
      await fingers('touchStart', [[mx, my + 100]]);
      for (let i = 1; i <= 6; i++) {
        await fingers('touchMove', [[mx + 5 * i, my + 100 - 40 * i]]);
        await input.drag('pen', [[180 + 20 * i, 150]]);
      }
      await fingers('touchEnd');
      await input.release('pen', [300, 150]);
      await strokesPast(page, before + 1);
      assert.equal(await scrollTop(page), top0, 'the resting hand did not scroll');

      // One finger slides up: the document scrolls, nothing is drawn.
      const strokes = await strokeCount(page);
      await fingers('touchStart', [[mx, my + 150]]);
      for (let i = 1; i <= 10; i++) await fingers('touchMove', [[mx, my + 150 - 30 * i]]);
      await fingers('touchEnd');
      await page.waitForFunction((t) => document.getElementById('viewport').scrollTop > t + 150, top0);
      await shot(page, server, `touch-scrolled-${screen.name}.png`);
      assert.equal(await strokeCount(page), strokes, 'the finger started no stroke');
      assert.equal(await page.evaluate(() => [...pages.values()].reduce((n, r) => n + r.live.length, 0)), 0, 'no live ink');

      // Two fingers spread apart: the document zooms around them.
      const zoom0 = await page.evaluate(() => state.model.view.zoom);
      await pinch(fingers, mx, my, 60, 180);
      await page.waitForFunction((z) => state.model.view.zoom > z * 2, zoom0, { timeout: 30000 });
      await shot(page, server, `touch-pinched-${screen.name}.png`);
      assert.match(await page.textContent('#zoom'), /^[0-9]+%$/);
      assert.equal(await strokeCount(page), strokes, 'the pinch drew nothing');

      assert.equal(await page.textContent('#message'), '', 'no error was shown');
      const paths = await saved(api, server);
      assertWhole(paths, 100, 60, 300, 'the first pen stroke');
      assertWhole(paths, 150, 60, 300, 'the pen stroke with a hand resting on the screen');
      assert.equal(paths.length, 2, `two pen strokes and nothing else are written, got ${paths.length} paths`);
    });
  });
}

test('until a pen is used a finger draws; a second finger turns its stroke into a pinch and nothing of it is written; the switch brings finger drawing back', async () => {
  await withScreen(screens[0], async ({ server, page, api, input, fingers }) => {
    const at = async (p) => input.touch('touchStart', [p]);
    // One finger draws.
    let before = await strokeCount(page);
    await at([60, 100]);
    for (const p of row(70, 300, 100)) await input.touch('touchMove', [p]);
    await input.touch('touchEnd');
    await strokesPast(page, before + 1);

    // A finger draws, then a second lands and both spread: a pinch.
    before = await strokeCount(page);
    const zoom0 = await page.evaluate(() => state.model.view.zoom);
    await at([60, 200]);
    for (const p of row(70, 250, 200)) await input.touch('touchMove', [p]);
    const [x0, y0] = await page.evaluate(() => {
      const r = document.querySelector('.page[data-page="0"]').getBoundingClientRect();
      return [r.left, r.top];
    });
    const spread = (d) => [[x0 + 250, y0 + 200], [x0 + 250 + d, y0 + 200 + d]];
    await fingers('touchStart', spread(60));
    for (let i = 1; i <= 8; i++) await fingers('touchMove', spread(60 + 15 * i));
    await fingers('touchEnd');
    await strokesPast(page, before + 1);
    await page.waitForFunction((z) => state.model.view.zoom > z * 1.3, zoom0, { timeout: 30000 });
    await setZoom(page, 1);
    await page.evaluate(() => document.getElementById('viewport').scrollTo({ top: 0, left: 0, behavior: 'instant' }));

    // A pen hands the fingers to scrolling; the switch gives them their ink back.
    await penStroke(page, input, 300);
    assert.deepEqual(await fingersDraw(page), [false, false, 'pan-x pan-y']);
    await page.tap('#menu-button');
    await page.tap('#fingers-draw');
    await page.tap('#menu-button');
    assert.deepEqual(await fingersDraw(page), [true, true, 'none'], 'the switch is on');
    before = await strokeCount(page);
    await at([60, 400]);
    for (const p of row(70, 300, 400)) await input.touch('touchMove', [p]);
    await input.touch('touchEnd');
    await strokesPast(page, before + 1);
    // A pen used again leaves the user's choice as it is.
    await penStroke(page, input, 450);
    assert.deepEqual(await fingersDraw(page), [true, true, 'none'], 'the switch stays on');
    await shot(page, server, 'touch-fingers-draw.png');

    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    const paths = await saved(api, server);
    assertWhole(paths, 100, 60, 300, 'the finger\'s stroke');
    assert.equal(along(paths, 200).length, 0, 'the stroke a pinch began with is not written');
    assertWhole(paths, 300, 60, 300, 'the pen stroke');
    assertWhole(paths, 400, 60, 300, 'the finger\'s stroke with the switch on');
    assertWhole(paths, 450, 60, 300, 'the pen stroke after it');
    assert.equal(paths.length, 4, `four strokes are written, got ${paths.length} paths`);
  });
});
