// draw.js — the host's drawing rules, drawn in the page. Each gauge is drawn from its element
// tree (sent once) and its elements' drawn states (sent as they change), as render/ draws the
// same host's Drawn list with Cairo. The rule numbers are those of the README's list of
// drawing rules; render/renderer.cpp follows the same list.

export const KIND = { STATIC: 0, NEEDLE: 1, STRING: 2, SLIDER: 3, ICON: 4, MOVING: 5, SPRITE: 6 };
const LUMINOUS = 0x0004;
const FLOOD_LIT = 0x4000;
const PLACEHOLDER_PX = 24;

// Rule 10: colour channel multipliers of each shade by night.
const TINT = {
  day: [1, 1, 1],
  luminous: [1, 1, 1],
  flood: [0.62, 0.50, 0.38],  // warm panel flood light
  dark: [0.20, 0.19, 0.19],
};

export function shadeOf(imageFlags, night) {
  if (!night) return 'day';
  if (imageFlags & LUMINOUS) return 'luminous';
  if (imageFlags & FLOOD_LIT) return 'flood';
  return 'dark';
}

// A colour of the host (0xBBGGRR) under a shade.
function colour(bbggrr, shade, alpha = 1) {
  const [tr, tg, tb] = TINT[shade];
  const r = (bbggrr & 0xff) * tr;
  const g = ((bbggrr >> 8) & 0xff) * tg;
  const b = ((bbggrr >> 16) & 0xff) * tb;
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

function fontFamily(face) {
  if (face === 'Quartz') return '"DSEG7 Classic"';
  return face ? `"${face}"` : '"B612"';
}

// The libraries' bitmaps, rule 1 already applied (the server sends them as PNG with black made
// transparent): each fetched once (the browser keeps it: its address carries the
// library's version), kept as a canvas per shade. get() answers a canvas, null for a bitmap
// the library does not hold, undefined while it is on its way (onReady is called then).
export class Bitmaps {
  constructor(token, versions, onReady) {
    this.token = token;
    this.versions = versions;
    this.onReady = onReady;
    this.day = new Map();     // "library/id" -> canvas | null | undefined (loading)
    this.shaded = new Map();  // "library/id/shade" -> canvas
    this.pending = 0;
    this.loaded = 0;  // bitmaps in so far: a picture drawn before one came is out of date
  }

  key(library, id) { return `${library}/${id}`; }

  load(library, id) {
    const key = this.key(library, id);
    if (this.day.has(key)) return;
    this.day.set(key, undefined);
    this.pending += 1;
    const image = new Image();
    const version = encodeURIComponent(this.versions[library] || '');
    image.src = `/api/bitmap/${encodeURIComponent(library)}/${id}.png?v=${version}` +
                `&token=${encodeURIComponent(this.token)}`;
    const done = (canvas) => {
      this.day.set(key, canvas);
      this.pending -= 1;
      this.loaded += 1;
      this.onReady();
    };
    image.decode().then(() => {
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      canvas.getContext('2d').drawImage(image, 0, 0);
      done(canvas);
    }).catch(() => done(null));
  }

  get(library, id, shade) {
    if (id <= 0) return null;
    const key = this.key(library, id);
    if (!this.day.has(key)) this.load(library, id);
    const day = this.day.get(key);
    if (!day || shade === 'day' || shade === 'luminous') return day;
    const shadedKey = `${key}/${shade}`;
    let canvas = this.shaded.get(shadedKey);
    if (!canvas) {
      // Rule 10: every channel multiplied by the shade's tint, rounded down, as the renderer's
      // tinted copy of a bitmap.
      canvas = document.createElement('canvas');
      canvas.width = day.width;
      canvas.height = day.height;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      context.drawImage(day, 0, 0);
      const pixels = context.getImageData(0, 0, day.width, day.height);
      const [tr, tg, tb] = TINT[shade];
      const p = pixels.data;
      for (let i = 0; i < p.length; i += 4) {
        p[i] = Math.trunc(p[i] * tr);
        p[i + 1] = Math.trunc(p[i + 1] * tg);
        p[i + 2] = Math.trunc(p[i + 2] * tb);
      }
      context.putImageData(pixels, 0, 0);
      this.shaded.set(shadedKey, canvas);
    }
    return canvas;
  }
}

// Rule 9: a bitmap the library does not hold draws a hatched magenta box with its id.
function placeholder(ctx, x, y, w, h, id) {
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, w, h);
  ctx.clip();
  ctx.fillStyle = 'rgb(89, 13, 89)';
  ctx.fillRect(x, y, w, h);
  ctx.strokeStyle = 'rgb(255, 77, 255)';
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  for (let d = -h; d < w; d += 8) {
    ctx.moveTo(x + d, y + h);
    ctx.lineTo(x + d + h, y);
  }
  ctx.stroke();
  ctx.strokeRect(x + 0.75, y + 0.75, w - 1.5, h - 1.5);
  const label = String(id);
  ctx.font = `bold ${Math.min(Math.max(Math.min(w, h) * 0.4, 7), 28)}px "B612"`;
  const m = ctx.measureText(label);
  const tw = m.actualBoundingBoxRight + m.actualBoundingBoxLeft;
  const th = m.actualBoundingBoxAscent + m.actualBoundingBoxDescent;
  const tx = x + (w - tw) / 2 + m.actualBoundingBoxLeft;
  const ty = y + (h - th) / 2 + m.actualBoundingBoxAscent;
  ctx.fillStyle = 'rgb(26, 0, 26)';
  ctx.fillRect(tx - m.actualBoundingBoxLeft - 2, ty - m.actualBoundingBoxAscent - 2, tw + 4, th + 4);
  ctx.fillStyle = '#fff';
  ctx.fillText(label, tx, ty);
  ctx.restore();
}

