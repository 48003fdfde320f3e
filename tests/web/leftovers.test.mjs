// What servers leave in the temporary folder: a server killed with SIGKILL
// leaves its folder (and the uploads in it), which the next server to start
// removes; a running server's folder and anything else there stay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, existsSync, mkdirSync, writeFileSync, symlinkSync, lstatSync } from 'node:fs';
import path from 'node:path';
import { startServer, cleanup, scratch, fixtures } from './harness.mjs';

const folders = (dir) => readdirSync(dir).filter((f) => f.startsWith('scribova-serve-')).sort();

async function upload(server, name) {
  const boundary = 'scribovaBoundary9';
  const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: application/pdf\r\n\r\n`;
  const reply = await fetch(`${server.origin}/api/open`, {
    method: 'POST',
    headers: { Cookie: `scribova_token=${server.token}`, 'Content-Type': `multipart/form-data; boundary=${boundary}` },
    body: Buffer.concat([Buffer.from(head), readFileSync(path.join(fixtures, 'poster2.pdf')), Buffer.from(`\r\n--${boundary}--\r\n`)]),
  });
  assert.equal(reply.status, 200, await reply.text());
}

test('the folder of a killed server is removed when the next one starts; a live one\'s and others\' stay', async () => {
  const dir = scratch();   // the servers' temporary folder (TMPDIR)
  const servers = [];
  try {
    const live = await startServer(['elstest-5p.pdf'], dir);
    servers.push(live);
    const [liveFolder] = folders(dir);
    const killed = await startServer(['elstest-5p.pdf'], dir);
    servers.push(killed);
    const [killedFolder] = folders(dir).filter((f) => f !== liveFolder);
    await upload(killed, 'notes.pdf');
    killed.child.kill('SIGKILL');
    await killed.exited;
    assert.ok(readdirSync(path.join(dir, killedFolder)).length > 0, 'the killed server left its upload behind');

    // Not the servers': a link of that name to a folder, and that folder.
    mkdirSync(path.join(dir, 'elsewhere'));
    writeFileSync(path.join(dir, 'elsewhere', 'keep.txt'), 'not the server\'s');
    symlinkSync(path.join(dir, 'elsewhere'), path.join(dir, 'scribova-serve-link'));

    const next = await startServer(['elstest-5p.pdf'], dir);
    servers.push(next);
    assert.ok(!existsSync(path.join(dir, killedFolder)), 'the killed server\'s folder is gone');
    assert.ok(existsSync(path.join(dir, liveFolder)), 'the live server\'s folder stays');
    assert.ok(lstatSync(path.join(dir, 'scribova-serve-link')).isSymbolicLink(), 'the link stays');
    assert.ok(existsSync(path.join(dir, 'elsewhere', 'keep.txt')), 'what it names stays');
    assert.equal(folders(dir).length, 3, `${folders(dir)}: the live server's, the new one's and the link`);

    // Stopped in order, a server removes its own folder.
    await live.stop();
    await next.stop();
    assert.deepEqual(folders(dir), ['scribova-serve-link']);
  } finally {
    for (const s of servers) if (s.child.exitCode === null && s.child.signalCode === null) await s.stop();
    cleanup(dir);
  }
});
