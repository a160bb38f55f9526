// agreement.test.mjs — the page draws every gauge as orvik-render does. The default panel (every
// gauge of the three libraries) is put in several states — approach as configured, nose up and
// banked right, nose down and banked left, cold and dark (lamps dark), engines running and
// cruise (lamps lit), every failure active, night lighting — and in each state every gauge the
// page draws (at its own size, needles where the update put them) is compared with the
// renderer's picture of the same host state (GET /api/picture/<gauge>.png, drawn by render/).
//
// Two drawings of the same rules differ only by anti-aliasing: where an edge crosses a pixel,
// Chromium's and Cairo's filters give it different shares of the two sides, and text is
// hinted differently. So a pixel counts as different only when a premultiplied channel is off
// by more than DIFFERENT (a quarter of full scale: a half-covered edge pixel stays within it),
// and a gauge passes while at most MAX_SHARE of its pixels differ: 4 %, because the two font
// engines hint glyphs differently and a small gauge that is mostly readout (the DME, 112 × 58
// pixels) differs over 3 % along its figures' edges; every gauge of pictures alone stays under
// 1 %. A broken rule — a needle
// turned the other way, a strip offset the wrong way, a lamp unlit, a mask ignored — moves
// whole shapes and differs over far more than that. A gauge that fails is reported with the
// element most of its different pixels lie on, its kind and the drawing rule it breaks.
//
// Run by ctest with ORVIK_SERVE, ORVIK_DEFAULT_PLUGINS and ORVIK_SCREENSHOTS.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { HOOK_MS, STEP_MS, env, launchBrowser, startServer, stopServer } from './harness.mjs';

const DIFFERENT = 64;
const MAX_SHARE = 0.04;
const RULE_OF_KIND = {
  0: 'rule 3 (Static)', 1: 'rule 4 (Needle)', 2: 'rule 5 (String)', 3: 'rule 3 (Slider)',
  4: 'rule 3 (Icon)', 5: 'rule 6 (Moving)', 6: 'rule 7 (Sprite)',
};

let browser;
let page;
let server;

before(async () => {
  browser = await launchBrowser({ width: 1600, height: 1000 });
  server = await startServer(['--plugins', env('ORVIK_DEFAULT_PLUGINS')]);
  page = browser.context.pages()[0] || await browser.context.newPage();
  page.setDefaultTimeout(STEP_MS);
  await page.goto(`${server.url}&smooth=0`);
  await page.waitForFunction(() => window.orvikPanel && window.orvikPanel.update() > 0);
  await call('/api/sim', { paused: true });
}, { timeout: HOOK_MS });

after(async () => {
  await stopServer(server);
  if (browser) await browser.close();
}, { timeout: HOOK_MS });

// A request of the page's own.
function call(path, body) {
  return page.evaluate(async ([p, b]) => {
    const token = document.querySelector('meta[name="orvik-token"]').content;
    const r = await fetch(p, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
      body: JSON.stringify(b),
    });
    if (!r.ok) throw new Error(`${p}: ${r.status} ${await r.text()}`);
    return r.json();
  }, [path, body]);
}

// One update, and the page holding its states with every bitmap in.
async function settle() {
  const { update } = await call('/api/sim', { step: 1 });
  await page.waitForFunction((u) => window.orvikPanel.update() >= u && window.orvikPanel.bitmapsPending() === 0, update);
}

// Every gauge of the page against the renderer's picture: the gauges that differ too much.
function compareAll() {
  return page.evaluate(async ([different]) => {
    const token = document.querySelector('meta[name="orvik-token"]').content;
    const gauges = [...document.querySelectorAll('.gauge')];
    const pixels = (canvas) => canvas.getContext('2d', { willReadFrequently: true })
      .getImageData(0, 0, canvas.width, canvas.height).data;
    const premultiplied = (p, i, c) => (p[i + c] * p[i + 3]) / 255;
    const results = [];
    for (const el of gauges) {
      const id = Number(el.dataset.gauge);
      const drawn = window.orvikPanel.snapshot(id);
      const image = new Image();
      image.src = `/api/picture/${id}.png?token=${token}`;
      await image.decode();
      const reference = document.createElement('canvas');
      reference.width = drawn.width;
      reference.height = drawn.height;
      reference.getContext('2d').drawImage(image, 0, 0);
      const a = pixels(drawn);
      const b = pixels(reference);
      const mask = new Uint8Array(a.length / 4);
      let count = 0;
      for (let i = 0, k = 0; i < a.length; i += 4, k += 1) {
        for (let c = 0; c < 4; c += 1) {
          const x = c === 3 ? a[i + 3] : premultiplied(a, i, c);
          const y = c === 3 ? b[i + 3] : premultiplied(b, i, c);
          if (Math.abs(x - y) > different) { mask[k] = 1; count += 1; break; }
        }
      }
      const result = { id, name: el.dataset.name, share: count / mask.length, size: [drawn.width, drawn.height] };
      if (count > 0) {
        // Each different pixel is laid to the topmost element drawn on it (in either picture's
        // place: the element alone, as the page draws it); the element most are laid to.
        const elements = window.orvikPanel.elements(id);
        const top = new Int16Array(mask.length).fill(-1);
        for (let e = 0; e < elements.length; e += 1) {
          const own = pixels(window.orvikPanel.snapshotOnly(id, e));
          for (let k = 0; k < mask.length; k += 1) if (mask[k] && own[k * 4 + 3] > 0) top[k] = e;
        }
        const counts = new Map();
        for (let k = 0; k < mask.length; k += 1) if (mask[k]) counts.set(top[k], (counts.get(top[k]) || 0) + 1);
        const [element] = [...counts.entries()].sort((x, y) => y[1] - x[1])[0];
        result.element = element;
        result.kind = element >= 0 ? elements[element][0] : -1;
      }
      results.push(result);
    }
    return results;
  }, [DIFFERENT]);
}

