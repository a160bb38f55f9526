// panel.js — the live panel page: lays out the panel windows, draws every gauge itself from
// the drawn states the server streams (draw.js), turns the pointer into the host's mouse
// actions (click, held button, drag), plays the cockpit sounds and drives the test panel.
// Every request carries this run's token.
import { Bitmaps, KIND, drawGauge } from './draw.js';
import { cockpitSounds } from './sound.js';

{
  const token = document.querySelector('meta[name="orvik-token"]').content;
  const $ = (id) => document.getElementById(id);

  const CAPTION_PX = 20;       // a window's caption bar above its top edge
  const HOLD_CONFIRM_MS = 400; // a held button is confirmed this often while the pointer is down
  const LOG_SPAN_S = 20;
  const RECONNECTED_SHOWN_MS = 5000;  // "reconnected" stays in the status this long
  let reconnectedAt = 0;

  const gauges = new Map();   // id -> { info, el, canvas, states, dirty, version, turns }
  const windows = new Map();  // number -> { info, el, menu }
  let sim = { paused: false, speed: 1, update: 0, updates_per_second: 18 };

  // ----------------------------------------------------------------------------------------
  // Requests
  // ----------------------------------------------------------------------------------------
  function showError(message) {
    $('error').textContent = message || '';
  }

  async function post(path, body) {
    const response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
      body: JSON.stringify(body),
    });
    const answer = await response.json().catch(() => ({}));
    if (!response.ok) {
      showError(answer.error || `${path}: ${response.status}`);
      throw new Error(answer.error || String(response.status));
    }
    showError('');
    return answer;
  }

  async function get(path) {
    const response = await fetch(path, { headers: { 'X-Orvik-Token': token } });
    const answer = await response.json().catch(() => ({}));
    if (!response.ok) throw new Error(answer.error || String(response.status));
    return answer;
  }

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

  const play = cockpitSounds(token, () => $('sound').checked, showError);

  // ----------------------------------------------------------------------------------------
  // The panel windows and gauges
  // ----------------------------------------------------------------------------------------
  const CURSORS = { 1: 'n-resize', 2: 's-resize', 5: 'pointer' };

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

  function wireArea(g, area, el) {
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
      dirty: true, version: 0,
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

  function setWindowShown(number, shown) {
    const w = windows.get(number);
    if (!w) return;
    w.el.hidden = !shown;
    w.menu.setAttribute('aria-pressed', String(shown));
  }

  // Where the windows sit and how large they are drawn is layout.js's; when its scale changes
  // every gauge is drawn again at the new size, sharp at the device's pixel ratio.
  window.orvikShowWindow = (number, shown) =>
    post('/api/window', { window: number, shown }).catch(() => {});
  document.addEventListener('orvik:view', () => {
    for (const g of gauges.values()) g.dirty = true;
  });

  function build(described) {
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
      const close = document.createElement('button');
      close.type = 'button';
      close.textContent = '×';
      close.title = `Close ${info.title}`;
      close.addEventListener('click', () => post('/api/window', { window: info.number, shown: false }).catch(() => {}));
      caption.append(title, close);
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
    // The layout, keyboard and legend modules take the panel from here.
    window.orvikDescribed = described;
    document.dispatchEvent(new CustomEvent('orvik:panel', { detail: described }));
  }

  // ----------------------------------------------------------------------------------------
  // What the server pushes
  // ----------------------------------------------------------------------------------------
  // The panel paint by day, and under night lighting (the gauges' pictures come lit from the
  // server; only the paint between them is the page's).
  const NIGHT_PAINT = 0.22;
  function paint(background, night) {
    if (!night) return background;
    const n = parseInt(background.slice(1), 16);
    const dim = (shift) => Math.round(((n >> shift) & 0xff) * NIGHT_PAINT);
    return `rgb(${dim(16)}, ${dim(8)}, ${dim(0)})`;
  }

  let nightRequests = 0;  // night-switch requests on their way to the server

  function showSim(state) {
    sim = state;
    $('pause').textContent = sim.paused ? 'Resume' : 'Pause';
    $('pause').setAttribute('aria-pressed', String(sim.paused));
    $('step').disabled = !sim.paused;
    $('speed').value = String(sim.speed);
    if (sim.update > sceneUpdate) $('update').textContent = `update ${sim.update}`;
    // A night switch the pilot has just flipped keeps its place until the server has taken it.
    if (nightRequests === 0) $('night').checked = sim.night_switch;
    showLighting();
  }

  // The lighting is the scene's: its messages come in update order, while a request's answer
  // may arrive after a newer update.
  function showLighting() {
    document.body.classList.toggle('night', night);
    for (const w of windows.values()) w.el.style.background = paint(w.info.background, night);
  }

  function hex(n) { return `0x${Number(n).toString(16)}`; }

  function describeEntry(e) {
    switch (e.kind) {
      // A parameter is a signed 32-bit word (a trim step down is −1), whatever sign it came as.
      case 'event': return `event ${hex(e.id)} (${e.parameter | 0})${e.effect ? ` ${e.effect}` : ''}`;
      case 'window': return `window ${e.action} ${e.window}`;
      case 'sound': return `sound ${e.library} ${e.resource}`;
      case 'mouse': return `${e.action} ${e.gauge}${e.row >= 0 ? ` row ${e.row}` : ''}${e.hit === false ? ' (nothing there)' : ''}`;
      case 'failure': return `failure ${e.key} ${e.active ? 'on' : 'off'}`;
      case 'variable': return `variable ${e.token} = ${e.value}`;
      case 'preset': return `state: ${e.title}`;
      case 'aircraft failure': return `${e.name.replace('_', ' ')} ${e.failed ? 'fails' : 'restored'}`;
      case 'state': return `flight ${e.action} (${e.file})`;
      default: return JSON.stringify(e);
    }
  }

  function addLog(entries) {
    const log = $('log');
    for (const e of entries) {
      const li = document.createElement('li');
      li.className = `log-${e.kind}`;
      li.dataset.kind = e.kind;
      if (e.kind === 'event') li.dataset.id = hex(e.id);
      li.dataset.update = String(e.update);
      const t = document.createElement('span');
      t.className = 't';
      t.textContent = `${e.time.toFixed(2)} s`;
      li.append(t, describeEntry(e));
      log.appendChild(li);
      if (e.kind === 'sound') play(e.library, e.resource);
    }
    const oldest = Math.max(sim.update, sceneUpdate) - LOG_SPAN_S * sim.updates_per_second;
    while (log.firstChild && Number(log.firstChild.dataset.update) < oldest) log.firstChild.remove();
    log.scrollTop = log.scrollHeight;
  }

  // ----------------------------------------------------------------------------------------
  // The scene: every gauge's drawn states, changed by each update's message
  // ----------------------------------------------------------------------------------------
  let night = false;
  let sceneUpdate = 0;
  let updateAt = 0;          // when the latest update's message came (performance.now())
  const options = new URLSearchParams(location.search);
  // A needle moves smoothly from one update's angle to the next (?smooth=0: it jumps).
  let smooth = options.get('smooth') !== '0';
  const UPDATE_MS = () => 1000 / ((sim.updates_per_second || 18) * (sim.speed || 1));

  function onScene(message) {
    const now = performance.now();
    if (message.n !== undefined && Boolean(message.n) !== night) {
      night = Boolean(message.n);
      for (const g of gauges.values()) {
        g.dirty = true;
        g.version += 1;
        g.el.dataset.version = String(g.version);
      }
      showLighting();
    }
    for (const entry of message.g || []) {
      const g = gauges.get(entry[0]);
      if (!g) continue;
      if (message.full) { g.states = []; g.turns.clear(); }
      for (let k = 1; k < entry.length; k += 2) {
        const i = entry[k];
        let state = entry[k + 1];
        const was = g.states[i];
        if (typeof state === 'number') {
          // Only the last number changed.
          if (!Array.isArray(was)) continue;
          const next = was.slice();
          next[next.length - 1] = state;
          state = next;
        }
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
      g.dirty = true;
      g.version += 1;
      g.el.dataset.version = String(g.version);
    }
    sceneUpdate = message.u;
    updateAt = now;
    $('update').textContent = `update ${sceneUpdate}`;
    const again = Date.now() - reconnectedAt < RECONNECTED_SHOWN_MS ? 'reconnected · ' : '';
    $('status').textContent = `${again}${sim.paused ? 'paused' : 'live'} · update ${sceneUpdate}`;
    $('status').classList.remove('lost');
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
    const key = `${w}x${h} ${night} ${store.loaded} ${JSON.stringify(g.states.slice(0, lead))}`;
    if (g.layerKey !== key) {
      if (!g.layer) g.layer = document.createElement('canvas');
      g.layer.width = w;
      g.layer.height = h;
      const c = g.layer.getContext('2d');
      c.setTransform(w / g.pixel_width, 0, 0, h / g.pixel_height, 0, 0);
      drawGauge(c, g, store, night, w / g.pixel_width, undefined, 0, lead);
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

  let store = { get: () => undefined, pending: 0 };

  // Rule 11: draws only the gauges whose state changed (or whose needle is still on its way),
  // once per frame of the display, each into its own canvas at the size it is shown.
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
      drawGauge(ctx, g, store, night, w / g.pixel_width, (i, s) => currentTurn(g, i, s, now), lead);
      g.dirty = false;
      g.drawnAt = sceneUpdate;
    }
    frameTimes.push(performance.now() - started);
    if (frameTimes.length > 600) frameTimes.shift();
    requestAnimationFrame(frame);
  }
  const frameTimes = [];

  // For tests and measurements: a gauge drawn at its own size from the latest update's states
  // (no needle between two updates), the page's frame times, whether every bitmap is in.
  window.orvikPanel = {
    snapshot(id) {
      const g = gauges.get(id);
      const canvas = document.createElement('canvas');
      canvas.width = g.pixel_width;
      canvas.height = g.pixel_height;
      drawGauge(canvas.getContext('2d'), g, store, night, 1);
      return canvas;
    },
    // The same, drawing only element `only` (to find which element a difference lies on).
    snapshotOnly(id, only) {
      const g = gauges.get(id);
      const canvas = document.createElement('canvas');
      canvas.width = g.pixel_width;
      canvas.height = g.pixel_height;
      const states = g.states.map((s, i) => (i === only ? s : null));
      drawGauge(canvas.getContext('2d'), { ...g, states }, store, night, 1);
      return canvas;
    },
    elements: (id) => gauges.get(id).elements,
    bitmapsPending: () => store.pending || 0,
    frameTimes: () => frameTimes.slice(),
    update: () => sceneUpdate,
    drawnUpdate: (id) => gauges.get(id).drawnAt,
    setSmooth: (on) => { smooth = on; },
  };

  function onChanges(changes) {
    if (changes.u !== undefined) { onScene(changes); return; }
    if (changes.windows) {
      for (const [number, shown] of Object.entries(changes.windows)) setWindowShown(Number(number), shown);
    }
    if (changes.sim) showSim(changes.sim);
    if (changes.log) addLog(changes.log);
  }

  // The stream reconnects by itself while the server is away; one the server closed for good
  // (it answered while restarting) is opened again every RETRY_MS. The token outlives a
  // restart, so the same page carries on, and says so for a few seconds.
  const RETRY_MS = 1500;
  let lost = false;
  function listen() {
    const stream = new EventSource(`/api/stream?token=${encodeURIComponent(token)}`);
    stream.onopen = () => {
      if (!lost) return;
      lost = false;
      reconnectedAt = Date.now();
      $('status').classList.remove('lost');
      $('status').dataset.reconnects = String(Number($('status').dataset.reconnects || 0) + 1);
    };
    stream.onmessage = (message) => onChanges(JSON.parse(message.data));
    stream.onerror = () => {
      lost = true;
      $('status').textContent = 'connection lost, reconnecting…';
      $('status').classList.add('lost');
      if (stream.readyState === EventSource.CLOSED) setTimeout(listen, RETRY_MS);
    };
  }

  // ----------------------------------------------------------------------------------------
  // The test panel
  // ----------------------------------------------------------------------------------------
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

  get('/api/panel').then((described) => {
    store = new Bitmaps(token, described.libraries, () => { for (const g of gauges.values()) g.dirty = true; });
    build(described);
    listen();
    requestAnimationFrame(frame);
  }).catch((e) => { $('status').textContent = `cannot load the panel: ${e.message}`; });
}