// How a String's text is set in its box: the font sized to the box's height and shrunk to its
// width, and the renderer's hinted metrics (whole pixels, the ascent and descent rounded up and
// every glyph's advance to the nearest pixel). Measuring text is slow and a readout shows the
// same few texts over and over, so the answers are kept (and forgotten all at once when many).
const TEXT_FITS_KEPT = 4096;
const textFits = new Map();
document.fonts?.addEventListener('loadingdone', () => textFits.clear());
function textFit(ctx, w, h, face, text) {
  const key = `${w} ${h} ${face} ${text}`;
  let fit = textFits.get(key);
  if (fit) return fit;
  const family = fontFamily(face);
  let size = h * 0.78;
  ctx.font = `${size}px ${family}`;
  let m = ctx.measureText(text);
  if (m.width > w * 0.96 && m.width > 0) {
    size *= (w * 0.96) / m.width;
    ctx.font = `${size}px ${family}`;
    m = ctx.measureText(text);
  }
  const advance = [...text].reduce((sum, ch) => sum + Math.round(ctx.measureText(ch).width), 0);
  fit = { font: ctx.font, ascent: Math.ceil(m.fontBoundingBoxAscent),
          descent: Math.ceil(m.fontBoundingBoxDescent), advance };
  if (textFits.size >= TEXT_FITS_KEPT) textFits.clear();
  textFits.set(key, fit);
  return fit;
}

