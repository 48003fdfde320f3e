// Accessibility: axe-core (run in the page) finds no serious or critical
// fault in any state a user brings the page to (the bar, the menu panel, a
// folded toolbar, find, thumbnails, the list of keys, an alert, a plug-in
// dialog, a phone); the keyboard's focus is always visible.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { serveForTests, resolvePackage } from './harness.mjs';
import { openPage, pageShown, pressButton } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);
const axeSource = readFileSync(resolvePackage('axe-core/axe.min.js'), 'utf8');

// The serious and critical faults axe finds on the page as it is now.
async function faults(page) {
  // Evaluated through the browser's debugging protocol: the page's own
  // content policy lets no other script in.
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
}

async function expectNone(page, what) {
  const found = await faults(page);
  assert.deepEqual(found, [], `${what}: ${found.join('; ')}`);
}

test('no serious or critical accessibility fault in any state of the page', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server, { width: 1280, height: 800 }, { zoom: null });
  try {
    await pageShown(page);
    await expectNone(page, 'the page');

    await page.click('#menu-button');
    await page.click('#menus details[data-name="Extensions"] > summary');
    await page.click('#menus details[data-name="TOVR:VellumixRootMenu"] > summary');
    await expectNone(page, 'the menu panel');
    await page.keyboard.press('Escape');

    await page.click('.toolbar[data-name="TOVR:VellumixToolbarManage"] .tb-fold');
    await expectNone(page, 'a folded toolbar');
    await page.keyboard.press('Escape');

    await page.keyboard.press('Control+f');
    await page.keyboard.type('polariton');
    await page.waitForFunction(() => Number(document.body.dataset.found) > 0);
    await page.click('#thumbs-button');
    await page.waitForFunction(() => document.querySelectorAll('#thumbs .thumb').length === 4);
    await expectNone(page, 'find and thumbnails');
    await page.click('#find-close');
    await page.click('#thumbs-button');

    await page.focus('#viewport');
    await page.keyboard.press('?');
    await expectNone(page, 'the list of keys');
    await page.keyboard.press('Escape');

    // An alert: a text highlighter with no text selected.
    await pressButton(page, 'TOVR:ScribovaYellowHighlighter');
    await page.waitForSelector('#modal:not([hidden])');
    await expectNone(page, 'an alert');
    await page.click('#modal-buttons button[data-answer="ok"]');
    await page.waitForSelector('#modal', { state: 'hidden' });

    await pressButton(page, 'TOVR:VellumixPreferences');
    await page.waitForSelector('#dialogs .dlg');
    await expectNone(page, 'the preferences dialog');
    await page.click('#dialogs .dlg .dlg-buttons button:text("Cancel")');
    await page.waitForFunction(() => document.body.dataset.dialogs === '0');
  } finally {
    await page.close();
  }
});

test('on a phone too; the keyboard\'s focus is always visible', async () => {
  const { server, browser } = session;
  const phone = await openPage(browser, server, { width: 390, height: 844 }, { zoom: null, hasTouch: true, isMobile: true });
  try {
    await pageShown(phone);
    await expectNone(phone, 'a phone');
  } finally {
    await phone.close();
  }
  const page = await openPage(browser, server, { width: 1280, height: 800 }, { zoom: null });
  try {
    // Tab through the first controls: each shows where the focus is.
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      const focus = await page.evaluate(() => {
        const e = document.activeElement;
        const s = getComputedStyle(e);
        return { name: e.getAttribute('aria-label') || e.id || e.tagName, outline: s.outlineStyle, width: parseFloat(s.outlineWidth), shadow: s.boxShadow };
      });
      assert.ok((focus.outline !== 'none' && focus.width >= 2) || focus.shadow !== 'none', `${focus.name} shows the focus (${JSON.stringify(focus)})`);
    }
  } finally {
    await page.close();
  }
});
