// The ink the page draws while the pen is down: smooth curves through the
// midpoints between the points (not straight pieces through them); the
// points the browser predicts are drawn ahead of the pen and never written;
// every point the browser coalesced into one event is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { inkPaths } from './harness.mjs';
import { devices, withRedPen } from './page_helpers.mjs';

const H = 842;   // the page's height: picture pixels at 100% are points, y down

// Whether a canvas of page 0 has red ink within a pixel of (x, y), in page pixels.
const redAt = (page, canvas, [x, y]) => page.evaluate(({ canvas, x, y }) => {
  const c = document.querySelector(`.page[data-page="0"] canvas.${canvas}`);
  if (!c || !c.width) return false;
  const r = c.width / parseFloat(c.style.width || c.width);
  const data = c.getContext('2d').getImageData(Math.round((x - 1) * r), Math.round((y - 1) * r), Math.max(1, Math.round(3 * r)), Math.max(1, Math.round(3 * r))).data;
  for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 100 && data[i] > 150 && data[i + 1] < 100) return true;
  return false;
}, { canvas, x, y });

test('live ink is a smooth curve through the midpoints, and its last piece follows the pen', async () => {
  await withRedPen(async ({ server, page }) => {
    const input = await devices(page);
    // A zigzag with sharp corners at (150, 150) and (250, 150); the pen stays down at its end.
    const zigzag = [[100, 200], [150, 150], [200, 200], [250, 150], [300, 200]];
    await input.press('pen', zigzag[0]);
    await input.drag('pen', zigzag.slice(1));
    await page.screenshot({ path: path.join(process.env.SCRIBOVA_SHOTS || server.dir, 'live-ink-curve.png'),
      clip: await page.locator('.page[data-page="0"]').boundingBox().then((b) => ({ x: b.x + 80, y: b.y + 130, width: 240, height: 90 })) });
    // The curve cuts the corners: through (150, 162.5) and (250, 162.5), not the corners themselves.
    for (const x of [150, 250]) {
      assert.ok(await redAt(page, 'overlay', [x, 162.5]), `the curve passes (${x}, 162.5)`);
      assert.ok(!(await redAt(page, 'overlay', [x, 148])), `the curve cuts the corner at (${x}, 150)`);
    }
    // From the last midpoint (275, 175) to the pen at (300, 200): on the layer ahead, not yet on the overlay.
    assert.ok(await redAt(page, 'ahead', [290, 190]), 'the last piece is drawn ahead');
    assert.ok(!(await redAt(page, 'overlay', [292, 192])), 'the last piece is not on the overlay yet');
    await input.release('pen', [300, 200]);
    await page.waitForFunction(() => Number(document.body.dataset.strokes || 0) >= 1);
    assert.ok(!(await redAt(page, 'ahead', [290, 190])), 'the layer ahead is cleared at the pen-up');
  });
});

test('predicted points are only drawn; every coalesced point is written', async () => {
  await withRedPen(async ({ server, page, api }) => {
    // Pointer events as a browser that coalesces and predicts sends them.
    await page.evaluate(() => {
      const target = document.querySelector('.page[data-page="0"] canvas.overlay');
      const box = target.getBoundingClientRect();
      const at = (type, x, y, buttons, more = {}) => new PointerEvent(type, {
        bubbles: true, cancelable: true, pointerId: 7, pointerType: 'pen', isPrimary: true,
        clientX: box.left + x, clientY: box.top + y, button: type === 'pointermove' ? -1 : 0, buttons, pressure: 0.5, ...more,
      });
      target.dispatchEvent(at('pointerdown', 60, 500, 1));
      // One move whose coalesced points dip to y = 540 on the way to (200, 500).
      const coalesced = [[80, 510], [110, 530], [130, 540], [150, 530], [180, 510], [200, 500]].map(([x, y]) => at('pointermove', x, y, 1));
      const predicted = [[240, 500], [280, 500]].map(([x, y]) => at('pointermove', x, y, 1));
      target.dispatchEvent(at('pointermove', 200, 500, 1, { coalescedEvents: coalesced, predictedEvents: predicted }));
    });
    assert.ok(await redAt(page, 'ahead', [260, 500]), 'the predicted points are drawn ahead of the pen');
    await page.evaluate(() => {
      const target = document.querySelector('.page[data-page="0"] canvas.overlay');
      const box = target.getBoundingClientRect();
      target.dispatchEvent(new PointerEvent('pointerup', {
        bubbles: true, cancelable: true, pointerId: 7, pointerType: 'pen', isPrimary: true,
        clientX: box.left + 200, clientY: box.top + 500, button: 0, buttons: 0,
      }));
    });
    await page.waitForFunction(() => Number(document.body.dataset.strokes || 0) >= 1 && strokesOut.size === 0);
    assert.equal(await page.textContent('#message'), '', 'no error was shown');
    assert.equal((await api.post('/api/save', 'doc=1')).status, 200);
    const paths = inkPaths(server.files[0], 1, H);
    assert.equal(paths.length, 1, `one stroke is written, got ${paths.length}`);
    const xs = paths[0].map(([x]) => x), ys = paths[0].map(([, y]) => y);
    assert.ok(Math.min(...xs) <= 63 && Math.max(...xs) >= 197, `the stroke runs from 60 to 200 (${Math.min(...xs)}..${Math.max(...xs)})`);
    assert.ok(Math.max(...xs) <= 203, `no predicted point is written (it reaches x=${Math.max(...xs)})`);
    assert.ok(Math.max(...ys) >= 530, `the coalesced points are written: the stroke dips to y=${Math.max(...ys)}`);
  });
});
