// screens.test.mjs — the default panel as a pilot meets it on a phone, a tablet with touch, a
// desktop and a 4K screen; a power lever dragged by a finger; a switch and a knob worked from
// the keyboard; and orvik-serve restarted under the open page.
//
// The rule of a usable scale: the windows the page lays out fill the panel area along the side
// that limits them (up to 4K and beyond, not only down), and on a phone one window fills the
// width under a header of one line. Run by ctest with ORVIK_SERVE, ORVIK_DEFAULT_PLUGINS and
// ORVIK_SCREENSHOTS; every wait is for a condition in the page.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { HOOK_MS, SCREENSHOTS, STEP_MS, env, launchBrowser, startServer, stopServer } from './harness.mjs';

const SIZES = [
  { name: 'phone', viewport: { width: 360, height: 640 },
    device: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } },
  { name: 'tablet', viewport: { width: 1024, height: 768 },
    device: { hasTouch: true, deviceScaleFactor: 2 } },
  { name: 'desktop', viewport: { width: 1440, height: 900 }, device: {} },
  { name: '4k', viewport: { width: 3840, height: 2160 }, device: {} },
];
const POWER_LEVER_1 = 558, PARKING_BRAKE = 323, BARO_HPA = 75;

let server;
const args = () => ['--plugins', env('ORVIK_DEFAULT_PLUGINS')];

before(async () => { server = await startServer(args()); }, { timeout: HOOK_MS });
after(async () => { await stopServer(server); }, { timeout: HOOK_MS });

async function open(size) {
  const browser = await launchBrowser(size.viewport, size.device);
  const page = browser.context.pages()[0] || await browser.context.newPage();
  page.setDefaultTimeout(STEP_MS);
  await page.goto(server.url);
  await page.waitForFunction(() => {
    const gauges = [...document.querySelectorAll('.gauge')];
    const drawing = window.orvikPanel;  // every bitmap in, so the screenshots show the panel
    return gauges.length > 0 && gauges.every((g) => Number(g.dataset.version) > 0) &&
      window.orvikView && (!drawing || !drawing.bitmapsPending || drawing.bitmapsPending() === 0);
  });
  return { browser, page };
}

const variable = (page, token) => page.evaluate(async (t) => {
  const key = document.querySelector('meta[name="orvik-token"]').content;
  const r = await fetch(`/api/var/${t}`, { headers: { 'X-Orvik-Token': key } });
  return (await r.json()).value;
}, token);

// Waits until variable `token` satisfies `ok`, reading it from the test's side: a predicate
// given to page.waitForFunction must not be async (a promise counts as true at once).
async function variableBecomes(page, token, ok, what) {
  const until = Date.now() + STEP_MS;
  let value = await variable(page, token);
  while (!ok(value) && Date.now() < until) {
    await page.waitForTimeout(50);
    value = await variable(page, token);
  }
  assert.ok(ok(value), `variable ${token} is ${value}: ${what}`);
}

// The laid-out windows' box against the panel area, and the header's height.
const layout = (page) => page.evaluate(() => {
  const panel = document.getElementById('panel').getBoundingClientRect();
  const shown = [...document.querySelectorAll('#screen > .window')]
    .filter((w) => getComputedStyle(w).display !== 'none');
  const boxes = shown.map((w) => w.getBoundingClientRect());
  const left = Math.min(...boxes.map((b) => b.left)), right = Math.max(...boxes.map((b) => b.right));
  const top = Math.min(...boxes.map((b) => b.top)), bottom = Math.max(...boxes.map((b) => b.bottom));
  const gear = document.querySelector('.gauge[data-name="Landing_Gear"] .area.child').getBoundingClientRect();
  return {
    windows: shown.length, scale: window.orvikView.scale,
    fillW: (right - left) / panel.width, fillH: (bottom - top) / panel.height,
    header: document.getElementById('bar').getBoundingClientRect().height,
    gear: Math.min(gear.width, gear.height),
  };
});

