// panel.test.mjs — the live panel page in Debian's headless Chromium, driven by playwright-core:
// a pilot's click, hold and drag reach the gauges, a window button opens its window, a switch's
// sound is fetched, and screenshots are left for a person to look at.
//
// Run by ctest with ORVIK_SERVE (the program), ORVIK_TEST_PANEL and ORVIK_TEST_PLUGINS (the
// test panel and its libraries), ORVIK_DEFAULT_PLUGINS (the build's plugins, for the default
// panel) and ORVIK_SCREENSHOTS (where the pictures go).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { HOOK_MS, SCREENSHOTS, STEP_MS, env, launchBrowser, startServer, stopServer, gaugePicture } from './harness.mjs';

let browser;
let context;
let page;
let server;
const soundRequests = [];
const streamEncodings = [];  // Content-Encoding of each event stream the page opened

before(async () => {
  browser = await launchBrowser({ width: 1100, height: 760 });
  context = browser.context;
  server = await startServer(['--panel', env('ORVIK_TEST_PANEL'), '--plugins', env('ORVIK_TEST_PLUGINS')]);
  page = context.pages()[0] || await context.newPage();
  page.setDefaultTimeout(STEP_MS);
  page.on('request', (r) => { if (r.url().includes('/api/sound/')) soundRequests.push(r.url()); });
  page.on('response', (r) => {
    if (r.url().includes('/api/stream')) streamEncodings.push(r.headers()['content-encoding'] || 'none');
  });
  await page.goto(server.url);
  // The tester's panel (log, variables, failures) opens from its button; it starts closed.
  assert.equal(await page.isHidden('#side'), true, 'the test panel is closed at start');
  await page.click('#side-toggle');
  // Every gauge has its first picture.
  await page.waitForFunction(() => {
    const gauges = [...document.querySelectorAll('.gauge')];
    return gauges.length === 4 && gauges.every((g) => Number(g.dataset.version) > 0);
  });
}, { timeout: HOOK_MS });

after(async () => {
  await stopServer(server);
  if (browser) await browser.close();
}, { timeout: HOOK_MS });

const version = (name) => page.$eval(`.gauge[data-name="${name}"]`, (g) => Number(g.dataset.version));
// An event sent again straight after itself is folded into its line: a line counts its
// sendings and lists their parameters.
const logCount = (id) => page.$$eval(`#log li[data-id="${id}"]`, (items) =>
  items.reduce((n, li) => n + Number(li.dataset.count), 0));
const logParameters = (id) => page.$$eval(`#log li[data-id="${id}"]`, (items) =>
  items.flatMap((li) => li.dataset.parameters.split(' ').map(Number)));

test('the page reads its event stream gzip-compressed', { timeout: 60000 }, async () => {
  // The gauges' first pictures came over it (before), so Chromium decoded it as it arrived.
  assert.deepEqual(streamEncodings, ['gzip']);
});

test('a click on a switch moves its lever in the page, logs its event and fetches its sound',
     { timeout: 60000 }, async () => {
  const before = await version('Test_Switch');
  const src = await gaugePicture(page, 'Test_Switch');
  await page.click('.gauge[data-name="Test_Switch"] .area.child');
  await page.waitForFunction((v) => Number(document.querySelector('.gauge[data-name="Test_Switch"]').dataset.version) > v, before);
  assert.notEqual(await gaugePicture(page, 'Test_Switch'), src,
                  'the lever is drawn again');
  await page.waitForSelector('#log li[data-id="0x10900"]', { state: 'attached' });
  assert.match(await page.textContent('#log li[data-id="0x10900"]'), /\(1\)/, 'the switch went on');
  await page.waitForFunction(() => window.orvikSounds.length > 0);
  assert.deepEqual(await page.evaluate(() => window.orvikSounds[0]), { library: 'serve_fixture', resource: 1 });
  await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => e.name.includes('/api/sound/serve_fixture/1.wav')));
  assert.ok(soundRequests.some((u) => u.includes('/api/sound/serve_fixture/1.wav')), 'the WAVE was fetched');

  await page.click('.gauge[data-name="Test_Switch"] .area.child');
  await page.waitForFunction(() => window.orvikSounds.length > 1);
  assert.equal(soundRequests.filter((u) => u.includes('/1.wav')).length, 1, 'a sound is fetched once');
});

