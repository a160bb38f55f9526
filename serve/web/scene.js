// scene.js — the scene: every gauge's drawn states, changed by each update of the stream, and
// the drawing of the gauges whose states changed, once per frame of the display. Between two
// updates a needle turns smoothly from one update's angle to the next (?smooth=0: it jumps).
import { Bitmaps, KIND, drawGauge } from './draw.js';
import { gauges, showLighting } from './windows.js';

// The simulation as the server last told it (the test panel shows it).
export const sim = { paused: false, speed: 1, update: 0, updates_per_second: 18 };
// The lighting and the latest update the page holds.
export const scene = { night: false, update: 0 };

let updateAt = 0;          // when the latest update's message came (performance.now())
const options = new URLSearchParams(location.search);
let smooth = options.get('smooth') !== '0';
const UPDATE_MS = () => 1000 / ((sim.updates_per_second || 18) * (sim.speed || 1));

let store = { get: () => undefined, pending: 0 };

// The bitmaps of the panel's libraries (`versions`: library -> version); every gauge is drawn
// again as each comes in.
export function loadBitmaps(token, versions) {
  store = new Bitmaps(token, versions, () => { for (const g of gauges.values()) g.dirty = true; });
}

// Held states, for the stream's changes that carry a part of one.
export function stateOf(id, element) {
  const g = gauges.get(id);
  return g ? g.states[element] : undefined;
}

// Where the windows sit and how large they are drawn is layout.js's; when its scale changes
// every gauge is drawn again at the new size, sharp at the device's pixel ratio.
document.addEventListener('orvik:view', () => {
  for (const g of gauges.values()) g.dirty = true;
});

function changed(g) {
  g.dirty = true;
  g.version += 1;
  g.el.dataset.version = String(g.version);
}

// One decoded update of the scene (stream.js).
export function applyScene(update) {
  const now = performance.now();
  if (update.night !== undefined && update.night !== scene.night) {
    scene.night = update.night;
    for (const g of gauges.values()) changed(g);
    showLighting(scene.night);
  }
  for (const { id, changes } of update.gauges) {
    const g = gauges.get(id);
    if (!g) continue;
    if (update.full) { g.states = []; g.turns.clear(); }
    for (const [i, state] of changes) {
      const was = g.states[i];
      if (smooth && g.elements[i][0] === KIND.NEEDLE && Array.isArray(was) && Array.isArray(state) &&
          was[0] === state[0]) {
        const from = currentTurn(g, i, was, now);
        let to = state[3];
        // The shorter way round, unless the needle jumped (a reset, a new reading).
        while (to - from > 180) to -= 360;
        while (to - from < -180) to += 360;
        if (Math.abs(to - from) < 90) g.turns.set(i, { from, to });
        else g.turns.delete(i);
      } else {
        g.turns.delete(i);
      }
      g.states[i] = state;
      want(g, i, state);
    }
    changed(g);
  }
  scene.update = update.update;
  updateAt = now;
}

// Every bitmap a state names is fetched as soon as it is named, shown or not, so that a
// window opened later or a picture changed by a click is drawn without waiting.
function want(g, i, state) {
  const kind = g.elements[i][0];
  if (!Array.isArray(state) || kind === KIND.STRING) return;
  store.get(g.library, state[0], 'day');
  if (kind === KIND.MOVING || kind === KIND.SPRITE) store.get(g.library, state[0] + 1, 'day');
}

// A gauge's leading Static pictures (its face, the bezel below its needles) drawn once into a
// layer of its own and kept while they, the size, the lighting and the bitmaps in are the
// same: a frame of a moving needle then draws the layer and the elements above it only.
// Returns how many elements the layer holds.
function leadingLayer(g, w, h) {
  let lead = 0;
  while (lead < g.elements.length && g.elements[lead][0] === KIND.STATIC) lead += 1;
  if (lead === 0) return 0;
  const key = `${w}x${h} ${scene.night} ${store.loaded} ${JSON.stringify(g.states.slice(0, lead))}`;
  if (g.layerKey !== key) {
    if (!g.layer) g.layer = document.createElement('canvas');
    g.layer.width = w;
    g.layer.height = h;
    const c = g.layer.getContext('2d');
    c.setTransform(w / g.pixel_width, 0, 0, h / g.pixel_height, 0, 0);
    drawGauge(c, g, store, scene.night, w / g.pixel_width, undefined, 0, lead);
    g.layerKey = key;
  }
  return lead;
}

function progress(now) {
  return Math.min(1, Math.max(0, (now - updateAt) / UPDATE_MS()));
}

function currentTurn(g, i, state, now) {
  const t = g.turns.get(i);
  if (!t) return state[3];
  return t.from + (t.to - t.from) * progress(now);
}

// Draws only the gauges whose state changed (or whose needle is still on its way), once per
// frame of the display, each into its own canvas at the size it is shown.
function frame(now) {
  const started = performance.now();
  const moving = progress(now) < 1;
  for (const g of gauges.values()) {
    if (!g.dirty && !(moving && g.turns.size > 0)) continue;
    if (g.el.closest('.window')?.hidden) continue;
    const box = g.el.getBoundingClientRect();
    const k = Math.max(0.25, Math.min(4, (box.width || g.info.width) * (window.devicePixelRatio || 1) / g.pixel_width));
    const w = Math.max(1, Math.round(g.pixel_width * k));
    const h = Math.max(1, Math.round(g.pixel_height * k));
    if (g.canvas.width !== w || g.canvas.height !== h) {
      g.canvas.width = w;
      g.canvas.height = h;
    }
    const ctx = g.canvas.getContext('2d');
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const lead = leadingLayer(g, w, h);
    if (lead > 0) ctx.drawImage(g.layer, 0, 0);
    ctx.setTransform(w / g.pixel_width, 0, 0, h / g.pixel_height, 0, 0);
    drawGauge(ctx, g, store, scene.night, w / g.pixel_width, (i, s) => currentTurn(g, i, s, now), lead);
    g.dirty = false;
    g.drawnAt = scene.update;
  }
  frameTimes.push(performance.now() - started);
  if (frameTimes.length > 600) frameTimes.shift();
  requestAnimationFrame(frame);
}
const frameTimes = [];

export function startFrames() {
  requestAnimationFrame(frame);
}

// For tests and measurements: a gauge drawn at its own size from the latest update's states
// (no needle between two updates), the page's frame times, whether every bitmap is in.
window.orvikPanel = {
  snapshot(id) {
    const g = gauges.get(id);
    const canvas = document.createElement('canvas');
    canvas.width = g.pixel_width;
    canvas.height = g.pixel_height;
    drawGauge(canvas.getContext('2d'), g, store, scene.night, 1);
    return canvas;
  },
  // The same, drawing only element `only` (to find which element a difference lies on).
  snapshotOnly(id, only) {
    const g = gauges.get(id);
    const canvas = document.createElement('canvas');
    canvas.width = g.pixel_width;
    canvas.height = g.pixel_height;
    const states = g.states.map((s, i) => (i === only ? s : null));
    drawGauge(canvas.getContext('2d'), { ...g, states }, store, scene.night, 1);
    return canvas;
  },
  elements: (id) => gauges.get(id).elements,
  bitmapsPending: () => store.pending || 0,
  frameTimes: () => frameTimes.slice(),
  update: () => scene.update,
  drawnUpdate: (id) => gauges.get(id).drawnAt,
  setSmooth: (on) => { smooth = on; },
};
