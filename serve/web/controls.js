// controls.js — the panel's controls for every hand: names a screen reader reads, Tab in reading
// order, Enter / Space to click, arrow keys to turn knobs and move levers, and touch targets
// enlarged around small controls where that takes nothing from a neighbour.
//
// It works on what the page built (.gauge[data-gauge] holding .area[data-row]) and on the
// panel's description ('orvik:panel'); clicks go to the server as the pointer's do.

import { get, token } from './requests.js';

const TOUCH_TARGET_PX = 28;    // the least a finger should be given, in CSS pixels
const LEVER_STEPS = 20;        // arrow-key steps over a lever's travel
const CURSOR_UP = 1, CURSOR_DOWN = 2;

let described = null;
const levers = new Map();      // "gauge/row" -> y of the lever's keyboard position, gauge pixels
const moving = new Map();      // "gauge/row" -> the lever's last key step, done or on its way

function post(body) {
  return fetch('/api/mouse', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
    body: JSON.stringify(body),
  }).catch(() => {});
}

// A click on a row at a point of its own box: press, then release.
async function click(gauge, area, x, y) {
  const px = x ?? area.x + Math.floor(area.w / 2);
  const py = y ?? area.y + Math.floor(area.h / 2);
  await post({ gauge, action: 'press', x: px, y: py });
  await post({ gauge, action: 'release' });
}

function areaEl(gauge, row) {
  return document.querySelector(`.gauge[data-gauge="${gauge}"] .area.child[data-row="${row}"]`);
}

// ------------------------------------------------------------------------------------------
// Reading order and names
// ------------------------------------------------------------------------------------------
function position(el) {
  const r = el.getBoundingClientRect();
  return { x: r.left, y: r.top };
}

// Gauges of a window top to bottom, then left to right (a row of gauges is those whose tops
// lie within a third of the smaller's height); each gauge's controls the same way.
function readingOrder(items, rect) {
  return items.map((el) => ({ el, r: rect(el) })).sort((a, b) => {
    const band = Math.min(a.r.h, b.r.h) / 3;
    return Math.abs(a.r.y - b.r.y) > band ? a.r.y - b.r.y : a.r.x - b.r.x;
  }).map((i) => i.el);
}

function nameControls() {
  for (const win of document.querySelectorAll('#screen > .window')) {
    const gauges = readingOrder([...win.querySelectorAll(':scope > .gauge')], (el) => ({
      x: el.offsetLeft, y: el.offsetTop, h: el.offsetHeight,
    }));
    for (const g of gauges) win.appendChild(g);  // DOM order is Tab order
    for (const g of gauges) {
      const info = described.gauges.find((i) => String(i.id) === g.dataset.gauge);
      if (!info) continue;
      g.setAttribute('role', 'group');
      g.setAttribute('aria-label', (info.areas.find((a) => !a.child && a.tooltip) || {}).tooltip
        || info.name.replace(/_/g, ' '));
      const rows = readingOrder(info.areas.filter((a) => a.child), (a) => ({ x: a.x, y: a.y, h: a.h }));
      for (const area of rows) {
        const el = areaEl(info.id, area.row);
        if (!el) continue;
        g.appendChild(el);
        el.tabIndex = 0;
        el.setAttribute('role', area.drag ? 'slider' : 'button');
        el.setAttribute('aria-label', area.tooltip || info.name.replace(/_/g, ' '));
        if (area.drag) el.setAttribute('aria-orientation', area.h >= area.w ? 'vertical' : 'horizontal');
        el.addEventListener('keydown', (event) => onKey(event, info, area));
      }
    }
  }
}

// ------------------------------------------------------------------------------------------
// Keys
// ------------------------------------------------------------------------------------------
const UP_KEYS = ['ArrowUp', 'ArrowRight', 'PageUp'];
const DOWN_KEYS = ['ArrowDown', 'ArrowLeft', 'PageDown'];

// The knob half that turns the way of the key: a knob is split into rows with the increase and
// decrease cursors, under one parent row (or the whole gauge), or each half under a parent row
// of its own that names the same knob (the altimeter's setting knob: one help id).
function stepRow(info, area, up) {
  const want = up ? CURSOR_UP : CURSOR_DOWN;
  const halves = (same) => info.areas.filter((a) => a.child && a.cursor === want && same(a));
  let own = halves((a) => a.parent === area.parent);
  if (own.length === 0 && area.help) own = halves((a) => a.help === area.help);
  if (own.length === 0) return area.cursor === CURSOR_UP || area.cursor === CURSOR_DOWN ? null : area;
  // The nearest such half to the focused one.
  const d = (a) => Math.hypot(a.x - area.x, a.y - area.y);
  return own.sort((a, b) => d(a) - d(b))[0];
}

function onKey(event, info, area) {
  const up = UP_KEYS.includes(event.key);
  const down = DOWN_KEYS.includes(event.key);
  // A key a focused control takes is the control's alone: it does not fly the aircraft too.
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    event.stopPropagation();
    flash(areaEl(info.id, area.row));
    click(info.id, area);
    return;
  }
  if (!up && !down) return;
  event.preventDefault();
  event.stopPropagation();
  if (area.drag) {
    // One key's step after another's: each starts from where the last one left the lever.
    const key = `${info.id}/${area.row}`;
    const next = (moving.get(key) || Promise.resolve()).then(() => stepLever(info, area, up));
    moving.set(key, next);
    return;
  }
  const target = stepRow(info, area, up);
  if (!target) return;
  flash(areaEl(info.id, target.row));
  click(info.id, target);
}