// Rule 5: a String fills its box with its background colour unless black, and draws its text
// in its colour, sized to the box, placed by its text format; "Quartz" over faint unlit
// segments.
function drawString(ctx, s, shade) {
  const [x, y, w, h, textColour, background, format, font, text] = s;
  if (w <= 0 || h <= 0) return;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, w, h);
  ctx.clip();
  if (background !== 0) {
    ctx.fillStyle = colour(background, shade);
    ctx.fillRect(x, y, w, h);
  }
  const fit = textFit(ctx, w, h, font, text);
  ctx.font = fit.font;
  const { ascent, descent, advance } = fit;
  let tx = x + 1;
  if (format & 0x01) tx = x + (w - advance) / 2;
  else if (format & 0x02) tx = x + w - advance - 1;
  let ty = y + ascent;
  if (format & 0x04) ty = y + (h - (ascent + descent)) / 2 + ascent;
  else if (format & 0x08) ty = y + h - descent;
  // Glyphs are set on whole pixels, as the renderer sets them.
  tx = Math.round(tx);
  ty = Math.round(ty);
  ctx.textBaseline = 'alphabetic';
  if (font === 'Quartz') {
    ctx.fillStyle = colour(textColour, shade, 0.10);
    ctx.fillText(text.replace(/[0-9\- ]/g, '8'), tx, ty);
  }
  ctx.fillStyle = colour(textColour, shade);
  ctx.fillText(text, tx, ty);
  ctx.restore();
}

// A canvas for masking (rules 6 and 7), kept and reused.
const scratch = document.createElement('canvas');
function scratchContext(w, h) {
  if (scratch.width < w) scratch.width = w;
  if (scratch.height < h) scratch.height = h;
  return cleared(scratch, w, h);
}

// The canvas's context with its top-left w × h cleared, untransformed and painting over.
function cleared(canvas, w, h) {
  const c = canvas.getContext('2d');
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalCompositeOperation = 'source-over';
  c.clearRect(0, 0, w, h);
  return c;
}

// A masked element's kept picture, for a gauge drawn again and again (`gauge.kept`).
function keep(gauge, i) {
  if (!gauge.kept) return undefined;
  if (!gauge.kept[i]) gauge.kept[i] = {};
  return gauge.kept[i];
}

// Draws `gauge` ({library, elements, states, pixel_width, pixel_height}) onto ctx, whose
// transform maps the gauge's own pixels (`scale` device pixels each). `angle(i, state)` gives
// a needle's angle (the page may move it between two updates).
// Elements from `from` on are drawn; `to` (default: all) ends the list early.
export function drawGauge(ctx, gauge, bitmaps, night, scale, angle = (i, s) => s[3], from = 0,
                          to = gauge.elements.length) {
  const { library, elements, states } = gauge;
  // Rule 2: tree order, children over their parent, later siblings over earlier ones.
  for (let i = from; i < to; i += 1) {
    const s = states[i];
    if (!s) continue;  // Rule 8: hidden by the host (or by a failure): nothing drawn
    const [kind, , flags, offsetX, offsetY, elementX, elementY] = elements[i];
    const shade = shadeOf(flags, night);
    switch (kind) {
      case KIND.STATIC:
      case KIND.SLIDER:
      case KIND.ICON: {
        // Rule 3: top-left corner at the position (a Slider's moved by its displacement, an
        // Icon's chosen picture).
        const [id, x, y] = s;
        const b = bitmaps.get(library, id, shade);
        if (b === null) {
          const background = i === 0;
          placeholder(ctx, x, y, background ? gauge.pixel_width : PLACEHOLDER_PX,
                      background ? gauge.pixel_height : PLACEHOLDER_PX, id);
        } else if (b) {
          ctx.drawImage(b, x, y);
        }
        break;
      }
      case KIND.NEEDLE: {
        // Rule 4: the bitmap turns clockwise about its pivot, placed on the position.
        const [id, x, y] = s;
        const b = bitmaps.get(library, id, shade);
        ctx.save();
        ctx.translate(x, y);
        ctx.rotate((angle(i, s) * Math.PI) / 180);
        if (b === null) placeholder(ctx, -PLACEHOLDER_PX / 2, -PLACEHOLDER_PX / 2, PLACEHOLDER_PX * 2, PLACEHOLDER_PX, id);
        else if (b) ctx.drawImage(b, -offsetX, -offsetY);
        ctx.restore();
        break;
      }
      case KIND.STRING:
        drawString(ctx, s, shade);
        break;
      case KIND.MOVING: {
        // Rule 6: the strip slides behind its mask (id + 1) and shows where the mask is not
        // black: at range start the top-left corners meet, at range end the bottom-right.
        const [id, x, y, along, down] = s;
        const strip = bitmaps.get(library, id, shade);
        const mask = bitmaps.get(library, id + 1, 'day');
        if (strip === null || mask === null) {
          placeholder(ctx, x, y, mask ? mask.width : PLACEHOLDER_PX, mask ? mask.height : PLACEHOLDER_PX,
                      strip === null ? id : id + 1);
          break;
        }
        if (!strip || !mask) break;
        const ox = -(strip.width - mask.width) * along;
        const oy = -(strip.height - mask.height) * down;
        masked(ctx, mask, x, y, scale, (c) => c.drawImage(strip, ox, oy), keep(gauge, i),
               [s, strip, mask, scale]);
        break;
      }
      case KIND.SPRITE: {
        // Rule 7: turned counter-clockwise about its centre of turn, moved along its own turned
        // axes, stretched by its texture scales, seen through its mask (id + 1) placed at the
        // element's position.
        const [id, x, y, scaleX, scaleY] = s;
        const turn = (s[5] * Math.PI) / 180;
        const image = bitmaps.get(library, id, shade);
        const mask = bitmaps.get(library, id + 1, 'day');
        if (image === null || mask === null) {
          placeholder(ctx, elementX, elementY, mask ? mask.width : PLACEHOLDER_PX,
                      mask ? mask.height : PLACEHOLDER_PX, image === null ? id : id + 1);
          break;
        }
        if (!image || !mask) break;
        masked(ctx, mask, elementX, elementY, scale, (c) => {
          c.translate(offsetX - elementX, offsetY - elementY);
          c.rotate(-turn);
          c.translate(x - offsetX, y - offsetY);
          c.scale(scaleX, scaleY);
          c.drawImage(image, -image.width / 2, -image.height / 2);
        }, keep(gauge, i), [s, image, mask, scale]);
        break;
      }
      default:
        break;
    }
  }
}

