// What the browser tests do with the page: open it, press toolbar buttons,
// drag the mouse, a pen (through the CDP, as a tablet would) and the pen's
// eraser end, in page-picture pixels (points at 100%, y down).
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { fixtures, sessionCookie, startServer, launchBrowser, cleanup, hostApi } from './harness.mjs';

// The page opens at the zoom that fits its width; zoom (default 1: page
// picture pixels are points) sets another, null keeps it; the rest is more
// of the page's context (a tablet: hasTouch, isMobile).
export async function openPage(browser, server, viewport = { width: 1100, height: 1300 }, { zoom = 1, ...context } = {}) {
  const page = await browser.newPage({ viewport, ...context });
  page.on('pageerror', (e) => console.error('page error:', e.stack || e.message));
  await page.context().addCookies([sessionCookie(server)]);
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => Number(document.body.dataset.drawn ?? -1) >= 0);
  if (zoom) await setZoom(page, zoom);
  return page;
}

// Sets the view's zoom and waits until the first page shows at it. A zoom a
// gesture (a pinch, Ctrl+wheel) still has on its way is let in first, or it
// would land after this one.
export async function setZoom(page, zoom) {
  await page.waitForFunction(() => !pageView.zoomTarget && !pageView.zoomAsked);
  await page.evaluate((z) => changeView({ zoom: z }), zoom);
  await pageShown(page, zoom);
}

// Waits until the pages the view shows have their pictures at its zoom (at
// zoom, when given).
export async function pageShown(page, zoom = null) {
  await page.waitForFunction((z) => {
    const view = state && state.model.view;
    if (!view || (z !== null && Math.abs(view.zoom - z) > 1e-9)) return false;
    return view.pages.every((p) => {
      const rec = pages.get(p.page);
      return rec && rec.key === viewKey(view) && rec.seq >= 0;
    });
  }, zoom);
}

// Presses a toolbar button as a user does: through its toolbar's drop-down
// when the button is folded into it.
export async function pressButton(page, name) {
  const button = page.locator(`button.tb[data-name="${name}"]`).first();
  if (!(await button.isVisible())) {
    const fold = page.locator('.toolbar', { has: page.locator(`button.tb[data-name="${name}"]`) }).locator('.tb-fold');
    await fold.click();
  }
  await button.click();
}

export async function pagePoint(page, [x, y], n = 0) {
  const box = await page.locator(`.page[data-page="${n}"]`).boundingBox();
  return [box.x + x, box.y + y];
}

async function strokesDone(page, before) {
  await page.waitForFunction((n) => Number(document.body.dataset.strokes || 0) > n, before);
}

// How many strokes the page has finished (written, refused or dropped); waits until n have.
export const strokeCount = (page) => page.evaluate(() => Number(document.body.dataset.strokes || 0));
export const strokesPast = (page, n) => page.waitForFunction((k) => Number(document.body.dataset.strokes || 0) >= k, n, { timeout: 15000 });

// A server on a copy of the five-page fixture and a page (viewport and
// context options as openPage's) with the red pen in hand, for fn({ server,
// browser, page, api }); all stopped and removed after it.
export async function withRedPen(fn, { viewport, options } = {}) {
  const server = await startServer(['elstest-5p.pdf']);
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, server, viewport, options);
    await pressButton(page, 'TOVR:VellumixRedInk');
    await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]', { state: 'attached' });
    await fn({ server, browser, page, api: hostApi(server) });
  } finally {
    await browser.close();
    await server.stop();
    cleanup(server.dir);
  }
}

export async function dragMouse(page, points, n = 0) {
  const before = await strokeCount(page);
  const screen = [];
  for (const p of points) screen.push(await pagePoint(page, p, n));
  await page.mouse.move(...screen[0]);
  await page.mouse.down();
  for (const p of screen.slice(1)) await page.mouse.move(...p, { steps: 4 });
  await page.mouse.up();
  if (await page.evaluate(() => !!document.querySelector('button.tb.marked[data-name*="Ink"]'))) await strokesDone(page, before);
}

export async function dragPen(page, points, n = 0) {
  const before = await strokeCount(page);
  const cdp = await page.context().newCDPSession(page);
  const send = (type, [x, y], buttons) => cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons, clickCount: 1, pointerType: 'pen', force: 0.5,
  });
  const screen = [];
  for (const p of points) screen.push(await pagePoint(page, p, n));
  await send('mouseMoved', screen[0], 0);
  await send('mousePressed', screen[0], 1);
  for (const p of screen.slice(1)) await send('mouseMoved', p, 1);
  await send('mouseReleased', screen[screen.length - 1], 0);
  await cdp.detach();
  await strokesDone(page, before);
}

