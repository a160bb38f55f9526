// layout.js — where the panel sits on the pilot's screen: scaled to fit any screen (up as well
// as down), one window alone on a narrow screen or full screen, zoom and pan by wheel, drag and
// pinch, and the windows' places kept in the browser per panel file.
//
// The rule of the scale: "fit" makes the shown windows' bounding box (or the one window shown
// alone) as large as the panel area allows, up or down; on a narrow screen (under NARROW_PX)
// one window, picked from a list, fills the width and the page scrolls by dragging. Zoom
// multiplies that scale (ZOOM_MIN … ZOOM_MAX) about the pointer; "Reset view" returns to fit.
//
// The page builds the windows (.window, with a .caption) inside #screen and then sends
// 'orvik:panel' with the panel's description; this module only places and scales them. The
// scale in effect is published as window.orvikView.scale and an 'orvik:view' event, on which
// the page draws every gauge again at its new size × devicePixelRatio, so it stays sharp.

const NARROW_PX = 720;          // narrower than this: one window at a time
const MARGIN_PX = 8;            // around the windows, in panel pixels
const CAPTION_PX = 20;          // a window's caption bar above its top edge
const ZOOM_MIN = 1, ZOOM_MAX = 8;
const $ = (id) => document.getElementById(id);

const view = {
  fit: 1,        // the fitting scale
  zoom: 1,       // the pilot's zoom on top of it
  x: 0, y: 0,    // pan, in CSS pixels
  scale: 1,      // fit × zoom: CSS pixels per panel pixel
  solo: null,    // the number of the window shown alone, or null
  narrow: false,
  allChosen: false,  // the pilot picked "All windows" on a narrow screen
};
window.orvikView = view;

let described = null;
let storageKey = null;
let places = {};   // window number -> { x, y } moved by the pilot

// ------------------------------------------------------------------------------------------
// Which windows are laid out, and their box
// ------------------------------------------------------------------------------------------
function windowEls() { return [...document.querySelectorAll('#screen > .window')]; }
function shownOnServer(el) { return !el.hidden; }

// Windows the layout shows now: the solo one, or every window the panel shows.
function laidOut() {
  const all = windowEls();
  if (view.solo !== null) {
    const solo = all.find((el) => Number(el.dataset.window) === view.solo && shownOnServer(el));
    if (solo) return [solo];
  }
  return all.filter(shownOnServer);
}

function box(els) {
  if (els.length === 0) return { x: 0, y: 0, w: 1, h: 1 };
  const caption = view.narrow ? 0 : CAPTION_PX;  // a narrow screen shows no captions
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const el of els) {
    const x = el.offsetLeft, y = el.offsetTop - caption;
    x0 = Math.min(x0, x); y0 = Math.min(y0, y);
    x1 = Math.max(x1, x + el.offsetWidth); y1 = Math.max(y1, el.offsetTop + el.offsetHeight);
  }
  return { x: x0 - MARGIN_PX, y: y0 - MARGIN_PX, w: x1 - x0 + 2 * MARGIN_PX, h: y1 - y0 + 2 * MARGIN_PX };
}

// ------------------------------------------------------------------------------------------
// Room for the captions
// ------------------------------------------------------------------------------------------
// The panel file places windows edge to edge, without the page's caption above each: a window
// stacked under another (the main panel under the engine instruments) moves down until its
// caption clears the bottom of every shown window above it, and a window lying over another
// (a popup over the main panel) moves with the one it lies on, and further down when it starts
// less than a caption below that one's top (the Compass at the main panel's top edge), so that
// its caption lies over the window under it and not over that window's caption. Windows the
// pilot has moved keep their places; the others are placed afresh whenever the shown windows
// change.
function placeHomes() {
  if (!described) return;
  const shown = described.windows
    .map((w) => ({ w, el: windowEls().find((e) => Number(e.dataset.window) === w.number) }))
    .filter(({ el }) => el && shownOnServer(el) && !places[el.dataset.window])
    .sort((a, b) => a.w.y - b.w.y || b.w.width * b.w.height - a.w.width * a.w.height);
  const placed = [];
  for (const item of shown) {
    const b = item.w;
    let shift = CAPTION_PX;
    for (const { w: a, shift: aShift } of placed) {
      if (a.x >= b.x + b.width || b.x >= a.x + a.width) continue;  // side by side
      if (a.y + a.height <= b.y) {
        shift = Math.max(shift, a.y + aShift + a.height + CAPTION_PX - b.y);
      } else if (a.y < b.y + b.height) {
        shift = Math.max(shift, aShift, a.y + aShift + CAPTION_PX - b.y);
      }
    }
    placed.push({ w: b, shift });
    item.el.style.left = `${b.x + MARGIN_PX}px`;
    item.el.style.top = `${b.y + shift + MARGIN_PX}px`;
  }
}

// ------------------------------------------------------------------------------------------
// Scale and pan
// ------------------------------------------------------------------------------------------
let content = { x: 0, y: 0, w: 1, h: 1 };

