// The plug-in's dialogs in a real browser: the preferences sheet (a pen's
// width and colour through a nested colour chooser; Cancel keeps the old
// ones), Highlight Text By Search with its term files (saved as a download,
// loaded from an upload: the browser never names a path), each checked on
// the saved file with the host's "annots" and on the page shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { annots, serveForTests } from './harness.mjs';
import { openPage, pressButton, dragMouse, wordBoxes } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);

const H = 842;   // the page's height in points
const shots = () => process.env.SCRIBOVA_SHOTS || session.server.dir;
const front = (page) => page.locator('#dialogs .dlg').last();

// A picture of the dialog in front (the page may draw it anew meanwhile: the
// picture is of its place on the screen).
async function dialogPicture(page, name) {
  await page.evaluate(() => dialogQueue);
  // Between the old element's removal and the new one's drawing the dialog
  // has no box for a moment: ask again.
  let box = null;
  for (let tries = 0; !box && tries < 100; tries++) {
    box = await front(page).boundingBox({ timeout: 1000 }).catch(() => null);
    if (!box) await page.waitForTimeout(20);
  }
  assert.ok(box, 'the dialog in front is on the screen');
  await page.screenshot({ path: path.join(shots(), name), clip: box });
}
const ctl = (page, id) => front(page).locator(`.ctl[data-id="${id}"]`);

async function openDialog(page, button, kind) {
  await pressButton(page, button);
  await page.waitForSelector(`#dialogs .dlg[data-kind="${kind}"]`);
}

async function dialogsClosed(page) {
  await page.waitForFunction(() => document.body.dataset.dialogs === '0');
}

// Waits until the host has taken what the page sent (the dialog is drawn anew).
async function settled(page) {
  await page.evaluate(() => dialogQueue);
}

// A click as a person makes it right after typing: the text typed goes to
// the host as the edit loses the focus (when the button is pressed), and the
// button is held down until the host's reply to it is in, so the dialog's
// new state arrives between the press and the release.
async function clickAfterTyping(page, button) {
  const box = await button.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await settled(page);
  await page.mouse.up();
}

// A horizontal pen stroke at y (points from the top) on page 1.
async function strokeAt(page, y) {
  const line = [];
  for (let x = 150; x <= 450; x += 15) line.push([x, y]);
  await dragMouse(page, line);
}

// The ink annotation holding the stroke drawn at y, with its width and colour.
function inkAt(list, y) {
  const found = list.filter((a) => a.page === 1 && a.subtype === 'Ink' &&
    a.inkList.some((flat) => flat.every((v, i) => i % 2 === 0 || Math.abs(v - (H - y)) < 4)));
  assert.equal(found.length, 1, `one ink annotation holds the stroke at y=${y}: ${JSON.stringify(
    list.filter((a) => a.subtype === 'Ink').map((a) => [a.page, a.color, a.width, a.inkList.map((f) => f.filter((_, i) => i % 2).map(Math.round))]))}`);
  return found[0];
}