// Pointer input through the DevTools protocol, in page-picture pixels of
// page n: a pen or the mouse ('pen' or 'mouse') pressed, dragged through
// points and released, and touch points (fingers 1, 2, ... in the order
// given) as the touch screen sends them. One session sends them all: it
// keeps which fingers are down.
export async function devices(page, n = 0) {
  const cdp = await page.context().newCDPSession(page);
  const at = (p) => pagePoint(page, p, n);
  const mouse = async (type, p, buttons, pointerType) => {
    const [x, y] = await at(p);
    await cdp.send('Input.dispatchMouseEvent', {
      type, x, y, button: 'left', buttons, clickCount: 1, pointerType, force: buttons ? 0.5 : 0,
    });
  };
  return {
    async press(pointerType, p) {
      await mouse('mouseMoved', p, 0, pointerType);
      await mouse('mousePressed', p, 1, pointerType);
    },
    async drag(pointerType, points) {
      for (const p of points) await mouse('mouseMoved', p, 1, pointerType);
    },
    release: (pointerType, p) => mouse('mouseReleased', p, 0, pointerType),
    async touch(type, points = []) {
      const touchPoints = [];
      for (const [i, p] of points.entries()) {
        const [x, y] = await at(p);
        touchPoints.push({ x, y, id: i + 1 });
      }
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    },
    // The same at window points (the fingers stay put as the page moves).
    touchWindow: (type, points = []) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: points.map(([x, y], i) => ({ x, y, id: i + 1 })) }),
    detach: () => cdp.detach(),
  };
}

// The eraser end: pointer events of a pen with its eraser button (button 5,
// buttons 32), which the CDP cannot send, dispatched on the page itself.
export async function dragEraser(page, points, n = 0) {
  const before = await strokeCount(page);
  await page.evaluate(({ points, n }) => {
    const target = document.querySelector(`.page[data-page="${n}"] canvas.overlay`);
    const box = target.getBoundingClientRect();
    const fire = (type, [x, y], button, buttons) => target.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, pointerId: 77, pointerType: 'pen', isPrimary: true,
      clientX: box.left + x, clientY: box.top + y, button, buttons, pressure: buttons ? 0.5 : 0,
    }));
    fire('pointerdown', points[0], 5, 32);
    for (const p of points.slice(1)) fire('pointermove', p, -1, 32);
    fire('pointerup', points[points.length - 1], 5, 0);
  }, { points, n });
  await strokesDone(page, before);
}

// The words of a page with their boxes in points from the top-left corner
// (poppler's pdftotext), for finding text to select.
export function wordBoxes(file, pageNumber) {
  const xml = execFileSync('pdftotext', ['-bbox', '-f', String(pageNumber), '-l', String(pageNumber), file, '-'], { encoding: 'utf8' });
  const words = [];
  const re = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g;
  for (let m; (m = re.exec(xml));) words.push({ x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], text: m[5].replace(/&amp;/g, '&') });
  return words;
}

// Compares two PNG pictures in the browser (it decodes them): the share of
// pixels whose colour differs by more than a little, over the area both
// cover, and the number of clearly red pixels in the first.
export async function comparePictures(page, shownPng, referencePng) {
  return page.evaluate(async ({ a, b }) => {
    const decode = async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = c.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [p, q] = await Promise.all([decode(a), decode(b)]);
    const w = Math.min(p.width, q.width), h = Math.min(p.height, q.height);
    let differing = 0, redShown = 0;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * p.width + x) * 4, j = (y * q.width + x) * 4;
        const d = Math.max(Math.abs(p.data[i] - q.data[j]), Math.abs(p.data[i + 1] - q.data[j + 1]), Math.abs(p.data[i + 2] - q.data[j + 2]));
        if (d > 48) differing++;
        if (p.data[i] > 200 && p.data[i + 1] < 80 && p.data[i + 2] < 80) redShown++;
      }
    }
    return { differing: differing / (w * h), redShown, width: [p.width, q.width], height: [p.height, q.height] };
  }, { a: shownPng.toString('base64'), b: referencePng.toString('base64') });
}