function apply() {
  const panel = $('panel');
  const screen = $('screen');
  if (!panel || !screen) return;
  const zoomChoice = $('zoom') ? $('zoom').value : 'fit';
  view.narrow = panel.clientWidth < NARROW_PX;
  if (view.narrow && view.solo === null && !view.allChosen) pickDefaultSolo();
  document.body.classList.toggle('narrow', view.narrow);
  for (const el of windowEls()) {
    el.classList.toggle('solo-hidden', view.solo !== null && Number(el.dataset.window) !== view.solo);
  }
  placeHomes();
  content = box(laidOut());
  const w = panel.clientWidth, h = panel.clientHeight;
  if (zoomChoice === '1') {
    view.fit = 1;
  } else if (view.narrow) {
    view.fit = w / content.w;
  } else {
    view.fit = Math.min(w / content.w, h / content.h);
  }
  view.scale = view.fit * view.zoom;
  clampPan();
  screen.style.transform =
    `translate(${view.x}px, ${view.y}px) scale(${view.scale}) translate(${-content.x}px, ${-content.y}px)`;
  screen.style.width = `${Math.max(...windowEls().map((el) => el.offsetLeft + el.offsetWidth), 1)}px`;
  screen.style.height = `${Math.max(...windowEls().map((el) => el.offsetTop + el.offsetHeight), 1)}px`;
  document.documentElement.style.setProperty('--orvik-scale', String(view.scale));
  document.dispatchEvent(new CustomEvent('orvik:view', { detail: view }));
}

// The content stays in reach: centred when smaller than the panel area, never panned past
// its edges when larger.
function clampPan() {
  const panel = $('panel');
  const w = panel.clientWidth, h = panel.clientHeight;
  const cw = content.w * view.scale, ch = content.h * view.scale;
  view.x = cw <= w ? (w - cw) / 2 : Math.min(0, Math.max(w - cw, view.x));
  view.y = ch <= h ? (view.narrow ? 0 : (h - ch) / 2) : Math.min(0, Math.max(h - ch, view.y));
}

function zoomAbout(factor, clientX, clientY) {
  const panel = $('panel').getBoundingClientRect();
  const old = view.scale;
  view.zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, view.zoom * factor));
  const k = (view.fit * view.zoom) / old;
  const px = clientX - panel.left, py = clientY - panel.top;
  view.x = px - (px - view.x) * k;
  view.y = py - (py - view.y) * k;
  apply();
}

export function resetView() {
  view.zoom = 1; view.x = 0; view.y = 0;
  apply();
}

// ------------------------------------------------------------------------------------------
// Wheel, drag and pinch on the panel area (a control under the pointer keeps its own)
// ------------------------------------------------------------------------------------------
const pointers = new Map();  // pointerId -> { x, y }
let pinch = null;            // { distance, x, y } at the last move

function onControl(target) {
  return target.closest('.area.child, button, select, input, .caption');
}

function wirePanning() {
  const panel = $('panel');
  panel.addEventListener('wheel', (event) => {
    event.preventDefault();
    zoomAbout(Math.exp(-event.deltaY * 0.0015), event.clientX, event.clientY);
  }, { passive: false });
  panel.addEventListener('pointerdown', (event) => {
    if (onControl(event.target) || (event.pointerType === 'mouse' && event.button !== 0)) return;
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    panel.setPointerCapture(event.pointerId);
    panel.classList.add('panning');
    pinch = null;
  });
  panel.addEventListener('pointermove', (event) => {
    const last = pointers.get(event.pointerId);
    if (!last) return;
    const now = { x: event.clientX, y: event.clientY };
    if (pointers.size === 1) {
      view.x += now.x - last.x;
      view.y += now.y - last.y;
      pointers.set(event.pointerId, now);
      apply();
      return;
    }
    pointers.set(event.pointerId, now);
    const [a, b] = [...pointers.values()];
    const distance = Math.hypot(a.x - b.x, a.y - b.y);
    const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    if (pinch && pinch.distance > 0) {
      view.x += mid.x - pinch.x;
      view.y += mid.y - pinch.y;
      zoomAbout(distance / pinch.distance, mid.x, mid.y);
    }
    pinch = { distance, x: mid.x, y: mid.y };
  });
  const up = (event) => {
    pointers.delete(event.pointerId);
    pinch = null;
    if (pointers.size === 0) panel.classList.remove('panning');
  };
  panel.addEventListener('pointerup', up);
  panel.addEventListener('pointercancel', up);
  panel.addEventListener('dblclick', (event) => { if (!onControl(event.target)) resetView(); });
}

// ------------------------------------------------------------------------------------------
// One window alone: the picker of a narrow screen, and full screen
// ------------------------------------------------------------------------------------------
function pickDefaultSolo() {
  const shown = windowEls().filter(shownOnServer);
  if (shown.length === 0) return;
  if (shown.length > 0) view.solo = Number(shown[0].dataset.window);
  syncPicker();
}

function syncPicker() {
  const picker = $('window-picker');
  if (!picker) return;
  picker.value = view.solo === null ? '' : String(view.solo);
}

export function showAlone(number) {
  view.solo = number;
  view.zoom = 1; view.x = 0; view.y = 0;
  const el = windowEls().find((w) => Number(w.dataset.window) === number);
  if (el && el.hidden && window.orvikShowWindow) window.orvikShowWindow(number, true);
  syncPicker();
  apply();
}

