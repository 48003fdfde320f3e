// Moving through a document and finding in it: the thumbnails (drawn as
// they scroll into the sidebar, a click goes to the page, the page shown is
// marked), the find box (the host counts every occurrence, they are drawn
// over the page pictures where pdftotext finds the words, Enter and
// Shift+Enter step through them), and the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { annots, serveForTests, scratch } from './harness.mjs';
import { openPage, pageShown, setZoom, wordBoxes, dragMouse, longDocument, waitUntil } from './page_helpers.mjs';

const long = longDocument(scratch(), 'coollist.pdf', 10);   // 140 pages, some of them turned
const session = serveForTests(['elstest-5p.pdf', long]);
const shots = () => process.env.SCRIBOVA_SHOTS || session.server.dir;
const laptop = { width: 1280, height: 800 };

async function showDocument(page, name) {
  const id = await page.evaluate((n) => state.model.docs.find((d) => d.name === n).id, name);
  await page.evaluate((doc) => act('/api/activate', { doc }), id);
  await page.waitForFunction((doc) => state.model.view.doc === doc, id);
  await pageShown(page);
  return id;
}

test('thumbnails: drawn as they come into the sidebar; a click shows the page; the page shown is marked', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: null });
  try {
    await showDocument(page, path.basename(long));
    await page.click('#thumbs-button');
    await page.waitForFunction(() => document.querySelectorAll('#thumbs .thumb').length === 140);
    // The first few are drawn, not the whole document at once.
    await page.waitForFunction(() => [...document.querySelectorAll('#thumbs .thumb img')].filter((i) => i.complete && i.naturalWidth > 0).length >= 3);
    const asked = await page.evaluate(() => performance.getEntriesByType('resource').filter((r) => r.name.includes('/api/thumb')).length);
    assert.ok(asked >= 3 && asked < 60, `thumbnails are asked for as they show (${asked} of 140)`);
    // A thumbnail is a small picture of its page, turned as the page is.
    const size = await page.evaluate(() => {
      const img = document.querySelector('#thumbs .thumb[data-page="0"] img');
      return [img.naturalWidth, img.naturalHeight];
    });
    assert.ok(size[0] >= 100 && size[0] <= 240, `a small picture (${size})`);

    await page.locator('#thumbs .thumb[data-page="40"]').scrollIntoViewIfNeeded();
    await page.click('#thumbs .thumb[data-page="40"]');
    await page.waitForFunction(() => state.model.view.page === 40 && document.getElementById('pageno').value === '41');
    await pageShown(page);
    assert.equal(await page.getAttribute('#thumbs .thumb[data-page="40"]', 'aria-current'), 'page');
    const vp = await page.locator('#viewport').boundingBox();
    const shown = await page.locator('.page[data-page="40"]').boundingBox();
    assert.ok(shown.y >= vp.y && shown.y < vp.y + 40, 'page 41 is shown from its top');
    // Scrolling the pages moves the mark.
    await page.keyboard.press('End');
    await page.waitForSelector('#thumbs .thumb[data-page="139"][aria-current="page"]');
    assert.ok(await page.locator('#thumbs .thumb[data-page="139"]').isVisible(), 'the last page\'s thumbnail is scrolled into the sidebar');
    await page.screenshot({ path: path.join(shots(), 'thumbnails-1280.png') });
    await page.click('#thumbs-button');
    assert.ok(await page.locator('#sidebar').isHidden());
  } finally {
    await page.close();
  }
});

// The overlay's colour around a point of a page (its picture's pixels at the view's zoom).
function overlayAt(page, n, x, y) {
  return page.evaluate(({ n, x, y }) => {
    const rec = pages.get(n);
    const ratio = rec.overlay.width / rec.width;
    const d = rec.overlay.getContext('2d').getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data;
    return [d[0], d[1], d[2], d[3]];
  }, { n, x, y });
}

