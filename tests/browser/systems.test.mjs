// systems.test.mjs — the aircraft's own controls operated in the live panel page: the battery
// switch (its click sends the toggle event, the simulator flips the battery, the lever follows),
// the AC bus 1 switch (the panel holds it: no event, only the lever), power lever 1 of the
// throttle quadrant dragged through its slot, and the altimeter knob held down.
//
// Run by ctest with ORVIK_SERVE, ORVIK_SYSTEMS_PANEL (this test's panel), ORVIK_TEST_PLUGINS
// (a folder with the gauge libraries) and ORVIK_SCREENSHOTS. Every wait is for a condition in
// the page, never for a fixed time, so a slow (sanitizer) build on a busy machine only waits
// longer.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { HOOK_MS, SCREENSHOTS, STEP_MS, env, launchBrowser, startServer, stopServer, gaugePicture } from './harness.mjs';

const EVENT_BATTERY = '0x102c1';
const EVENT_POWER_LEVER_1 = '0x1011c';
const EVENT_BARO_UP = '0x1015b';
const WAVE_CLICK = { library: 'Orvik_Engine', resource: 430 };

let browser;
let page;
let server;

before(async () => {
  browser = await launchBrowser({ width: 1400, height: 900 });
  server = await startServer(['--panel', env('ORVIK_SYSTEMS_PANEL'), '--plugins', env('ORVIK_TEST_PLUGINS')]);
  page = browser.context.pages()[0] || await browser.context.newPage();
  page.setDefaultTimeout(STEP_MS);
  await page.goto(server.url);
  // The tester's panel (log, variables, failures) opens from its button; it starts closed.
  assert.equal(await page.isHidden('#side'), true, 'the test panel is closed at start');
  await page.click('#side-toggle');
  await page.waitForFunction(() => {
    const gauges = [...document.querySelectorAll('.gauge')];
    return gauges.length === 4 && gauges.every((g) => Number(g.dataset.version) > 0);
  });
}, { timeout: HOOK_MS });

after(async () => {
  await stopServer(server);
  if (browser) await browser.close();
}, { timeout: HOOK_MS });

const gauge = (name) => `.gauge[data-name="${name}"]`;
const version = (name) => page.$eval(gauge(name), (g) => Number(g.dataset.version));
const picture = (name) => gaugePicture(page, name);
const clickSounds = () => page.evaluate(({ library, resource }) =>
  window.orvikSounds.filter((s) => s.library === library && s.resource === resource).length, WAVE_CLICK);

// The log keeps only its last seconds, so entries are picked by the update they were logged
// in, never by their count: the updates of the log entries matching `selector` from update
// `from` on, oldest first, and the parameters of event `id` logged from `from` on. An event
// sent again straight after itself is folded into its line, which lists the update and the
// parameter of every sending (data-updates, data-parameters).
const updatesSince = (selector, from) => page.$$eval(selector, (items, f) =>
  items.flatMap((li) => (li.dataset.updates || li.dataset.update).split(' ').map(Number))
    .filter((u) => u >= f), from);
const eventParameters = (id, from) => page.$$eval(`#log li[data-id="${id}"]`, (items, f) =>
  items.flatMap((li) => {
    const updates = li.dataset.updates.split(' ').map(Number);
    return li.dataset.parameters.split(' ').map(Number).filter((p, i) => updates[i] >= f);
  }), from);

// The update the page has last been told of.
const currentUpdate = () => page.evaluate(() =>
  Number(document.getElementById('update').textContent.match(/\d+/)[0]));

// Waits until an entry matching `selector` and holding `text` is logged at update `from` or
// later.
const loggedSince = (selector, from, text = '') => page.waitForFunction(([sel, f, t]) =>
  [...document.querySelectorAll(sel)].some((li) => Number(li.dataset.update) >= f && li.textContent.includes(t)),
  [selector, from, text]);

// Waits until gauge `name` has a picture newer than `seen`.
const redrawn = (name, seen) => page.waitForFunction(
  ([selector, v]) => Number(document.querySelector(selector).dataset.version) > v, [gauge(name), seen]);

// Reads a simulator variable through the test panel's Read button.
async function readVariable(token) {
  await page.$eval('#var-result', (el) => { el.textContent = ''; });
  await page.fill('#var-token', String(token));
  await page.click('#var-read');
  const shown = page.locator('#var-result', { hasText: `variable ${token} = ` });
  await shown.waitFor();
  return Number((await shown.textContent()).match(/= (-?[\d.e+-]+)/)[1]);
}

// Waits until the page's update counter has moved `count` updates past now.
async function updatesPass(count) {
  const start = await currentUpdate();
  await page.waitForFunction((until) =>
    Number(document.getElementById('update').textContent.match(/\d+/)[0]) >= until, start + count);
}

