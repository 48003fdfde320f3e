// Round trips through the browser front end's server, without a browser:
// GET /api/state (no host work) on one kept-alive connection and on a new
// connection each time, first on a quiet server, then while another local
// user (nobody, when run as root; else this user) holds 200 connections that
// send a request head a line at a time or nothing at all, opening a new one
// for each the server closes. Times in ms (p50, p95, max; Infinity: no
// answer in 10 s).
//
// usage: SCRIBOVA_BUILD_DIR=build node bench/web/round_trip.mjs [REQUESTS]
import http from 'node:http';
import { spawn } from 'node:child_process';
import { performance as clock } from 'node:perf_hooks';
import { startServer, cleanup } from '../../tests/web/harness.mjs';

const requests = Number(process.argv[2] || 2000);

const pct = (values, p) => {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.ceil((p / 100) * v.length) - 1)];
};
const row = (name, values) =>
  `| ${name} | ${values.length} | ${pct(values, 50).toFixed(3)} | ${pct(values, 95).toFixed(3)} | ${Math.max(...values).toFixed(3)} |`;

// The time of one request; Infinity when no answer came within 10 s.
function stateOnce(server, agent) {
  return new Promise((resolve, reject) => {
    const start = clock.now();
    const req = http.get({
      host: '127.0.0.1', port: server.port, path: '/api/state', agent, timeout: 10000,
      headers: { Host: `127.0.0.1:${server.port}`, Cookie: `scribova_token=${server.token}` },
    }, (res) => {
      res.resume();
      res.on('end', () => (res.statusCode === 200 ? resolve(clock.now() - start) : reject(new Error(`status ${res.statusCode}`))));
    });
    req.on('timeout', () => {
      req.destroy();
      resolve(Infinity);
    });
    req.on('error', (e) => (req.destroyed ? resolve(Infinity) : reject(e)));
  });
}

async function measure(server, count) {
  const keptAlive = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const kept = [];
  const fresh = [];
  for (let i = 0; i < count; i++) kept.push(await stateOnce(server, keptAlive));
  // Three that got no answer tell enough.
  for (let i = 0; i < count / 4 && fresh.filter((t) => t === Infinity).length < 3; i++) fresh.push(await stateOnce(server, false));
  keptAlive.destroy();
  return { kept, fresh };
}

// 100 idle connections and 100 that add a header line every 250 ms, opened
// again as the server closes them, in a process of their own.
function holdConnections(port) {
  const script = `const net = require('net');
    const open = (slow) => {
      const s = net.connect(${port}, '127.0.0.1');
      s.on('error', () => {});
      s.on('close', () => open(slow));
      if (slow) s.on('connect', () => s.write('GET /api/state HTTP/1.1\\r\\nHost: 127.0.0.1:${port}\\r\\n'));
      if (slow) { const t = setInterval(() => (s.writable ? s.write('X-Slow: 1\\r\\n') : clearInterval(t)), 250); }
    };
    for (let i = 0; i < 200; i++) open(i % 2 === 1);`;
  const other = process.getuid() === 0 ? { uid: 65534, gid: 65534 } : {};
  const holder = spawn(process.execPath, ['-e', script], { ...other, stdio: 'ignore' });
  return () => holder.kill();
}

const server = await startServer(['elstest-5p.pdf']);
try {
  console.log('| GET /api/state | requests | p50 ms | p95 ms | max ms |');
  console.log('|---|---|---|---|---|');
  const quiet = await measure(server, requests);
  console.log(row('quiet, one kept-alive connection', quiet.kept));
  console.log(row('quiet, a new connection each', quiet.fresh));
  const release = holdConnections(server.port);
  await new Promise((resolve) => setTimeout(resolve, 500));
  try {
    const held = await measure(server, requests);
    console.log(row('200 slow/idle held, kept-alive', held.kept));
    console.log(row('200 slow/idle held, new connection', held.fresh));
  } finally {
    release();
  }
} finally {
  await server.stop();
  cleanup(server.dir);
}