// Each shown window's caption against the other shown windows, and each window's close
// controls: its caption's button and the panel's own window buttons that close it.
const windowChrome = (page) => page.evaluate(() => {
  const shown = [...document.querySelectorAll('#screen > .window')]
    .filter((w) => getComputedStyle(w).display !== 'none');
  const overlaps = [], closes = {};
  for (const w of shown) {
    const title = w.getAttribute('aria-label');
    const c = w.querySelector('.caption').getBoundingClientRect();
    for (const o of shown) {
      const r = o.getBoundingClientRect();
      if (o !== w && c.left < r.right - 1 && r.left < c.right - 1 && c.top < r.bottom - 1 && r.top < c.bottom - 1) {
        overlaps.push(`the caption of ${title} over ${o.getAttribute('aria-label')}`);
      }
    }
    closes[title] = w.querySelectorAll('.caption .close').length +
      [...w.querySelectorAll('.area.child')].filter((a) => a.title === `Close ${title}`).length;
  }
  return { overlaps, closes };
});

for (const size of SIZES) {
  test(`on a ${size.name} screen the panel is shown at a usable scale`, { timeout: 90000 }, async () => {
    const { browser, page } = await open(size);
    try {
      const l = await layout(page);
      await page.screenshot({ path: path.join(SCREENSHOTS, `screen-${size.name}.png`) });
      assert.ok(l.header < 48, `the header stays on one line (${l.header} px)`);
      if (size.name === 'phone') {
        assert.equal(l.windows, 1, 'one window at a time on a phone');
        assert.ok(Math.abs(l.fillW - 1) < 0.02, `the window fills the width (${l.fillW})`);
        assert.ok(await page.isVisible('#window-picker'), 'a window picker instead of the buttons');
        assert.ok(await page.isHidden('#windows-menu'));
      } else {
        const fill = Math.max(l.fillW, l.fillH);
        assert.ok(fill > 0.97 && fill < 1.01, `the windows fill the panel area (${fill})`);
        // The panel file's windows lie edge to edge: the page makes room for their captions.
        const chrome = await windowChrome(page);
        assert.deepEqual(chrome.overlaps, [], 'no caption lies over another window');
        for (const [title, n] of Object.entries(chrome.closes)) {
          assert.equal(n, 1, `${title} has one close button`);
        }
        assert.ok(Object.keys(chrome.closes).length >= 3, `windows shown: ${Object.keys(chrome.closes)}`);
      }
      if (size.name === '4k') assert.ok(l.scale > 1, `fit enlarges on a large screen (${l.scale})`);
      if (size.name === 'tablet') assert.ok(l.gear >= 20, `the gear lever is a target a finger can hit (${l.gear} px)`);
      assert.ok(await page.isHidden('#side'), 'the test panel is closed at start');
    } finally {
      await browser.close();
    }
  });
}

// A window opened over the main panel at its top edge (the Compass, placed by the panel file
// over the main panel's right end) keeps its caption off the main panel's caption bar, so the
// main panel's title and close button stay in sight.
test('the Compass opens over the main panel without covering its caption', { timeout: 90000 }, async () => {
  const { browser, page } = await open({ viewport: { width: 1700, height: 1100 }, device: {} });
  try {
    await page.click('.gauge[data-name="Button17"] .area.child');
    await page.waitForFunction(() => {
      const w = document.querySelector('#screen > .window[aria-label="Compass"]');
      return w && !w.hidden && getComputedStyle(w).display !== 'none';
    });
    await page.screenshot({ path: path.join(SCREENSHOTS, 'screen-compass-open.png') });
    const boxes = await page.evaluate(() => {
      const rect = (title, part) => {
        const w = document.querySelector(`#screen > .window[aria-label="${title}"]`);
        const r = (part ? w.querySelector(part) : w).getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      };
      return { main: rect('Main panel', '.caption'), compass: rect('Compass', '.caption'),
               mainWindow: rect('Main panel'), compassWindow: rect('Compass') };
    });
    const { main, compass } = boxes;
    const covers = compass.left < main.right - 1 && main.left < compass.right - 1 &&
      compass.top < main.bottom - 1 && main.top < compass.bottom - 1;
    assert.ok(!covers, `the Compass's caption ${JSON.stringify(compass)} over the main panel's ${JSON.stringify(main)}`);
    assert.ok(compass.top >= boxes.mainWindow.top - 1, 'the Compass lies over the main panel, below its caption');
    assert.ok(boxes.compassWindow.right <= boxes.mainWindow.right + 1, 'at the main panel\'s right end');
  } finally {
    await browser.close();
  }
});

