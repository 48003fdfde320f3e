// A local user without the token cannot starve the page: connections that
// send their request's head a line at a time, or nothing at all, are closed
// after a few seconds and counted per local user, and requests that carry
// the cookie go to workers the others cannot take. All traffic is on
// 127.0.0.1: two waves of 200 connections, 11 s in all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { spawn } from 'node:child_process';
import { setTimeout as later } from 'node:timers/promises';
import { startServer, launchBrowser, cleanup } from './harness.mjs';
import { openPage } from './page_helpers.mjs';

const connections = 200;
const waveMs = 5500;   // a second wave follows the first
const headMs = 5000;   // the server's: a whole request head within this of opening

// Opens count connections; the slow ones start a request and send one more
// header line every 250 ms, the others send nothing. Each notes when the
// server closed it.
function openWave(port, count) {
  const attackers = [];
  for (let i = 0; i < count; i++) {
    const slow = i % 2 === 1;
    const a = { socket: net.connect({ host: '127.0.0.1', port }), slow, opened: Date.now(), closed: null };
    a.socket.on('error', () => {});
    a.socket.on('close', () => { a.closed = Date.now(); });
    if (slow) a.socket.on('connect', () => a.socket.write(`GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`));
    attackers.push(a);
  }
  const trickle = setInterval(() => {
    for (const a of attackers) if (a.slow && a.closed === null && a.socket.writable) a.socket.write(`X-Slow: ${Date.now()}\r\n`);
  }, 250);
  return {
    attackers,
    open: () => attackers.filter((a) => a.closed === null).length,
    end() {
      clearInterval(trickle);
      for (const a of attackers) a.socket.destroy();
    },
  };
}

// How long the page waits for the model's state (ms; -1: it did not come within 5 s).
function stateTime(page) {
  return page.evaluate(async () => {
    const start = performance.now();
    const reply = await fetch('/api/state', { signal: AbortSignal.timeout(5000) });
    await reply.text();
    return reply.ok ? performance.now() - start : -1;
  }).catch(() => -1);
}

// The same over a connection of its own, as a tab's new connection asks it.
function freshStateTime(server) {
  return new Promise((resolve) => {
    const start = performance.now();
    const req = http.get({
      host: '127.0.0.1', port: server.port, path: '/api/state', agent: false, timeout: 5000,
      headers: { Host: `127.0.0.1:${server.port}`, Cookie: `scribova_token=${server.token}` },
    }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode === 200 ? performance.now() - start : -1));
    });
    req.on('timeout', () => req.destroy());
    req.on('error', () => resolve(-1));
  });
}

test('the page is served while 200 slow-header and idle connections are open', async (t) => {
  const server = await startServer(['elstest-5p.pdf']);
  const browser = await launchBrowser();
  const waves = [];
  try {
    const started = Date.now();
    waves.push(openWave(server.port, connections));
    const second = setTimeout(() => waves.push(openWave(server.port, connections)), waveMs);
    // A page opened meanwhile loads; then it and new connections get the
    // state, through the second wave.
    const page = await openPage(browser, server);
    const loaded = Date.now() - started;
    const times = [];
    const stillOpen = [];
    while (Date.now() - started < 2 * waveMs || times.length < 20) {
      await later(300);
      times.push(await stateTime(page), await freshStateTime(server));
      const wave = waves[waves.length - 1];
      if (Date.now() - wave.attackers[0].opened > 1000) stillOpen.push(wave.open());
    }
    clearTimeout(second);
    assert.equal(waves.length, 2);
    assert.ok(times.every((ms) => ms >= 0 && ms < 1000), `the state came within 1 s each time (ms): ${times.map(Math.round)}`);
    // One user's connections that wait for a head are held to a few dozen.
    const mostOpen = Math.max(...stillOpen);
    assert.ok(stillOpen.length > 0 && mostOpen <= 40, `${mostOpen} of a wave's ${connections} connections were open at once`);
    // And none is held past the time a head may take.
    await later(headMs + 1500 - (Date.now() - waves[1].attackers[0].opened));
    const held = waves.flatMap((w) => w.attackers).map((a) => (a.closed ?? Infinity) - a.opened);
    assert.ok(held.every((ms) => ms < headMs + 1500), `each was closed within ${headMs} ms and a little: the longest ${Math.max(...held)} ms`);
    t.diagnostic(`page loaded in ${loaded} ms; state within ${Math.round(Math.max(...times))} ms at worst (${times.length} requests); ` +
      `at most ${mostOpen} of a wave's connections open; the longest held ${Math.max(...held)} ms`);
  } finally {
    for (const w of waves) w.end();
    await browser.close();
    await server.stop();
    cleanup(server.dir);
  }
});

// Another user's connections are counted apart: however many that user
// opens, the connections of this one that wait for their next request stay.
test('connections are counted per local user', { skip: process.getuid() !== 0 && 'needs root to connect as another user' }, async () => {
  const server = await startServer(['elstest-5p.pdf']);
  let other = null;
  const mine = [];
  try {
    for (let i = 0; i < 8; i++) {
      const s = net.connect({ host: '127.0.0.1', port: server.port });
      const c = { closed: false };
      s.on('error', () => {});
      s.on('close', () => { c.closed = true; });
      mine.push({ s, c });
    }
    // 200 idle connections of user 65534, held for 2 s.
    const script = `const net = require('net'); const all = [];
      for (let i = 0; i < ${connections}; i++) { const s = net.connect(${server.port}, '127.0.0.1'); s.on('error', () => {}); all.push(s); }
      setTimeout(() => { console.log(all.filter((s) => !s.destroyed && s.readyState === 'open').length); process.exit(0); }, 2000);`;
    other = spawn(process.execPath, ['-e', script], { uid: 65534, gid: 65534, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    other.stdout.on('data', (d) => { out += d; });
    await new Promise((resolve) => other.on('exit', resolve));
    assert.ok(Number(out) <= 40, `${out.trim()} of the other user's ${connections} connections were open after 2 s`);
    assert.deepEqual(mine.filter((m) => m.c.closed).length, 0, 'this user\'s idle connections were left alone');
  } finally {
    other?.kill();
    for (const m of mine) m.s.destroy();
    await server.stop();
    cleanup(server.dir);
  }
});
