// stream.js — what the server pushes: its event stream, kept open across a restart of the
// server, and the decoding of its messages (here alone, so that the rest of the page sees
// decoded changes whatever form they travel in).

// A message is JSON, either an update of the scene
//   { u: update, n?: night lighting, full?: every state anew, g: [[gauge, element, state, …], …] }
// where a state is the element's drawn state (an array), or a bare number when only its last
// number changed; or other changes: { windows?: {number: shown}, sim?: {…}, log?: [entry…] }.
// `stateOf(gauge, element)` answers the state the page holds, for changes that carry only a
// part of one. Decoded, a scene update is
//   { scene: { update, night (undefined when unchanged), full, gauges: [{ id, changes: [[element, state], …] }] } }
// with every state whole; a change of a state the page does not hold whole is left out.
export function decode(text, stateOf) {
  const m = JSON.parse(text);
  if (m.u === undefined) return { windows: m.windows, sim: m.sim, log: m.log };
  const gauges = [];
  for (const entry of m.g || []) {
    const id = entry[0];
    const changes = [];
    for (let k = 1; k < entry.length; k += 2) {
      const element = entry[k];
      let state = entry[k + 1];
      if (typeof state === 'number') {
        const was = m.full ? undefined : stateOf(id, element);
        if (!Array.isArray(was)) continue;
        const last = state;
        state = was.slice();
        state[state.length - 1] = last;
      }
      changes.push([element, state]);
    }
    gauges.push({ id, changes });
  }
  return {
    scene: {
      update: m.u, night: m.n === undefined ? undefined : Boolean(m.n), full: Boolean(m.full), gauges,
    },
  };
}

// The stream reconnects by itself while the server is away; one the server closed for good
// (it answered while restarting) is opened again every RETRY_MS. The token outlives a
// restart, so the same page carries on. `on.message(text)` for each message, `on.lost()`
// when the stream drops, `on.reconnected()` when it is back after a loss.
const RETRY_MS = 1500;
export function listen(token, on) {
  let lost = false;
  const open = () => {
    const stream = new EventSource(`/api/stream?token=${encodeURIComponent(token)}`);
    stream.onopen = () => {
      if (!lost) return;
      lost = false;
      on.reconnected();
    };
    stream.onmessage = (message) => on.message(message.data);
    stream.onerror = () => {
      lost = true;
      on.lost();
      if (stream.readyState === EventSource.CLOSED) setTimeout(open, RETRY_MS);
    };
  };
  open();
}
