// page_bench.mjs — the live page in headless Chromium with every needle of the default panel
// moving: its time per animation frame, and the renderer process's memory after 30 s and at
// the end (5 minutes unless --minutes says otherwise), sampled every 30 s between. Run by hand,
// not by the suite:
//
//   ORVIK_SERVE=build/x86_64/bin/orvik-serve ORVIK_SCREENSHOTS=/tmp \
//     node tests/browser/page_bench.mjs [--minutes 5] [orvik-serve arguments]
//
// The needles are moved as a simulator would move them, from outside the page: this program
// sets every real variable of the panel's starting state (POST /api/var) at every update, 18 a
// second, swinging each by a fifth of its value.
//
// A frame's time is taken two ways: the page's drawing (its animation-frame callback, as the
// page records it), and the whole frame's work on the page's main thread (from the start of
// the animation-frame callbacks to a task posted then, which runs once the frame's style,
// layout, paint and canvas updates are done).
import { execFileSync } from 'node:child_process';

import { launchBrowser, startServer, stopServer } from './harness.mjs';

const minutesArg = process.argv.indexOf('--minutes');
const MINUTES = minutesArg > 0 ? Number(process.argv[minutesArg + 1]) : 5;

// Resident memory (kB) of the renderer processes of this run's Chromium (the one started
// with `profile`): the descendants of its browser process that are renderers.
function rendererMemoryKb(profile) {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,rss=,args='], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map((l) => {
      const [pid, ppid, rss, ...args] = l.trim().split(/\s+/);
      return { pid, ppid, rss: Number(rss), args: args.join(' ') };
    });
  const ours = new Set(rows.filter((r) => r.args.includes(profile)).map((r) => r.pid));
  for (let grown = true; grown;) {
    grown = false;
    for (const r of rows) if (ours.has(r.ppid) && !ours.has(r.pid)) { ours.add(r.pid); grown = true; }
  }
  return rows.filter((r) => ours.has(r.pid) && r.args.includes('--type=renderer'))
    .reduce((sum, r) => sum + r.rss, 0);
}

// Any other arguments go to orvik-serve (--web DIR: another copy of the page).
const serveArgs = process.argv.slice(2).filter((a, i, all) => a !== '--minutes' && all[i - 1] !== '--minutes');
const server = await startServer(serveArgs);
const browser = await launchBrowser({ width: 1700, height: 1100 });
let sweep;
try {
  const page = browser.context.pages()[0] || await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.orvikPanel && window.orvikPanel.update() > 0);
  // Every needle moving: the variables the panel reads, swung at every update.
  const origin = new URL(server.url).origin;
  const token = new URL(server.url).searchParams.get('token');
  const vars = [61, 74, 76, 78, 80, 50, 51, 52, 53, 54, 55, 56, 57, 558, 568, 604, 557];
  const base = {};
  for (const t of vars) {
    base[t] = (await (await fetch(`${origin}/api/var/${t}`, { headers: { 'X-Orvik-Token': token } })).json()).value;
  }
  let step = 0;
  sweep = setInterval(() => {
    step += 1;
    for (const [i, t] of vars.entries()) {
      const value = base[t] + (Math.abs(base[t]) * 0.2 + 1) * Math.sin(step * 0.05 + i);
      fetch(`${origin}/api/var`, {
        method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
        body: JSON.stringify({ token: t, value }),
      }).catch(() => {});
    }
  }, 1000 / 18);
  await page.evaluate(() => {
    window.benchFrameWork = [];
    const channel = new MessageChannel();
    let start = 0;
    channel.port1.onmessage = () => {
      window.benchFrameWork.push(performance.now() - start);
      if (window.benchFrameWork.length > 600) window.benchFrameWork.shift();
    };
    const frame = () => { start = performance.now(); channel.port2.postMessage(0); requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  });
  await page.waitForTimeout(30000);
  const early = rendererMemoryKb(browser.profile);
  const spread = (times) => {
    const sorted = times.slice().sort((x, y) => x - y);
    const at = (share) => sorted[Math.floor(sorted.length * share)].toFixed(2);
    return `median ${at(0.5)} ms, 95th percentile ${at(0.95)} ms`;
  };
  const { drawing, work } = await page.evaluate(() => ({
    drawing: window.orvikPanel.frameTimes(), work: window.benchFrameWork,
  }));
  console.log(`page time per animation frame, every needle moving (goal within 4 ms):`);
  console.log(`  drawing: ${spread(drawing)}; whole frame on the main thread: ${spread(work)}`);
  console.log(`renderer memory after 30 s: ${(early / 1024).toFixed(0)} MB`);
  const heap = () => page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : 0));
  for (let at = 60000; at <= MINUTES * 60000; at += 30000) {
    await page.waitForTimeout(Math.min(30000, MINUTES * 60000 - (at - 30000)));
    console.log(`  at ${(at / 60000).toFixed(1)} min: renderer ${(rendererMemoryKb(browser.profile) / 1024).toFixed(0)} MB, ` +
                `JS heap ${((await heap()) / 1048576).toFixed(1)} MB`);
  }
  const late = rendererMemoryKb(browser.profile);
  console.log(`renderer memory after ${MINUTES} min: ${(late / 1024).toFixed(0)} MB ` +
              `(${(((late - early) / early) * 100).toFixed(1)} % over 30 s; goal within 10 %)`);
} finally {
  clearInterval(sweep);
  await browser.close();
  await stopServer(server);
}