// Draws `paint` (in the mask's own pixels) through the mask's non-black pixels, at (x, y).
// With `keep` (an element's own record), the masked picture is kept on a canvas of the
// element's and drawn again as it is while `same` (the state, the bitmaps and the scale it
// was drawn from) holds: a strip or a ball does not move between two updates, while a needle
// above it may.
function masked(ctx, mask, x, y, scale, paint, keep, same) {
  const w = Math.ceil(mask.width * scale);
  const h = Math.ceil(mask.height * scale);
  const kept = keep?.canvas;
  if (kept && kept.width === w && kept.height === h && same.every((v, k) => keep.same[k] === v)) {
    drawScaledDown(ctx, kept, x, y, scale, w, h);
    return;
  }
  let target = scratch;
  let c;
  if (keep) {
    if (!keep.canvas) keep.canvas = document.createElement('canvas');
    target = keep.canvas;
    if (target.width !== w || target.height !== h) {
      target.width = w;
      target.height = h;
    }
    c = cleared(target, w, h);
    keep.same = same;
  } else {
    c = scratchContext(w, h);
  }
  c.setTransform(scale, 0, 0, scale, 0, 0);
  c.save();
  paint(c);
  c.restore();
  c.globalCompositeOperation = 'destination-in';
  c.drawImage(mask, 0, 0);
  c.globalCompositeOperation = 'source-over';
  drawScaledDown(ctx, target, x, y, scale, w, h);
}

function drawScaledDown(ctx, source, x, y, scale, w, h) {
  ctx.save();
  ctx.translate(x, y);
  ctx.scale(1 / scale, 1 / scale);
  ctx.drawImage(source, 0, 0, w, h, 0, 0, w, h);
  ctx.restore();
}
