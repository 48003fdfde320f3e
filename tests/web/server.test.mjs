// The server as an attacker or a careless client meets it: requests without
// the token, for another Host or from another site, a printed address used
// twice, malformed or oversized bodies, paths outside the opened documents,
// events for a closed document. Each is refused with a clear status, nothing
// changes, the server lives on. Then what two tabs, a closed browser and
// Ctrl-C do to the file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as later } from 'node:timers/promises';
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

// A request written as it stands (for what http.request will not send),
// asking the server to close after it; resolves to the status and reply.
function rawRequest(server, text) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = net.connect({ host: '127.0.0.1', port: server.port }, () => socket.end(text));
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', reject);
    socket.on('close', () => {
      const reply = Buffer.concat(chunks).toString('latin1');
      resolve({ status: Number(reply.match(/^HTTP\/1\.1 (\d+)/)?.[1]), reply });
    });
  });
}

const pathOf = (address) => { const u = new URL(address); return u.pathname + u.search; };
const tokenOf = (address) => new URL(address).searchParams.get('token');

// The newest address the server printed once it is another than known.
async function addressAfter(server, known) {
  for (let i = 0; i < 100 && server.addresses().at(-1) === known; i++) await later(20);
  return server.addresses().at(-1);
}

// The server's peak memory so far (VmHWM), in kB.
function peakMemory(server) {
  const m = readFileSync(`/proc/${server.child.pid}/status`, 'utf8').match(/VmHWM:\s+(\d+) kB/);
  assert.ok(m, 'the server\'s peak memory can be read');
  return Number(m[1]);
}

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
  const unspent = tokenOf(server.addresses().at(-1));
  const cases = [
    ['no token', { token: null }],
    ['a wrong token', { token: 'f'.repeat(64) }],
    ['a token one character short', { token: server.token.slice(1) }],
    ['the printed address\'s token as the cookie', { token: unspent }],
    ['the token in the URL but another Host', { token: null, path: `/?token=${unspent}`, headers: { Host: 'evil.example:80' } }],
    ['another Host with the cookie', { headers: { Host: `attacker.example:${server.port}` } }],
    ['another site as Origin', { method: 'POST', path: '/api/press', body: 'name=TOVR:VellumixRedInk', headers: { Origin: 'http://evil.example' } }],
  ];
  for (const [what, options] of cases) {
    const r = await request(server, { path: '/api/state', ...options });
    assert.equal(r.status, 403, what);
    assert.match(r.body, /error/, what);
  }
  assert.equal(server.addresses().at(-1), `${server.origin}/?token=${unspent}`, 'no refused request spent the address');
  // A second Host header, even after the right one, is refused.
  const twoHosts = await rawRequest(server, `GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nHost: evil.example\r\n` +
    `Cookie: scribova_token=${server.token}\r\nConnection: close\r\n\r\n`);
  assert.equal(twoHosts.status, 400, twoHosts.reply);
  assert.match(twoHosts.reply, /more than one Host/);

  const r = await request(server, { path: '/' });
  assert.equal(r.status, 200);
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

test('the printed address opens the page once: its token is traded for the cookie, then refused', async () => {
  const address = server.addresses().at(-1);
  const first = await request(server, { token: null, path: pathOf(address) });
  assert.equal(first.status, 303, first.body);
  assert.equal(first.headers.location, '/', 'sent on to the page without the token');
  assert.equal(first.headers['referrer-policy'], 'no-referrer');
  const cookie = String(first.headers['set-cookie']).match(/^scribova_token=([0-9a-f]{64}); Path=\/; HttpOnly; SameSite=Strict$/);
  assert.ok(cookie, String(first.headers['set-cookie']));
  assert.notEqual(cookie[1], tokenOf(address), 'the cookie carries a secret of its own');
  assert.equal((await request(server, { token: cookie[1], path: '/api/state' })).status, 200);

  // Another client with the same address is refused; the server printed a
  // new one, which works once in its turn.
  const again = await request(server, { token: null, path: pathOf(address) });
  assert.equal(again.status, 403);
  assert.match(again.body, /used already/);
  const next = await addressAfter(server, address);
  assert.notEqual(next, address, 'a new address was printed');
  // The token is taken in no other address, even from a client with the cookie.
  assert.equal((await request(server, { path: `/api/state?token=${tokenOf(next)}` })).status, 403);
  // A browser with the cookie that opens an address again is sent on to the
  // page and spends nothing.
  assert.equal((await request(server, { path: pathOf(address) })).status, 303);
  assert.equal((await request(server, { path: pathOf(next) })).status, 303);
  assert.equal(server.addresses().at(-1), next);
  const fresh = await request(server, { token: null, path: pathOf(next) });
  assert.equal(fresh.status, 303);
  assert.equal((await request(server, { token: null, path: pathOf(next) })).status, 403);

  // Every reply tells the browser to send no Referer.
  for (const p of ['/', '/api/state', '/app.js', '/api/nothing']) {
    assert.equal((await request(server, { path: p })).headers['referrer-policy'], 'no-referrer', p);
  }
});

