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
  store = new Bitmaps(token, versions, () => { for (const g of gauges.values()) stale(g); });
}

// Held states, for the stream's changes that carry a part of one.
export function stateOf(id, element) {
  const g = gauges.get(id);
  return g ? g.states[element] : undefined;
}

// Where the windows sit and how large they are drawn is layout.js's; when its scale changes
// (or a window is shown or hidden) every gauge is measured and drawn again at its new size,
// sharp at the device's pixel ratio.
let viewStamp = 0;
document.addEventListener('orvik:view', () => {
  viewStamp += 1;
  for (const g of gauges.values()) stale(g);
});

// Everything of the gauge to be drawn again (a new size, the lighting, a bitmap come in).
function stale(g) {
  g.dirty = true;
  if (g.runs) for (const run of g.runs) run.stale = true;
}

function changed(g) {
  g.version += 1;
  g.el.dataset.version = String(g.version);
}

// A gauge with needles is drawn as runs of elements in tree order: the needles, and between
// them the runs of its other elements (the face and strips below, the glass, caps and readouts
// above). Each run of other elements is kept drawn on a canvas of its own off the page, at the
// device pixels of the gauge's canvas, drawn again only when one of its elements changes: a
// frame while a needle is on its way copies those pixel for pixel and turns only the needles.
// (Off the page, because every canvas on the page costs the browser time at every frame; at
// the device pixels, because a bitmap drawn scaled costs many times one copied.)
function prepare(g) {
  if (g.runOf !== undefined) return;
  g.windowEl = g.el.closest('.window');
  g.measuredAt = -1;
  g.settling = false;
  g.kept = [];  // the masked elements' pictures (draw.js)
  g.runOf = [];
  g.runs = null;
  g.dirty = true;
  const needles = g.elements.some((e) => e[0] === KIND.NEEDLE);
  if (!needles) return;
  g.runs = [];
  g.elements.forEach((e, i) => {
    const needle = e[0] === KIND.NEEDLE;
    let run = g.runs[g.runs.length - 1];
    if (!run || run.needle !== needle) {
      run = { needle, from: i, to: i, stale: true, layer: needle ? null : document.createElement('canvas') };
      g.runs.push(run);
    }
    run.to = i + 1;
    g.runOf[i] = run;
  });
}

