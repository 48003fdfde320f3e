// Commands whose result the browser must show: "Help..." opens the
// plug-in's help page in a tab of its own; "Convert Ink To Text On All
// Pages" ends with a word on how it ended (done, or cancelled with the
// page's Cancel button), and the next run shows none of the last one's
// progress.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { startServer, launchBrowser, cleanup, scratch, hostRun } from './harness.mjs';
import { openPage, pressButton } from './page_helpers.mjs';
import { writePagesPdf } from './make_pdf.mjs';

const shots = (server) => process.env.SCRIBOVA_SHOTS || server.dir;

async function withPage(files, fn) {
  const server = await startServer(files);
  const browser = await launchBrowser();
  try {
    await fn({ server, page: await openPage(browser, server) });
  } finally {
    await browser.close();
    await server.stop();
    cleanup(server.dir);
  }
}

async function expectHelp(popup, what) {
  await popup.waitForLoadState();
  assert.equal(await popup.title(), 'Scribova Plug-in Help', what);
  assert.equal(new URL(popup.url()).pathname, '/api/help', what);
  assert.ok(await popup.isVisible('h2#pens'), `${what}: the page's sections are there`);
}

test('Help... opens the plug-in\'s help page in a new tab, from the toolbar and the menus', async () => {
  await withPage(['elstest-5p.pdf'], async ({ server, page }) => {
    const fromToolbar = await Promise.all([page.waitForEvent('popup'), pressButton(page, 'TOVR:VellumixHelp')]);
    await expectHelp(fromToolbar[0], 'from the toolbar');
    await fromToolbar[0].screenshot({ path: path.join(shots(server), 'help-page.png') });
    await fromToolbar[0].close();

    // The host's Help menu has the plug-in's item under "Plug-In Help".
    const item = page.locator('.menu-item[data-name="TOVR:VellumixHelp"]');
    await page.click('.menu[data-name="Help"] > button');
    await page.hover('.menu-item.sub:has(.menu-item[data-name="TOVR:VellumixHelp"])');
    const fromMenu = await Promise.all([page.waitForEvent('popup'), item.click()]);
    await expectHelp(fromMenu[0], 'from the Help menu');
    await fromMenu[0].close();

    // Where the browser blocks the new tab, the page offers a link to it.
    await page.evaluate(() => { window.open = () => null; });
    await pressButton(page, 'TOVR:VellumixHelp');
    await page.waitForSelector('#message a[href="/api/help"]');
    const fromLink = await Promise.all([page.waitForEvent('popup'), page.click('#message a')]);
    await expectHelp(fromLink[0], 'from the link');
    await fromLink[0].close();
  });
});

test('converting ink to text on all pages ends with a word, cancelled or done, and no stale progress', async () => {
  const made = scratch();
  const file = writePagesPdf(path.join(made, 'notes.pdf'), Array.from({ length: 40 }, () => [612, 792]));
  const script = path.join(made, 'write.script');
  writeFileSync(script, [`open ${file}`, 'press TOVR:VellumixBlackInk', 'write "hello world" at 72,600 size 24 hand print',
    'view page=40', 'write "last page" at 72,600 size 24 hand print', 'save', ''].join('\n'));
  hostRun(['--data-dir', path.join(made, 'data'), 'run', script]);
  await withPage([file], async ({ server, page }) => {
    await page.evaluate(() => {
      // Every text the progress shows, with the operation it belongs to.
      window.progressShown = [];
      const box = document.getElementById('progress');
      new MutationObserver(() => {
        if (!box.hidden) window.progressShown.push([box.dataset.operation, document.getElementById('progress-text').textContent]);
      }).observe(box, { subtree: true, childList: true, characterData: true, attributes: true });
    });

    // The first run is cancelled with the page's Cancel button while it reads page 1.
    await pressButton(page, 'TOVR:VellumixInk2TextPlus');
    await page.waitForSelector('#progress:not([hidden])');
    await page.click('#cancel');
    await page.waitForFunction(() => /^Cancelled: /.test(document.getElementById('message').textContent), null, { timeout: 60000 });
    assert.match(await page.textContent('#message'), /^Cancelled: Converting ink to text: page [12] of 40$/);
    const first = await page.evaluate(() => window.progressShown);
    assert.ok(first.length > 0, 'the first run showed its progress');
    const firstRun = first[0][0];
    await page.screenshot({ path: path.join(shots(server), 'ink2text-cancelled.png') });

    // The second runs to its end.
    await page.evaluate(() => { window.progressShown = []; });
    await pressButton(page, 'TOVR:VellumixInk2TextPlus');
    await page.waitForFunction(() => document.getElementById('message').textContent === 'Converting ink to text: done.', null,
      { timeout: 120000 });
    await page.screenshot({ path: path.join(shots(server), 'ink2text-done.png') });
    const second = await page.evaluate(() => window.progressShown);
    assert.ok(second.length > 0, 'the second run showed its progress');
    for (const [operation, text] of second) {
      assert.notEqual(operation, firstRun, `"${text}" of the first run was shown during the second`);
      assert.match(text, /^(Converting ink to text(: page \d+ of 40)?)?$/);
    }
    assert.ok(await page.isHidden('#progress'), 'no progress is shown once it has ended');
    assert.equal(await page.textContent('#progress-text'), '');
  });
  cleanup(made);
});