test('the battery switch sends its toggle event and its lever follows the simulator',
     { timeout: 90000 }, async () => {
  const area = page.locator(`${gauge('Battery_Switch')} .area.child`);
  assert.equal(await page.getAttribute(`${gauge('Battery_Switch')} .area:not(.child)`, 'title'),
               'Battery switch', 'the host\'s tooltip text');
  assert.equal(await readVariable(364), 0, 'the battery starts off');
  const off = await picture('Battery_Switch');
  const sounds = await clickSounds();

  const battery = `#log li[data-id="${EVENT_BATTERY}"]`;
  let seen = await version('Battery_Switch');
  let from = await currentUpdate();
  await area.click();
  await loggedSince(battery, from);
  assert.match(await page.locator(battery).last().textContent(), /battery switch \(364\) toggled/);
  await redrawn('Battery_Switch', seen);
  assert.notEqual(await picture('Battery_Switch'), off, 'the lever is drawn up');
  assert.equal(await readVariable(364), 1, 'the simulator switched the battery on');
  await page.waitForFunction((n) => window.orvikSounds.length > n, sounds);
  assert.equal(await clickSounds(), sounds + 1, 'the switch asked for its click');

  seen = await version('Battery_Switch');
  from = (await updatesSince(battery, 0)).at(-1) + 1;
  await area.click();
  await loggedSince(battery, from);
  await redrawn('Battery_Switch', seen);
  assert.equal(await readVariable(364), 0, 'the second click switched it off again');
  assert.equal(await picture('Battery_Switch'), off, 'the lever is drawn down as at first');
});

test('the AC bus 1 switch moves its lever without telling the simulator', { timeout: 90000 }, async () => {
  const down = await picture('ACBus1_Switch');
  const sounds = await clickSounds();
  const seen = await version('ACBus1_Switch');
  const from = await currentUpdate();
  await page.click(`${gauge('ACBus1_Switch')} .area.child`);
  await redrawn('ACBus1_Switch', seen);
  assert.notEqual(await picture('ACBus1_Switch'), down, 'the lever is drawn up');
  await page.waitForFunction((n) => window.orvikSounds.length > n, sounds);
  assert.equal(await clickSounds(), sounds + 1, 'the switch asked for its click');
  // An event from the click would be logged in the click's update; give it a few more.
  await loggedSince('#log li[data-kind="mouse"]', from, 'click ACBus1_Switch');
  await updatesPass(3);
  assert.deepEqual(await updatesSince('#log li[data-kind="event"]', from), [], 'no event reached the simulator');
});

test('dragging power lever 1 sets its lever variable through the simulator', { timeout: 90000 }, async () => {
  const slot = page.locator(`${gauge('Throttle_Quadrant')} .area.child[data-row="2"]`);
  assert.equal(await slot.getAttribute('data-drag'), '1');
  const box = await slot.boundingBox();
  const x = box.x + box.width / 2;
  const seen = await version('Throttle_Quadrant');
  const from = await currentUpdate();
  // Waits for a logged lever position from `low` to `high`.
  const logged = (low, high) => page.waitForFunction(([id, f, lo, hi]) =>
    [...document.querySelectorAll(`#log li[data-id="${id}"]`)].some((li) => {
      const updates = li.dataset.updates.split(' ').map(Number);
      return li.dataset.parameters.split(' ').map(Number)
        .some((p, i) => updates[i] >= f && p >= lo && p <= hi);
    }), [EVENT_POWER_LEVER_1, from, low, high]);

  await page.mouse.move(x, box.y + box.height - 1);
  await page.mouse.down();
  await logged(0, 1000);           // the press at the bottom of the slot
  await page.mouse.move(x, box.y + box.height / 2, { steps: 5 });
  await logged(6000, 10500);       // halfway up
  await page.mouse.move(x, box.y - 80, { steps: 5 });
  await logged(16384, 16384);      // past the top: held at the top of the slot
  await page.mouse.up();

  const positions = await eventParameters(EVENT_POWER_LEVER_1, from);
  assert.ok(positions.every((p, i) => i === 0 || p >= positions[i - 1]), `the lever only rose: ${positions}`);
  assert.equal(await readVariable(558), 1, 'power lever 1 is at the top');
  assert.equal(await readVariable(568), 0, 'power lever 2 stayed where it was');
  await redrawn('Throttle_Quadrant', seen);
  await page.screenshot({ path: path.join(SCREENSHOTS, 'systems-panel.png') });
});

