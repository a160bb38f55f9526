// harness.mjs — what the browser tests share: the environment ctest gives them, orvik-serve
// started on a free port and stopped, and Debian's headless Chromium with a fresh profile.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is not installed beside this test: run bash tools/npm-deps.sh');
}

export const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
};

export const SERVE = env('ORVIK_SERVE');
export const SCREENSHOTS = env('ORVIK_SCREENSHOTS');
export const STEP_MS = 15000;  // the longest any one wait may take
// Every test and hook names its own time limit ({ timeout: … }): Debian 12's Node.js 18 has no
// --test-timeout option, and without a limit a hung browser would hold the suite until ctest's.
export const HOOK_MS = 120000;

// The servers of one test file keep their token in a state folder of their own, never the
// user's: a restarted server finds the token its page holds.
const STATE_HOME = mkdtempSync(path.join(os.tmpdir(), 'orvik-state-'));
process.on('exit', () => rmSync(STATE_HOME, { recursive: true, force: true }));

// Starts orvik-serve (on a free port unless args name one); resolves with the process and the
// address it printed.
export function startServer(args) {
  const port = args.includes('--port') ? [] : ['--port', '0'];
  const child = spawn(SERVE, [...args, ...port], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, XDG_STATE_HOME: STATE_HOME },
  });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`orvik-serve printed no address in 30 s: ${out}`));
    }, 30000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})/);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[1] });
      }
    });
    child.stderr.on('data', (d) => { out += d; });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`orvik-serve exited with ${code}: ${out}`));
    });
  });
}

export function stopServer(server) {
  if (!server || server.child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => { server.child.kill('SIGKILL'); resolve(); }, 5000);
    server.child.on('exit', () => { clearTimeout(timer); resolve(); });
    server.child.kill('SIGTERM');
  });
}

// Chromium with a profile of its own; close() ends it and removes the profile.
// `device` may add Playwright's device settings: hasTouch, isMobile, deviceScaleFactor.
export async function launchBrowser(viewport, device = {}) {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const profile = mkdtempSync(path.join(os.tmpdir(), 'orvik-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ORVIK_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    viewport,
    ...device,
    timeout: 60000,
  });
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A gauge's picture as the page draws it now (every bitmap it needs fetched first), as a data
// URL: two pictures are the same drawing when their URLs are equal.
export async function gaugePicture(page, name) {
  await page.waitForFunction(() => window.orvikPanel && window.orvikPanel.bitmapsPending() === 0);
  return page.$eval(`.gauge[data-name="${name}"]`, (g) => {
    const id = Number(g.dataset.gauge);
    const before = window.orvikPanel.snapshot(id).toDataURL();
    return window.orvikPanel.bitmapsPending() === 0 ? before : null;
  }).then((url) => url || gaugePicture(page, name));
}
