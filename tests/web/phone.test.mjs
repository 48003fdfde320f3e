// A phone (390 x 844) and a tablet (1024 x 1366) with touch screens: the page
// fits the width, the bar is one row of icons taking at most 15 % of the
// height, every control is reached by taps (the plug-in's folded toolbars,
// the page's own controls in the menu panel), and the plug-in's dialogs fit
// the screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { serveForTests } from './harness.mjs';
import { openPage, pageShown, viewportBox, checkBarReachable } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);
const shots = () => process.env.SCRIBOVA_SHOTS || session.server.dir;
const devices = [
  ['phone', { width: 390, height: 844 }, { hasTouch: true, isMobile: true, deviceScaleFactor: 3 }],
  ['tablet', { width: 1024, height: 1366 }, { hasTouch: true, isMobile: true, deviceScaleFactor: 2 }],
];

for (const [name, size, device] of devices) {
  test(`${name} ${size.width} x ${size.height}: the page fits the width, the bar is one row, every control is in reach, dialogs fit`, async () => {
    const { server, browser } = session;
    const page = await openPage(browser, server, size, { zoom: null, ...device });
    try {
      await page.evaluate(() => changeView({ fit: 'width' }));
      await page.waitForFunction(() => state.model.view.fit === 'width');
      await pageShown(page);
      const vp = await viewportBox(page);
      const n = await page.evaluate(() => state.model.view.pages[0].page);
      const first = await page.locator(`.page[data-page="${n}"]`).boundingBox();
      assert.ok(Math.abs(first.width - (vp.width - 20)) <= 1, `the page fits the width (${first.width} in ${vp.width})`);
      await page.screenshot({ path: path.join(shots(), `${name}.png`) });

      await checkBarReachable(page, size, 0.15 * size.height);
      // Controls of the page's own that gave way are in the menu panel.
      const gone = await page.evaluate(() => [...document.querySelectorAll('.gave-way')].map((e) => e.id).filter((id) => id && id !== 'pageof'));
      if (gone.length) {
        await page.tap('#menu-button');
        for (const id of gone) assert.ok(await page.locator(`#menu-panel [data-for="${id}"]`).isVisible(), `#${id} is in the menu panel`);
        await page.screenshot({ path: path.join(shots(), `${name}-menu.png`) });
        await page.tap('#menu-button');
      }

      // A pen picked by taps, through its folded toolbar if it is folded.
      const red = page.locator('button.tb[data-name="TOVR:VellumixRedInk"]');
      if (!(await red.isVisible())) await page.tap('.toolbar[data-name="TOVR:VellumixToolbar"] .tb-fold');
      await red.tap();
      await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]', { state: 'attached' });

      // The preferences sheet, larger than a phone, fits the screen.
      const prefs = page.locator('button.tb[data-name="TOVR:VellumixPreferences"]');
      if (!(await prefs.isVisible())) await page.tap('.toolbar[data-name="TOVR:VellumixToolbar"] .tb-fold');
      await prefs.tap();
      await page.waitForSelector('#dialogs .dlg');
      await page.waitForTimeout(100);
      const dlg = await page.locator('#dialogs .dlg').boundingBox();
      assert.ok(dlg.x >= 0 && dlg.y >= 0 && dlg.x + dlg.width <= size.width && dlg.y + dlg.height <= size.height,
        `the dialog fits the screen (${JSON.stringify(dlg)})`);
      await page.screenshot({ path: path.join(shots(), `${name}-dialog.png`) });
      const cancel = page.locator('#dialogs .dlg .dlg-buttons button', { hasText: 'Cancel' });
      await cancel.tap();
      await page.waitForFunction(() => document.body.dataset.dialogs === '0');
    } finally {
      await page.close();
    }
  });
}
