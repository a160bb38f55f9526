// side.js — the test panel beside the instruments: the simulation's pause, step and speed, the
// aircraft's states and the flight kept in a file, the failure keys, a variable read and set by
// token, the night switch and the event log of the last LOG_SPAN_S seconds (which also sounds
// the cockpit's sounds as the log names them).
import { $, get, post, showError, token } from './requests.js';
import { scene, sim } from './scene.js';
import { cockpitSounds } from './sound.js';
import { showLighting } from './windows.js';

const LOG_SPAN_S = 20;
let nightRequests = 0;  // night-switch requests on their way to the server

const play = cockpitSounds(token, () => $('sound').checked, showError);

export function showSim(state) {
  for (const key of Object.keys(sim)) delete sim[key];
  Object.assign(sim, state);
  $('pause').textContent = sim.paused ? 'Resume' : 'Pause';
  $('pause').setAttribute('aria-pressed', String(sim.paused));
  $('step').disabled = !sim.paused;
  $('speed').value = String(sim.speed);
  if (sim.update > scene.update) $('update').textContent = `update ${sim.update}`;
  // A night switch the pilot has just flipped keeps its place until the server has taken it.
  if (nightRequests === 0) $('night').checked = sim.night_switch;
  // The lighting is the scene's: its messages come in update order, while a request's answer
  // may arrive after a newer update.
  showLighting(scene.night);
}

function hex(n) { return `0x${Number(n).toString(16)}`; }

// What a line says of an entry other than an event (an event's line is showRun's).
function describeEntry(e) {
  switch (e.kind) {
    case 'window': return `window ${e.action} ${e.window}`;
    case 'sound': return `sound ${e.library} ${e.resource}`;
    case 'mouse': return `${e.action} ${e.gauge}${e.row >= 0 ? ` row ${e.row}` : ''}${e.hit === false ? ' (nothing there)' : ''}`;
    case 'failure': return `failure ${e.key} ${e.active ? 'on' : 'off'}`;
    case 'variable': return `variable ${e.token} = ${e.value}${e.sets > 1 ? ` (last of ${e.sets} sets)` : ''}`;
    case 'preset': return `state: ${e.title}`;
    case 'aircraft failure': return `${e.name.replace('_', ' ')} ${e.failed ? 'fails' : 'restored'}`;
    case 'state': return `flight ${e.action} (${e.file})`;
    default: return JSON.stringify(e);
  }
}

// An event sent again straight after itself — the autopilot's pitch channel sends its event at
// every update — adds to the line above instead of a line of its own. A folded line shows how
// often, over which seconds, and the parameters' span when they differ; it keeps the update
// and the parameter of each sending in data-updates and data-parameters, oldest first.
const runs = new WeakMap();  // a folded line -> { entry, updates, parameters, times }

function showRun(li) {
  const run = runs.get(li);
  const n = run.updates.length;
  const t = run.times;
  li.dataset.update = String(run.updates[n - 1]);
  li.dataset.updates = run.updates.join(' ');
  li.dataset.parameters = run.parameters.join(' ');
  li.dataset.count = String(n);
  li.querySelector('.t').textContent = n > 1 ? `${t[0].toFixed(2)}–${t[n - 1].toFixed(2)} s` : `${t[0].toFixed(2)} s`;
  const low = Math.min(...run.parameters), high = Math.max(...run.parameters);
  const last = run.parameters[n - 1];
  const e = run.entry;
  li.querySelector('.what').textContent =
    `event ${hex(e.id)} (${low === high ? last : `${last}; ${low} … ${high}`})${e.effect ? ` ${e.effect}` : ''}`;
  li.querySelector('.count').textContent = n > 1 ? `×${n} ` : '';
}

