// sound.js — the cockpit's sounds in the page: each WAVE resource fetched once from the server,
// played through Web Audio once a gesture (a click, a key) has allowed the page to sound.

// Returns play(library, id). `enabled()` says whether the pilot has the sound on; `report`
// shows an error. Every sound asked for is listed in window.orvikSounds, in order (tests).
export function cockpitSounds(token, enabled, report) {
  let audio = null;
  const waves = new Map();    // "library/id" -> Promise<ArrayBuffer>
  const decoded = new Map();  // "library/id" -> Promise<AudioBuffer>
  window.orvikSounds = [];

  function unlockAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) audio = new Context();
  }
  document.addEventListener('pointerdown', unlockAudio, { capture: true });
  document.addEventListener('keydown', unlockAudio, { capture: true });

  function wave(library, id) {
    const key = `${library}/${id}`;
    if (!waves.has(key)) {
      waves.set(key, fetch(`/api/sound/${encodeURIComponent(library)}/${id}.wav`,
                           { headers: { 'X-Orvik-Token': token } })
        .then((r) => { if (!r.ok) throw new Error(`sound ${key}: ${r.status}`); return r.arrayBuffer(); }));
    }
    return waves.get(key);
  }

  return function play(library, id) {
    window.orvikSounds.push({ library, resource: id });
    const key = `${library}/${id}`;
    const bytes = wave(library, id);
    if (!audio || !enabled()) return;
    if (!decoded.has(key)) {
      decoded.set(key, bytes.then((b) => audio.decodeAudioData(b.slice(0))));
    }
    decoded.get(key).then((buffer) => {
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
    }).catch((e) => report(String(e.message || e)));
  };
}