// A tablet has none of the panel's typefaces installed: the page takes them from the server
// (web fonts) and has them all in before it draws a readout.
test('a tablet draws the readouts in the typefaces the server hands it', { timeout: 90000 }, async () => {
  const { browser, page } = await open(SIZES[1]);
  try {
    const faces = await page.evaluate(() => [...document.fonts]
      .map((f) => `${f.family.replace(/"/g, '')} ${f.weight} ${f.status}`).sort());
    assert.deepEqual(faces, ['B612 400 loaded', 'B612 700 loaded', 'DSEG7 Classic 400 loaded']);
    const fonts = await page.evaluate(() => window.orvikDescribed.fonts.map((f) => f.url));
    assert.ok(fonts.every((u) => /^\/api\/font\/[A-Za-z0-9-]+-[0-9a-f]{16}\.(otf|ttf)$/.test(u)), fonts.join(' '));
  } finally {
    await browser.close();
  }
});

test('a finger drags power lever 1 through its slot', { timeout: 90000 }, async () => {
  const { browser, page } = await open(SIZES[1]);
  try {
    const lever = page.locator('.gauge[data-name="Throttle_Quadrant"] [aria-label="Power lever 1"]');
    const box = await lever.boundingBox();
    const x = box.x + box.width / 2;
    const cdp = await browser.context.newCDPSession(page);
    const touch = (type, y) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
    });
    await touch('touchStart', box.y + box.height * 0.9);
    for (let i = 1; i <= 8; i += 1) await touch('touchMove', box.y + box.height * (0.9 - 0.1 * i));
    await touch('touchEnd');
    const aft = await variable(page, POWER_LEVER_1);
    await touch('touchStart', box.y + box.height * 0.1);
    for (let i = 1; i <= 8; i += 1) await touch('touchMove', box.y + box.height * (0.1 + 0.1 * i));
    await touch('touchEnd');
    await variableBecomes(page, POWER_LEVER_1, (v) => Math.abs(v - aft) > 0.3, 'changed from aft');
  } finally {
    await browser.close();
  }
});

test('the keyboard works a switch and a knob, in reading order, with a visible focus', { timeout: 90000 }, async () => {
  const { browser, page } = await open(SIZES[2]);
  try {
    const brake = await variable(page, PARKING_BRAKE);
    await page.focus('.area.child[aria-label="Parking brake"]');
    await page.keyboard.press('Enter');
    await variableBecomes(page, PARKING_BRAKE, (v) => v !== brake, 'changed from brake');

    await page.focus('[aria-label="Altimeter setting: down"]');
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => ({
      name: document.activeElement.getAttribute('aria-label'),
      ring: getComputedStyle(document.activeElement).outlineStyle,
    }));
    assert.equal(focused.name, 'Altimeter setting: up', 'Tab goes on to the next control');
    assert.equal(focused.ring, 'solid', 'the focused control shows a ring');
    const hpa = await variable(page, BARO_HPA);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await variableBecomes(page, BARO_HPA, (v) => Math.abs(v - (hpa + 2)) < 0.01, 'want hpa + 2');
    await page.keyboard.press('ArrowDown');  // the knob's other half, from the same focus
    await variableBecomes(page, BARO_HPA, (v) => Math.abs(v - (hpa + 1)) < 0.01, 'want hpa + 1');
  } finally {
    await browser.close();
  }
});

test('a page left open while orvik-serve restarts reconnects by itself', { timeout: 120000 }, async () => {
  const { browser, page } = await open(SIZES[2]);
  try {
    const port = new URL(server.url).port;
    await stopServer(server);
    await page.waitForFunction(() => document.getElementById('status').classList.contains('lost'));
    server = await startServer([...args(), '--port', port]);
    assert.equal(server.url, page.url(), 'the same address, token and all');
    await page.waitForFunction(() =>
      Number(document.getElementById('status').dataset.reconnects) >= 1 &&
      document.getElementById('status').textContent.includes('reconnected'), null, { timeout: 10000 });
    await page.screenshot({ path: path.join(SCREENSHOTS, 'screen-reconnected.png') });
    // The page's token is still good: a control works.
    const brake = await variable(page, PARKING_BRAKE);
    await page.focus('.area.child[aria-label="Parking brake"]');
    await page.keyboard.press('Enter');
    await variableBecomes(page, PARKING_BRAKE, (v) => v !== brake, 'changed from brake');
  } finally {
    await browser.close();
  }
});