test('the preferences sheet sets the red pen; Cancel keeps it', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server);
  await pressButton(page, 'TOVR:VellumixRedInk');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
  await strokeAt(page, 400);

  // Changes made and cancelled.
  await openDialog(page, 'TOVR:VellumixPreferences', 'sheet');
  assert.equal(await ctl(page, 1036).locator('input').inputValue(), '2');
  await ctl(page, 1036).locator('input').fill('9');
  await ctl(page, 1041).locator('select').selectOption({ label: 'Blue' });
  await settled(page);
  assert.equal(await ctl(page, 1036).locator('input').inputValue(), '9', 'the sheet shows what was typed');
  await front(page).locator('.sheet-button', { hasText: 'Cancel' }).click();
  await dialogsClosed(page);
  await strokeAt(page, 450);

  // Changes made and kept: a width typed, a colour from the colour chooser.
  await openDialog(page, 'TOVR:VellumixPreferences', 'sheet');
  assert.equal(await ctl(page, 1036).locator('input').inputValue(), '2', 'Cancel kept the width');
  assert.equal(await ctl(page, 1041).locator('select option:checked').textContent(), 'Red', 'Cancel kept the colour');
  await ctl(page, 1036).locator('input').fill('6');
  await ctl(page, 1041).locator('select').selectOption({ label: 'Custom...' });
  await page.waitForSelector('#dialogs .dlg[data-kind="colour"]');
  await front(page).locator('input[type="color"]').fill('#00a000');
  await front(page).locator('button', { hasText: 'OK' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#dialogs .dlg').length === 1);
  await dialogPicture(page, 'dialog-preferences.png');
  // Another page of the sheet, then OK.
  await front(page).locator('.dlg-tab[data-page="Highlighters"]').click();
  await page.waitForSelector('#dialogs .dlg-tab.active[data-page="Highlighters"]');
  await front(page).locator('.sheet-button', { hasText: 'OK' }).click();
  await dialogsClosed(page);
  // New settings take effect with the next pen picked (the plug-in puts the pen down).
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="false"]');
  await pressButton(page, 'TOVR:VellumixRedInk');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
  assert.equal(await page.evaluate(() => state.model.ink.color), '#00a000', 'the live ink takes the new colour');
  await strokeAt(page, 500);

  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('message').textContent === 'Saved.');
  execFileSync('qpdf', ['--check', server.files[0]], { stdio: 'ignore' });
  const saved = annots(server.files[0]);
  const before = inkAt(saved, 400);
  const cancelled = inkAt(saved, 450);
  const changed = inkAt(saved, 500);
  assert.deepEqual(before.color, [1, 0, 0]);
  assert.deepEqual(cancelled.color, [1, 0, 0], 'Cancel changed no colour');
  assert.equal(cancelled.width, before.width, 'Cancel changed no width');
  assert.ok(Math.abs(changed.color[0]) < 0.01 && Math.abs(changed.color[1] - 0xa0 / 255) < 0.01 && Math.abs(changed.color[2]) < 0.01,
            `the chosen colour is saved (${changed.color})`);
  assert.ok(Math.abs(changed.width / before.width - 3) < 0.2, `width 6 is three times width 2 (${changed.width} vs ${before.width})`);
  await page.close();
});

