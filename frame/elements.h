// elements.h — constexpr builders that keep a gauge's data close to its description.
//
// A gauge file writes each element in a line or two:
//
//   NeedleElement airspeed_pointer = needle(
//       {.bitmap = 1020, .at = {148, 150}, .pivot = {40, 13}, .flags = 0x4083,
//        .gauge = &airspeed_gauge, .children = airspeed_pointer_children.items,
//        .failures = airspeed_pointer_failures},
//       {.token = 61, .table = airspeed_table_a});
//
// `Look` holds the element head's fields (the same for every kind); the second argument holds
// the kind's own fields. Host words stay 0. Tables whose data makes a promise are built by
// consteval functions that refuse to compile when the promise is broken: a calibration table
// must rise or fall strictly, a mouse list must open with the whole-gauge parent and close every
// parent, a child row has an event or a handler but not both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/gauge.h"

// ================================================================================================
// Element head
// ================================================================================================

struct Px {
  int32_t x;
  int32_t y;
};

struct Look {
  int32_t bitmap = 0;
  Px at = {0, 0};     // position
  Px pivot = {0, 0};  // head offset: Needle pivot in its bitmap, Sprite centre of turn
  uint32_t flags = 0;  // image flags
  uint32_t special = 0;
  GaugeHeader* gauge = nullptr;
  GaugeElement* const* children = nullptr;
  FailureBinding* failures = nullptr;
};

constexpr GaugeElement element_head(ElementKind kind, const Look& look) {
  GaugeElement head{};
  head.kind = kind;
  head.bitmap = look.bitmap;
  head.x = look.at.x;
  head.y = look.at.y;
  head.offset_x = look.pivot.x;
  head.offset_y = look.pivot.y;
  head.gauge = look.gauge;
  head.children = look.children;
  head.failures = look.failures;
  head.image_flags = look.flags;
  head.special_flags = look.special;
  return head;
}

constexpr SimVar sim_var(uint32_t token) {
  SimVar var{};
  var.token = token;
  return var;
}

// A NULL-terminated array of element addresses: children(a, b) for the child list of an
// element, children(background) for a gauge's element list.
template <std::size_t N>
struct ElementList {
  GaugeElement* items[N + 1];
};

template <typename... Elements>
constexpr ElementList<sizeof...(Elements)> children(Elements&... elements) {
  return {{&elements.head..., nullptr}};
}

// ================================================================================================
// Calibration tables
// ================================================================================================

template <std::size_t N>
struct CalibrationTable {
  CalibrationPoint points[N];
};

// What a Needle stores of its table: the first row and the count.
struct CalibrationRef {
  CalibrationPoint* points = nullptr;
  uint32_t count = 0;

  constexpr CalibrationRef() = default;
  template <std::size_t N>
  constexpr CalibrationRef(CalibrationTable<N>& table) : points(table.points), count(N) {}
};

void calibration_values_not_strictly_monotonic();  // never defined: a compile-time refusal
void mouse_list_malformed();                       // likewise

// One row of a table as written: the dial point and the value.
struct CalibrationRow {
  int32_t x;
  int32_t y;
  double value;
};

// Rows {x, y, value}, in stored order; the angles start at 0 for the host to fill.
template <std::size_t N>
consteval CalibrationTable<N> calibration(const CalibrationRow (&rows)[N]) {
  static_assert(N >= 2, "a calibration table has at least two points");
  CalibrationTable<N> table{};
  const bool rising = rows[1].value > rows[0].value;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0 && (rising ? !(rows[i].value > rows[i - 1].value)
                         : !(rows[i].value < rows[i - 1].value))) {
      calibration_values_not_strictly_monotonic();
    }
    table.points[i] = {rows[i].x, rows[i].y, rows[i].value, 0.0};
  }
  return table;
}

// ================================================================================================
// The seven kinds
// ================================================================================================

constexpr StaticElement static_image(const Look& look) {
  StaticElement e{};
  e.head = element_head(ELEMENT_STATIC, look);
  return e;
}

struct NeedleSource {
  uint32_t token = 0;
  CalibrationRef table = {};
  ElementCallback callback = nullptr;
};

constexpr NeedleElement needle(const Look& look, const NeedleSource& source) {
  NeedleElement e{};
  e.head = element_head(ELEMENT_NEEDLE, look);
  e.var = sim_var(source.token);
  e.calibration = source.table.points;
  e.point_count = source.table.count;
  e.callback = source.callback;
  return e;
}

