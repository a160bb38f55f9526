// flight.js — flying the aircraft from the page: the keyboard and a game controller (the
// browser's Gamepad API) move the pilot's stick, rudder, brakes and power levers, sent to the
// server's /api/pilot whenever they change. Adds a "Flying" section to the side panel: the keys,
// and a button per failure of the aircraft itself (an engine that flames out).
const token = document.querySelector('meta[name="orvik-token"]').content;

const SEND_EVERY_MS = 100;  // at most ten pilot requests a second
const POWER_STEP = 0.05;    // one press of Page Up / Page Down
const DEAD_ZONE = 0.06;     // of a controller's axes

const KEYS = [
  ['↑ / ↓', 'nose down / nose up'],
  ['← / →', 'roll left / right'],
  ['Z / X', 'rudder left / right'],
  ['Page Up / Page Down', 'power levers up / down'],
  ['B (held)', 'brakes'],
];

const pilot = { pitch: 0, roll: 0, rudder: 0, brakes: 0 };
let power = null;         // the power levers as the server last told; null until known
let powerStep = 0;        // Page Up / Page Down presses not sent yet
let padPower = null;      // the controller's throttle as last sent
let sent = '';
let lastSend = 0;
const held = new Set();
let status = null;

async function post(body, path = '/api/pilot') {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
    body: JSON.stringify(body),
  });
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error || `${path}: ${response.status}`);
  return answer;
}

function keyAxes() {
  const axis = (minus, plus) => (held.has(plus) ? 1 : 0) - (held.has(minus) ? 1 : 0);
  return {
    pitch: axis('ArrowUp', 'ArrowDown'),
    roll: axis('ArrowLeft', 'ArrowRight'),
    rudder: axis('KeyZ', 'KeyX'),
    brakes: held.has('KeyB') ? 1 : 0,
  };
}

function shaped(value) {
  return Math.abs(value) < DEAD_ZONE ? 0 : Math.max(-1, Math.min(1, value));
}

// The first connected controller: stick x roll, stick y pitch (pulled back is nose up), the
// throttle axis (2) the power levers, the twist or pedals (5, else 3) the rudder.
function gamepadAxes() {
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (const pad of pads) {
    if (!pad || !pad.connected) continue;
    const a = pad.axes;
    const out = { pitch: shaped(a[1] ?? 0), roll: shaped(a[0] ?? 0) };
    out.rudder = shaped(a[5] ?? a[3] ?? 0);
    if (a.length > 2) out.power = Math.round((1 - (a[2] ?? 1)) / 2 * 100) / 100;
    return out;
  }
  return null;
}

function tick(now) {
  requestAnimationFrame(tick);
  if (now - lastSend < SEND_EVERY_MS) return;
  const keys = keyAxes();
  const pad = gamepadAxes();
  pilot.pitch = keys.pitch || (pad ? pad.pitch : 0);
  pilot.roll = keys.roll || (pad ? pad.roll : 0);
  pilot.rudder = keys.rudder || (pad ? pad.rudder : 0);
  pilot.brakes = keys.brakes;
  const body = { ...pilot };
  if (powerStep !== 0) body.power_step = powerStep;
  if (pad && pad.power !== undefined && pad.power !== padPower) body.power = padPower = pad.power;
  const text = JSON.stringify(body);
  if (text === sent && powerStep === 0) return;
  sent = text;
  lastSend = now;
  powerStep = 0;
  post(body)
    .then((answer) => {
      power = answer.power;
      if (status) status.textContent = `power levers ${power.map((p) => `${Math.round(p * 100)} %`).join(', ')}`;
    })
    .catch((error) => {
      sent = '';
      if (status) status.textContent = error.message;
    });
}

function typing(event) {
  const t = event.target;
  return t instanceof HTMLElement && (t.isContentEditable || ['INPUT', 'SELECT', 'TEXTAREA'].includes(t.tagName));
}

document.addEventListener('keydown', (event) => {
  if (typing(event) || event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.code === 'PageUp' || event.code === 'PageDown') {
    powerStep = Math.round((powerStep + (event.code === 'PageUp' ? POWER_STEP : -POWER_STEP)) * 100) / 100;
    event.preventDefault();
    return;
  }
  if (['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyZ', 'KeyX', 'KeyB'].includes(event.code)) {
    held.add(event.code);
    event.preventDefault();
  }
});
document.addEventListener('keyup', (event) => held.delete(event.code));
window.addEventListener('blur', () => held.clear());  // no key stays pressed behind the pilot's back

function legend() {
  const side = document.getElementById('side');
  if (!side) return;
  const section = document.createElement('section');
  section.id = 'flying';
  const title = document.createElement('h2');
  title.textContent = 'Flying';
  const list = document.createElement('dl');
  list.className = 'keys';
  for (const [key, what] of KEYS) {
    const dt = document.createElement('dt');
    dt.textContent = key;
    const dd = document.createElement('dd');
    dd.textContent = what;
    list.append(dt, dd);
  }
  const note = document.createElement('div');
  note.className = 'note';
  note.textContent = 'or a game controller: stick, throttle, rudder';
  status = document.createElement('div');
  status.className = 'note';
  status.id = 'flying-status';
  status.setAttribute('role', 'status');
  const failures = document.createElement('div');
  failures.className = 'buttons';
  failures.id = 'aircraft-failures';
  section.append(title, list, note, failures, status);
  const log = side.querySelector('section.grow');
  side.insertBefore(section, log);
  aircraftFailures(failures);
}

// "Engine 1 fails" and the like: pressed, the failure is set; pressed again, cleared.
async function aircraftFailures(box) {
  const response = await fetch('/api/panel', { headers: { 'X-Orvik-Token': token } });
  if (!response.ok) return;
  const names = (await response.json()).aircraft_failures || [];
  for (const name of names) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.failure = name;
    button.setAttribute('aria-pressed', 'false');
    button.textContent = name.replace(/^engine_(\d)$/, 'Engine $1 fails').replace(/_/g, ' ');
    button.addEventListener('click', async () => {
      const failed = button.getAttribute('aria-pressed') !== 'true';
      try {
        await post({ name, failed }, '/api/aircraft-failure');
        button.setAttribute('aria-pressed', String(failed));
      } catch (error) {
        if (status) status.textContent = error.message;
      }
    });
    box.append(button);
  }
}

legend();
requestAnimationFrame(tick);
