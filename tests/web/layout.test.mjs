// The page view and the bar at an ordinary laptop size (1280 x 800): a long
// document opens continuous, fitting the width, centred, with native scroll
// bars; only the pages near the window have elements, drawn at the screen's
// pixel ratio; the page number follows the scroll; zoom keeps the point under
// the pointer; the toolbars make one row of the plug-in's icons, fold what
// does not fit, and hide to give the pages the whole window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { serveForTests, scratch } from './harness.mjs';
import { openPage, pageShown, longDocument, viewportBox, wordBoxes, checkBarReachable } from './page_helpers.mjs';

const long = longDocument(scratch(), 'elstest-5p.pdf', 50);   // 200 A4 pages
const session = serveForTests([long]);
const shots = () => process.env.SCRIBOVA_SHOTS || session.server.dir;
const laptop = { width: 1280, height: 800 };

// The host's view and the window's part of the layout, once the pages in the window show.
async function settledView(page) {
  await pageShown(page);
  return page.evaluate(() => ({ ...state.model.view, pageno: document.getElementById('pageno').value }));
}

const elements = (page) => page.evaluate(() => document.querySelectorAll('#sheet .page').length);

test('a long document opens continuous and fitting the width; pages near the window are drawn; the page number follows', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: null });
  let view = await settledView(page);
  assert.equal(view.layout, 'continuous');
  assert.equal(view.fit, 'width');
  const vp = await viewportBox(page);
  const first = await page.locator('.page[data-page="0"]').boundingBox();
  assert.ok(Math.abs(first.width - (vp.width - 20)) <= 1, `the page fills the width less its margins (${first.width} of ${vp.width})`);
  const left = first.x - vp.x, right = vp.x + vp.width - (first.x + first.width);
  assert.ok(Math.abs(left - right) <= 1, `the page is centred (${left} / ${right})`);
  assert.ok(vp.scrollHeight > 100 * first.height, `the area is as long as the document (${vp.scrollHeight})`);
  assert.ok(await elements(page) <= 6, 'only the pages near the window have elements');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('viewport')).overflowY), 'auto');

  // Scrolled to the middle of page 121 by the scroll bar's own means.
  await page.evaluate(() => {
    const box = pageBox(state.model.view, 120);
    const vp = document.getElementById('viewport');
    vp.scrollTop = box.y + box.height / 2 - vp.clientHeight / 2;
  });
  await page.waitForFunction(() => state.model.view.page === 120 && document.getElementById('pageno').value === '121');
  view = await settledView(page);
  assert.ok(view.pages.some((p) => p.page === 120), 'the host shows what the window shows');
  assert.ok(await elements(page) <= 6, 'pages far from the window have none');
  const shown = await page.evaluate(() => pages.get(120).seq >= 0 && pages.get(120).picture.width > 0);
  assert.ok(shown, 'page 121 has its picture');
  await page.screenshot({ path: path.join(shots(), 'continuous-1280.png') });

  // The page number box takes the reader to a page.
  await page.fill('#pageno', '7');
  await page.press('#pageno', 'Enter');
  await page.waitForFunction(() => state.model.view.page === 6);
  const seventh = await page.locator('.page[data-page="6"]').boundingBox();
  assert.ok(Math.abs(seventh.y - vp.y - 10) <= 2, `page 7 is shown from its top (${seventh.y - vp.y})`);
  await page.close();
});

test('page pictures are drawn at the screen\'s device pixel ratio', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: null, deviceScaleFactor: 2 });
  await pageShown(page);
  const sizes = await page.evaluate(() => {
    const rec = pages.get(state.model.view.pages[0].page);
    return { backing: rec.picture.width, css: rec.screen.getBoundingClientRect().width };
  });
  assert.ok(Math.abs(sizes.backing - 2 * sizes.css) <= 2, `two device pixels per CSS pixel (${sizes.backing} for ${sizes.css})`);
  await page.close();
});

