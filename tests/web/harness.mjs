// Shared by the browser tests: runs the real host's "serve" on a copy of a
// PDF in a scratch folder, and Debian's chromium through playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import http from 'node:http';
import { mkdtempSync, copyFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { before, after } from 'node:test';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const buildDir = process.env.SCRIBOVA_BUILD_DIR
  ? path.resolve(sourceDir, process.env.SCRIBOVA_BUILD_DIR)
  : path.join(sourceDir, 'build');
export const host = path.join(buildDir, 'bin', 'scribova-host');

// The npm packages the tests and benchmarks run on live in the build folder
// (configuring it installs them: tests/web/install_packages.cmake), never
// in the source tree, so they are resolved from there.
export const packagesDir = path.join(buildDir, 'web-test-packages');
const requireFromBuild = createRequire(path.join(packagesDir, 'package.json'));

// The file REQUEST (a package or a file in one) names in the build folder's
// packages; a missing package fails the caller, saying how to get it.
export function resolvePackage(request) {
  try {
    return requireFromBuild.resolve(request);
  } catch (e) {
    throw new Error(`${request} is not installed in ${packagesDir} (${e.code}): configuring the build folder ` +
      'installs the browser tests\' npm packages there (tests/web/install_packages.cmake); ' +
      'configure it again with npm and the network reachable');
  }
}

const { chromium } = requireFromBuild(resolvePackage('playwright-core'));
export const fixtures = path.join(sourceDir, 'tests', 'fixtures');

export function scratch() {
  return mkdtempSync(path.join(tmpdir(), 'scribova-web-'));
}

// Opens the printed address as a browser would: the server spends its
// one-time token, gives the cookie and sends the browser on to the page.
export function signIn(address) {
  return new Promise((resolve, reject) => {
    http.get(address, (res) => {
      res.resume();
      const cookie = String(res.headers['set-cookie'] ?? '').match(/scribova_token=([0-9a-f]+)/);
      if (res.statusCode !== 303 || !cookie) reject(new Error(`signing in at ${address} gave ${res.statusCode}`));
      else resolve(cookie[1]);
    }).on('error', reject);
  });
}

// The cookie a browser gets by opening the printed address, for a page of
// a new browser context (each has cookies of its own).
export function sessionCookie(server) {
  return { name: 'scribova_token', value: server.token, url: server.origin, httpOnly: true, sameSite: 'Strict' };
}

// Starts "scribova-host serve" on copies of the fixtures, with its scratch
// folders in dir (TMPDIR); resolves once it printed its address and the
// harness signed in with it: token is the secret the cookie carries, url
// the spent address. addresses() gives every address printed so far, the
// newest (unspent) last. launcher: a command the host is run through (with
// its arguments), such as prlimit.
export async function startServer(files, dir = scratch(), { launcher = [] } = {}) {
  const copies = files.map((f) => {
    const to = path.join(dir, path.basename(f));
    copyFileSync(path.isAbsolute(f) ? f : path.join(fixtures, f), to);
    return to;
  });
  mkdirSync(path.join(dir, 'data'), { recursive: true });
  const argv = [...launcher, host, '--data-dir', path.join(dir, 'data'), 'serve', ...copies, '--port', '0'];
  const child = spawn(argv[0], argv.slice(1), {
    cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, TMPDIR: dir },
  });
  let stderr = '';
  let out = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const url = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/serving on (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`serve exited ${code}: ${stderr}`)));
  });
  const u = new URL(url);
  const addresses = () => [...out.matchAll(/(http:\/\/127\.0\.0\.1:\d+\/\?token=\w+)/g)].map((m) => m[1]);
  const token = await signIn(url);
  // The server prints the next address as it answers: wait for it.
  while (addresses().length < 2 && child.exitCode === null) await new Promise((resolve) => setTimeout(resolve, 10));
  let stopping = false;
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => {
    // A host that dies under a test (a crash, a sanitizer stop) says why here,
    // instead of leaving the test to time out without a word.
    if (!stopping) console.error(`scribova-host serve exited early (${code ?? signal}):\n${stderr}`);
    resolve({ code, signal });
  }));
  return {
    child, url, dir, files: copies, origin: u.origin, token, port: Number(u.port),
    stderr: () => stderr, exited, addresses,
    // Ctrl-C once, as a user stops it; exited resolves when it has stopped.
    interrupt() {
      stopping = true;
      child.kill('SIGINT');
    },
    async stop() {
      stopping = true;
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGINT');
      const result = await exited;
      if (stderr.includes('Sanitizer')) throw new Error(`the host reported a sanitizer finding:\n${stderr}`);
      return result;
    },
  };
}

// playwright-core gives every launch a fresh temporary profile of its own
// (it refuses a --user-data-dir argument).
export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

export function hostRun(args) {
  return execFileSync(host, args, { encoding: 'utf8' });
}

export function annots(file) {
  return JSON.parse(hostRun(['annots', file, '--json']));
}

// The ink paths the saved file holds on a page (from 1), each a list of
// [x, y] in page-picture pixels at 100% (points from the top-left corner),
// for a page of the given height.
export function inkPaths(file, pageNumber, height) {
  return annots(file).filter((a) => a.page === pageNumber && a.subtype === 'Ink')
    .flatMap((a) => a.inkList.map((flat) => {
      const points = [];
      for (let i = 0; i + 1 < flat.length; i += 2) points.push([flat[i], height - flat[i + 1]]);
      return points;
    }));
}

// Requests as the page makes them (its token in the cookie); each answers
// { status, body, json }.
export function hostApi(server) {
  const call = async (method, p, body, type) => {
    const headers = { Cookie: `scribova_token=${server.token}` };
    if (body !== undefined) headers['Content-Type'] = type;
    const r = await fetch(`${server.origin}${p}`, { method, body, headers });
    const text = await r.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch (e) { /* not JSON */ }
    return { status: r.status, body: text, json };
  };
  return {
    get: (p) => call('GET', p),
    post: (p, form = '') => call('POST', p, form, 'application/x-www-form-urlencoded'),
    postText: (p, text) => call('POST', p, text, 'text/plain'),
  };
}

export function cleanup(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// A server on copies of files and a browser for the tests of one file:
// started before them, stopped (and the scratch folder removed) after them.
export function serveForTests(files) {
  const session = { server: null, browser: null };
  before(async () => {
    session.server = await startServer(files);
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.stop();
    if (session.server) cleanup(session.server.dir);
  });
  return session;
}
