// The page view of a large document in headless Chromium: scrolling it
// continuously (frames per second, the longest frame, how long after a page
// comes into the window its picture is shown), the height of the bar at a
// laptop's and a phone's size, and what axe-core finds serious or critical.
//
// usage: node bench/web/view.mjs FILE.pdf [SECONDS] [PIXELS_PER_SECOND] [RUNS]
// (bench/web/run.sh finds the file and the build; see there.)
import { readFileSync } from 'node:fs';
import { startServer, launchBrowser, cleanup, sessionCookie, resolvePackage } from '../../tests/web/harness.mjs';

const [file, secondsArg, speedArg, runsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 5);
const speed = Number(speedArg || 1500);
const runs = Number(runsArg || 3);
const axeSource = readFileSync(resolvePackage('axe-core/axe.min.js'), 'utf8');

const pct = (values, p) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.min(v.length - 1, Math.max(0, Math.ceil((p / 100) * v.length) - 1))] : NaN;
};
const median = (values) => pct(values, 50);

async function openAt(browser, server, viewport, extra = {}) {
  const page = await browser.newPage({ viewport, ...extra });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.context().addCookies([sessionCookie(server)]);
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => performance.getEntriesByName('page-shown').length > 0, null, { timeout: 60000 });
  return page;
}

// Scrolls down at speed pixels a second for seconds, a step each frame.
function scrollRun(page) {
  return page.evaluate(async ({ seconds, speed }) => {
    const vp = document.getElementById('viewport');
    const frames = [];
    const entered = new Map();   // page -> when any of it first showed in the window
    const key = () => viewKey(state.model.view);
    const startKey = key();
    const start = performance.now();
    let last = start;
    await new Promise((resolve) => {
      const tick = (now) => {
        frames.push(now - last);
        vp.scrollTop += (speed * (now - last)) / 1000;
        last = now;
        for (const n of pagesBetween(state.model.view, vp.scrollTop, vp.scrollTop + vp.clientHeight))
          if (!entered.has(n)) entered.set(n, now);
        if (now - start < seconds * 1000) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    // Pictures still on their way are waited for, a while.
    const deadline = performance.now() + 5000;
    const shownAt = () => {
      const at = new Map();
      for (const m of performance.getEntriesByName('picture-shown'))
        if (m.detail.key === startKey && !at.has(m.detail.page)) at.set(m.detail.page, m.startTime);
      return at;
    };
    while (performance.now() < deadline && [...entered.keys()].some((n) => !shownAt().has(n))) await new Promise((r) => setTimeout(r, 50));
    const shown = shownAt();
    const delays = [...entered].map(([n, t]) => (shown.has(n) ? Math.max(0, shown.get(n) - t) : Infinity));
    return { frames: frames.slice(1), delays, pages: entered.size, distance: vp.scrollTop };
  }, { seconds, speed });
}

async function faults(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id);
}

const server = await startServer([file]);
const browser = await launchBrowser();
try {
  const laptop = { width: 1280, height: 800 };
  const fps = [], worst = [], p50s = [], p95s = [], maxDelays = [], pageCounts = [];
  for (let run = 0; run < runs; run++) {
    const page = await openAt(browser, server, laptop);
    // Each run starts a new stretch of the document, where no picture was made yet.
    await page.evaluate((n) => goToPage(n), 50 + run * 200);
    await page.waitForFunction((n) => state.model.view.page === n, 50 + run * 200);
    await page.waitForFunction(() => state.model.view.pages.every((p) => pages.get(p.page) && pages.get(p.page).seq >= 0), null, { timeout: 60000 });
    await page.waitForTimeout(1000);
    const r = await scrollRun(page);
    fps.push(r.frames.length / seconds);
    worst.push(Math.max(...r.frames));
    p50s.push(median(r.delays));
    p95s.push(pct(r.delays, 95));
    maxDelays.push(Math.max(...r.delays));
    pageCounts.push(r.pages);
    await page.close();
  }
  const bar = async (viewport, extra) => {
    const page = await openAt(browser, server, viewport, extra);
    const height = await page.evaluate(() => document.getElementById('top').getBoundingClientRect().height);
    const found = await faults(page);
    await page.close();
    return { height, found };
  };
  const desktop = await bar(laptop);
  const phone = await bar({ width: 390, height: 844 }, { hasTouch: true, isMobile: true, deviceScaleFactor: 3 });

  const list = (v, d = 1) => v.map((x) => (Number.isFinite(x) ? x.toFixed(d) : 'never')).join(', ');
  console.log(`file ${file}, 1280x800, fit width; ${runs} runs of ${seconds} s scrolling at ${speed} px/s (runs: ${list(fps)} fps)`);
  console.log('| measure | median of runs | runs |');
  console.log('|---|---|---|');
  console.log(`| frames per second while scrolling | ${median(fps).toFixed(1)} | ${list(fps)} |`);
  console.log(`| longest frame, ms | ${median(worst).toFixed(1)} | ${list(worst)} |`);
  console.log(`| pages that came into the window | ${median(pageCounts)} | ${list(pageCounts, 0)} |`);
  console.log(`| picture shown after its page came into the window, p50 ms | ${median(p50s).toFixed(1)} | ${list(p50s)} |`);
  console.log(`| the same, p95 ms | ${median(p95s).toFixed(1)} | ${list(p95s)} |`);
  console.log(`| the same, longest ms | ${median(maxDelays).toFixed(1)} | ${list(maxDelays)} |`);
  console.log(`| bar height at 1280x800, px | ${desktop.height.toFixed(0)} | |`);
  console.log(`| bar height at 390x844, px (share of the height) | ${phone.height.toFixed(0)} (${((100 * phone.height) / 844).toFixed(1)} %) | |`);
  console.log(`| serious or critical axe-core faults (laptop, phone) | ${desktop.found.length + phone.found.length} | ${[...desktop.found, ...phone.found].join(' ')} |`);
} finally {
  await browser.close();
  await server.stop();
  cleanup(server.dir);
}
