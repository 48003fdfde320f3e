// Page pictures the server renders ahead of a request (when it starts),
// keeps from an earlier one (for a reload or a second tab) or sends along
// with the pen-up's reply never show a page as it was before a change: the
// tab that writes shows the host's drawing of the stroke, a tab opened after
// ink was written shows it, and after it was erased shows what is left. The page's address
// carries the state and the first pictures in its HTML; a document name
// cannot break out of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { serveForTests, startServer, cleanup, scratch, fixtures } from './harness.mjs';
import { openPage, pressButton, dragPen, dragEraser } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);

const yellow = (px) => {
  let n = 0;
  for (let i = 0; i < px.length; i += 4) if (px[i] > 200 && px[i + 1] > 200 && px[i + 2] < 150) n++;
  return n >= 13;
};

// Whether the page picture a tab shows is yellow (highlighter ink) around
// each point (x, y).
function yellowShown(page, points) {
  return page.evaluate(({ points, test }) => {
    const yellow = new Function(`return ${test}`)();
    const ctx = document.querySelector('.page[data-page="0"] canvas.picture').getContext('2d');
    return points.map(([x, y]) => yellow(ctx.getImageData(x - 2, y - 2, 5, 5).data));
  }, { points, test: yellow.toString() });
}

// The same of poppler's rendering of the saved file (decoded by the browser).
async function yellowRendered(page, file, points) {
  const root = path.join(path.dirname(file), 'rendered');
  execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', '-png', '-singlefile', file, root]);
  const png = readFileSync(`${root}.png`);
  return page.evaluate(async ({ b64, points, test }) => {
    const yellow = new Function(`return ${test}`)();
    const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: 'image/png' }));
    const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    return points.map(([x, y]) => yellow(ctx.getImageData(x - 2, y - 2, 5, 5).data));
  }, { b64: png.toString('base64'), points, test: yellow.toString() });
}

// The tab has drawn every change the host published.
const settled = (page) => page.waitForFunction(() => state && document.body.dataset.drawn === String(state.model.damage.seq));

test('a tab opened after ink is written or erased shows the page as it is now', async () => {
  const { server, browser } = session;
  const file = server.files[0];
  const a = await openPage(browser, server);
  // The first picture came with the page's HTML, not from a request of its scripts.
  assert.equal(await a.evaluate(() => document.querySelectorAll('img.first-picture').length), 0, 'the first picture was used');

  await pressButton(a, 'TOVR:VellumixYellowInk');
  await a.waitForSelector('button.tb[data-name="TOVR:VellumixYellowInk"][aria-pressed="true"]');
  const y = 300;
  const points = [[100, y], [300, y], [500, y]];
  const line = [];
  for (let x = 60; x <= 540; x += 10) line.push([x, y]);
  await a.evaluate(() => performance.clearResourceTimings());
  await dragPen(a, line);
  await settled(a);
  assert.deepEqual(await yellowShown(a, points), [true, true, true], 'the tab that wrote shows the ink');
  // ... drawn by the host, whose picture of it came with the pen-up's reply.
  assert.deepEqual(await a.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name)
    .filter((n) => n.includes('/api/page') && n.includes('page=0&'))), [], 'no picture of the page was asked for');

  const b = await openPage(browser, server);
  assert.deepEqual(await yellowShown(b, points), [true, true, true], 'a second tab shows the new ink at once');

  // The eraser across the middle; what is left is what the saved file shows.
  await a.bringToFront();
  await dragEraser(a, [[300, y - 20], [300, y - 8], [300, y], [300, y + 8], [300, y + 20]]);
  await a.click('#save');
  await a.waitForFunction(() => document.getElementById('message').textContent === 'Saved.');
  const left = await yellowRendered(a, file, points);
  assert.equal(left[1], false, 'the eraser took the ink where it went');
  await settled(a);
  assert.deepEqual(await yellowShown(a, points), left, 'the tab that erased shows what is left');

  await b.reload();
  await b.waitForFunction(() => Number(document.body.dataset.drawn ?? -1) >= 0);
  assert.deepEqual(await yellowShown(b, points), left, 'the reloaded tab shows what is left');
  await a.close();
  await b.close();
});

test('a document name cannot break out of the state the page carries', async () => {
  const dir = scratch();
  const name = 'a<!--b<script>c<\\p>.pdf';
  mkdirSync(path.join(dir, 'src'));
  copyFileSync(path.join(fixtures, 'elstest-5p.pdf'), path.join(dir, 'src', name));
  const server = await startServer([path.join(dir, 'src', name)], dir);
  try {
    const page = await openPage(session.browser, server);
    assert.equal(await page.evaluate(() => document.querySelector('#docs option').textContent), name);
    const plain = await openPage(session.browser, session.server);
    const scripts = (p) => p.evaluate(() => document.querySelectorAll('script').length);
    assert.equal(await scripts(page), await scripts(plain), 'no script made of the name');
    await plain.close();
    await page.close();
  } finally {
    await server.stop();
    cleanup(dir);
  }
});