// Sets a simulator variable as anyone but the page's keyboard would (a preset, a game
// controller): the server's own request.
const setVariable = (token, value) => page.evaluate(async ([t, v]) => {
  const key = document.querySelector('meta[name="orvik-token"]').content;
  await fetch('/api/var', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': key },
                            body: JSON.stringify({ token: t, value: v }) });
}, [token, value]);
async function variableNear(token, want) {
  const read = () => page.evaluate(async (t) => {
    const key = document.querySelector('meta[name="orvik-token"]').content;
    return (await (await fetch(`/api/var/${t}`, { headers: { 'X-Orvik-Token': key } })).json()).value;
  }, token);
  const until = Date.now() + STEP_MS;
  let value = await read();
  while (Math.abs(value - want) >= 0.01 && Date.now() < until) {
    await page.waitForTimeout(50);
    value = await read();
  }
  assert.ok(Math.abs(value - want) < 0.01, `variable ${token} is ${value}, not ${want}`);
}

test('the arrow keys move a lever on from where it stands, whatever put it there', { timeout: 90000 }, async () => {
  const lever = page.locator(`${gauge('Throttle_Quadrant')} [aria-label="Power lever 2"]`);
  await setVariable(568, 0.8);  // never moved by the keyboard: no mid-travel start
  await lever.focus();
  await page.keyboard.press('ArrowUp');
  await variableNear(568, 0.85);
  await setVariable(568, 0);
  await page.keyboard.press('ArrowDown');  // at idle already: it stays there, not a step up
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await variableNear(568, 0.1);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await variableNear(568, 0);
  assert.equal(await readVariable(568), 0, 'down to idle exactly');
});

test('holding the altimeter knob repeats at a steady rate and stops when let go', { timeout: 90000 }, async () => {
  const knob = page.locator(`${gauge('Altimeter')} .area.child[data-repeat="1"]`).last();
  const box = await knob.boundingBox();
  const knobEvents = `#log li[data-id="${EVENT_BARO_UP}"]`;
  // The lever keys of the test before set a variable several times in a row; the server logs
  // the end of such a run a few updates after its last set. Let that entry land first, or it
  // would fall between the click and its repeats.
  await updatesPass(6);
  const from = await currentUpdate();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForFunction(([sel, f]) => [...document.querySelectorAll(sel)]
    .flatMap((li) => li.dataset.updates.split(' ').map(Number)).filter((u) => u >= f).length >= 6,
  [knobEvents, from]);
  await page.mouse.up();
  // Let the release reach the host, then see that no repeat follows it.
  await updatesPass(4);
  const held = await updatesSince(knobEvents, from);
  await updatesPass(18);
  assert.deepEqual(await updatesSince(knobEvents, from), held, 'no repeat after the button came up');
  // Nothing else is sent meanwhile: the click and its repeats are one line, counting them.
  const lines = await page.$$eval(knobEvents, (items, f) =>
    items.filter((li) => Number(li.dataset.update) >= f).map((li) => li.textContent), from);
  assert.equal(lines.length, 1, `one line for the click and its repeats: ${lines.join(' | ')}`);
  assert.ok(lines[0].includes(` s×${held.length} event`), lines[0]);
  assert.deepEqual(await updatesSince('#log li[data-kind="mouse"]:has-text("let go")', from), [],
                   'the page kept the button held');

  // The click, a pause, then one repeat every other update: counted in updates, not seconds.
  const gaps = held.slice(1).map((u, i) => u - held[i]);
  assert.ok(gaps[0] >= 6, `the first repeat waits: ${gaps}`);
  assert.ok(gaps.slice(1).every((g) => g === gaps[1]), `the repeats are evenly spaced: ${gaps}`);
});

test('the keys fly the aircraft: Page Up raises both power levers, a failure button fails an engine',
  { timeout: 90000 }, async () => {
    await page.locator('#flying dl.keys').waitFor();
    const before = await readVariable(568);
    await page.locator('#panel').click({ position: { x: 5, y: 5 } });  // the keys go to the page
    await page.keyboard.press('PageUp');
    await page.waitForFunction(() => /power levers/.test(document.getElementById('flying-status').textContent));
    const after = await readVariable(568);
    assert.ok(Math.abs(after - Math.min(1, before + 0.05)) < 1e-9, `power lever 2 from ${before} to ${after}`);
    assert.equal(await readVariable(558), 1, 'power lever 1, already at the top, stays there');

    const from = await currentUpdate();
    const fail = page.locator('#aircraft-failures button[data-failure="engine_1"]');
    await fail.click();
    await page.waitForFunction(() =>
      document.querySelector('#aircraft-failures button[data-failure="engine_1"]').getAttribute('aria-pressed') === 'true');
    await loggedSince('#log li', from, 'engine 1 fails');
    await fail.click();
    await page.screenshot({ path: path.join(SCREENSHOTS, 'systems-flying.png') });
  });
