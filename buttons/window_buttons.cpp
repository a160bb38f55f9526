// window_buttons.cpp — "Button01" to "Button31", the panel window buttons.
//
// Thirty-one small push buttons that a panel places wherever it needs to open, close or toggle
// other panel windows. They are alike but for their default picture; what a button does, which
// picture it shows and which tooltip it gives come from its instance's parameter string:
//
//   o<window>  opens the window on a click        (every o key, in order)
//   c<window>  closes it                          (every c key, in order)
//   t<window>  toggles it                         (every t key, in order)
//   p<n>       sends |n| step events, 0: one      (the first p key)
//   b<id>      shows bitmap id instead            (the first b key, at install)
//   h<help>    gives this tooltip                 (the first h key, at install)
//
// A window is a name from the window table or a number; a tooltip a name from the tooltip
// table or a number of at least 0xA000. "/", "#" and "'" each start a comment that runs to the
// end of the text. One click does all opens, then all closes, then all toggles, then the p
// events, whatever their order in the text; a button with no parameter string, or an empty
// one, toggles the main panel (window 0).
//
// One template describes every button: N (1 to 31) picks the default bitmap and the records a
// button's callbacks work on. The host has no per-instance storage for the module, so each
// button keeps the parameter string that its gauge callback saw last (button_param_slot) for
// its mouse handler, which gets no header.
//
// Contents
//   1. Default pictures
//   2. The button's records, and the mouse handler beside its mouse row
//   3. Callbacks: gauge callback, version-700 routines
//   4. Parameter keys
#include <cstddef>
#include <cstdint>
#include <utility>

#include "buttons/buttons.h"
#include "frame/elements.h"
#include "frame/host_services.h"
#include "frame/keyword.h"

template <int N> void GAUGE_CALL button_cb(GaugeHeader* header, uint32_t code, uintptr_t extra);
template <int N> uint32_t GAUGE_CALL button_query();
template <int N> uint32_t GAUGE_CALL button_install(uint32_t arg);
template <int N> uint32_t GAUGE_CALL button_init();
template <int N> uint32_t GAUGE_CALL button_update();
template <int N> uint32_t GAUGE_CALL button_generate(uint32_t arg);
template <int N> uint32_t GAUGE_CALL button_draw();
template <int N> uint32_t GAUGE_CALL button_kill();

static void apply_button_look(GaugeHeader* header);
static int run_button_keys(const char* text);

// ================================================================================================
// 1. Default pictures
// ================================================================================================

// Bitmaps 10 to 310 in steps of 10, 19 × 19 pixels; the face inside the bevel is the click
// area. The b key may pick any of them.
constexpr int32_t BUTTON_BITMAP_FIRST = 10;
constexpr int32_t BUTTON_BITMAP_LAST = 310;
constexpr int32_t BUTTON_BITMAP_STEP = 10;

struct ButtonDefault {
  const char* name;
  int32_t bitmap;
};

// The default bitmap of each button, in the three columns of the instrument's table. Bitmap 80
// is nobody's default; Button09 and Button10 share 70.
constexpr int BUTTON_ROWS = 11;
constexpr ButtonDefault button_defaults[BUTTON_ROWS][3] = {
    {{"Button01", 10},  {"Button12", 120}, {"Button23", 230}},
    {{"Button02", 20},  {"Button13", 130}, {"Button24", 240}},
    {{"Button03", 30},  {"Button14", 140}, {"Button25", 250}},
    {{"Button04", 40},  {"Button15", 150}, {"Button26", 260}},
    {{"Button05", 50},  {"Button16", 160}, {"Button27", 270}},
    {{"Button06", 60},  {"Button17", 170}, {"Button28", 280}},
    {{"Button07", 90},  {"Button18", 180}, {"Button29", 290}},
    {{"Button08", 100}, {"Button19", 190}, {"Button30", 300}},
    {{"Button09", 70},  {"Button20", 200}, {"Button31", 310}},
    {{"Button10", 70},  {"Button21", 210}, {nullptr, 0}},
    {{"Button11", 110}, {"Button22", 220}, {nullptr, 0}},
};

// Button n reads down the columns: Button01 to Button11, Button12 to Button22, then the rest.
constexpr const ButtonDefault& button_default(int n) {
  return button_defaults[(n - 1) % BUTTON_ROWS][(n - 1) / BUTTON_ROWS];
}

