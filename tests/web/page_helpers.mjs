// What the browser tests do with the page: open it, press toolbar buttons,
// drag the mouse, a pen (through the CDP, as a tablet would) and the pen's
// eraser end, in page-picture pixels (points at 100%, y down).
import { execFileSync } from 'node:child_process';
import { sessionCookie } from './harness.mjs';

// options: more of the page's context (a tablet: hasTouch, isMobile).
export async function openPage(browser, server, viewport = { width: 1100, height: 1300 }, options = {}) {
  const page = await browser.newPage({ viewport, ...options });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.context().addCookies([sessionCookie(server)]);
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => Number(document.body.dataset.drawn ?? -1) >= 0);
  return page;
}

export async function pressButton(page, name) {
  await page.click(`button.tb[data-name="${name}"]`);
}

export async function pagePoint(page, [x, y], n = 0) {
  const box = await page.locator(`.page[data-page="${n}"]`).boundingBox();
  return [box.x + x, box.y + y];
}

async function strokesDone(page, before) {
  await page.waitForFunction((n) => Number(document.body.dataset.strokes || 0) > n, before);
}

const strokeCount = (page) => page.evaluate(() => Number(document.body.dataset.strokes || 0));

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
// given) as the touch screen sends them.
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
