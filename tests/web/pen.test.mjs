// The page sends a pen stroke in numbered batches over several connections
// and does not wait for a move's reply before the pen-up: the server takes
// them in their order whatever order they arrive in. The state it sends back
// leaves out the user interface the page holds already.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, cleanup } from './harness.mjs';

test('a stroke\'s batches are taken in their order, whatever order they arrive in; the state leaves out what the page holds', async () => {
  const server = await startServer(['elstest-5p.pdf']);
  const post = (p, body) => fetch(`${server.origin}${p}`, {
    method: 'POST', body, headers: { Cookie: `scribova_token=${server.token}`, 'Content-Type': 'application/x-www-form-urlencoded' },
  }).then(async (r) => ({ status: r.status, body: await r.text() }));
  const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  try {
    assert.equal((await post('/api/press', 'name=TOVR:VellumixRedInk')).status, 200);
    const stroke = 'tab1-1';
    const up = post('/api/pen', `doc=1&page=0&phase=up&pts=160,300&stroke=${stroke}&n=2`);
    await later(200);
    const move = post('/api/pen', `doc=1&page=0&phase=move&pts=130,300;145,300&stroke=${stroke}&n=1`);
    await later(200);
    const down = await post('/api/pen', `doc=1&page=0&phase=down&pts=100,300;115,300&stroke=${stroke}&n=0`);
    const [moved, ended] = await Promise.all([move, up]);
    assert.deepEqual([down.status, moved.status, ended.status], [200, 200, 200], `${down.body} ${moved.body} ${ended.body}`);

    // The stroke the host holds (pooled ink, in window pixels) runs through
    // every point, left to right.
    const state = JSON.parse(ended.body);
    assert.equal(state.model.live.length, 1);
    const xs = state.model.live[0].points.filter((v, i) => i % 2 === 0);
    const left = state.model.view.pages[0].x;
    assert.deepEqual([xs[0] - left, xs[xs.length - 1] - left], [100, 160]);
    assert.deepEqual(xs, [...xs].sort((a, b) => a - b), 'the points are in the order drawn');

    // The user interface (most of the state) is sent only to those that do
    // not hold the current one.
    const stateWith = async (query) => JSON.parse(await (await fetch(`${server.origin}/api/state${query}`, {
      headers: { Cookie: `scribova_token=${server.token}` },
    })).text());
    const whole = await stateWith('');
    assert.ok(whole.model.ui.toolbars.length > 0 && whole.uiVersion > 0);
    assert.equal((await stateWith(`?ui=${whole.uiVersion}`)).model.ui, undefined);
    assert.ok((await stateWith(`?ui=${whole.uiVersion - 1}`)).model.ui.toolbars.length > 0, 'an older one gets it');
    assert.equal(JSON.parse((await post('/api/press', `name=TOVR:VellumixBlueInk&ui=${whole.uiVersion}`)).body).model.ui.toolbars.length > 0,
      true, 'a press that changes it sends it');

    // A batch out of its stroke's order with no forerunner coming still gets
    // an answer: the host refuses what does not fit a stroke.
    const stray = await post('/api/pen', 'doc=1&page=0&phase=move&pts=5,5&stroke=tab1-2&n=3');
    assert.equal(stray.status, 409);
  } finally {
    await server.stop();
    cleanup(server.dir);
  }
});
