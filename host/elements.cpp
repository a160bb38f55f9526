// elements.cpp — the element steps of an installed gauge.
//
// The host runs these for every gauge: itself for version 800, through the gauge's forwarding
// routines and the element services for version 700. The update step is the panel's heart:
// for each element in tree order it applies the failure bindings, refreshes the variables,
// calls the callbacks and maps the axes' values into what would be drawn. The loop that runs
// every gauge's update (update_gauges) is here too, so that the element walk is in line in it.
#include <cmath>
#include <cstring>

#include "frame/calibration.h"
#include "host/internal.h"

namespace host::detail {
namespace {

// ------------------------------------------------------------------------------------------------
// Values
// ------------------------------------------------------------------------------------------------
//
// Needle, Icon: one axis. Slider: x, y. Moving: x (variable only), y (variable or callback).
// Sprite: x, y, angle. Static has none; a String's value is its text (see update_element).

// The element's value from a refreshed variable: a real, or an integer token's 32-bit value.
double value_of(const SimVars::Entry* entry, const SimVar& var) {
  if (entry != nullptr && entry->integer) {
    int32_t v;
    std::memcpy(&v, &var.value, sizeof v);
    return v;
  }
  double v;
  std::memcpy(&v, &var.value, sizeof v);
  return v;
}

// The values a parked element shows (failure action FAILURE_ZERO).
void first_values(const GaugeElement* e, uint32_t kind, double v[3]) {
  v[0] = v[1] = v[2] = 0.0;
  if (kind == ELEMENT_NEEDLE) {
    auto* n = reinterpret_cast<const NeedleElement*>(e);
    if (n->calibration != nullptr && n->point_count > 0) v[0] = n->calibration[0].value;
  } else if (kind == ELEMENT_MOVING) {
    auto* m = reinterpret_cast<const MovingElement*>(e);
    v[0] = m->x_start;
    v[1] = m->y_start;
  }
}

// The failure action with an effect bound to a key in effect, or -1.
int64_t failure_action(const PanelHost::Impl& host, const GaugeElement* e) {
  if (host.failures.empty() || e->failures == nullptr) return -1;
  for (const FailureBinding* b = e->failures; b->key != 0; ++b) {
    if (b->action >= FAILURE_FREEZE && b->action <= FAILURE_NO_DRAW && host.failures.count(b->key)) {
      return b->action;
    }
  }
  return -1;
}

bool finite(double v) { return std::isfinite(v); }

// Where v lies between start (0) and end (1), clamped; a range of no length gives 0.
double strip_fraction(double v, double start, double end) {
  if (end == start) return 0.0;
  const double f = (v - start) / (end - start);
  return f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
}

// ------------------------------------------------------------------------------------------------
// Mapping values to Drawn
// ------------------------------------------------------------------------------------------------

// Each kind's mapping, after the fields every kind sets (map_common). The update step calls
// the one of the element's kind straight away; rest_frame and a failed element go through
// map_element.

#define ORVIK_INLINE [[gnu::always_inline]] inline

ORVIK_INLINE void map_common(const GaugeElement* e, Drawn& d) {
  d.visible = true;
  d.bitmap = e->bitmap;
  d.x = e->x;
  d.y = e->y;
}

// The smaller and larger of two table values, NaN losing to a number as in std::fmin and
// std::fmax; only compared against, so the sign of a zero does not matter.
ORVIK_INLINE double lesser(double a, double b) { return a != a ? b : b != b ? a : b < a ? b : a; }
ORVIK_INLINE double greater(double a, double b) { return a != a ? b : b != b ? a : b > a ? b : a; }

// calibration_angle (frame/calibration.h) worked out in line, since the update step maps a
// needle through its table at every update: the same pair chosen and the same arithmetic in
// the same order, so the angle is the same to the bit.
ORVIK_INLINE double table_angle(double value, const CalibrationPoint* table, uint32_t count) {
  if (count == 1) return table[0].angle;
  const CalibrationPoint& first = table[0];
  const CalibrationPoint& last = table[count - 1];
  const double low = lesser(first.value, last.value);
  const double high = greater(first.value, last.value);
  uint32_t pair = 0;
  if (low < value && value < high) {
    auto encloses = [value](const CalibrationPoint& a, const CalibrationPoint& b) {
      return (a.value <= value && value <= b.value) || (b.value <= value && value <= a.value);
    };
    while (pair + 2 < count && !encloses(table[pair], table[pair + 1])) ++pair;
  } else if (std::fabs(value - last.value) <= std::fabs(value - first.value)) {
    pair = count - 2;
  }
  const CalibrationPoint& a = table[pair];
  const CalibrationPoint& b = table[pair + 1];
  return (a.angle * (value - b.value) + b.angle * (a.value - value)) / (a.value - b.value);
}

ORVIK_INLINE void map_needle(const NeedleElement* n, const double v[3], Drawn& d) {
  map_common(&n->head, d);
  d.value_x = v[0];
  d.angle_deg = n->calibration != nullptr && n->point_count > 0
                    ? table_angle(v[0], n->calibration, n->point_count)
                    : v[0];
  d.visible = finite(d.angle_deg);
}

ORVIK_INLINE void map_string(const StringElement* s, Drawn& d) {
  map_common(&s->head, d);
  d.box_w = s->box_width;
  d.box_h = s->box_height;
  d.text_colour = s->text_colour;
  d.background_colour = s->background_colour;
  d.text_format = s->text_format;
}

ORVIK_INLINE void map_slider(const SliderElement* s, const double v[3], Drawn& d) {
  map_common(&s->head, d);
  d.value_x = v[0];
  d.value_y = v[1];
  d.dx = v[0] * s->scale_x;
  d.dy = v[1] * s->scale_y;
  d.x = s->head.x + d.dx;
  d.y = s->head.y + d.dy;
  d.visible = finite(d.x) && finite(d.y);
}

ORVIK_INLINE void map_icon(const IconElement* i, const double v[3], Drawn& d) {
  map_common(&i->head, d);
  d.value_x = v[0];
  // The whole part of the value picks the picture; negative shows nothing, at or above the
  // count shows the last.
  if (!finite(v[0]) || v[0] < 0.0 || i->bitmap_count == 0) {
    d.visible = false;
    return;
  }
  // From 0 up, truncating takes the whole part, and the value reaches the count just when its
  // whole part does.
  const uint32_t k = v[0] >= i->bitmap_count ? i->bitmap_count - 1
                                             : static_cast<uint32_t>(v[0]);
  d.bitmap = i->head.bitmap + static_cast<int32_t>(k);
}

ORVIK_INLINE void map_moving(const MovingElement* m, const double v[3], Drawn& d) {
  map_common(&m->head, d);
  d.value_x = v[0];
  d.value_y = v[1];
  d.strip_x = strip_fraction(v[0], m->x_start, m->x_end);
  d.strip_y = strip_fraction(v[1], m->y_start, m->y_end);
  d.visible = finite(d.strip_x) && finite(d.strip_y);
}

ORVIK_INLINE void map_sprite(const SpriteElement* s, const double v[3], Drawn& d) {
  map_common(&s->head, d);
  d.value_x = v[0];
  d.value_y = v[1];
  d.value_angle = v[2];
  // A sprite's own axes point right and up, as its counter-clockwise turn does: a positive
  // vertical value moves the image up. So the attitude sphere, whose pitch reads positive nose
  // down, shows more ground as the nose drops, with the flight director's bar (a Slider, moved
  // down by a positive value) on the same side of the symbol as the command.
  d.dx = v[0] * s->scale_x;
  d.dy = -v[1] * s->scale_y;
  d.x = s->head.offset_x + d.dx;
  d.y = s->head.offset_y + d.dy;
  d.angle_deg = v[2] * s->scale_angle;
  d.texture_scale_x = s->texture_scale_x;
  d.texture_scale_y = s->texture_scale_y;
  d.visible = finite(d.x) && finite(d.y) && finite(d.angle_deg);
}

void map_element(const GaugeElement* e, const double v[3], Drawn& d) {
  switch (d.kind) {
    case ELEMENT_NEEDLE: map_needle(reinterpret_cast<const NeedleElement*>(e), v, d); break;
    case ELEMENT_STRING: map_string(reinterpret_cast<const StringElement*>(e), d); break;
    case ELEMENT_SLIDER: map_slider(reinterpret_cast<const SliderElement*>(e), v, d); break;
    case ELEMENT_ICON: map_icon(reinterpret_cast<const IconElement*>(e), v, d); break;
    case ELEMENT_MOVING: map_moving(reinterpret_cast<const MovingElement*>(e), v, d); break;
    case ELEMENT_SPRITE: map_sprite(reinterpret_cast<const SpriteElement*>(e), v, d); break;
    default: map_common(e, d); break;  // Static
  }
}

ORVIK_INLINE double call(Gauge::Impl& g, ElementCallback callback, GaugeElement* e) {
  ++*g.callbacks;
  return callback(e);
}

// One of the element's variables refreshed through its cache. The store is looked up again
// only when the record's token or the store's generation changed; otherwise this is two
// copies.
ORVIK_INLINE const SimVars::Entry* refresh_var(PanelHost::Impl& host, SimVar& var,
                                               Gauge::Impl::VarCache& c) {
  if (c.token != var.token || c.generation != Access::generation(host.vars)) [[unlikely]] {
    return read_var(host, var, c);
  }
  const SimVars::Entry* entry = c.entry;
  std::memcpy(&var.previous, &var.value, sizeof var.previous);
  if (entry == nullptr) {
    std::memset(&var.value, 0, sizeof var.value);
  } else {
    var.value = entry->value;
  }
  return entry;
}

// The value of one axis this update: its callback's, else its refreshed variable's, else what
// it took last. `entry` is what the variable's refresh read.
ORVIK_INLINE double axis_value(Gauge::Impl& g, GaugeElement* e, ElementCallback callback,
                               const SimVar& var, const SimVars::Entry* entry, double last) {
  if (callback != nullptr) return call(g, callback, e);
  if (var.token != 0) return value_of(entry, var);
  return last;
}

ORVIK_INLINE const SimVars::Entry* refresh_if_set(PanelHost::Impl& host, SimVar& var,
                                                  Gauge::Impl::VarCache& cache) {
  return var.token != 0 ? refresh_var(host, var, cache) : nullptr;
}

// The axes' values of an element that has them, into `kept`: every variable of the element is
// refreshed before any of its callbacks runs, since a callback reads them. A String's value is
// its text (update_text); its variables are there for its callback to read.
// Needle and Icon: one axis, from the callback or the variable.
template <typename OneAxis>
ORVIK_INLINE void take_one_axis(PanelHost::Impl& host, Gauge::Impl& g, OneAxis* element,
                                Gauge::Impl::Axes& kept) {
  const SimVars::Entry* entry = refresh_if_set(host, element->var, kept.var[0]);
  kept.value[0] =
      axis_value(g, &element->head, element->callback, element->var, entry, kept.value[0]);
}

ORVIK_INLINE void take_slider(PanelHost::Impl& host, Gauge::Impl& g, SliderElement* s,
                              Gauge::Impl::Axes& kept) {
  const SimVars::Entry* x = refresh_if_set(host, s->var_x, kept.var[0]);
  const SimVars::Entry* y = refresh_if_set(host, s->var_y, kept.var[1]);
  kept.value[0] = axis_value(g, &s->head, s->callback_x, s->var_x, x, kept.value[0]);
  kept.value[1] = axis_value(g, &s->head, s->callback_y, s->var_y, y, kept.value[1]);
}

ORVIK_INLINE void take_moving(PanelHost::Impl& host, Gauge::Impl& g, MovingElement* m,
                              Gauge::Impl::Axes& kept) {
  const SimVars::Entry* x = refresh_if_set(host, m->var_x, kept.var[0]);
  const SimVars::Entry* y = refresh_if_set(host, m->var_y, kept.var[1]);
  kept.value[0] = axis_value(g, &m->head, nullptr, m->var_x, x, kept.value[0]);
  kept.value[1] = axis_value(g, &m->head, m->callback, m->var_y, y, kept.value[1]);
}

ORVIK_INLINE void take_sprite(PanelHost::Impl& host, Gauge::Impl& g, SpriteElement* s,
                              Gauge::Impl::Axes& kept) {
  const SimVars::Entry* x = refresh_if_set(host, s->var_x, kept.var[0]);
  const SimVars::Entry* y = refresh_if_set(host, s->var_y, kept.var[1]);
  const SimVars::Entry* turn = refresh_if_set(host, s->var_angle, kept.var[2]);
  kept.value[0] = axis_value(g, &s->head, s->callback_x, s->var_x, x, kept.value[0]);
  kept.value[1] = axis_value(g, &s->head, s->callback_y, s->var_y, y, kept.value[1]);
  kept.value[2] = axis_value(g, &s->head, s->callback_angle, s->var_angle, turn, kept.value[2]);
}

ORVIK_INLINE void take_string_vars(PanelHost::Impl& host, StringElement* s,
                                   Gauge::Impl::Axes& kept) {
  for (int v = 0; v < 3; ++v) refresh_if_set(host, s->var[v], kept.var[v]);
}

// A String's text: what its callback wrote into the buffer, at most its length.
ORVIK_INLINE void update_text(Gauge::Impl& g, StringElement* s, std::size_t index, Drawn& d) {
  const char* buffer = g.text[index].get();
  if (s->callback != nullptr) d.value_x = call(g, s->callback, &s->head);
  d.text.assign(buffer, strnlen(buffer, s->length));
}

// The update step of one element that is not a picture, as it goes with no failure active:
// its variables refreshed, its callbacks called, its values mapped into its Drawn.
ORVIK_INLINE void update_live(PanelHost::Impl& host, Gauge::Impl& g, Gauge::Impl::Live& live,
                              Drawn& d) {
  GaugeElement* e = live.element;
  Gauge::Impl::Axes& kept = live.kept;
  switch (d.kind) {
    case ELEMENT_NEEDLE: {
      auto* n = reinterpret_cast<NeedleElement*>(e);
      take_one_axis(host, g, n, kept);
      return map_needle(n, kept.value, d);
    }
    case ELEMENT_ICON: {
      auto* icon = reinterpret_cast<IconElement*>(e);
      take_one_axis(host, g, icon, kept);
      return map_icon(icon, kept.value, d);
    }
    case ELEMENT_SLIDER: {
      auto* s = reinterpret_cast<SliderElement*>(e);
      take_slider(host, g, s, kept);
      return map_slider(s, kept.value, d);
    }
    case ELEMENT_MOVING: {
      auto* m = reinterpret_cast<MovingElement*>(e);
      take_moving(host, g, m, kept);
      return map_moving(m, kept.value, d);
    }
    case ELEMENT_SPRITE: {
      auto* s = reinterpret_cast<SpriteElement*>(e);
      take_sprite(host, g, s, kept);
      return map_sprite(s, kept.value, d);
    }
    case ELEMENT_STRING: {
      auto* s = reinterpret_cast<StringElement*>(e);
      take_string_vars(host, s, kept);
      map_string(s, d);
      return update_text(g, s, live.index, d);
    }
    default:
      __builtin_unreachable();  // only pictures are not live (rest_frame)
  }
}

// The update step for an element whose failure list binds a key while some failure is active:
// the first binding with an effect whose key is in effect decides what it shows (panel_host.h,
// "Failure actions"). `own` is the element's values, null for a picture. Variables and
// callbacks run as in an unfailed update; a parked element is then mapped again at its first
// values. Out of line: a powered panel the user has failed nothing on has no key in effect.
[[gnu::noinline]] void update_failing(PanelHost::Impl& host, Gauge::Impl& g, std::size_t index,
                                      Gauge::Impl::Live* own, Drawn& d) {
  GaugeElement* e = g.elements[index];
  const int64_t action = failure_action(host, e);
  if (action == FAILURE_FREEZE) return;
  if (own != nullptr) {
    update_live(host, g, *own, d);
  } else {
    map_common(e, d);
  }
  if (action == FAILURE_ZERO) {
    double shown[3];
    first_values(e, d.kind, shown);
    map_element(e, shown, d);
    if (d.kind == ELEMENT_STRING) d.text.clear();
  }
  if (action == FAILURE_NO_DRAW) d.visible = false;
}

// The update step of the elements from tree index `first` on, pictures included, into `out`;
// `live` is the first of g.live at or after `first`.
[[gnu::noinline]] void update_from(PanelHost::Impl& host, Gauge::Impl& g, std::size_t first,
                                   Gauge::Impl::Live* live, Drawn* out) {
  GaugeElement* const* elements = g.elements.data();
  const std::size_t count = g.elements.size();
  for (std::size_t i = first; i < count; ++i) {
    GaugeElement* e = elements[i];
    Drawn& d = out[i];
    Gauge::Impl::Live* own = d.kind != ELEMENT_STATIC ? live++ : nullptr;
    if (e->failures != nullptr && !host.failures.empty()) {
      update_failing(host, g, i, own, d);
    } else if (own != nullptr) {
      update_live(host, g, *own, d);
    } else {
      map_common(e, d);
    }
  }
  // Pictures a failure may have parked or hidden are mapped afresh at the next update.
  g.pictures_current = host.failures.empty();
}

// The update step of every element, in tree order, into `out` (one Drawn per element): the
// failure bindings, the variables, the callbacks, and the values mapped into what is drawn.
// A background or bezel has no value, only its picture, which its module does not change
// after installing: while no failure is active it keeps the Drawn it was given, and the step
// visits only the elements that have values. A failure made active from inside the step (an
// event model's doing) sends the rest of the tree through the full walk.
ORVIK_INLINE void update_elements(PanelHost::Impl& host, Gauge::Impl& g, Drawn* out) {
  if (!g.pictures_current || !host.failures.empty()) [[unlikely]] {
    return update_from(host, g, 0, g.live.data(), out);
  }
  Gauge::Impl::Live* const end = g.live.data() + g.live.size();
  for (Gauge::Impl::Live* live = g.live.data(); live != end; ++live) {
    if (!host.failures.empty()) [[unlikely]] return update_from(host, g, live->index, live, out);
    // The next element's records are fetched while this one's are worked on.
    if (live + 1 != end) {
      __builtin_prefetch(&out[live[1].index]);
      __builtin_prefetch(live[1].element);
    }
    update_live(host, g, *live, out[live->index]);
  }
}

// Copies what an update changes from the frame into the published Drawn: the fields the
// element's kind maps (map_element). The element, kind, depth and font are the same in both
// from rest_frame on, and so is every field that the element's kind does not set; the text
// changes only in a String. Copying field by field keeps the String buffers of both and copies
// no other text.
ORVIK_INLINE void publish(Drawn& to, const Drawn& from) {
  static_assert(sizeof(Drawn) == (sizeof(void*) == 8 ? 200 : 176),
                "Drawn has changed: publish every field an update may change");
  to.visible = from.visible;
  to.bitmap = from.bitmap;
  to.x = from.x;
  to.y = from.y;
  switch (from.kind) {
    case ELEMENT_STATIC:
      return;
    case ELEMENT_NEEDLE:
      to.value_x = from.value_x;
      to.angle_deg = from.angle_deg;
      return;
    case ELEMENT_ICON:
      to.value_x = from.value_x;
      return;
    case ELEMENT_STRING:
      to.value_x = from.value_x;
      to.box_w = from.box_w;
      to.box_h = from.box_h;
      to.text_colour = from.text_colour;
      to.background_colour = from.background_colour;
      to.text_format = from.text_format;
      to.text = from.text;
      return;
    default:  // Slider, Moving, Sprite
      to.value_x = from.value_x;
      to.value_y = from.value_y;
      to.value_angle = from.value_angle;
      to.angle_deg = from.angle_deg;
      to.dx = from.dx;
      to.dy = from.dy;
      to.strip_x = from.strip_x;
      to.strip_y = from.strip_y;
      to.texture_scale_x = from.texture_scale_x;
      to.texture_scale_y = from.texture_scale_y;
      return;
  }
}

// Every step records itself and refuses re-entry from inside itself.
struct Stepping {
  Gauge::Impl& g;
  Stepping(Gauge::Impl& gauge, uint32_t service, uint32_t arg) : g(gauge) {
    // An update step is held back; the draw step after it makes the pair a count.
    if (service == SLOT_ELEMENTS_UPDATE && !g.pending_update) {
      g.pending_update = true;
    } else if (service == SLOT_ELEMENTS_DRAW && g.pending_update) {
      g.pending_update = false;
      ++g.pending_pairs;
    } else {
      flush_steps(g);
      g.steps.add({service, arg});
    }
    g.stepping = true;
  }
  ~Stepping() { g.stepping = false; }
};

// Brings the frame up to what the host's own update computed into the published list.
void catch_up_frame(Gauge::Impl& g) {
  if (g.latest != Gauge::Impl::Latest::drawn) return;
  for (std::size_t i = 0; i < g.frame.size(); ++i) publish(g.frame[i], g.drawn[i]);
  g.latest = Gauge::Impl::Latest::both;
}

}  // namespace

void fill_calibration(const NeedleElement& needle) {
  CalibrationPoint* table = needle.calibration;
  if (table == nullptr) return;
  double previous = 0.0;
  for (uint32_t i = 0; i < needle.point_count; ++i) {
    const double direction = direction_deg(static_cast<double>(table[i].x) - needle.head.x,
                                           static_cast<double>(table[i].y) - needle.head.y);
    if (i == 0) {
      table[i].angle = direction;
    } else {
      double turn = direction - previous;  // clockwise, in [0, 360)
      if (turn < 0.0) turn += 360.0;
      if (turn >= 360.0) turn -= 360.0;
      table[i].angle = table[i - 1].angle + turn;
    }
    previous = direction;
  }
}

void rest_frame(Gauge::Impl& g) {
  g.frame.assign(g.elements.size(), Drawn{});
  for (std::size_t i = 0; i < g.elements.size(); ++i) {
    const GaugeElement* e = g.elements[i];
    Drawn& d = g.frame[i];
    d.element = e;
    d.kind = e->kind;
    d.depth = g.depth[i];
    const double zero[3] = {0, 0, 0};
    map_element(e, zero, d);
    if (e->kind == ELEMENT_STRING) {
      auto* s = reinterpret_cast<const StringElement*>(e);
      d.font.assign(s->font_face, strnlen(s->font_face, sizeof s->font_face));
    }
  }
  g.live.clear();
  for (std::size_t i = 0; i < g.elements.size(); ++i) {
    if (g.elements[i]->kind != ELEMENT_STATIC) {
      g.live.push_back({.element = g.elements[i], .index = static_cast<uint32_t>(i), .kept = {}});
    }
  }
  g.pictures_current = true;
  g.drawn = g.frame;
  g.latest = Gauge::Impl::Latest::both;
}

uint32_t step_query(Gauge::Impl& g) {
  Stepping s(g, SLOT_ELEMENTS_QUERY, 0);
  return static_cast<uint32_t>(g.elements.size());
}

uint32_t step_install(Gauge::Impl& g, uint32_t arg) {
  Stepping s(g, SLOT_ELEMENTS_INSTALL, arg);
  for (GaugeElement* e : g.elements) {
    if (e->kind == ELEMENT_NEEDLE) fill_calibration(*reinterpret_cast<NeedleElement*>(e));
  }
  return 1;
}

uint32_t step_init(Gauge::Impl& g) {
  Stepping s(g, SLOT_ELEMENTS_INIT, 0);
  rest_frame(g);
  return 1;
}

namespace {

// The update step's work into the frame, and the draw step's publishing of it: out of line,
// so that the steps of a gauge with nothing to compute stay short.
[[gnu::noinline]] void compute_frame(PanelHost::Impl& host, Gauge::Impl& g) {
  update_elements(host, g, g.frame.data());
  g.latest = Gauge::Impl::Latest::frame;
}

[[gnu::noinline]] void publish_frame(Gauge::Impl& g) {
  if (g.drawn.empty()) {
    g.drawn = g.frame;  // after a kill step
  } else {
    Drawn* to = g.drawn.data();
    const Drawn* from = g.frame.data();
    const std::size_t count = g.frame.size();
    for (std::size_t i = 0; i < count; ++i) publish(to[i], from[i]);
  }
  g.latest = Gauge::Impl::Latest::both;
}

}  // namespace

uint32_t step_update(PanelHost::Impl& host, Gauge::Impl& g) {
  Stepping s(g, SLOT_ELEMENTS_UPDATE, 0);
  catch_up_frame(g);  // a frozen element keeps what it showed last
  // A gauge of pictures alone, all unfailed, has nothing new to compute: its frame stays as
  // it was, and so does which list is the newer.
  if (!g.live.empty() || !g.pictures_current || !host.failures.empty()) compute_frame(host, g);
  return 1;
}

uint32_t step_generate(Gauge::Impl& g, uint32_t arg) {
  Stepping s(g, SLOT_ELEMENTS_GENERATE, arg);  // nothing to generate without a renderer
  return 1;
}

uint32_t step_draw(Gauge::Impl& g) {
  Stepping s(g, SLOT_ELEMENTS_DRAW, 0);
  // Only a frame newer than the published list has anything to publish; with the published
  // list the newer, the frame still lags it afterwards.
  if (g.latest == Gauge::Impl::Latest::frame) publish_frame(g);
  return 1;
}

void update_gauges(PanelHost::Impl& host) {
  Gauge::Impl* const* const end = host.running.data() + host.running.size();
  for (Gauge::Impl* const* running = host.running.data(); running != end; ++running) {
    Gauge::Impl& g = **running;
    // The next gauge's state, and the header with its callback, are fetched meanwhile.
    if (running + 1 != end) {
      const char* next = reinterpret_cast<const char*>(running[1]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
      __builtin_prefetch(&running[1]->header.callback);
    }
    if (!g.attached) [[unlikely]] {
      g.attached = true;
      notify(g, NOTIFY_ATTACH, 0);
    }
    // NOTIFY_UPDATE first, so that the elements show what the gauge's own update logic
    // computed in the same update.
    notify(g, NOTIFY_UPDATE, 0);
    const GaugeHeader& h = g.header;
    if (h.version == 700 && (h.update != nullptr || h.draw != nullptr)) {
      // The gauge's own update and draw routines, each calling back into the element
      // services for this instance; a missing one is the host's own step.
      Gauge::Impl* outer = host.calling;
      host.calling = &g;
      if (h.update != nullptr) {
        h.update();
      } else {
        step_update(host, g);
      }
      if (h.draw != nullptr) {
        h.draw();
      } else {
        step_draw(g);
      }
      host.calling = outer;
    } else if (g.latest == Gauge::Impl::Latest::frame || g.pending_update || g.drawn.empty())
        [[unlikely]] {
      // The published list must hold the last draw step's values for a frozen element to
      // keep; after a kill step, or an update step whose draw has not come, it does not.
      step_update(host, g);
      step_draw(g);
    } else {
      // The host's own update and draw steps back to back, computed straight into the
      // published list, and counted as one pair, recorded when the steps are next read or
      // added to.
      g.stepping = true;
      update_elements(host, g, g.drawn.data());
      g.latest = Gauge::Impl::Latest::drawn;
      g.stepping = false;
      ++g.pending_pairs;
    }
  }
}

void flush_steps(Gauge::Impl& g) {
  uint64_t pairs = g.pending_pairs;
  const bool update = g.pending_update;
  if (pairs == 0 && !update) return;
  g.pending_pairs = 0;
  g.pending_update = false;
  // More pairs than the record keeps: the older ones would only be dropped again, and what
  // stays must be the newest without a gap, so the record starts afresh with enough of them.
  const uint64_t enough = g.steps.capacity() / 2 + 1;
  if (pairs > enough) {
    g.steps.clear();
    pairs = enough;
  }
  for (uint64_t i = 0; i < pairs; ++i) {
    g.steps.add({SLOT_ELEMENTS_UPDATE, 0});
    g.steps.add({SLOT_ELEMENTS_DRAW, 0});
  }
  if (update) g.steps.add({SLOT_ELEMENTS_UPDATE, 0});  // the newest, its draw still to come
}

uint32_t step_kill(Gauge::Impl& g) {
  Stepping s(g, SLOT_ELEMENTS_KILL, 0);
  catch_up_frame(g);  // the next draw step publishes the frame whole
  g.drawn.clear();    // nothing on the panel until a later draw step
  g.latest = Gauge::Impl::Latest::frame;
  return 1;
}

}  // namespace host::detail
