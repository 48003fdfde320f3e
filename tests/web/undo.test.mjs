// Undo and Redo in a real browser: the host's Edit toolbar and Edit menu
// name the step they would undo or redo and are greyed when there is none;
// Ctrl+Z takes the last stroke out of the page picture and out of the saved
// file, Ctrl+Shift+Z, Ctrl+Y and the Redo button bring it back. A stroke
// still waiting in the ink pool is undone as well as one already written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { annots, serveForTests } from './harness.mjs';
import { openPage, pressButton, dragMouse } from './page_helpers.mjs';

const session = serveForTests(['elstest-5p.pdf']);

// Clearly red pixels of the page picture in a band around y (picture pixels).
function redInBand(page, y) {
  return page.evaluate((y) => {
    const canvas = document.querySelector('.page[data-page="0"] canvas.picture');
    const pixels = canvas.getContext('2d').getImageData(0, y - 6, canvas.width, 12).data;
    let n = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] > 200 && pixels[i + 1] < 80 && pixels[i + 2] < 80) n++;
    return n;
  }, y);
}

async function waitForRed(page, y, present) {
  await page.waitForFunction(({ y, present }) => {
    const canvas = document.querySelector('.page[data-page="0"] canvas.picture');
    const pixels = canvas.getContext('2d').getImageData(0, y - 6, canvas.width, 12).data;
    let n = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] > 200 && pixels[i + 1] < 80 && pixels[i + 2] < 80) n++;
    return present ? n > 100 : n === 0;
  }, { y, present }, { timeout: 10000 });
}

const button = (page, name) => page.locator(`.toolbar[data-name="Edit"] button.tb[data-name="${name}"]`);
const editItem = (page, name) => page.locator(`#menus details[data-name="Edit"] .menu-item[data-name="${name}"]`);

// The host's Edit menu, in the menu panel, opened.
async function openEditMenu(page) {
  if (!(await page.locator('#menu-panel').isVisible())) await page.click('#menu-button');
  const edit = page.locator('#menus details[data-name="Edit"]');
  if (!(await edit.evaluate((e) => e.open))) await edit.locator('> summary').click();
}

async function waitForTitle(page, name, title) {
  await page.waitForFunction(({ name, title }) => {
    const b = document.querySelector(`.toolbar[data-name="Edit"] button.tb[data-name="${name}"]`);
    return b && b.title === title;
  }, { name, title }, { timeout: 10000 });
}

async function save(page) {
  await page.evaluate(() => { document.getElementById('message').textContent = ''; });
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('message').textContent === 'Saved.');
}

const inkOnFirstPage = (file) => annots(file).filter((a) => a.page === 1 && a.subtype === 'Ink').length;

test('Ctrl+Z takes the last stroke out of the picture and the file; Redo and Ctrl+Y bring it back', async () => {
  const { server, browser } = session;
  const file = server.files[0];
  const page = await openPage(browser, server);

  // Nothing to undo yet: both greyed, and they say so.
  assert.equal(await button(page, 'Undo').isDisabled(), true);
  assert.equal(await button(page, 'Undo').getAttribute('title'), 'Nothing to undo');
  assert.equal(await button(page, 'Redo').getAttribute('title'), 'Nothing to redo');

  await pressButton(page, 'TOVR:VellumixRedInk');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
  const line = (y) => { const pts = []; for (let x = 60; x <= 540; x += 12) pts.push([x, y]); return pts; };
  await dragMouse(page, line(300));
  await waitForTitle(page, 'Undo', 'Undo Pen stroke');
  assert.equal(await button(page, 'Undo').isDisabled(), false);
  await save(page);
  await waitForRed(page, 300, true);
  assert.equal(inkOnFirstPage(file), 1);

  // The Edit menu names the step too.
  assert.equal((await editItem(page, 'Undo').textContent()).trim(), 'Undo Pen stroke');

  await page.locator('#viewport').focus();
  await page.keyboard.press('Control+z');
  await waitForRed(page, 300, false);
  await waitForTitle(page, 'Redo', 'Redo Pen stroke');
  assert.equal(await button(page, 'Undo').isDisabled(), true);
  await save(page);
  assert.equal(inkOnFirstPage(file), 0, 'the saved file has the stroke no more');

  await button(page, 'Redo').click();
  await waitForRed(page, 300, true);
  await waitForTitle(page, 'Redo', 'Nothing to redo');

  // A second stroke waits in the ink pool (only the live ink shows it):
  // Ctrl+Z takes it back, the written one stays; Ctrl+Y and Ctrl+Shift+Z redo.
  await dragMouse(page, line(400));
  await page.waitForFunction(() => Number(document.body.dataset.live) >= 1);
  await waitForTitle(page, 'Undo', 'Undo Pen stroke');
  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => Number(document.body.dataset.live) === 0);
  await waitForTitle(page, 'Redo', 'Redo Pen stroke');
  assert.equal(await redInBand(page, 400), 0, 'the pooled stroke is not drawn');
  assert.ok(await redInBand(page, 300) > 100, 'the first stroke stays');
  await page.keyboard.press('Control+y');
  await waitForRed(page, 400, true);
  await page.keyboard.press('Control+z');
  await waitForRed(page, 400, false);
  await page.keyboard.press('Control+Shift+z');
  await waitForRed(page, 400, true);

  // The Edit menu undoes and redoes as well; with nothing to redo its Redo
  // is greyed like the button.
  await waitForTitle(page, 'Redo', 'Nothing to redo');
  assert.equal(await button(page, 'Redo').isDisabled(), true);
  assert.equal(await editItem(page, 'Redo').isDisabled(), true);
  await openEditMenu(page);
  await editItem(page, 'Undo').click();
  await waitForRed(page, 400, false);
  await waitForTitle(page, 'Redo', 'Redo Pen stroke');
  assert.equal(await editItem(page, 'Redo').isDisabled(), false);
  await openEditMenu(page);
  await editItem(page, 'Redo').click();
  await waitForRed(page, 400, true);

  // In a text field Ctrl+Z is the field's own.
  await page.locator('#pageno').focus();
  await page.keyboard.press('Control+z');
  await save(page);
  assert.equal(inkOnFirstPage(file), 2, 'both strokes are in the file');
  await page.close();
});