// One decoded update of the scene (stream.js).
export function applyScene(update) {
  const now = performance.now();
  if (update.night !== undefined && update.night !== scene.night) {
    scene.night = update.night;
    for (const g of gauges.values()) { stale(g); changed(g); }
    showLighting(scene.night);
  }
  for (const { id, changes } of update.gauges) {
    const g = gauges.get(id);
    if (!g) continue;
    prepare(g);
    if (update.full) { g.states = []; g.turns.clear(); stale(g); }
    g.dirty = true;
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
      if (g.runOf[i]) g.runOf[i].stale = true;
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

function progress(now) {
  return Math.min(1, Math.max(0, (now - updateAt) / UPDATE_MS()));
}

function currentTurn(g, i, state, now) {
  const t = g.turns.get(i);
  if (!t) return state[3];
  return t.from + (t.to - t.from) * progress(now);
}

// The gauge's canvases sized to the device pixels it covers, read from the page's layout only
// after the view changed (never at every frame). Answers false for a gauge not laid out (its
// window shown alone on another's place): it is drawn when the view shows it.
function measure(g) {
  if (g.measuredAt !== viewStamp || g.measuredRatio !== window.devicePixelRatio) {
    const box = g.el.getBoundingClientRect();
    g.measuredAt = viewStamp;
    g.measuredRatio = window.devicePixelRatio;
    g.laidOut = box.width > 0;
    const k = Math.max(0.25, Math.min(4, box.width * (window.devicePixelRatio || 1) / g.pixel_width));
    const w = Math.max(1, Math.round(g.pixel_width * k));
    const h = Math.max(1, Math.round(g.pixel_height * k));
    if (g.laidOut && (g.canvas.width !== w || g.canvas.height !== h)) {
      g.canvas.width = w;
      g.canvas.height = h;
      stale(g);
    }
  }
  return g.laidOut;
}

function clear(canvas) {
  const ctx = canvas.getContext('2d');
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  return ctx;
}

function drawElements(g, ctx, from, to, angle) {
  const { width: w, height: h } = ctx.canvas;
  ctx.setTransform(w / g.pixel_width, 0, 0, h / g.pixel_height, 0, 0);
  drawGauge(ctx, g, store, scene.night, w / g.pixel_width, angle, from, to);
}

// Draws only what changed (or a needle still on its way), once per frame of the display.
function frame(now) {
  const started = performance.now();
  const moving = progress(now) < 1;
  for (const g of gauges.values()) {
    prepare(g);
    // A needle on its way is drawn at every frame, and once more where it comes to rest.
    const turning = g.turns.size > 0 && (moving || g.settling);
    if (!g.dirty && !turning) continue;
    if (g.windowEl?.hidden) continue;
    if (!measure(g)) continue;
    const ctx = clear(g.canvas);
    if (!g.runs) {
      drawElements(g, ctx, 0, g.elements.length);
    } else {
      const angle = (i, s) => currentTurn(g, i, s, now);
      for (const run of g.runs) {
        if (run.needle) {
          drawElements(g, ctx, run.from, run.to, angle);
          continue;
        }
        const { layer } = run;
        if (layer.width !== g.canvas.width || layer.height !== g.canvas.height) {
          layer.width = g.canvas.width;
          layer.height = g.canvas.height;
          run.stale = true;
        }
        if (run.stale) {
          drawElements(g, clear(layer), run.from, run.to);
          run.stale = false;
        }
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(layer, 0, 0);
      }
    }
    g.dirty = false;
    g.settling = moving;
    g.drawnAt = scene.update;
  }
  frameTimes.push(performance.now() - started);
  if (frameTimes.length > 600) frameTimes.shift();
  requestAnimationFrame(frame);
}
const frameTimes = [];

// Drawing starts once `ready` (the typefaces coming in) has settled; until then the page
// counts as still loading what it draws with.
let waiting = 0;
export function startFrames(ready) {
  waiting += 1;
  Promise.resolve(ready).finally(() => {
    waiting -= 1;
    requestAnimationFrame(frame);
  });
}

// The gauge drawn in one go from `states` on a canvas of w × h device pixels off the page,
// without the masked elements' kept pictures (every element drawn afresh).
function drawnApart(g, w, h, states = g.states) {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  ctx.setTransform(w / g.pixel_width, 0, 0, h / g.pixel_height, 0, 0);
  drawGauge(ctx, { ...g, states, kept: undefined }, store, scene.night, w / g.pixel_width);
  return canvas;
}

// For tests and measurements: a gauge drawn at its own size from the latest update's states
// (no needle between two updates), the page's frame times, whether every bitmap and typeface
// is in.
window.orvikPanel = {
  snapshot(id) {
    const g = gauges.get(id);
    return drawnApart(g, g.pixel_width, g.pixel_height);
  },
  // The gauge drawn in one go at the size its canvas on the page has, and that canvas.
  shown(id) {
    const g = gauges.get(id);
    return { drawn: drawnApart(g, g.canvas.width, g.canvas.height), page: g.canvas };
  },
  // A snapshot drawing only element `only` (to find which element a difference lies on).
  snapshotOnly(id, only) {
    const g = gauges.get(id);
    return drawnApart(g, g.pixel_width, g.pixel_height, g.states.map((s, i) => (i === only ? s : null)));
  },
  elements: (id) => gauges.get(id).elements,
  bitmapsPending: () => (store.pending || 0) + waiting,
  frameTimes: () => frameTimes.slice(),
  update: () => scene.update,
  drawnUpdate: (id) => gauges.get(id).drawnAt,
  turning: () => [...gauges.values()].reduce((n, g) => n + g.turns.size, 0),  // needles on their way
  setSmooth: (on) => { smooth = on; },
};