function buildPicker() {
  const picker = $('window-picker');
  if (!picker || !described) return;
  picker.textContent = '';
  const all = document.createElement('option');
  all.value = '';
  all.textContent = 'All windows';
  picker.appendChild(all);
  for (const w of described.windows) {
    const option = document.createElement('option');
    option.value = String(w.number);
    option.textContent = w.title;
    picker.appendChild(option);
  }
  picker.onchange = () => {
    view.allChosen = picker.value === '';
    if (view.allChosen) { view.solo = null; resetView(); return; }
    showAlone(Number(picker.value));
  };
  syncPicker();
}

// A window's caption holds a button that shows it alone on the whole screen, as a cockpit
// builder puts one window on one monitor.
function addFullscreenButtons() {
  for (const el of windowEls()) {
    const caption = el.querySelector('.caption');
    if (!caption || caption.querySelector('.alone')) continue;
    const title = el.getAttribute('aria-label') || 'this window';
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'alone';
    b.textContent = 'Full screen';
    b.title = `Show ${title} alone, full screen`;
    b.setAttribute('aria-label', `Show ${title} alone, full screen`);
    b.addEventListener('click', () => {
      showAlone(Number(el.dataset.window));
      const panel = $('panel');
      if (panel.requestFullscreen && !document.fullscreenElement) {
        panel.requestFullscreen().catch(() => {}).finally(apply);
      }
    });
    caption.insertBefore(b, caption.querySelector('.close'));  // before the close button, if any
  }
}

document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement && !view.narrow) {
    view.solo = null;
    syncPicker();
  }
  resetView();
});

// ------------------------------------------------------------------------------------------
// Moving windows by their caption; the places kept per panel file
// ------------------------------------------------------------------------------------------
function loadPlaces() {
  try {
    places = JSON.parse(localStorage.getItem(storageKey) || '{}') || {};
  } catch {
    places = {};
  }
  for (const el of windowEls()) {
    const p = places[el.dataset.window];
    if (p && Number.isFinite(p.x) && Number.isFinite(p.y)) {
      el.style.left = `${p.x}px`;
      el.style.top = `${p.y}px`;
    }
  }
}

function savePlaces() {
  try {
    localStorage.setItem(storageKey, JSON.stringify(places));
  } catch {
    // A browser that keeps nothing keeps the places for this visit only.
  }
}

export function resetPlaces() {
  places = {};
  try { localStorage.removeItem(storageKey); } catch { /* nothing kept */ }
  if (described) {
    for (const w of described.windows) {
      const el = windowEls().find((e) => Number(e.dataset.window) === w.number);
      if (el && el.dataset.homeLeft) {
        el.style.left = el.dataset.homeLeft;
        el.style.top = el.dataset.homeTop;
      }
    }
  }
  resetView();
}

function wireMoving() {
  for (const el of windowEls()) {
    el.dataset.homeLeft = el.style.left;
    el.dataset.homeTop = el.style.top;
    const caption = el.querySelector('.caption');
    if (!caption) continue;
    caption.style.touchAction = 'none';
    let start = null;
    caption.addEventListener('pointerdown', (event) => {
      if (event.target.closest('button')) return;
      start = { x: event.clientX, y: event.clientY, left: el.offsetLeft, top: el.offsetTop };
      caption.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    caption.addEventListener('pointermove', (event) => {
      if (!start) return;
      const left = Math.max(0, Math.round(start.left + (event.clientX - start.x) / view.scale));
      const top = Math.max(CAPTION_PX, Math.round(start.top + (event.clientY - start.y) / view.scale));
      el.style.left = `${left}px`;
      el.style.top = `${top}px`;
    });
    const end = () => {
      if (!start) return;
      start = null;
      places[el.dataset.window] = { x: el.offsetLeft, y: el.offsetTop };
      savePlaces();
      apply();
    };
    caption.addEventListener('pointerup', end);
    caption.addEventListener('pointercancel', end);
  }
}

// ------------------------------------------------------------------------------------------
// Start
// ------------------------------------------------------------------------------------------
function start(panelDescription) {
  described = panelDescription;
  storageKey = `orvik-layout:${described.panel || 'panel'}`;
  addFullscreenButtons();
  wireMoving();
  loadPlaces();
  buildPicker();
  apply();
}

function wirePage() {
  wirePanning();
  if ($('zoom')) $('zoom').addEventListener('change', resetView);
  if ($('reset-view')) $('reset-view').addEventListener('click', resetView);
  if ($('reset-places')) $('reset-places').addEventListener('click', resetPlaces);
  new ResizeObserver(() => apply()).observe($('panel'));
  // A window shown or hidden by a button or the server changes what fits.
  new MutationObserver(() => apply()).observe($('screen'), {
    subtree: true, attributes: true, attributeFilter: ['hidden'],
  });
  document.addEventListener('orvik:panel', (event) => start(event.detail));
  if (window.orvikDescribed) start(window.orvikDescribed);
}

wirePage();
