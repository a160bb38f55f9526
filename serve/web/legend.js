// legend.js — the legend: every window of the panel, its controls and what each does, from
// the panel's description ('orvik:panel'), in a dialog the header's Legend button opens.
const $ = (id) => document.getElementById(id);

function build(described) {
  const body = $('legend-body');
  body.textContent = '';
  for (const w of described.windows) {
    const section = document.createElement('section');
    const h = document.createElement('h3');
    h.textContent = w.title;
    section.appendChild(h);
    const list = document.createElement('ul');
    const seen = new Set();
    for (const info of described.gauges.filter((g) => g.window === w.number)) {
      for (const a of info.areas.filter((x) => x.child && x.tooltip)) {
        const how = a.drag ? 'drag' : a.repeat ? 'click, hold to repeat' : 'click';
        const line = `${a.tooltip} (${how})`;
        if (seen.has(line)) continue;
        seen.add(line);
        const li = document.createElement('li');
        li.textContent = line;
        list.appendChild(li);
      }
    }
    if (list.children.length === 0) {
      const li = document.createElement('li');
      li.className = 'note';
      li.textContent = w.gauges.length === 0 ? 'no gauges' : 'instruments only, no controls';
      list.appendChild(li);
    }
    section.appendChild(list);
    body.appendChild(section);
  }
}

$('legend-open').addEventListener('click', () => $('legend').showModal());
$('legend-close').addEventListener('click', () => $('legend').close());
document.addEventListener('orvik:panel', (event) => build(event.detail));
if (window.orvikDescribed) build(window.orvikDescribed);