// A lever moves by a step of its travel from where it stands; up the screen is forward. A lever
// the server names the variable of stands at that variable's value, whatever moved it last
// (the pointer, a game controller, a preset); any other starts from where the keyboard or the
// pointer left it, or mid-travel.
async function stepLever(info, area, up) {
  const key = `${info.id}/${area.row}`;
  const step = Math.max(1, Math.round(area.h / LEVER_STEPS));
  const bottom = area.y + area.h;  // the lever at the bottom of its travel: just below the box
  let from = levers.has(key) ? levers.get(key) : area.y + Math.floor(area.h / 2);
  if (area.lever) {
    const value = await leverValue(area.lever);
    if (Number.isFinite(value)) from = area.y + Math.round((1 - Math.min(1, Math.max(0, value))) * area.h);
  }
  const y = Math.min(bottom, Math.max(area.y, from + (up ? -step : step)));
  levers.set(key, y);
  const el = areaEl(info.id, area.row);
  if (el) el.setAttribute('aria-valuenow', String(Math.round(100 * (bottom - y) / Math.max(1, area.h))));
  // The press lands inside the box; the bottom itself is reached by dragging the held lever
  // there, as a pointer pulls it down past the slot.
  const x = area.x + Math.floor(area.w / 2);
  const inside = Math.min(bottom - 1, y);
  await post({ gauge: info.id, action: 'press', x, y: inside });
  if (inside !== y) await post({ gauge: info.id, action: 'drag', x, y });
  await post({ gauge: info.id, action: 'release' });
}

function leverValue(variable) {
  return get(`/api/var/${variable}`).then((v) => v.value, () => NaN);
}

function flash(el) {
  if (!el) return;
  el.classList.add('active');
  setTimeout(() => el.classList.remove('active'), 150);
}

// A lever the pointer moved is where the keyboard carries on from.
function trackPointer() {
  document.addEventListener('pointerdown', (event) => {
    const el = event.target.closest('.area.child[data-drag="1"]');
    if (!el || !described) return;
    const g = el.closest('.gauge');
    const info = described.gauges.find((i) => String(i.id) === g.dataset.gauge);
    const area = info && info.areas.find((a) => a.child && String(a.row) === el.dataset.row);
    if (!area) return;
    const move = (e) => {
      const box = g.getBoundingClientRect();
      const y = Math.floor((e.clientY - box.top) * info.pixel_height / box.height);
      levers.set(`${info.id}/${area.row}`, Math.min(area.y + area.h - 1, Math.max(area.y, y)));
    };
    move(event);
    const stop = () => {
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', stop);
    };
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', stop);
  }, { capture: true });
}

// ------------------------------------------------------------------------------------------
// Touch targets
// ------------------------------------------------------------------------------------------
// A control smaller than TOUCH_TARGET_PX on the screen grows around its middle, but only into
// room its gauge has free: never over another control of the gauge, nor past the gauge's edge.
function enlargeTargets(scale) {
  if (!described || !(scale > 0)) return;
  for (const info of described.gauges) {
    const el = document.querySelector(`.gauge[data-gauge="${info.id}"]`);
    if (!el) continue;
    const sx = info.width / info.pixel_width, sy = info.height / info.pixel_height;
    const rows = info.areas.filter((a) => a.child);
    for (const a of rows) {
      const div = areaEl(info.id, a.row);
      if (!div) continue;
      const need = TOUCH_TARGET_PX / scale;  // in the gauge's shown pixels
      const w = a.w * sx, h = a.h * sy;
      let grow = { l: 0, r: 0, t: 0, b: 0 };
      if (w < need) grow.l = grow.r = (need - w) / 2;
      if (h < need) grow.t = grow.b = (need - h) / 2;
      // Room: half the gap to each neighbour in its way, and the gauge's edges.
      const x0 = a.x * sx, y0 = a.y * sy, x1 = x0 + w, y1 = y0 + h;
      let room = { l: x0, r: info.width - x1, t: y0, b: info.height - y1 };
      for (const o of rows) {
        if (o === a) continue;
        const ox0 = o.x * sx, oy0 = o.y * sy, ox1 = ox0 + o.w * sx, oy1 = oy0 + o.h * sy;
        const overlapY = oy0 < y1 + grow.b && oy1 > y0 - grow.t;
        const overlapX = ox0 < x1 + grow.r && ox1 > x0 - grow.l;
        if (overlapY && ox1 <= x0) room.l = Math.min(room.l, (x0 - ox1) / 2);
        if (overlapY && ox0 >= x1) room.r = Math.min(room.r, (ox0 - x1) / 2);
        if (overlapX && oy1 <= y0) room.t = Math.min(room.t, (y0 - oy1) / 2);
        if (overlapX && oy0 >= y1) room.b = Math.min(room.b, (oy0 - y1) / 2);
      }
      grow = {
        l: Math.min(grow.l, room.l), r: Math.min(grow.r, room.r),
        t: Math.min(grow.t, room.t), b: Math.min(grow.b, room.b),
      };
      Object.assign(div.style, {
        left: `${x0 - grow.l}px`, top: `${y0 - grow.t}px`,
        width: `${w + grow.l + grow.r}px`, height: `${h + grow.t + grow.b}px`,
      });
    }
  }
}

// ------------------------------------------------------------------------------------------
// Start
// ------------------------------------------------------------------------------------------
function start(panelDescription) {
  described = panelDescription;
  nameControls();
  enlargeTargets(window.orvikView ? window.orvikView.scale : 1);
}

let lastScale = 0;
document.addEventListener('orvik:view', (event) => {
  if (Math.abs(event.detail.scale - lastScale) < 1e-3) return;
  lastScale = event.detail.scale;
  enlargeTargets(lastScale);
});
document.addEventListener('orvik:panel', (event) => start(event.detail));
if (window.orvikDescribed) start(window.orvikDescribed);
trackPointer();