test('find: every occurrence counted, drawn over the pages where they are, stepped through with Enter', async () => {
  const { server, browser } = session;
  const file = server.files[0];
  const page = await openPage(browser, server, laptop, { zoom: 1 });
  try {
    await showDocument(page, 'elstest-5p.pdf');
    await setZoom(page, 1);
    await page.evaluate(() => goToPage(0));
    await page.waitForFunction(() => state.model.view.page === 0);
    const before = annots(file).length;
    const expected = (execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }).match(/polariton/gi) || []).length;
    assert.ok(expected > 20);

    await page.keyboard.press('Control+f');
    assert.ok(await page.locator('#findbar').isVisible());
    assert.ok(await page.evaluate(() => document.activeElement.id === 'find-text'), 'the find box has the focus');
    await page.keyboard.type('PolaRiton');
    await page.waitForFunction(() => document.body.dataset.found && document.body.dataset.found !== 'searching');
    assert.equal(Number(await page.evaluate(() => document.body.dataset.found)), expected, 'the host counts what pdftotext finds');
    assert.equal(await page.textContent('#find-count'), `1 of ${expected}`);

    // The first one on page 1 is drawn strongly, the others lightly, where pdftotext has the words.
    const words = wordBoxes(file, 1).filter((w) => /polariton/i.test(w.text));
    const centre = (w) => [(w.x0 + w.x1) / 2, (w.y0 + w.y1) / 2];
    await page.waitForFunction(() => finding.places.has(0) && Array.isArray(finding.places.get(0)));
    await page.waitForTimeout(100);
    const current = await overlayAt(page, 0, ...centre(words[0]));
    const other = await overlayAt(page, 0, ...centre(words[3]));
    assert.ok(current[3] > 0 && current[0] > 200 && current[1] < 160, `the current one is orange (${current})`);
    assert.ok(other[3] > 0 && other[0] > 200 && other[1] > 180, `another is yellow (${other})`);
    assert.equal((await overlayAt(page, 0, 300, 30))[3], 0, 'nothing is drawn elsewhere');
    await page.screenshot({ path: path.join(shots(), 'find-1280.png') });

    // Enter steps on, Shift+Enter back; past page 1's the next page's are shown.
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#find-count'), `2 of ${expected}`);
    const onFirst = (await page.evaluate(() => finding.counts[0]));
    for (let i = 2; i <= onFirst; i++) await page.keyboard.press('Enter');
    await page.waitForFunction(() => finding.current.page > 0);
    await page.waitForFunction(() => {
      const c = finding.current;
      const rec = pages.get(c.page);
      const vp = document.getElementById('viewport').getBoundingClientRect();
      const box = rec && rec.el.getBoundingClientRect();
      return box && box.top < vp.bottom && box.bottom > vp.top;
    });
    assert.equal(await page.textContent('#find-count'), `${onFirst + 1} of ${expected}`);
    await page.keyboard.press('Shift+Enter');
    assert.equal(await page.textContent('#find-count'), `${onFirst} of ${expected}`);

    // Nothing to find, then Escape: the marks are gone, nothing was written into the document.
    await page.fill('#find-text', 'no such words anywhere');
    await page.waitForFunction(() => document.getElementById('find-count').textContent === 'No matches');
    await page.fill('#find-text', 'polariton');
    await page.waitForFunction(() => Number(document.body.dataset.found) > 0);
    await page.keyboard.press('Escape');
    assert.ok(await page.locator('#findbar').isHidden());
    await page.waitForTimeout(100);
    assert.equal((await overlayAt(page, 0, ...centre(words[3])))[3], 0, 'the marks are gone');
    assert.equal(annots(file).length, before, 'nothing was written into the file');
    assert.equal(await page.evaluate(() => state.model.docs.find((d) => d.name === 'elstest-5p.pdf').modified), false,
      'nor into the document');
  } finally {
    await page.close();
  }
});