// Each cell holds the button whose number it stands for, and a picture the module has.
consteval bool button_defaults_in_place() {
  for (int n = 1; n <= BUTTON_COUNT; ++n) {
    const ButtonDefault& d = button_default(n);
    const char expected[] = {'B', 'u', 't', 't', 'o', 'n', char('0' + n / 10), char('0' + n % 10),
                             0};
    if (d.name == nullptr) return false;
    for (std::size_t i = 0; i < sizeof expected; ++i) {
      if (d.name[i] != expected[i]) return false;
    }
    if (d.bitmap < BUTTON_BITMAP_FIRST || d.bitmap > BUTTON_BITMAP_LAST ||
        d.bitmap % BUTTON_BITMAP_STEP != 0) {
      return false;
    }
  }
  return BUTTON_ROWS * 3 >= BUTTON_COUNT && BUTTON_ROWS * 2 < BUTTON_COUNT;
}
static_assert(button_defaults_in_place());

// ================================================================================================
// 2. The button's records
//
// Button N: one Static element, its picture, with nothing under it; a mouse list whose whole-
// gauge parent gives the tooltip and whose one child, the face, takes the click.
// ================================================================================================

// The parameter string that button N's gauge callback saw last; none when the module loads.
template <int N> constinit const char* button_param_slot = nullptr;

template <int N>
constinit StaticElement button_face = static_image(
    {.bitmap = button_default(N).bitmap, .at = {0, 0}, .flags = 0x3,
     .gauge = &button_gauges.gauge[N - 1]});

template <int N> constinit auto button_elements = children(button_face<N>);

// The mouse handler: a click runs the keys of the string in the slot; with nothing to run it
// toggles the main panel. It is a lambda, not a function template, because the mouse list's
// compile-time check must see that the handler is there, and a sanitizing build will not vouch
// that a function template's instance has an address. The convention stands after the
// parameter list, where it applies to the plain function the lambda converts to.
template <int N>
constexpr MouseHandler button_click = [](MousePoint* /*point*/,
                                         uint32_t /*flags*/) GAUGE_CALL -> int32_t {
  if (run_button_keys(button_param_slot<N>) == 0) host_window_toggle(0);
  return 0;
};

template <int N>
constinit auto button_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    child_area({3, 3, 13, 13}, CURSOR_PUSH, MOUSE_CLICK, button_click<N>),
    end_parent(),
    end_list(),
});

template <int N>
constexpr GaugeHeader button_header() {
  return gauge_header({
      .version = 700,
      .name = button_default(N).name,
      .width_mm = 19,
      .elements = button_elements<N>.items,
      .mouse = button_mouse<N>.rows,
      .callback = button_cb<N>,
      .routines = {.query = button_query<N>,
                   .install = button_install<N>,
                   .init = button_init<N>,
                   .update = button_update<N>,
                   .generate = button_generate<N>,
                   .draw = button_draw<N>,
                   .kill = button_kill<N>},
  });
}

template <std::size_t... I>
constexpr ButtonGaugeTable button_table(std::index_sequence<I...>) {
  return {{button_header<int(I) + 1>()...}};
}

constinit ButtonGaugeTable button_gauges = button_table(std::make_index_sequence<BUTTON_COUNT>{});

// ================================================================================================
// 3. Callbacks
// ================================================================================================

// Every notification points the button's slot at the notified instance's parameter string; at
// install the string's b and h keys set that instance's picture and tooltip.
template <int N>
void GAUGE_CALL button_cb(GaugeHeader* header, uint32_t code, uintptr_t /*extra*/) {
  button_param_slot<N> = header->parameters;
  if (code == NOTIFY_INSTALL) apply_button_look(header);
}

// The version-700 routines: each hands the host's step of the same name the button's own
// element and returns what the host returns.
template <int N> GaugeElement* button_first() { return button_elements<N>.items[0]; }

template <int N> uint32_t GAUGE_CALL button_query() {
  return host_elements_query(button_first<N>());
}
template <int N> uint32_t GAUGE_CALL button_install(uint32_t arg) {
  return host_elements_install(button_first<N>(), arg);
}
template <int N> uint32_t GAUGE_CALL button_init() {
  return host_elements_init(button_first<N>());
}
template <int N> uint32_t GAUGE_CALL button_update() {
  return host_elements_update(button_first<N>());
}
template <int N> uint32_t GAUGE_CALL button_generate(uint32_t arg) {
  return host_elements_generate(button_first<N>(), arg);
}
template <int N> uint32_t GAUGE_CALL button_draw() {
  return host_elements_draw(button_first<N>());
}
template <int N> uint32_t GAUGE_CALL button_kill() {
  return host_elements_kill(button_first<N>());
}

// ================================================================================================
// 4. Parameter keys
// ================================================================================================

struct WindowName {
  const char* name;
  int32_t window;
};

// Window names for o, c and t, tried in this order; a name counts only directly after its key.
constexpr WindowName window_names[] = {
    {"MAIN_PANEL", 0},
    {"RADIO_STACK_PANEL", 50},
    {"COMPASS_PANEL", 75},
    {"ANNUNCIATOR_PANEL", 125},
    {"ANNUNCIATOR2_PANEL", 150},
    {"COLLECTIVE_PANEL", 200},
    {"THROTTLE_PANEL", 10},
    {"MINI_CONTROLS_PANEL", 100},
    {"IFR_MAIN_PANEL", 175},
    {"GPS_PANEL", 225},
    {"OVERHEAD_PANEL", 250},
};