test('in the browser the address bar keeps no token, and a second browser cannot use the address again', async () => {
  const browser = await launchBrowser();
  try {
    const address = server.addresses().at(-1);
    const page = await browser.newPage();
    await page.goto(address);
    await page.waitForFunction(() => Number(document.body.dataset.drawn ?? -1) >= 0);
    assert.equal(page.url(), `${server.origin}/`);
    assert.equal(await page.evaluate(() => location.search), '');
    // The page works by its cookie.
    assert.equal(await page.evaluate(async () => (await fetch('/api/state')).status), 200);
    // Another browser (a context with cookies of its own) is refused.
    const other = await browser.newPage();
    const refused = await other.goto(address);
    assert.equal(refused.status(), 403);
    assert.match(await refused.text(), /used already/);
  } finally {
    await browser.close();
  }
});

test('an oversized body is refused before it is read, from its length or as it comes in chunks', async () => {
  // The server has done some work before its peak memory is taken.
  await request(server, { path: '/' });
  await request(server, { path: '/api/state' });
  const before = peakMemory(server);
  const octets = { 'Content-Type': 'application/octet-stream' };
  const declared = await post(server, '/api/cancel', Buffer.alloc(5 << 20, 'x'), { headers: octets });
  assert.equal(declared.status, 413, declared.body);
  assert.match(declared.body, /too large/);
  const afterDeclared = peakMemory(server);
  assert.ok(afterDeclared - before < 3 * 1024, `the server's peak memory grew by ${afterDeclared - before} kB for a 5 MB body`);
  // Sent in chunks, the body is read up to the limit (1 MB): a larger one
  // shows that nothing past it is kept, under a sanitizer's costs too.
  const chunked = await post(server, '/api/cancel', Buffer.alloc(32 << 20, 'x'),
    { headers: { ...octets, 'Transfer-Encoding': 'chunked' } });
  assert.equal(chunked.status, 413, chunked.body);
  const grown = peakMemory(server) - afterDeclared;
  assert.ok(grown < 8 * 1024, `the server's peak memory grew by ${grown} kB for a 32 MB body sent in chunks`);
  // A body within the limit is taken, and the connection serves on.
  assert.equal((await post(server, '/api/cancel', Buffer.alloc(512 << 10, 'x'), { headers: octets })).status, 200);
  // A length that says two things is refused.
  const twoLengths = await post(server, '/api/cancel', 'x', { headers: { ...octets, 'Content-Length': ['1', '5'] } });
  assert.equal(twoLengths.status, 400);
});

test('bad requests are refused with a clear status and change nothing', async () => {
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
    ['a page that is not there', 'GET', '/api/page?doc=1&page=40&zoom=1&rotation=0', '', 404],
    ['a page picture for another zoom', 'GET', '/api/page?doc=1&page=0&zoom=2&rotation=0', '', 409],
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

  // The upload is kept in the server's folder while the document is open, and goes when it is closed.
  const [folder] = readdirSync(server.dir).filter((f) => f.startsWith('scribova-serve-'));
  assert.ok(folder, 'the server keeps its files in the folder given as TMPDIR');
  const stored = readdirSync(path.join(server.dir, folder)).map((n) => path.join(server.dir, folder, n, 'escaped.pdf'))
    .filter((f) => existsSync(f));
  assert.equal(stored.length, 1, 'the upload is stored once');
  assert.equal((await post(server, '/api/close', `doc=${opened.id}`)).status, 200);
  assert.ok(!existsSync(stored[0]) && !existsSync(path.dirname(stored[0])), 'the closed upload is removed');

  // Events for it once closed are refused.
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