test('holding the altimeter knob repeats its event at a steady rate until the button is let go',
     { timeout: 60000 }, async () => {
  const knob = page.locator('.gauge[data-name="Altimeter"] .area.child[data-repeat="1"]').last();
  assert.equal(await knob.getAttribute('title'), 'Altimeter setting: up', 'the host\'s tooltip text');
  const box = await knob.boundingBox();
  const start = await logCount('0x1015b');
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(1600);
  await page.mouse.up();
  await page.waitForTimeout(400);
  const held = (await logCount('0x1015b')) - start;
  // The click, then about nine repeats a second after a 0.44 s delay.
  assert.ok(held >= 6 && held <= 16, `${held} barometric steps in 1.6 s`);
  await page.waitForTimeout(600);
  assert.equal((await logCount('0x1015b')) - start, held, 'no repeat after the button came up');
});

test('a window button opens its window in the page', { timeout: 60000 }, async () => {
  assert.equal(await page.isVisible('section.window[data-window="10"]'), false);
  await page.click('.gauge[data-name="Button13"] .area.child');
  await page.waitForSelector('section.window[data-window="10"]', { state: 'visible' });
  await page.waitForSelector('#log li[data-kind="window"]', { state: 'visible' });
});

test('dragging the lever makes it follow the pointer', { timeout: 60000 }, async () => {
  await page.waitForSelector('section.window[data-window="10"]', { state: 'visible' });
  const before = await version('Test_Lever');
  const lever = page.locator('.gauge[data-name="Test_Lever"] .area.child');
  const box = await lever.boundingBox();
  const x = box.x + box.width / 2;
  await page.mouse.move(x, box.y + box.height - 1);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) {
    await page.mouse.move(x, box.y + box.height - 1 - (box.height * i) / 10);
    await page.waitForTimeout(30);
  }
  await page.mouse.move(x, box.y - 60);  // past the top: held at the top of the slot
  await page.waitForTimeout(300);
  await page.mouse.up();
  await page.waitForFunction(() => [...document.querySelectorAll('#log li[data-id="0x10902"]')]
    .some((li) => li.dataset.parameters.split(' ').includes('16384')));
  const positions = await logParameters('0x10902');
  assert.ok(positions.length >= 3, `${positions.length} lever positions`);
  assert.ok(positions[0] < 2000, `the press at the bottom: ${positions[0]}`);
  assert.equal(positions.at(-1), 16384);
  await page.waitForFunction((v) => Number(document.querySelector('.gauge[data-name="Test_Lever"]').dataset.version) > v, before);
  const flags = await logParameters('0x10901');
  assert.equal(flags[0], 536870912, 'the press comes with the click flag');
  assert.equal(flags.at(-1), 8388608, 'the moves with the drag flag');
  await page.screenshot({ path: path.join(SCREENSHOTS, 'test-panel.png') });
});

test('night lighting switches the pictures to the panel lamps', { timeout: 60000 }, async () => {
  const before = await version('Altimeter');
  await page.check('#night');
  await page.waitForFunction(() => document.body.classList.contains('night'));
  await page.waitForFunction((v) => Number(document.querySelector('.gauge[data-name="Altimeter"]').dataset.version) > v, before);
  await page.screenshot({ path: path.join(SCREENSHOTS, 'test-panel-night.png') });
  await page.uncheck('#night');
  await page.waitForFunction(() => !document.body.classList.contains('night'));
});

test('the default panel opens in the browser', { timeout: 90000 }, async () => {
  const main = await startServer(['--plugins', env('ORVIK_DEFAULT_PLUGINS')]);
  try {
    const second = await context.newPage();
    second.setDefaultTimeout(STEP_MS);
    await second.setViewportSize({ width: 1700, height: 1300 });
    await second.goto(main.url);
    await second.waitForFunction(() => {
      const gauges = [...document.querySelectorAll('.gauge')];
      return gauges.length > 0 && gauges.every((g) => Number(g.dataset.version) > 0);
    });
    await second.screenshot({ path: path.join(SCREENSHOTS, 'default-panel.png'), fullPage: true });
    await second.close();
  } finally {
    await stopServer(main);
  }
});