struct TooltipName {
  const char* name;
  uint32_t help_id;
};

// Tooltip names for h, tried in this order.
constexpr TooltipName tooltip_names[] = {
    {"TOGGLE_RADIO_WINDOW", 0xAB86},
    {"TOGGLE_GPS_WINDOW", 0xAB87},
    {"TOGGLE_THROTTLE_WINDOW", 0xAB88},
    {"TOGGLE_COMPASS_WINDOW", 0xAB89},
    {"TOGGLE_FUEL_WINDOW", 0xAB8A},
    {"TOGGLE_COLLECTIVE_WINDOW", 0xAB8B},
};

// An h number below this is no tooltip of the host's.
constexpr int32_t HELP_NUMBER_FIRST = 0xA000;

// The p key's events, each sent with parameter 0.
constexpr uint32_t P_EVENT_UP = 0x103DD;    // n > 0: sent n times
constexpr uint32_t P_EVENT_DOWN = 0x103DC;  // n < 0: sent −n times
constexpr uint32_t P_EVENT_ZERO = 0x103E2;  // n = 0: sent once

// A window or tooltip that no key names.
constexpr int32_t NO_WINDOW = -1;

static bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

static bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal integer: white space skipped, an optional sign, digits up to the first non-digit;
// no digits reads 0. A number beyond the 32-bit range reads as INT32_MIN or INT32_MAX.
static int32_t read_number(const char* text) {
  constexpr int64_t limit = int64_t{INT32_MAX} + 1;
  while (is_white(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > limit) magnitude = limit;
  }
  if (negative) return int32_t(-magnitude);
  return magnitude > INT32_MAX ? INT32_MAX : int32_t(magnitude);
}

// The window named by the text after an o, c or t: NO_WINDOW for an empty text, else the first
// window name the text begins with, else the number read. A negative result is no window.
static int32_t window_number(const char* text) {
  if (*text == 0) return NO_WINDOW;
  for (const WindowName& w : window_names) {
    if (starts_with(text, w.name)) return w.window;
  }
  return read_number(text);
}

// The tooltip named by the text after h: 0 for an empty text, else the first tooltip name the
// text begins with, else the number read when it is a host help number.
static uint32_t help_number(const char* text) {
  if (*text == 0) return 0;
  for (const TooltipName& t : tooltip_names) {
    if (starts_with(text, t.name)) return t.help_id;
  }
  const int32_t n = read_number(text);
  return n >= HELP_NUMBER_FIRST ? uint32_t(n) : 0;
}

// At install, before the host loads the picture: the first b key picks the picture of the
// instance's element, the first h key its tooltip. A b key that names no picture of the module
// leaves both as they are.
static void apply_button_look(GaugeHeader* header) {
  const char* text = header->parameters;
  if (text == nullptr || *text == 0) return;
  if (const char* b = find_keyword(text, "b")) {
    const int32_t bitmap = read_number(b + 1);
    if (bitmap % BUTTON_BITMAP_STEP != 0 || bitmap < BUTTON_BITMAP_FIRST ||
        bitmap > BUTTON_BITMAP_LAST) {
      return;
    }
    header->elements[0]->bitmap = bitmap;
  }
  if (const char* h = find_keyword(text, "h")) header->mouse[0].help_id = help_number(h + 1);
}

// Every occurrence of `key` in order, each window that it names sent to `request`.
static void run_window_key(const char* text, const char* key, uint32_t (*request)(uint32_t)) {
  for (const char* hit = find_keyword(text, key); hit != nullptr;
       hit = find_keyword(hit + 1, key)) {
    const int32_t window = window_number(hit + 1);
    if (window >= 0) request(uint32_t(window));
  }
}

// One click's work: all opens, then all closes, then all toggles, then the p events. Returns 0
// when there is no text to run (the caller then toggles the main panel), else 1.
static int run_button_keys(const char* text) {
  if (text == nullptr || *text == 0) return 0;
  run_window_key(text, "o", host_window_open);
  run_window_key(text, "c", host_window_close);
  run_window_key(text, "t", host_window_toggle);
  if (const char* p = find_keyword(text, "p")) {
    const int32_t n = read_number(p + 1);
    if (n == 0) {
      host_send_event(P_EVENT_ZERO, 0);
    } else {
      const uint32_t event = n > 0 ? P_EVENT_UP : P_EVENT_DOWN;
      const int64_t count = n > 0 ? int64_t{n} : -int64_t{n};
      for (int64_t i = 0; i < count; ++i) host_send_event(event, 0);
    }
  }
  return 1;
}