// A long document: copies of a fixture one after another (qpdf), for the
// continuous layout.
export function longDocument(dir, fixture, copies) {
  const out = `${dir}/long-${copies}x-${fixture}`;
  const src = `${fixtures}/${fixture}`;
  execFileSync('qpdf', ['--empty', '--pages', ...Array(copies).fill(src), '--', out]);
  return out;
}

// The box of the window's page area and of a page element, in window pixels.
export function viewportBox(page) {
  return page.evaluate(() => {
    const vp = document.getElementById('viewport');
    const r = vp.getBoundingClientRect();
    return { x: r.left, y: r.top, width: vp.clientWidth, height: vp.clientHeight, scrollTop: vp.scrollTop, scrollHeight: vp.scrollHeight };
  });
}

// Every control is in the window and uncovered, or in a drop-down that opens
// from one that is.
export async function checkBarReachable(page, size, maxHeight = 48) {
  const header = await page.locator('header#top').boundingBox();
  assert.ok(header.height <= maxHeight, `the bar is one row (${header.height}px)`);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'nothing runs off to the right');
  assert.ok(await page.evaluate(() => document.getElementById('bar').scrollWidth <= document.getElementById('bar').clientWidth + 1),
    'the row is not cut off');
  const names = await page.evaluate(() => [...document.querySelectorAll('#toolbars button.tb[data-name]')].map((b) => b.dataset.name));
  assert.ok(names.length > 30, `the plug-in's buttons are there (${names.length})`);
  let folded = 0;
  for (const name of names) {
    // The bar is drawn anew when the host's toolbars change (a state that
    // comes meanwhile): a button replaced under the check is looked at again.
    for (let attempt = 1; ; attempt++) {
      try {
        folded += await checkButton(page, name, size);
        break;
      } catch (e) {
        if (attempt >= 3 || !(e instanceof NotLaidOut || /not attached|detached/i.test(String(e.message)))) throw e;
        await page.keyboard.press('Escape');
        await page.waitForTimeout(200);
      }
    }
  }
  return folded;
}

// A button that was shown a moment ago has no box: the bar is being laid out
// anew under the check.
class NotLaidOut extends Error {}

// One of the plug-in's buttons: shown in the window, uncovered, named by its
// tooltip, with its bitmap; 1 when it had to be unfolded first.
async function checkButton(page, name, size) {
  let folded = 0;
  const button = page.locator(`#toolbars button.tb[data-name="${name}"]`);
  // A host toolbar that gave way on a narrow bar: its command is an item of
  // the menu panel's menus instead.
  if (await page.locator(`.toolbar.gave-way:has(button.tb[data-name="${name}"])`).count() > 0) {
    assert.equal(await page.locator(`#menus .menu-item[data-name="${name}"]`).count(), 1, `${name} is in the menus`);
    return 1;
  }
  if (!(await button.isVisible())) {
    folded = 1;
    await page.locator('.toolbar', { has: page.locator(`button.tb[data-name="${name}"]`) }).locator('.tb-fold').click();
  }
  await button.scrollIntoViewIfNeeded();
  const box = await button.boundingBox();
  if (!box) throw new NotLaidOut(`${name} has no place in the window`);
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= size.width && box.y + box.height <= size.height,
    `${name} lies inside the window (${JSON.stringify(box)})`);
  const onTop = await button.evaluate((e) => {
    const r = e.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit === e || e.contains(hit);
  });
  assert.ok(onTop, `${name} is not covered`);
  // Named by its tooltip, with the plug-in's bitmap on it (the host's own
  // buttons carry the page's icon).
  const { label, title, bitmapShown } = await button.evaluate((e) => ({
    label: e.getAttribute('aria-label'), title: e.title,
    bitmapShown: (!!e.querySelector('img') && e.querySelector('img').naturalWidth > 0) || !!e.querySelector('svg.icon path'),
  }));
  assert.ok(label && label === title, `${name} is named by its tooltip`);
  assert.ok(bitmapShown, `${name} shows its bitmap`);
  await page.keyboard.press('Escape');
  return folded;
}

// Waits, in the test's own process, until `done()` holds; fails with `why`
// (a text, or a function giving one) after `timeout` ms instead of waiting on
// for ever.
export async function waitUntil(done, why, timeout = 15000) {
  const started = Date.now();
  while (!done()) {
    if (Date.now() - started > timeout) throw new Error(typeof why === 'function' ? why() : why);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