const STATES = [
  ['approach, as configured', async () => {}],
  ['nose up, banked right', async () => {
    await call('/api/var', { token: 78, value: -12 });
    await call('/api/var', { token: 80, value: -25 });
  }],
  ['nose down, banked left', async () => {
    await call('/api/var', { token: 78, value: 9 });
    await call('/api/var', { token: 80, value: 30 });
  }],
  ['cold and dark: lamps dark', () => call('/api/preset', { name: 'cold_and_dark' })],
  ['engines running', () => call('/api/preset', { name: 'engines_running' })],
  ['cruise', () => call('/api/preset', { name: 'cruise' })],
  ['every failure active', async () => {
    const panel = await page.evaluate(async () => {
      const token = document.querySelector('meta[name="orvik-token"]').content;
      return (await fetch('/api/panel', { headers: { 'X-Orvik-Token': token } })).json();
    });
    for (const f of panel.failures) await call('/api/failure', { key: f.key, active: true });
  }],
  ['night lighting, failures still active', () => call('/api/sim', { night: true })],
];

test('the page draws every gauge as the renderer does', { timeout: 600000 }, async () => {
  const faults = [];
  let worst = { share: 0 };
  for (const [state, enter] of STATES) {
    await enter();
    await settle();
    for (const r of await compareAll()) {
      if (r.share > worst.share) worst = { ...r, state };
      if (r.share > MAX_SHARE) {
        faults.push(`${state}: ${r.name} (gauge ${r.id}) differs over ${(r.share * 100).toFixed(1)} % ` +
                    `of its pixels, most on element ${r.element}: ${RULE_OF_KIND[r.kind] || 'no element'}`);
      }
    }
  }
  console.log(`worst agreement: ${worst.name} in "${worst.state}", ${(worst.share * 100).toFixed(2)} % of pixels`);
  assert.deepEqual(faults, []);
});

// What the page shows at every frame (the runs of a gauge kept apart from its needles, the
// needles moved between two updates and brought to rest) is the gauge drawn in one go: after
// an update that swings the needles, once they are at rest, every shown gauge's canvas holds
// the same picture as the gauge drawn at once at that size.
test('the panel on the page is each gauge drawn at once, needles at rest where the update put them', { timeout: 120000 }, async () => {
  const panel = await page.evaluate(() => window.orvikDescribed);
  for (const f of panel.failures) await call('/api/failure', { key: f.key, active: false });
  await call('/api/sim', { night: false });
  await call('/api/preset', { name: 'cruise' });
  await settle();
  await page.evaluate(() => window.orvikPanel.setSmooth(true));
  try {
    // Airspeed, engine 1's torque and gas generator, bank and the altimeter's setting.
    for (const [token, value] of [[61, 150], [50, 1500], [52, 80], [80, -10], [76, 29.5]]) await call('/api/var', { token, value });
    await settle();
    assert.ok(await page.evaluate(() => window.orvikPanel.turning()) > 0, 'needles on their way');
    const update = await page.evaluate(() => window.orvikPanel.update());
    // At rest: drawn from this update, and a second after it (the needles take one update's time).
    await page.waitForTimeout(1000);
    const faults = await page.evaluate(([u]) => {
      const pixels = (c) => c.getContext('2d', { willReadFrequently: true }).getImageData(0, 0, c.width, c.height).data;
      const out = [];
      for (const el of document.querySelectorAll('.window:not([hidden]) .gauge')) {
        const id = Number(el.dataset.gauge);
        if (window.orvikPanel.drawnUpdate(id) < u) { out.push(`${el.dataset.name}: not drawn since update ${u}`); continue; }
        const { drawn, page: shown } = window.orvikPanel.shown(id);
        const a = pixels(drawn), b = pixels(shown);
        let count = 0;
        for (let i = 0; i < a.length; i += 4) {
          for (let c = 0; c < 4; c += 1) if (Math.abs(a[i + c] - b[i + c]) > 8) { count += 1; break; }
        }
        if (count > 0) out.push(`${el.dataset.name} (gauge ${id}): ${count} of ${a.length / 4} pixels differ`);
      }
      return out;
    }, [update]);
    assert.deepEqual(faults, []);
  } finally {
    await page.evaluate(() => window.orvikPanel.setSmooth(false));
  }
});
