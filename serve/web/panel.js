// panel.js — the live panel page: builds the panel's windows and gauges (windows.js) and the
// test panel (side.js) from the server's description, then keeps the scene (scene.js) up to
// date from the server's stream (stream.js) and draws it at the display's rate. The pointer on
// the gauges is input.js's; the layout, keyboard, legend and flying are modules of their own.
import { $, get, token } from './requests.js';
import { applyScene, loadBitmaps, scene, sim, startFrames, stateOf } from './scene.js';
import { addLog, buildSide, showSim } from './side.js';
import { decode, listen } from './stream.js';
import { buildWindows, setWindowShown } from './windows.js';

const RECONNECTED_SHOWN_MS = 5000;  // "reconnected" stays in the status this long
let reconnectedAt = 0;

function onMessage(text) {
  const changes = decode(text, stateOf);
  if (changes.scene) {
    applyScene(changes.scene);
    $('update').textContent = `update ${scene.update}`;
    const again = Date.now() - reconnectedAt < RECONNECTED_SHOWN_MS ? 'reconnected · ' : '';
    $('status').textContent = `${again}${sim.paused ? 'paused' : 'live'} · update ${scene.update}`;
    $('status').classList.remove('lost');
    return;
  }
  if (changes.windows) {
    for (const [number, shown] of Object.entries(changes.windows)) setWindowShown(Number(number), shown);
  }
  if (changes.sim) showSim(changes.sim);
  if (changes.log) addLog(changes.log);
}

// The token outlives a restart of the server, so the same page carries on, and says so for a
// few seconds.
const streamEvents = {
  message: onMessage,
  lost() {
    $('status').textContent = 'connection lost, reconnecting…';
    $('status').classList.add('lost');
  },
  reconnected() {
    reconnectedAt = Date.now();
    $('status').classList.remove('lost');
    $('status').dataset.reconnects = String(Number($('status').dataset.reconnects || 0) + 1);
  },
};

// The typefaces the readouts are drawn in come from the server, so that a browser without
// them installed draws the same figures; the gauges are drawn once they are in (one that
// cannot be had leaves the browser's own face in its place).
function loadFonts(faces) {
  const loads = (faces || []).map((f) => {
    const face = new FontFace(f.family, `url("${f.url}?token=${encodeURIComponent(token)}")`,
                              { weight: String(f.weight) });
    document.fonts.add(face);
    return face.load();
  });
  return Promise.allSettled(loads);
}

get('/api/panel').then((described) => {
  const fonts = loadFonts(described.fonts);
  loadBitmaps(token, described.libraries);
  buildWindows(described);
  buildSide(described);
  // The layout, keyboard and legend modules take the panel from here.
  window.orvikDescribed = described;
  document.dispatchEvent(new CustomEvent('orvik:panel', { detail: described }));
  listen(token, streamEvents);
  startFrames(fonts);
}).catch((e) => { $('status').textContent = `cannot load the panel: ${e.message}`; });
