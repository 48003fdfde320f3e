// The server as an attacker or a careless client meets it: requests without
// the token, for another Host or from another site, malformed or oversized
// bodies, paths outside the opened documents, events for a closed document.
// Each is refused with a clear status, nothing changes, the server lives on.
// Then what two tabs, a closed browser and Ctrl-C do to the file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { startServer, launchBrowser, cleanup, fixtures } from './harness.mjs';
import { openPage, pressButton, dragMouse, comparePictures } from './page_helpers.mjs';

// One raw request, so that Host, Cookie and Origin are ours to set.
function request(server, { method = 'GET', path: p = '/', headers = {}, body = '', token = server.token } = {}) {
  return new Promise((resolve, reject) => {
    const h = { Host: `127.0.0.1:${server.port}`, ...headers };
    if (token !== null) h.Cookie = `scribova_token=${token}`;
    if (body && !h['Content-Type']) h['Content-Type'] = 'application/x-www-form-urlencoded';
    const req = http.request({ host: '127.0.0.1', port: server.port, method, path: p, headers: h }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('latin1') }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const post = (server, p, body, extra = {}) => request(server, { method: 'POST', path: p, body, ...extra });

let server;
let original;
before(async () => {
  server = await startServer(['elstest-5p.pdf']);
  original = readFileSync(server.files[0]);
});
after(async () => {
  await server?.stop();
  cleanup(server.dir);
});

test('requests without the token, for another host or from another site are refused', async () => {
  const cases = [
    ['no token', { token: null }],
    ['a wrong token', { token: 'f'.repeat(64) }],
    ['a token one character short', { token: server.token.slice(1) }],
    ['the token in the URL but another Host', { token: null, path: `/?token=${server.token}`, headers: { Host: 'evil.example:80' } }],
    ['another Host with the cookie', { headers: { Host: `attacker.example:${server.port}` } }],
    ['another site as Origin', { method: 'POST', path: '/api/press', body: 'name=TOVR:VellumixRedInk', headers: { Origin: 'http://evil.example' } }],
  ];
  for (const [what, options] of cases) {
    const r = await request(server, { path: '/api/state', ...options });
    assert.equal(r.status, 403, what);
    assert.match(r.body, /error/, what);
  }
  // The printed address works, and gives the cookie the page then uses.
  const r = await request(server, { token: null, path: `/?token=${server.token}` });
  assert.equal(r.status, 200);
  assert.match(String(r.headers['set-cookie']), /scribova_token=[0-9a-f]{64}; Path=\/; HttpOnly; SameSite=Strict/);
  // The page's inline scripts run by a nonce of its own, new on each load; nothing else inline runs.
  const policy = String(r.headers['content-security-policy']);
  assert.match(policy, /script-src 'self' 'nonce-[0-9a-f]{32}'/);
  assert.doesNotMatch(policy, /unsafe-inline/);
  const again = String((await request(server, { path: '/' })).headers['content-security-policy']);
  assert.notEqual(again.match(/nonce-\w+/)[0], policy.match(/nonce-\w+/)[0]);
  assert.doesNotMatch(String((await request(server, { path: '/api/state' })).headers['content-security-policy']), /nonce/);
  // Replies go over the loopback as they are: compressing them costs more than it saves there.
  const plain = await request(server, { path: '/api/state', headers: { 'Accept-Encoding': 'gzip, deflate, br' } });
  assert.equal(plain.status, 200);
  assert.equal(plain.headers['content-encoding'], undefined);
});

test('bad requests are refused with a clear status and change nothing', async () => {
  const zoom = JSON.parse((await request(server, { path: '/api/state' })).body).model.view.zoom;
  const cases = [
    ['an unknown route', 'GET', '/api/nothing', '', 404],
    ['a path outside the page', 'GET', '/../../../../etc/passwd', '', [400, 404]],
    ['a file beside the documents', 'GET', '/elstest-5p.pdf', '', 404],
    ['a press without a name', 'POST', '/api/press', '', 400],
    ['a press of nothing', 'POST', '/api/press', 'name=NoSuchButton', 404],
    ['a pen event with a bad phase', 'POST', '/api/pen', 'doc=1&page=0&phase=hover&pts=1,1', 400],
    ['a pen event with malformed points', 'POST', '/api/pen', 'doc=1&page=0&phase=down&pts=1,2;x', 400],
    ['a pen event with no point', 'POST', '/api/pen', 'doc=1&page=0&phase=down&pts=', 400],
    ['a pen move without a stroke', 'POST', '/api/pen', 'doc=1&page=0&phase=move&pts=5,5', 409],
    ['a pen event for a document never opened', 'POST', '/api/pen', 'doc=99&page=0&phase=down&pts=5,5', 410],
    ['a pen down with no pen selected', 'POST', '/api/pen', 'doc=1&page=0&phase=down&pts=5,5', 409],
    ['a page that is not there', 'GET', `/api/page?doc=1&page=40&zoom=${zoom}&rotation=0`, '', 404],
    ['a page picture for another zoom', 'GET', `/api/page?doc=1&page=0&zoom=${zoom * 2}&rotation=0`, '', 409],
    ['a page picture at a scale out of range', 'GET', `/api/page?doc=1&page=0&zoom=${zoom}&rotation=0&scale=100`, '', 400],
    ['the layout of a document never opened', 'GET', '/api/layout?doc=99', '', 410],
    ['a thumbnail of a page that is not there', 'GET', '/api/thumb?doc=1&page=9&width=100', '', 404],
    ['a thumbnail of no width', 'GET', '/api/thumb?doc=1&page=0&width=0', '', 400],
    ['a find without text', 'GET', '/api/find?doc=1&from=0', '', 400],
    ['a find of overlong text', 'GET', `/api/find?doc=1&from=0&q=${'x'.repeat(1001)}`, '', 400],
    ['a find on a page that is not there', 'GET', '/api/find?doc=1&page=9&q=the', '', 404],
    ['an unknown fit', 'POST', '/api/view', 'doc=1&fit=sideways', 400],
    ['a scroll that is not a number', 'POST', '/api/view', 'doc=1&x=1&y=down', 400],
    ['a scroll past a billion pixels', 'POST', '/api/view', 'doc=1&x=0&y=2e9', 400],
    ['a zoom that is not a number', 'POST', '/api/view', 'doc=1&zoom=abc', 400],
    ['a zoom out of range', 'POST', '/api/view', 'doc=1&zoom=1e9', 400],
    ['an unknown layout', 'POST', '/api/view', 'doc=1&layout=spiral', 400],
    ['a page number past the end', 'POST', '/api/view', 'doc=1&page=4', 404],
    ['an answer when no alert waits', 'POST', '/api/answer', 'id=1&answer=ok', 409],
    ['an unknown tool', 'POST', '/api/tool', 'type=Lasso', 404],
    ['a save of a document never opened', 'POST', '/api/save', 'doc=7', 410],
    ['an upload that is not a form', 'POST', '/api/open', 'file=/etc/passwd', 400],
  ];
  for (const [what, method, p, body, status] of cases) {
    const r = await request(server, { method, path: p, body });
    if (Array.isArray(status)) assert.ok(status.includes(r.status), `${what}: ${r.status}`);
    else assert.equal(r.status, status, `${what}: ${r.body}`);
    assert.ok(!r.body.includes('root:'), what);
  }
  const big = await post(server, '/api/press', 'name=' + 'x'.repeat(2 << 20));
  assert.equal(big.status, 413, 'an oversized body');

  // Nothing changed: the document is unmodified, the file as it was, and the
  // server answers.
  const state = JSON.parse((await request(server, { path: '/api/state' })).body);
  assert.equal(state.model.docs.length, 1);
  assert.equal(state.model.docs[0].modified, false);
  assert.ok(readFileSync(server.files[0]).equals(original));
});

test('an upload is stored in the server\'s own folder whatever name it claims', async () => {
  const pdf = readFileSync(path.join(fixtures, 'poster2.pdf'));
  const form = (name, bytes, type = 'application/pdf') => {
    const boundary = 'scribovaBoundary7';
    const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: ${type}\r\n\r\n`;
    return {
      body: Buffer.concat([Buffer.from(head), bytes, Buffer.from(`\r\n--${boundary}--\r\n`)]),
      headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}` },
    };
  };
  const notPdf = form('notes.pdf', Buffer.from('just some text'), 'text/plain');
  assert.equal((await post(server, '/api/open', notPdf.body, { headers: notPdf.headers })).status, 415);

  const sneaky = form('../../escaped.pdf', pdf);
  const r = await post(server, '/api/open', sneaky.body, { headers: sneaky.headers });
  assert.equal(r.status, 200, r.body);
  const state = JSON.parse(r.body);
  const opened = state.model.docs.find((d) => d.name.endsWith('escaped.pdf'));
  assert.ok(opened, 'the upload is open');
  assert.ok(!existsSync(path.join(server.dir, '..', 'escaped.pdf')) && !existsSync(path.join(server.dir, 'escaped.pdf')),
    'nothing was written outside the server\'s folder');

  // Events for it once closed are refused.
  assert.equal((await post(server, '/api/close', `doc=${opened.id}`)).status, 200);
  assert.equal((await post(server, '/api/pen', `doc=${opened.id}&page=0&phase=down&pts=5,5`)).status, 410);
  assert.equal((await request(server, { path: `/api/page?doc=${opened.id}&page=0&zoom=1&rotation=0` })).status, 410);
  assert.equal((await request(server, { path: `/api/download?doc=${opened.id}` })).status, 410);
});

test('two tabs on one document see each other\'s ink; closing the browser unsaved keeps the file; Ctrl-C stops the server', async () => {
  const browser = await launchBrowser();
  try {
    const a = await openPage(browser, server);
    const b = await openPage(browser, server);
    await a.bringToFront();
    await pressButton(a, 'TOVR:VellumixRedInk');
    await a.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
    await b.waitForSelector('button.tb[data-name="TOVR:VellumixRedInk"][aria-pressed="true"]');
    const strokes = [];
    for (let x = 80; x <= 520; x += 10) strokes.push([x, 252]);
    await dragMouse(a, strokes);
    // The other tab shows the ink (live, then as the host draws it).
    await b.waitForFunction(() => Number(document.body.dataset.live) >= 1);
    await b.waitForTimeout(300);
    const seen = await b.locator('.page[data-page="0"]').screenshot();
    const shot = await comparePictures(b, seen, seen);
    assert.ok(shot.redShown > 300, `the second tab shows the red ink (${shot.redShown} red pixels)`);
    // The document is modified, yet nothing was saved.
    const state = JSON.parse((await request(server, { path: '/api/state' })).body);
    assert.equal(state.model.docs[0].modified, true);
  } finally {
    await browser.close();
  }
  // A stroke left half-drawn, then Ctrl-C.
  assert.equal((await post(server, '/api/pen', 'doc=1&page=0&phase=down&pts=100,400;120,410')).status, 200);
  const { code } = await server.stop();
  assert.equal(code, 0, server.stderr());
  assert.ok(readFileSync(server.files[0]).equals(original), 'the file is as it was');
  assert.deepEqual(readdirSync(server.dir).filter((f) => f.includes('.saving')), [], 'no half-written file is left');
});