test('zoom: Ctrl+wheel keeps the point under the pointer; the buttons stop at 50 and 400 %; fit page and fit width', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: 1 });
  await page.evaluate(() => goToPage(0));
  await page.waitForFunction(() => state.model.view.page === 0);
  await pageShown(page);
  // A word in the middle of page 1, where the pointer rests (zoomed enough
  // for the page to be wider than the window: a narrower one stays centred).
  const words = wordBoxes(server.files[0], 1);
  const near = (w) => Math.hypot((w.x0 + w.x1) / 2 - 297, (w.y0 + w.y1) / 2 - 420);
  const word = words.reduce((a, b) => (near(b) < near(a) ? b : a));
  const wordOnScreen = async () => {
    const box = await page.locator('.page[data-page="0"]').boundingBox();
    const zoom = await page.evaluate(() => state.model.view.zoom);
    return [box.x + ((word.x0 + word.x1) / 2) * zoom, box.y + ((word.y0 + word.y1) / 2) * zoom];
  };
  const [x, y] = await wordOnScreen();
  await page.mouse.move(x, y);
  await page.keyboard.down('Control');
  for (let i = 0; i < 5; i++) await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => state.model.view.zoom > 2.3 && !pageView.zoomTarget);
  await pageShown(page);
  const [x2, y2] = await wordOnScreen();
  assert.ok(Math.hypot(x2 - x, y2 - y) <= 4, `the word stays under the pointer (${x},${y} -> ${x2},${y2})`);
  assert.match(await page.textContent('#zoom'), /^\d+%$/);

  for (let i = 0; i < 16; i++) await page.click('#zoomin');
  await page.waitForFunction(() => state.model.view.zoom === 4);
  assert.equal(await page.textContent('#zoom'), '400%');
  for (let i = 0; i < 16; i++) await page.click('#zoomout');
  await page.waitForFunction(() => state.model.view.zoom === 0.5);
  assert.equal(await page.textContent('#zoom'), '50%');

  await page.click('#zoom');
  await page.click('#zoom-panel [data-fit="page"]');
  await page.waitForFunction(() => state.model.view.fit === 'page');
  await pageShown(page);
  const vp = await viewportBox(page);
  const n = await page.evaluate(() => state.model.view.page);
  const whole = await page.locator(`.page[data-page="${n}"]`).boundingBox();
  assert.ok(whole.height <= vp.height - 19 && whole.y >= vp.y && whole.y + whole.height <= vp.y + vp.height,
    `the whole page is in the window (${JSON.stringify(whole)} in ${JSON.stringify(vp)})`);
  await page.keyboard.press('0');   // fit width
  await page.waitForFunction(() => state.model.view.fit === 'width');
  await pageShown(page);
  const wide = await page.locator(`.page[data-page="${await page.evaluate(() => state.model.view.page)}"]`).boundingBox();
  assert.ok(Math.abs(wide.width - (vp.width - 20)) <= 1, `fit width (${wide.width} in ${vp.width})`);
  await page.close();
});

test('the toolbars are one row of the plug-in\'s icons at 1280 x 800; what does not fit folds; every button is reachable', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: null });
  await page.screenshot({ path: path.join(shots(), 'toolbars-1280.png') });
  const folded = await checkBarReachable(page, laptop);
  assert.ok(folded > 0, 'some buttons are folded at this width');
  // The page's own controls are in the row too.
  for (const id of ['menu-button', 'open', 'save', 'pageno', 'zoom', 'zoomin', 'zoomout', 'find-button', 'thumbs-button', 'collapse'])
    assert.ok(await page.locator(`#${id}`).isVisible(), `#${id} is shown`);
  // The pen chosen is marked, in the row or on its folded toolbar's face.
  await page.click('button.tb[data-name="TOVR:VellumixRedInk"]');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
  // The menu panel holds the host's menus, the documents and the layout.
  await page.click('#menu-button');
  assert.ok(await page.locator('#menu-panel').isVisible());
  for (const what of ['#docs', '#layout', '#saveas', '#close', '#menus details[data-name="Extensions"] > summary'])
    assert.ok(await page.locator(what).isVisible(), `${what} is in the menu panel`);
  await page.click('#menus details[data-name="Extensions"] > summary');
  await page.screenshot({ path: path.join(shots(), 'menu-1280.png') });
  await page.keyboard.press('Escape');
  assert.ok(await page.locator('#menu-panel').isHidden());
  await page.close();
});

test('the bar hides to give the pages the whole window, and comes back', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, laptop, { zoom: null });
  await page.click('#collapse');
  await page.waitForFunction(() => state.model.view.height >= innerHeight - 1);
  const vp = await viewportBox(page);
  assert.equal(vp.y, 0);
  assert.ok(vp.height >= laptop.height - 1, `the pages have the whole height (${vp.height})`);
  await page.click('#expand');
  assert.ok(await page.locator('header#top').isVisible());
  await page.close();
});

test('labels show beside the icons where the window is wide enough for them all', async () => {
  const { server, browser } = session;
  // At 100% (a fit of the width would render the page 7000 pixels wide).
  await fetch(`${server.origin}/api/view`, {
    method: 'POST', body: 'doc=1&zoom=1', headers: { Cookie: `scribova_token=${server.token}`, 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  const page = await openPage(browser, server, { width: 7000, height: 600 }, { zoom: null });
  assert.ok(await page.evaluate(() => document.getElementById('bar').classList.contains('labels')));
  assert.ok(await page.locator('button.tb[data-name="TOVR:VellumixRedInk"] .label').isVisible());
  const narrow = await openPage(browser, server, laptop, { zoom: null });
  assert.ok(await narrow.locator('button.tb[data-name="TOVR:VellumixRedInk"] .label').isHidden(), 'icons only where they do not');
  await narrow.close();
  await page.close();
});