// Text readouts: every String in the panel draws "Quartz", weight 400, character set 1.
struct StringSource {
  uint32_t tokens[3] = {0, 0, 0};
  Px box = {0, 0};  // width, height in pixels
  uint32_t colour = 0;  // 0x00BBGGRR
  uint32_t background = 0;
  uint32_t highlight = 0;
  uint32_t format = TEXT_CENTRE | TEXT_VCENTRE | TEXT_SINGLE_LINE;
  uint32_t length = 0;  // characters shown
  const int32_t* highlight_rows = nullptr;
  ElementCallback callback = nullptr;
};

constexpr StringElement text_readout(Look look, const StringSource& source) {
  look.bitmap = -1;
  StringElement e{};
  e.head = element_head(ELEMENT_STRING, look);
  for (int i = 0; i < 3; ++i) e.var[i] = sim_var(source.tokens[i]);
  e.box_width = source.box.x;
  e.box_height = source.box.y;
  e.text_colour = source.colour;
  e.background_colour = source.background;
  e.highlight_colour = source.highlight;
  const char face[] = "Quartz";
  for (std::size_t i = 0; i < sizeof face; ++i) e.font_face[i] = face[i];
  e.font_weight = 400;
  e.charset = 1;
  e.text_format = source.format;
  e.length = source.length;
  e.highlight_rows = source.highlight_rows;
  e.callback = source.callback;
  return e;
}

struct SliderSource {
  uint32_t x_token = 0;
  double x_scale = 0.0;
  ElementCallback x_callback = nullptr;
  uint32_t y_token = 0;
  double y_scale = 0.0;
  ElementCallback y_callback = nullptr;
};

constexpr SliderElement slider(const Look& look, const SliderSource& source) {
  SliderElement e{};
  e.head = element_head(ELEMENT_SLIDER, look);
  e.var_x = sim_var(source.x_token);
  e.scale_x = source.x_scale;
  e.callback_x = source.x_callback;
  e.var_y = sim_var(source.y_token);
  e.scale_y = source.y_scale;
  e.callback_y = source.y_callback;
  return e;
}

struct IconSource {
  uint32_t token = 0;
  uint32_t count = 1;  // pictures: bitmap .. bitmap + count - 1
  double factor = 1.0;
  ElementCallback callback = nullptr;
};

constexpr IconElement icon(const Look& look, const IconSource& source) {
  IconElement e{};
  e.head = element_head(ELEMENT_ICON, look);
  e.var = sim_var(source.token);
  e.factor = source.factor;
  e.bitmap_count = source.count;
  e.callback = source.callback;
  return e;
}

struct Range {
  double start = 0.0;
  double end = 0.0;
};

struct MovingSource {
  uint32_t x_token = 0;
  Range x = {};
  uint32_t y_token = 0;
  Range y = {};
  ElementCallback callback = nullptr;  // gives the y value
};

// A strip (bitmap) behind its mask (bitmap + 1).
constexpr MovingElement moving(const Look& look, const MovingSource& source) {
  MovingElement e{};
  e.head = element_head(ELEMENT_MOVING, look);
  e.var_x = sim_var(source.x_token);
  e.x_start = source.x.start;
  e.x_end = source.x.end;
  e.var_y = sim_var(source.y_token);
  e.y_start = source.y.start;
  e.y_end = source.y.end;
  e.callback = source.callback;
  return e;
}

struct SpriteSource {
  uint32_t x_token = 0;
  double x_scale = 0.0;
  ElementCallback x_callback = nullptr;
  uint32_t y_token = 0;
  double y_scale = 0.0;
  ElementCallback y_callback = nullptr;
  uint32_t angle_token = 0;
  double angle_scale = 0.0;
  ElementCallback angle_callback = nullptr;
  float texture_x = 1.0f;
  float texture_y = 1.0f;
};

// An image (bitmap) behind its mask (bitmap + 1); the pivot is the mask's centre.
constexpr SpriteElement sprite(const Look& look, const SpriteSource& source) {
  SpriteElement e{};
  e.head = element_head(ELEMENT_SPRITE, look);
  e.var_x = sim_var(source.x_token);
  e.scale_x = source.x_scale;
  e.callback_x = source.x_callback;
  e.var_y = sim_var(source.y_token);
  e.scale_y = source.y_scale;
  e.callback_y = source.y_callback;
  e.var_angle = sim_var(source.angle_token);
  e.scale_angle = source.angle_scale;
  e.callback_angle = source.angle_callback;
  e.texture_scale_x = source.texture_x;
  e.texture_scale_y = source.texture_y;
  return e;
}

