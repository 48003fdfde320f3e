// Save in the browser goes through the host's one save: a file another
// program replaced or rewrote since the page opened it, or a read-only one,
// is refused with the host's own message (which names the file and offers
// Save As), and is left byte for byte as it was; Save As still downloads the
// ink. Driven over HTTP, as the page drives it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, renameSync, chmodSync, statSync, copyFileSync } from 'node:fs';
import path from 'node:path';
import { startServer, scratch, cleanup, fixtures } from './harness.mjs';

let server;
before(async () => {
  // Four copies of one document: saved as it is, replaced, rewritten in place, read-only.
  const names = ['plain.pdf', 'replaced.pdf', 'rewritten.pdf', 'readonly.pdf'];
  const dir = scratch();
  for (const name of names) copyFileSync(path.join(fixtures, 'poster2.pdf'), path.join(dir, name));
  server = await startServer(names.map((n) => path.join(dir, n)), dir);
});
after(async () => {
  await server?.stop();
  cleanup(server.dir);
});

async function call(method, route, body) {
  const r = await fetch(server.origin + route, {
    method,
    headers: { Cookie: `scribova_token=${server.token}`, 'Content-Type': 'application/x-www-form-urlencoded' },
    body,
  });
  return { status: r.status, body: Buffer.from(await r.arrayBuffer()) };
}

// The id the host gave the document opened from file.
async function docOf(file) {
  const state = JSON.parse((await call('GET', '/api/state')).body.toString());
  const doc = state.model.docs.find((d) => d.name === path.basename(file));
  assert.ok(doc, `${file} is open`);
  return doc.id;
}

// One red stroke across page 1 of the document.
async function ink(id) {
  assert.equal((await call('POST', '/api/activate', `doc=${id}`)).status, 200);
  assert.equal((await call('POST', '/api/press', 'name=TOVR:VellumixRedInk')).status, 200);
  const down = await call('POST', '/api/pen', `doc=${id}&page=0&phase=down&pts=60,200;120,205;180,210`);
  assert.equal(down.status, 200, down.body.toString());
  const up = await call('POST', '/api/pen', `doc=${id}&page=0&phase=up&pts=240,215`);
  assert.equal(up.status, 200, up.body.toString());
}

// Ink annotations in a PDF, as qpdf reads it.
function inkCount(file) {
  const out = execFileSync('/usr/bin/python3', [path.join(fixtures, '..', 'support', 'ink_paths.py'), file], { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.startsWith('ink|')).length;
}

// Save refused with the host's words; the file exactly as the other program left it.
async function refused(id, file, words) {
  const before = readFileSync(file);
  const r = await call('POST', '/api/save', `doc=${id}`);
  assert.equal(r.status, 422, r.body.toString());
  const message = JSON.parse(r.body.toString()).error;
  assert.ok(message.includes(file), `the message names the file: ${message}`);
  assert.ok(message.includes(words), `the message says why: ${message}`);
  assert.ok(message.includes('Save As'), `the message offers Save As: ${message}`);
  assert.ok(readFileSync(file).equals(before), 'the file is byte for byte as it was');
  // Save As still gives the page's work, whole.
  const copy = await call('GET', `/api/download?doc=${id}`);
  assert.equal(copy.status, 200);
  const saved = path.join(server.dir, `copy-of-${path.basename(file)}`);
  writeFileSync(saved, copy.body);
  execFileSync('qpdf', ['--check', saved], { stdio: 'pipe' });
  assert.equal(inkCount(saved), 1, 'the download holds the stroke');
}

test('an unchanged file is saved in place', async () => {
  const [file] = server.files;
  const id = await docOf(file);
  await ink(id);
  assert.equal((await call('POST', '/api/save', `doc=${id}`)).status, 200);
  assert.equal(inkCount(file), 1);
  // Saving again after its own save is no change by anyone else.
  await ink(id);
  assert.equal((await call('POST', '/api/save', `doc=${id}`)).status, 200);
  assert.equal(inkCount(file), 2);
});

test('a file another program replaced since it was opened is not overwritten', async () => {
  const file = server.files[1];
  const id = await docOf(file);
  await ink(id);
  // The other program saves as programs do: a new file renamed over the old.
  const theirs = path.join(server.dir, 'theirs.tmp');
  copyFileSync(path.join(fixtures, 'elstest-5p.pdf'), theirs);
  renameSync(theirs, file);
  await refused(id, file, 'changed on disk');
  assert.ok(readFileSync(file).equals(readFileSync(path.join(fixtures, 'elstest-5p.pdf'))));
});

test('a file rewritten in place, same size and time, is not overwritten', async () => {
  const file = server.files[2];
  const id = await docOf(file);
  await ink(id);
  // One byte of its document information changed, its size and its time
  // (to the nanosecond, through touch -r) kept.
  const stamp = path.join(server.dir, 'stamp');
  writeFileSync(stamp, '');
  execFileSync('touch', ['-r', file, stamp]);
  const bytes = readFileSync(file);
  const at = bytes.lastIndexOf('Ghostscript');
  assert.ok(at > 0);
  bytes[at] = 'g'.charCodeAt(0);
  writeFileSync(file, bytes);
  execFileSync('touch', ['-r', stamp, file]);
  assert.equal(statSync(file, { bigint: true }).mtimeNs, statSync(stamp, { bigint: true }).mtimeNs);
  await refused(id, file, 'changed on disk');
});

test('a read-only file is refused and stays as it was', async () => {
  const file = server.files[3];
  const id = await docOf(file);
  await ink(id);
  chmodSync(file, 0o444);
  await refused(id, file, `${file} is read-only`);
  assert.equal(statSync(file).mode & 0o777, 0o444);
});
