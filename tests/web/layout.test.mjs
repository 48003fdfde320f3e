// The page at an ordinary laptop size (1280 x 800): every toolbar button is
// on the screen and can be clicked, with nothing scrolled out of reach.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { serveForTests } from './harness.mjs';
import { openPage } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);

test('every toolbar button is reachable in a 1280 x 800 window', async () => {
  const { server, browser } = session;
  const size = { width: 1280, height: 800 };
  const page = await openPage(browser, server, size);
  await page.screenshot({ path: path.join(process.env.SCRIBOVA_SHOTS || server.dir, 'toolbars-1280.png') });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'nothing runs off to the right');

  const buttons = page.locator('#toolbars button.tb, #toolbars button.tb-more, #docbar button, #menus .menu > button');
  const count = await buttons.count();
  assert.ok(count > 20, `the toolbars are drawn (${count} buttons)`);
  for (let i = 0; i < count; i++) {
    const b = buttons.nth(i);
    const name = (await b.getAttribute('data-name')) || (await b.getAttribute('title')) || (await b.textContent());
    const box = await b.boundingBox();
    assert.ok(box, `${name} is shown`);
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= size.width && box.y + box.height <= size.height,
              `${name} lies inside the window (${JSON.stringify(box)})`);
    // Nothing covers it: a click would reach it (disabled ones are only looked at).
    if (await b.isEnabled()) await b.click({ trial: true, timeout: 2000 });
    const onTop = await b.evaluate((e) => {
      const r = e.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return hit === e || e.contains(hit);
    });
    assert.ok(onTop, `${name} is not covered`);
  }
  // The page view keeps a useful part of the window.
  const viewport = await page.locator('#viewport').boundingBox();
  assert.ok(viewport.height >= 300, `the page view keeps ${viewport.height}px of height`);
  await page.close();
});
