// windows.js — the panel's windows and gauges as page elements: a window per panel window
// (caption, a close button unless the window has its own, a button in the header's window
// menu), a gauge per placed gauge (its canvas and a box per mouse row), shown and hidden as
// the server says, painted by day or under night lighting. Where the windows sit and at what
// scale is layout.js's.
import { wireArea } from './input.js';
import { $, post } from './requests.js';

const CAPTION_PX = 20;       // a window's caption bar above its top edge
const CURSORS = { 1: 'n-resize', 2: 's-resize', 5: 'pointer' };

// id -> { info, el, canvas, library, elements, states, pixel_width, pixel_height, version,
//         turns }: the gauge's elements and their latest drawn states (scene.js draws them).
export const gauges = new Map();
export const windows = new Map();  // number -> { info, el, menu }

function buildGauge(info, parent) {
  const el = document.createElement('div');
  el.className = 'gauge';
  el.dataset.gauge = String(info.id);
  el.dataset.name = info.name;
  el.dataset.version = '0';
  Object.assign(el.style, {
    left: `${info.x}px`, top: `${info.y}px`, width: `${info.width}px`, height: `${info.height}px`,
  });
  const canvas = document.createElement('canvas');
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', info.name.replace(/_/g, ' '));
  el.appendChild(canvas);
  const g = {
    info, el, canvas,
    library: info.library, elements: info.elements, states: [],
    pixel_width: info.pixel_width, pixel_height: info.pixel_height,
    version: 0,
    turns: new Map(),  // element -> { from, to }: a needle between two updates
  };
  const sx = info.width / info.pixel_width;
  const sy = info.height / info.pixel_height;
  for (const area of info.areas) {
    const a = document.createElement('div');
    a.className = area.child ? 'area child' : 'area';
    a.dataset.row = String(area.row);
    Object.assign(a.style, {
      left: `${area.x * sx}px`, top: `${area.y * sy}px`,
      width: `${area.w * sx}px`, height: `${area.h * sy}px`,
    });
    if (area.tooltip) a.title = area.tooltip;
    if (area.child) {
      a.style.cursor = area.drag ? 'grab' : (CURSORS[area.cursor] || 'pointer');
      if (area.repeat) a.dataset.repeat = '1';
      if (area.drag) a.dataset.drag = '1';
      wireArea(g, area, a);
    }
    el.appendChild(a);
  }
  parent.appendChild(el);
  gauges.set(info.id, g);
}

export function setWindowShown(number, shown) {
  const w = windows.get(number);
  if (!w) return;
  w.el.hidden = !shown;
  w.menu.setAttribute('aria-pressed', String(shown));
}

// layout.js opens a window the pilot picks from its list.
window.orvikShowWindow = (number, shown) =>
  post('/api/window', { window: number, shown }).catch(() => {});

// The windows and their gauges of the panel's description, in #screen.
export function buildWindows(described) {
  const panel = $('screen');
  panel.textContent = '';
  $('windows-menu').textContent = '';
  for (const info of described.windows) {
    const el = document.createElement('section');
    el.className = 'window';
    el.dataset.window = String(info.number);
    el.setAttribute('aria-label', info.title);
    Object.assign(el.style, {
      left: `${info.x + 8}px`, top: `${info.y + CAPTION_PX + 8}px`,
      width: `${info.width}px`, height: `${info.height}px`,
    });
    const caption = document.createElement('div');
    caption.className = 'caption';
    const title = document.createElement('span');
    title.textContent = info.title;
    caption.append(title);
    // A window whose panel carries its own close button (a window button that closes it) gets
    // no second one in its caption.
    if (!info.closed_by_panel) {
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'close';
      close.textContent = '×';
      close.title = `Close ${info.title}`;
      close.addEventListener('click', () => post('/api/window', { window: info.number, shown: false }).catch(() => {}));
      caption.append(close);
    }
    el.appendChild(caption);
    panel.appendChild(el);

    const menu = document.createElement('button');
    menu.type = 'button';
    menu.textContent = info.title;
    menu.dataset.window = String(info.number);
    menu.addEventListener('click', () => {
      post('/api/window', { window: info.number, shown: el.hidden }).catch(() => {});
    });
    $('windows-menu').appendChild(menu);
    windows.set(info.number, { info, el, menu });
    setWindowShown(info.number, info.shown);
  }
  for (const info of described.gauges) buildGauge(info, windows.get(info.window).el);
}

// The panel paint by day, and under night lighting (the gauges' pictures are lit by the
// drawing rules; only the paint between them is the page's).
const NIGHT_PAINT = 0.22;
function paint(background, night) {
  if (!night) return background;
  const n = parseInt(background.slice(1), 16);
  const dim = (shift) => Math.round(((n >> shift) & 0xff) * NIGHT_PAINT);
  return `rgb(${dim(16)}, ${dim(8)}, ${dim(0)})`;
}

export function showLighting(night) {
  document.body.classList.toggle('night', night);
  for (const w of windows.values()) w.el.style.background = paint(w.info.background, night);
}
