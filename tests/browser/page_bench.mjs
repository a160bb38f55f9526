// page_bench.mjs — the live page in headless Chromium with every needle of the default panel
// moving: its time per animation frame, and the renderer process's memory after 30 s and at
// the end (5 minutes unless --minutes says otherwise). Run by hand, not by the suite:
//
//   ORVIK_SERVE=build/x86_64/bin/orvik-serve node tests/browser/page_bench.mjs [--minutes 5]
//                                                         [orvik-serve arguments]
//
// The needles are moved by a sweep the page itself sends (POST /api/var at every update of
// every real variable of the panel's starting state, at 18 a second), as a simulator would.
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
try {
  const page = browser.context.pages()[0] || await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.orvikPanel && window.orvikPanel.update() > 0);
  // Every needle moving: the variables the panel reads, swung at every update.
  await page.evaluate(async () => {
    const token = document.querySelector('meta[name="orvik-token"]').content;
    const vars = [61, 74, 76, 78, 80, 50, 51, 52, 53, 54, 55, 56, 57, 558, 568, 604, 557];
    const base = {};
    for (const t of vars) {
      base[t] = (await (await fetch(`/api/var/${t}`, { headers: { 'X-Orvik-Token': token } })).json()).value;
    }
    let step = 0;
    setInterval(() => {
      step += 1;
      for (const [i, t] of vars.entries()) {
        const value = base[t] + (Math.abs(base[t]) * 0.2 + 1) * Math.sin(step * 0.05 + i);
        fetch('/api/var', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
                            body: JSON.stringify({ token: t, value }) });
      }
    }, 1000 / 18);
  });
  await page.waitForTimeout(30000);
  const early = rendererMemoryKb(browser.profile);
  const frames = await page.evaluate(() => window.orvikPanel.frameTimes());
  frames.sort((a, b) => a - b);
  const median = frames[Math.floor(frames.length / 2)];
  const p95 = frames[Math.floor(frames.length * 0.95)];
  console.log(`page time per animation frame, every needle moving: median ${median.toFixed(2)} ms, ` +
              `95th percentile ${p95.toFixed(2)} ms (goal within 4 ms)`);
  console.log(`renderer memory after 30 s: ${(early / 1024).toFixed(0)} MB`);
  await page.waitForTimeout(Math.max(0, MINUTES * 60000 - 30000));
  const late = rendererMemoryKb(browser.profile);
  console.log(`renderer memory after ${MINUTES} min: ${(late / 1024).toFixed(0)} MB ` +
              `(${(((late - early) / early) * 100).toFixed(1)} % over 30 s; goal within 10 %)`);
} finally {
  await browser.close();
  await stopServer(server);
}