test('keyboard: pens, eraser, highlighter, Select, zoom, pages, save, open, the list of keys', async () => {
  const { server, browser } = session;
  const file = server.files[0];
  const page = await openPage(browser, server, laptop, { zoom: 1 });
  // Listening for the file chooser from the start: the browser intercepts
  // choosers only once told to, and a chooser opened before that is lost.
  let choosers = 0;
  page.on('filechooser', () => { choosers++; });
  try {
    await showDocument(page, 'elstest-5p.pdf');
    await setZoom(page, 1);   // each document keeps its own zoom: the steps below start at 100%
    await page.focus('#viewport');
    const pressed = (name) => page.waitForSelector(`button.tb[data-name="${name}"][aria-pressed="true"]`, { state: 'attached' });
    const keys = [['1', 'TOVR:VellumixBlackInk'], ['2', 'TOVR:VellumixRedInk'], ['3', 'TOVR:VellumixBlueInk'],
      ['4', 'TOVR:VellumixGreenInk'], ['5', 'TOVR:VellumixWhiteInk'], ['e', 'TOVR:VellumixEraser'], ['h', 'TOVR:VellumixYellowInk']];
    for (const [key, name] of keys) {
      await page.keyboard.press(key);
      await pressed(name);
    }
    await page.keyboard.press('h');   // the next highlighter
    await pressed('TOVR:VellumixLimeInk');
    await page.keyboard.press('Escape');
    await page.waitForSelector('button[data-tool="Hand"][aria-pressed="true"]');

    // Zoom: +, −, 0 (fit width), Ctrl+0 (whole page).
    const zoom = () => page.evaluate(() => state.model.view.zoom);
    await page.keyboard.press('+');
    await page.waitForFunction(() => state.model.view.zoom > 1);
    await page.keyboard.press('-');
    await page.keyboard.press('-');
    await page.waitForFunction(() => state.model.view.zoom < 1);
    await page.keyboard.press('0');
    await page.waitForFunction(() => state.model.view.fit === 'width');
    await page.keyboard.press('Control+0');
    await page.waitForFunction(() => state.model.view.fit === 'page');
    assert.ok(await zoom() < 1);

    // Pages: End, Home, Page Down, Page Up.
    await page.keyboard.press('End');
    await page.waitForFunction(() => state.model.view.page === 3);
    await page.keyboard.press('Home');
    await page.waitForFunction(() => state.model.view.page === 0);
    await page.keyboard.press('PageDown');
    await page.waitForFunction(() => state.model.view.page === 1);
    await page.keyboard.press('PageUp');
    await page.waitForFunction(() => state.model.view.page === 0);

    // Ctrl+S saves what was written.
    await page.keyboard.press('2');
    await pressed('TOVR:VellumixRedInk');
    await page.keyboard.press('0');
    await page.waitForFunction(() => state.model.view.fit === 'width');
    await pageShown(page);
    const z = await zoom();
    await dragMouse(page, [[60, 200], [120, 210], [180, 200]].map(([x, y]) => [x * z, y * z]));
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent === 'Saved.');
    assert.ok(annots(file).some((a) => a.subtype === 'Ink'), 'the ink was saved');

    // Ctrl+O asks for a file; ? lists the keys.
    await page.keyboard.press('Control+o');
    await waitUntil(() => choosers === 1, 'Ctrl+O opened no file chooser');
    await page.keyboard.press('?');
    assert.ok(await page.locator('#keys-help').isVisible());
    assert.ok((await page.textContent('#keys-table')).includes('Ctrl+F'));
    await page.keyboard.press('Escape');
    assert.ok(await page.locator('#keys-help').isHidden());
  } finally {
    await page.close();
  }
});

test('zoom steps pressed quickly land in the order pressed, however late the host answers the first', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: null });
  try {
    await showDocument(page, 'elstest-5p.pdf');
    await setZoom(page, 1);
    await page.focus('#viewport');
    // The first change of the view is held back on its way, as on a busy
    // connection; the next must not overtake it.
    let held = true;
    await page.route('**/api/view', async (route) => {
      if (held) {
        held = false;
        await new Promise((r) => setTimeout(r, 700));
      }
      await route.continue();
    });
    let answered = 0;
    page.on('requestfinished', (r) => { if (r.url().includes('/api/view') && /zoom=/.test(r.postData() || '')) answered++; });
    await page.keyboard.press('-');   // 90%
    await page.keyboard.press('-');   // 75%
    await waitUntil(() => answered >= 2, () => `${answered} of the 2 zoom steps were answered`);
    await page.waitForFunction(() => !pageView.zoomAsked);
    await pageShown(page);
    assert.equal(await page.evaluate(() => state.model.view.zoom), 0.75, 'the view is at the second step');
  } finally {
    await page.close();
  }
});
