// input.js — the pointer on a gauge's mouse rows, turned into the host's mouse actions: a
// press, a button held down (confirmed while the pointer stays down), a drag and the release.
// Mouse or touch alike (pointer events); the keyboard's clicks are controls.js's.
import { post } from './requests.js';

const HOLD_CONFIRM_MS = 400; // a held button is confirmed this often while the pointer is down

// Mouse actions go out one after another, in the order the pointer made them; a drag that
// has not gone out yet is replaced by a newer one.
let mouseChain = Promise.resolve();
let queuedDrag = null;
function sendMouse(body) {
  if (body.action === 'drag') {
    if (queuedDrag) { Object.assign(queuedDrag, body); return mouseChain; }
    queuedDrag = body;
    mouseChain = mouseChain.then(() => {
      const drag = queuedDrag;
      queuedDrag = null;
      return post('/api/mouse', drag);
    }).catch(() => {});
    return mouseChain;
  }
  mouseChain = mouseChain.then(() => post('/api/mouse', body)).catch(() => {});
  return mouseChain;
}

// A point of the page in the gauge's own pixels, whatever size the gauge is shown at.
function gaugePoint(g, event) {
  const box = g.el.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * g.info.pixel_width / box.width);
  const y = Math.floor((event.clientY - box.top) * g.info.pixel_height / box.height);
  return { x, y };
}

// A press lands on its row's own box (a small row's touch target may reach past it); a drag
// may leave it.
function clampToArea(area, p) {
  return {
    x: Math.min(Math.max(p.x, area.x), area.x + Math.max(area.w, 1) - 1),
    y: Math.min(Math.max(p.y, area.y), area.y + Math.max(area.h, 1) - 1),
  };
}

// The pointer on `el`, the element of mouse row `area` of gauge `g`.
export function wireArea(g, area, el) {
  let holding = null;
  let down = false;
  el.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    el.setPointerCapture(event.pointerId);
    down = true;
    el.classList.add('active');
    const p = clampToArea(area, gaugePoint(g, event));
    sendMouse({ gauge: g.info.id, action: 'press', x: p.x, y: p.y });
    if (area.repeat) {
      holding = setInterval(() => sendMouse({ gauge: g.info.id, action: 'hold' }), HOLD_CONFIRM_MS);
    }
  });
  el.addEventListener('pointermove', (event) => {
    if (!down || !area.drag) return;
    const p = gaugePoint(g, event);
    sendMouse({ gauge: g.info.id, action: 'drag', x: p.x, y: p.y });
  });
  const up = () => {
    if (!down) return;
    down = false;
    el.classList.remove('active');
    if (holding) { clearInterval(holding); holding = null; }
    sendMouse({ gauge: g.info.id, action: 'release' });
  };
  el.addEventListener('pointerup', up);
  el.addEventListener('pointercancel', up);
  el.addEventListener('lostpointercapture', up);
}