test('Highlight by Search: terms typed, saved, loaded; highlights shown', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server);
  await openDialog(page, 'TOVR:ScribovaRTextHighlightsBySearch', 'dialog');
  const terms = ctl(page, 1048);
  await terms.fill('polariton\nminimum');

  // Saving the terms: a bare name, and the file comes back as a download.
  const download = page.waitForEvent('download');
  await clickAfterTyping(page, ctl(page, 1061));
  await page.waitForSelector('#dialogs .dlg[data-kind="file-save"]');
  await front(page).locator('input.file-name').fill('../my terms');
  await front(page).locator('button', { hasText: 'Save' }).click();
  const got = await download;
  assert.equal(got.suggestedFilename(), 'my_terms.txt');
  const savedTerms = path.join(server.dir, 'downloaded.txt');
  await got.saveAs(savedTerms);
  assert.match(readFileSync(savedTerms, 'latin1'), /polariton\r?\nminimum/);

  // Loading terms: the file is uploaded, the edit shows what it holds.
  await terms.fill('nothing');
  const upload = path.join(server.dir, 'upload');
  mkdirSync(upload, { recursive: true });
  writeFileSync(path.join(upload, 'terms.txt'), 'polariton\r\nKeywords\r\n');
  await clickAfterTyping(page, ctl(page, 1060));
  await page.waitForSelector('#dialogs .dlg[data-kind="file-open"]');
  await front(page).locator('input[type="file"]').setInputFiles(path.join(upload, 'terms.txt'));
  await front(page).locator('button', { hasText: 'Open' }).click();
  // The chooser closes first; the dialog then puts what the file holds into the edit.
  await page.waitForFunction(() => document.querySelectorAll('#dialogs .dlg').length === 1 &&
    /^polariton\nKeywords/.test(document.querySelector('#dialogs .dlg .ctl[data-id="1048"]').value));
  await dialogPicture(page, 'dialog-search.png');

  await ctl(page, 1).click();
  // The plug-in reports what it highlighted.
  await page.waitForSelector('#modal:not([hidden])');
  assert.match(await page.textContent('#modal-text'), /search term/);
  await page.click('#modal-buttons button[data-answer="ok"]');
  await dialogsClosed(page);

  // The page shows the highlights: yellow over "Keywords:".
  const keywords = wordBoxes(server.files[0], 1).find((w) => w.text === 'Keywords:');
  const shown = await page.waitForFunction(({ x, y, w }) => {
    const pixels = document.querySelector('.page[data-page="0"] canvas.picture').getContext('2d').getImageData(x, y, w, 3).data;
    let n = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] < 150) n++;
    return n > w;
  }, { x: Math.round(keywords.x0), y: Math.round((keywords.y0 + keywords.y1) / 2) - 1, w: Math.round(keywords.x1 - keywords.x0) },
  { timeout: 5000 }).then(() => true, () => false);
  assert.ok(shown, 'the page picture shows the highlight');

  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('message').textContent === 'Saved.');
  const highlights = annots(server.files[0]).filter((a) => a.subtype === 'Highlight');
  const covers = (w, page1) => highlights.some((a) => a.page === page1 && a.quadPoints.some((_, i) => {
    if (i % 8) return false;
    const xs = [0, 2, 4, 6].map((k) => a.quadPoints[i + k]), ys = [1, 3, 5, 7].map((k) => a.quadPoints[i + k]);
    const cx = (w.x0 + w.x1) / 2, cy = H - (w.y0 + w.y1) / 2;
    return cx >= Math.min(...xs) && cx <= Math.max(...xs) && cy >= Math.min(...ys) && cy <= Math.max(...ys);
  }));
  assert.ok(covers(keywords, 1), '"Keywords:" is highlighted');
  const polariton = wordBoxes(server.files[0], 1).filter((w) => /^polariton/i.test(w.text));
  assert.ok(polariton.length > 0 && polariton.every((w) => covers(w, 1)), 'every "polariton" on page 1 is highlighted');
  await page.close();
});

test('a dialog refuses what a user could not do, and the browser names no path', async () => {
  const { server, browser } = session;
  const page = await openPage(browser, server);
  await openDialog(page, 'TOVR:ScribovaRTextHighlightsBySearch', 'dialog');
  const statuses = await page.evaluate(async () => {
    const send = async (body) => (await fetch('/api/dialog', { method: 'POST', body: new URLSearchParams(body) })).status;
    const depth = String(state.dialogs[0].depth);
    return {
      path: await send({ depth, action: JSON.stringify({ action: 'file', path: '/etc/passwd' }) }),
      malformed: await send({ depth, action: '{"action":' }),
      unknownControl: await send({ depth, action: JSON.stringify({ action: 'click', id: 4242 }) }),
      staleDepth: await send({ depth: '7', action: JSON.stringify({ action: 'ok' }) }),
      noChooser: (await fetch(`/api/dialog-save`, { method: 'POST', body: new URLSearchParams({ depth, name: 'x' }) })).status,
      pressWhileOpen: (await fetch('/api/press', { method: 'POST', body: new URLSearchParams({ name: 'TOVR:VellumixRedInk' }) })).status,
    };
  });
  assert.deepEqual(statuses, { path: 400, malformed: 400, unknownControl: 422, staleDepth: 409, noChooser: 409, pressWhileOpen: 409 });
  await page.keyboard.press('Escape');
  await dialogsClosed(page);
  assert.equal(await page.evaluate(async () => (await fetch('/api/dialog', {
    method: 'POST', body: new URLSearchParams({ depth: '1', action: '{"action":"ok"}' }),
  })).status), 409, 'no dialog is open');
  await page.close();
});