export function addLog(entries) {
  const log = $('log');
  for (const e of entries) {
    if (e.kind === 'event') {
      const last = log.lastElementChild;
      const run = last && runs.get(last);
      // A parameter is a signed 32-bit word (a trim step down is −1), whatever sign it came as.
      if (run && run.entry.id === e.id) {
        run.updates.push(e.update);
        run.parameters.push(e.parameter | 0);
        run.times.push(e.time);
        showRun(last);
        continue;
      }
    }
    const li = document.createElement('li');
    li.className = `log-${e.kind}`;
    li.dataset.kind = e.kind;
    li.dataset.update = String(e.update);
    const t = document.createElement('span');
    t.className = 't';
    t.textContent = `${e.time.toFixed(2)} s`;
    const what = document.createElement('span');
    what.className = 'what';
    li.append(t, what);
    if (e.kind !== 'event') {
      what.textContent = describeEntry(e);
    } else {
      li.dataset.id = hex(e.id);
      // Right after the seconds, where a long line's end would hide it.
      const count = document.createElement('span');
      count.className = 'count';
      t.after(count);
      runs.set(li, { entry: e, updates: [e.update], parameters: [e.parameter | 0], times: [e.time] });
      showRun(li);
    }
    log.appendChild(li);
    if (e.kind === 'sound') play(e.library, e.resource);
  }
  const oldest = Math.max(sim.update, scene.update) - LOG_SPAN_S * sim.updates_per_second;
  while (log.firstChild && Number(log.firstChild.dataset.update) < oldest) log.firstChild.remove();
  // Lines follow each other in time, so only the first can hold sendings older than the span.
  const first = log.firstChild && runs.get(log.firstChild);
  if (first && first.updates[0] < oldest) {
    const keep = first.updates.findIndex((u) => u >= oldest);
    for (const list of [first.updates, first.parameters, first.times]) list.splice(0, keep);
    showRun(log.firstChild);
  }
  log.scrollTop = log.scrollHeight;
}

// The panel's aircraft states, its flight file and its failure keys.
export function buildSide(described) {
  const presets = $('presets');
  presets.textContent = '';
  for (const p of described.presets) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = p.title;
    b.dataset.preset = p.name;
    b.addEventListener('click', () => post('/api/preset', { name: p.name }).catch(() => {}));
    presets.appendChild(b);
  }
  // The flight kept in the --state file: saved and loaded by the server.
  const stateFile = described.state_file;
  for (const [id, action] of [['state-save', 'save'], ['state-load', 'load']]) {
    const b = $(id);
    b.disabled = !stateFile;
    b.title = stateFile ? `${action === 'save' ? 'Save the flight to' : 'Load the flight from'} ${stateFile}`
                        : 'Start orvik-serve with --state FILE to keep the flight in a file';
    b.onclick = () => post('/api/state', { action })
      .then((r) => { $('state-note').textContent = `${action === 'save' ? 'saved to' : 'loaded from'} ${r.file}`; })
      .catch(() => {});
  }
  $('state-note').textContent = stateFile ? '' : 'no --state file';
  const failures = $('failures');
  failures.textContent = '';
  if (described.failures.length === 0) failures.textContent = 'No failure bindings on this panel.';
  for (const f of described.failures) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = f.name || `Key ${f.key}`;
    b.title = `Failure key ${f.key}`;
    b.dataset.key = String(f.key);
    b.setAttribute('aria-pressed', String(f.active));
    b.addEventListener('click', () => {
      const active = b.getAttribute('aria-pressed') !== 'true';
      post('/api/failure', { key: f.key, active })
        .then(() => b.setAttribute('aria-pressed', String(active))).catch(() => {});
    });
    failures.appendChild(b);
  }
  showSim(described.sim);
}

$('pause').addEventListener('click', () => post('/api/sim', { paused: !sim.paused }).then(showSim).catch(() => {}));
$('step').addEventListener('click', () => post('/api/sim', { step: 1 }).then(showSim).catch(() => {}));
$('speed').addEventListener('change', () => post('/api/sim', { speed: Number($('speed').value) }).then(showSim).catch(() => {}));
$('night').addEventListener('change', () => {
  nightRequests += 1;
  post('/api/sim', { night: $('night').checked })
    .then((state) => { nightRequests -= 1; showSim(state); })
    .catch(() => { nightRequests -= 1; });
});
$('side-toggle').addEventListener('click', () => {
  const side = $('side');
  side.hidden = !side.hidden;
  $('side-toggle').setAttribute('aria-expanded', String(!side.hidden));
});

// A token no gauge, model or pilot has set yet reads 0, as the host gives it; said so.
function showVar(v) {
  if (v.value === undefined) { $('var-result').textContent = ''; return; }
  $('var-result').textContent = `variable ${v.token} = ${v.value}${v.integer ? ' (integer)' : ''}` +
    (v.known === false ? ' (not set by anything yet)' : '');
}
$('var-read').addEventListener('click', () => {
  const t = $('var-token').value;
  if (!/^\d+$/.test(t)) { showError('a token is a whole number from 1'); return; }
  get(`/api/var/${t}`).then((v) => { showVar(v); showError(''); }).catch((e) => showError(e.message));
});
$('var-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const t = Number($('var-token').value);
  const value = Number($('var-value').value);
  post('/api/var', { token: t, value }).then(showVar).catch(() => {});
});