// ================================================================================================
// Mouse lists
// ================================================================================================

struct Box {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

// One row as a gauge file writes it: the record, and whether the row was written with a
// handler. The flag lets the compile-time check tell an event row from a handler row without
// comparing a function's address with null, which a sanitizing build will not fold.
struct MouseRow {
  MouseRect rect;
  bool handler_row = false;
  constexpr operator MouseRect() const { return rect; }
};

constexpr MouseRow parent_area(Box box, uint32_t help_id = 0) {
  return {{MOUSE_ROW_PARENT, box.x, box.y, box.w, box.h, CURSOR_NONE, help_id, 0, 0, nullptr, 0}};
}

// A child row whose click makes the host send `event_id`.
constexpr MouseRow child_event(Box box, int32_t cursor, uint32_t flags, uint32_t event_id) {
  return {{MOUSE_ROW_CHILD, box.x, box.y, box.w, box.h, cursor, 0, flags, event_id, nullptr, 0}};
}

// A child row whose click calls the module's `handler`.
constexpr MouseRow child_area(Box box, int32_t cursor, uint32_t flags, MouseHandler handler) {
  return {{MOUSE_ROW_CHILD, box.x, box.y, box.w, box.h, cursor, 0, flags, 0, handler, 0}, true};
}

constexpr MouseRow end_parent() {
  return {{MOUSE_ROW_END_PARENT, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0}};
}
constexpr MouseRow end_list() { return {{MOUSE_ROW_END_LIST, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0}}; }

template <std::size_t N>
struct MouseList {
  MouseRect rows[N];
};

// Rows as written; refuses a list that does not open with the whole-gauge parent, that nests
// parents more than two deep, leaves a parent open, ends before its last row, or has a child
// row outside a parent or with both (or neither) an event and a handler.
template <std::size_t N>
consteval MouseList<N> mouse_list(const MouseRow (&rows)[N]) {
  MouseList<N> list{};
  const MouseRect& top = rows[0].rect;
  if (N < 3 || top.kind != MOUSE_ROW_PARENT || top.x != 0 || top.y != 0 || top.w != 0 ||
      top.h != 0) {
    mouse_list_malformed();
  }
  int depth = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const MouseRect& row = rows[i].rect;
    const bool last = i + 1 == N;
    switch (row.kind) {
      case MOUSE_ROW_PARENT:
        if (++depth > 2) mouse_list_malformed();
        break;
      case MOUSE_ROW_END_PARENT:
        if (--depth < 0) mouse_list_malformed();
        break;
      case MOUSE_ROW_CHILD:
        if (depth == 0 || (row.event_id != 0) == rows[i].handler_row ||
            (row.mouse_flags & MOUSE_CLICK) == 0) {
          mouse_list_malformed();
        }
        break;
      case MOUSE_ROW_END_LIST:
        if (!last || depth != 0) mouse_list_malformed();
        break;
      default:
        mouse_list_malformed();
    }
    if (last && row.kind != MOUSE_ROW_END_LIST) mouse_list_malformed();
    list.rows[i] = row;
  }
  return list;
}

// ================================================================================================
// Gauge header
// ================================================================================================

struct GaugeRoutines {
  GaugeRoutine query = nullptr;
  GaugeRoutineArg install = nullptr;
  GaugeRoutine init = nullptr;
  GaugeRoutine update = nullptr;
  GaugeRoutineArg generate = nullptr;
  GaugeRoutine draw = nullptr;
  GaugeRoutine kill = nullptr;
};

struct Gauge {
  uint32_t version = 800;
  const char* name = nullptr;
  uint32_t width_mm = 0;
  GaugeElement* const* elements = nullptr;  // children(background).items
  MouseRect* mouse = nullptr;
  GaugeCallback callback = nullptr;
  GaugeRoutines routines = {};  // version 700 only
};

constexpr GaugeHeader gauge_header(const Gauge& g) {
  GaugeHeader h{};
  h.version = g.version;
  h.name = g.name;
  h.elements = g.elements;
  h.query = g.routines.query;
  h.install = g.routines.install;
  h.init = g.routines.init;
  h.update = g.routines.update;
  h.generate = g.routines.generate;
  h.draw = g.routines.draw;
  h.kill = g.routines.kill;
  h.default_width_mm = g.width_mm;
  h.mouse = g.mouse;
  h.callback = g.callback;
  return h;
}
