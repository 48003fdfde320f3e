// What the page tells of saving and drawing when the host cannot do them:
// a save that fails shows the host's own reason and offers Save As; a page
// too large to draw says so; Ctrl-C during a save that completes reports
// the save, and the file holds the ink.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, renameSync, statSync, readdirSync, watch } from 'node:fs';
import path from 'node:path';
import { startServer, launchBrowser, cleanup, scratch, annots, hostApi, fixtures } from './harness.mjs';
import { openPage, pressButton, dragPen } from './page_helpers.mjs';
import { writePagesPdf } from './make_pdf.mjs';

const shots = (server) => process.env.SCRIBOVA_SHOTS || server.dir;
const inkCount = (file) => annots(file).filter((a) => a.subtype === 'Ink').length;

async function withPage(files, options, fn) {
  const server = await startServer(files, scratch(), options);
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, server);
    await fn({ server, page });
  } finally {
    await browser.close();
    await server.stop();
    cleanup(server.dir);
  }
}

async function drawAndSave(page) {
  await pressButton(page, 'TOVR:VellumixRedInk');
  await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
  await dragPen(page, [[60, 300], [200, 300], [340, 300]]);
  await page.click('#save');
  await page.waitForFunction(() => /Saved\.|Not saved/.test(document.getElementById('message').textContent));
  return page.textContent('#message');
}

const original = path.join(fixtures, 'elstest-5p.pdf');
const failures = [
  {
    what: 'a folder in the file\'s place',
    options: {},
    before: (file) => {
      renameSync(file, `${file}.moved`);
      mkdirSync(file);
    },
    reason: (file) => `cannot save ${file}: it is a folder, not a file`,
  },
  {
    what: 'a file-size limit below the file\'s size',
    options: { launcher: ['prlimit', `--fsize=${statSync(original).size + 64}`] },
    before: () => {},
    reason: (file) => `cannot save ${file}: cannot fwrite: File too large`,
    // The copy meets the same limit, and says so too.
    copyReason: /^Not saved: cannot save \S+\.pdf: cannot fwrite: File too large$/,
  },
];

for (const f of failures) {
  test(`a save refused for ${f.what} says why in the host's words and offers Save As`, async () => {
    await withPage(['elstest-5p.pdf'], f.options, async ({ server, page }) => {
      const file = server.files[0];
      f.before(file);
      const message = await drawAndSave(page);
      assert.equal(message.replace(/\s*Save As…$/, ''), `Not saved: ${f.reason(file)}`);
      assert.ok(await page.isVisible('#message button'), 'Save As is offered beside the reason');
      await page.screenshot({ path: path.join(shots(server), `save-refused-${f.copyReason ? 'fsize' : 'folder'}.png`) });
      if (f.copyReason) {
        await page.click('#message button');
        await page.waitForFunction(() => /Save As/.test(document.getElementById('message').textContent) === false);
        assert.match(await page.textContent('#message'), f.copyReason);
        return;
      }
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#message button')]);
      assert.equal(download.suggestedFilename(), 'elstest-5p.pdf');
      const copy = path.join(server.dir, 'copy.pdf');
      await download.saveAs(copy);
      assert.equal(inkCount(copy), 1, 'the copy holds the stroke');
      assert.equal(await page.textContent('#message'), 'elstest-5p.pdf saved (downloaded).');
    });
  });
}

test('a page too large to draw at the zoom says so, and shows again once zoomed out', async () => {
  const dir = scratch();
  const long = writePagesPdf(path.join(dir, 'long-page.pdf'), [[14400, 400]]);
  await withPage([long], {}, async ({ server, page }) => {
    const api = hostApi(server);
    let asked = 0;
    page.on('request', (r) => { if (r.url().includes('/api/page?')) asked++; });
    // At 400% the page would be 57600 x 1600 pixels.
    assert.equal((await api.post('/api/view', 'doc=1&zoom=4')).status, 200);
    await page.waitForFunction(() => document.getElementById('zoom').textContent === '400%');
    await page.waitForFunction(() => /cannot be shown/.test(document.getElementById('message').textContent));
    assert.equal(await page.textContent('#message'), 'Page 1 cannot be shown: page 1 would be a picture of 57600 x 1600 ' +
      'pixels at this zoom, more than the 67108864 pixels the host draws at once; zoom out');
    await page.screenshot({ path: path.join(shots(server), 'page-too-large.png') });
    const before = asked;
    await page.waitForTimeout(1500);
    assert.ok(asked - before <= 1, `the refused picture is not asked for over and over (${asked - before} times)`);
    assert.equal((await api.post('/api/view', 'doc=1&zoom=1')).status, 200);
    await page.waitForFunction(() => document.getElementById('zoom').textContent === '100%');
    await page.waitForFunction(() => Number(document.body.dataset.drawn ?? -1) >= 0);
  });
  cleanup(dir);
});

test('Ctrl-C during a save that completes: the page says it was saved, the file holds the ink', async () => {
  const made = scratch();
  // A file large enough that its save takes a while (about 30 MB).
  const big = writePagesPdf(path.join(made, 'big.pdf'), Array.from({ length: 4000 }, () => [595, 842]), 8000);
  const server = await startServer([big]);
  cleanup(made);
  const dir = server.dir;
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, server);
    const file = server.files[0];
    await pressButton(page, 'TOVR:VellumixRedInk');
    await page.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
    await dragPen(page, [[60, 300], [200, 300], [340, 300]]);
    // Ctrl-C as soon as the save is writing its temporary file.
    const writing = new Promise((resolve) => {
      const watcher = watch(dir, (event, name) => {
        if (!name || !name.includes('.saving-')) return;
        watcher.close();
        resolve();
      });
    });
    // Every message the page shows (once the server has stopped, the page
    // says so too).
    await page.evaluate(() => {
      window.messages = [];
      const m = document.getElementById('message');
      new MutationObserver(() => window.messages.push(m.textContent)).observe(m, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#save');
    await writing;
    server.interrupt();
    await page.waitForFunction(() => window.messages.some((t) => /Saved\.|Not saved/.test(t)), null, { timeout: 30000 });
    const said = await page.evaluate(() => window.messages.filter((t) => /Saved\.|Not saved/.test(t)));
    assert.deepEqual(said, ['Saved.']);
    const { code } = await server.exited;
    assert.equal(code, 0, server.stderr());
    assert.match(server.stderr(), /stopped; nothing was left unsaved/);
    assert.doesNotMatch(server.stderr(), /discarded/);
    assert.equal(inkCount(file), 1, 'the file holds the stroke');
    assert.deepEqual(readdirSync(dir).filter((n) => n.includes('.saving-')), [], 'no temporary is left');
  } finally {
    await browser.close();
    await server.stop();
    cleanup(server.dir);
  }
});

test('stopping with ink unsaved names the file whose changes are discarded', async () => {
  const server = await startServer(['elstest-5p.pdf']);
  try {
    const api = hostApi(server);
    assert.equal((await api.post('/api/press', 'name=TOVR:VellumixRedInk')).status, 200);
    // A stroke still being drawn counts as unsaved ink.
    assert.equal((await api.post('/api/pen', 'doc=1&page=0&phase=down&stroke=t-1&n=0&pts=60,300;200,300')).status, 200);
    const before = readFileSync(server.files[0]);
    const { code } = await server.stop();
    assert.equal(code, 0);
    assert.match(server.stderr(), new RegExp(`the unsaved changes to ${server.files[0].replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} are discarded`));
    assert.ok(readFileSync(server.files[0]).equals(before), 'the file is as it was');
  } finally {
    cleanup(server.dir);
  }
});
