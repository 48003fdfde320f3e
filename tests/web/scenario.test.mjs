// A user's session in a real browser: open a PDF, pick the red pen, write
// with the mouse and with a pen, rub part of it out with the pen's eraser
// end, answer an alert, select a sentence and highlight it, save. The saved
// file is read back with the host's "annots", and the page as the browser
// showed it is compared with the host's "render" of the saved file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { annots, hostRun, serveForTests } from './harness.mjs';
import { openPage, pressButton, dragMouse, dragPen, dragEraser, wordBoxes, comparePictures } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);

const red = [1, 0, 0];
const inkOf = (list) => list.filter((a) => a.page === 1 && a.subtype === 'Ink');
// Ink paths as [x, y] points in the page's user space.
const pathsOf = (a) => a.inkList.map((flat) => flat.reduce((pts, v, i) => (i % 2 ? pts[pts.length - 1].push(v) : pts.push([v]), pts), []));
const H = 842;   // the page's height: picture pixels at 100% are points, y down

test('write, erase, highlight and save in the browser', async () => {
  const { server, browser } = session;
  const file = server.files[0];
  const page = await openPage(browser, server);

  await pressButton(page, 'TOVR:VellumixRedInk');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');

  // A word written with the mouse in the blank left margin.
  const word = [[50, 120], [62, 160], [74, 122], [86, 160], [98, 124], [110, 158], [126, 130]];
  await dragMouse(page, word);
  // A long stroke with a pen, through the CDP as a tablet would send it.
  const line = [];
  for (let x = 60; x <= 540; x += 8) line.push([x, 250]);
  await dragPen(page, line);
  // The live ink shows at once, before anything is saved.
  await page.waitForFunction(() => Number(document.body.dataset.live) >= 2 || Number(document.body.dataset.strokes) >= 2);

  // The eraser end across the middle of the pen stroke.
  await dragEraser(page, [[300, 228], [300, 240], [300, 250], [300, 260], [300, 272]]);

  // The yellow highlighter over the keywords' line: the page shows it at once.
  await pressButton(page, 'TOVR:VellumixYellowInk');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixYellowInk"][aria-pressed="true"]');
  const keywords = wordBoxes(file, 1).find((w) => w.text === 'Keywords:');
  const mid = (keywords.y0 + keywords.y1) / 2;
  await dragPen(page, [[keywords.x0, mid], [keywords.x0 + 60, mid], [keywords.x0 + 120, mid]]);
  // The page picture shows it soon after (the host repaints what it invalidated).
  const highlighted = await page.waitForFunction(({ x, y }) => {
    const pixels = document.querySelector('.page[data-page="0"] canvas.picture').getContext('2d').getImageData(x, y - 4, 120, 8).data;
    let n = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] < 150) n++;
    return n > 200;
  }, { x: Math.round(keywords.x0), y: Math.round(mid) }, { timeout: 5000 }).then(() => true, () => false);
  assert.ok(highlighted, 'the page picture shows the highlighter stroke right after it is drawn');

  // The host's own tool selects text; asking for a highlight with nothing
  // selected brings up the plug-in's alert, answered in the page.
  await page.click('button[data-tool="Hand"]');
  await page.waitForSelector('button[data-tool="Hand"][aria-pressed="true"]');
  await pressButton(page, 'TOVR:ScribovaYellowHighlighter');
  await page.waitForSelector('#modal:not([hidden])');
  assert.equal(await page.textContent('#modal-text'), 'Please select text to highlight.');
  await page.click('#modal-buttons button[data-answer="ok"]');
  await page.waitForSelector('#modal', { state: 'hidden' });

  // Drag over a sentence that runs over two lines, then highlight it.
  const words = wordBoxes(file, 1);
  const at = words.findIndex((w, i) => w.text === 'The' && words[i + 1].text === 'polariton' && words[i + 2].text === 'lower');
  const end = words.findIndex((w, i) => i > at && w.text === 'minimum.');
  assert.ok(at > 0 && end > at, 'the sentence is on page 1');
  const sentence = words.slice(at, end + 1);
  const first = sentence[0];
  const last = sentence[sentence.length - 1];
  await dragMouse(page, [[first.x0 + 1, (first.y0 + first.y1) / 2], [last.x1 - 1, (last.y0 + last.y1) / 2]]);
  await page.waitForFunction(() => Number(document.body.dataset.selected) > 0);
  await pressButton(page, 'TOVR:ScribovaYellowHighlighter');
  await page.waitForFunction(() => Number(document.body.dataset.selected) === 0);

  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('message').textContent === 'Saved.');
  execFileSync('qpdf', ['--check', file], { stdio: 'ignore' });

  const saved = annots(file);
  const ink = inkOf(saved);
  assert.ok(ink.length >= 2, `the word and the stroke are red ink, got ${ink.length} ink annotation(s)`);
  for (const a of ink) assert.deepEqual(a.color, red);
  const paths = ink.flatMap(pathsOf);
  const points = paths.flat();

  // The written word lies where it was drawn.
  const inWord = points.filter(([x, y]) => x >= 45 && x <= 131 && y >= H - 165 && y <= H - 115);
  assert.ok(inWord.length >= 5, 'the written word is on the page where it was drawn');
  // The pen stroke is there on both sides of the eraser, and not under it.
  const onLine = points.filter(([, y]) => Math.abs(y - (H - 250)) <= 3);
  assert.ok(onLine.some(([x]) => x < 100) && onLine.some(([x]) => x > 500), 'the stroke runs across the page');
  assert.ok(!onLine.some(([x]) => x > 297 && x < 303), 'nothing is left where the eraser went');
  const pieces = paths.filter((p) => p.every(([, y]) => Math.abs(y - (H - 250)) <= 3));
  assert.ok(pieces.some((p) => p.every(([x]) => x < 300)) && pieces.some((p) => p.every(([x]) => x > 300)),
            'the stroke is split in two where erased');

  // The highlight covers every word of the sentence, and not its neighbours.
  const highlights = saved.filter((a) => a.page === 1 && a.subtype === 'Highlight');
  assert.equal(highlights.length >= 1, true, 'a highlight was made');
  const quads = highlights.flatMap((a) => {
    const q = [];
    for (let i = 0; i + 7 < a.quadPoints.length; i += 8) {
      const xs = [0, 2, 4, 6].map((k) => a.quadPoints[i + k]);
      const ys = [1, 3, 5, 7].map((k) => a.quadPoints[i + k]);
      q.push({ x0: Math.min(...xs), x1: Math.max(...xs), y0: Math.min(...ys), y1: Math.max(...ys) });
    }
    return q;
  });
  const covered = (w) => quads.some((q) => {
    const cx = (w.x0 + w.x1) / 2, cy = H - (w.y0 + w.y1) / 2;
    return cx >= q.x0 && cx <= q.x1 && cy >= q.y0 && cy <= q.y1;
  });
  for (const w of sentence) assert.ok(covered(w), `"${w.text}" is highlighted`);
  assert.ok(!covered(words[at - 1]), `"${words[at - 1].text}" before the sentence is not`);
  assert.ok(!covered(words[end + 1]), `"${words[end + 1].text}" after the sentence is not`);

  // What the browser shows is what the host renders of the saved file.
  const rendered = path.join(server.dir, 'render.png');
  hostRun(['render', file, '--page', '1', '--dpi', '72', '-o', rendered]);
  const shown = await page.locator('.page[data-page="0"]').screenshot();
  const diff = await comparePictures(page, shown, readFileSync(rendered));
  assert.ok(diff.differing < 0.002, `the page shown matches the host's render (${(diff.differing * 100).toFixed(3)}% differ)`);
  assert.ok(diff.redShown > 200, 'the red ink is shown');
  await page.close();
});
