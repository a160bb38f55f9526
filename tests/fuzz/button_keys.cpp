// The window buttons' parameter keys under any text, installed and clicked through the stand-in
// host, against a plain reading of the keys: "b" the picture and "h" the tooltip at install,
// and on a click every "o", then every "c", then every "t" window, then the first "p" count of
// events, or window 0 toggled when the text is empty.
//
// A "p" count is sent as many times as it says, however large; so that an input stays quick,
// this target clicks only a button whose count is at most MAX_CLICK_EVENTS.
//
// The first byte chooses the button; the rest is the parameter string.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/panel_session.h"

namespace {

constexpr int64_t MAX_CLICK_EVENTS = 64;
constexpr uint32_t EVENT_P_UP = 0x103DD, EVENT_P_DOWN = 0x103DC, EVENT_P_ZERO = 0x103E2;

struct Name {
  const char* text;
  uint32_t number;
};
constexpr Name WINDOWS[] = {
    {"MAIN_PANEL", 0},          {"RADIO_STACK_PANEL", 50},   {"COMPASS_PANEL", 75},
    {"ANNUNCIATOR_PANEL", 125}, {"ANNUNCIATOR2_PANEL", 150}, {"COLLECTIVE_PANEL", 200},
    {"THROTTLE_PANEL", 10},     {"MINI_CONTROLS_PANEL", 100}, {"IFR_MAIN_PANEL", 175},
    {"GPS_PANEL", 225},         {"OVERHEAD_PANEL", 250}};
constexpr Name TOOLTIPS[] = {
    {"TOGGLE_RADIO_WINDOW", 0xAB86},    {"TOGGLE_GPS_WINDOW", 0xAB87},
    {"TOGGLE_THROTTLE_WINDOW", 0xAB88}, {"TOGGLE_COMPASS_WINDOW", 0xAB89},
    {"TOGGLE_FUEL_WINDOW", 0xAB8A},     {"TOGGLE_COLLECTIVE_WINDOW", 0xAB8B}};

int32_t default_bitmap(int button) {  // 1 to 31
  if (button <= 6) return button * 10;
  if (button == 7) return 90;
  if (button == 8) return 100;
  if (button <= 10) return 70;
  return button * 10;
}

// A signed decimal after white space; digits up to the first non-digit, none reads 0; beyond the
// 32-bit range the nearest end of it.
int64_t number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    n = std::min<int64_t>(n * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  if (negative) return -n;
  return std::min<int64_t>(n, INT32_MAX);
}

// The window named after a key letter; negative for none.
int64_t window_after(std::string_view rest) {
  if (rest.empty()) return -1;
  for (const Name& w : WINDOWS)
    if (rest.starts_with(w.text)) return w.number;
  return number(rest);
}

uint32_t help_after(std::string_view rest) {
  if (rest.empty()) return 0;
  for (const Name& t : TOOLTIPS)
    if (rest.starts_with(t.text)) return t.number;
  const int64_t n = number(rest);
  return n >= 0xA000 ? static_cast<uint32_t>(n) : 0;
}

std::vector<host::WindowRequest> expected_windows(const std::string& text) {
  if (text.empty()) return {{host::WindowAction::toggle, 0}};
  std::vector<host::WindowRequest> out;
  const std::pair<char, host::WindowAction> keys[] = {{'o', host::WindowAction::open},
                                                      {'c', host::WindowAction::close},
                                                      {'t', host::WindowAction::toggle}};
  for (const auto& [key, action] : keys) {
    std::string_view rest = text;
    for (std::size_t at; (at = fuzz::keyword_at(rest, std::string(1, key))) != std::string::npos;) {
      rest.remove_prefix(at + 1);
      const int64_t window = window_after(rest);
      if (window >= 0) out.push_back({action, static_cast<uint32_t>(window)});
    }
  }
  return out;
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const int button = 1 + static_cast<int>(fuzz::take_byte(data, size) % 31);
  const std::string text = fuzz::parameter_text(fuzz::as_text(data, size));
  fuzz::PanelSession& s = fuzz::panel_session();
  char name[16];
  std::snprintf(name, sizeof name, "Button%02d", button);

  host::Gauge& g = s.panel.install(*s.buttons, name, text);
  s.panel.update();

  // The look: "b" sets the picture when it is 10 to 310 in tens, and only then is "h" applied.
  int32_t bitmap = default_bitmap(button);
  uint32_t help = 0;
  bool look_applies = !text.empty();
  if (const std::size_t b = fuzz::keyword_at(text, "b"); look_applies && b != std::string::npos) {
    const int64_t n = number(std::string_view(text).substr(b + 1));
    if (n % 10 != 0 || n < 10 || n > 310) look_applies = false;
    else bitmap = static_cast<int32_t>(n);
  }
  if (const std::size_t h = fuzz::keyword_at(text, "h"); look_applies && h != std::string::npos)
    help = help_after(std::string_view(text).substr(h + 1));
  FUZZ_CHECK(!g.drawn().empty() && g.drawn()[0].bitmap == bitmap, "%s \"%s\": picture %d, not %d",
             name, text.c_str(), g.drawn().empty() ? -1 : g.drawn()[0].bitmap, bitmap);
  FUZZ_CHECK(g.mouse_row_count() >= 1 && g.mouse_rows()[0].help_id == help,
             "%s \"%s\": tooltip 0x%x, not 0x%x", name, text.c_str(), g.mouse_rows()[0].help_id,
             help);

  // The click.
  const std::size_t p = text.empty() ? std::string::npos : fuzz::keyword_at(text, "p");
  const int64_t count = p == std::string::npos ? 0 : number(std::string_view(text).substr(p + 1));
  if (count <= MAX_CLICK_EVENTS && count >= -MAX_CLICK_EVENTS) {
    s.panel.clear_window_requests();
    s.panel.clear_events();
    s.panel.mouse(g, 5, 5);
    FUZZ_CHECK(s.panel.window_requests() == expected_windows(text),
               "%s \"%s\": %zu window requests, %zu expected", name, text.c_str(),
               s.panel.window_requests().size(), expected_windows(text).size());
    std::vector<host::SentEvent> events;
    if (p != std::string::npos) {
      if (count == 0) events.push_back({EVENT_P_ZERO, 0});
      for (int64_t i = 0; i < count; ++i) events.push_back({EVENT_P_UP, 0});
      for (int64_t i = 0; i < -count; ++i) events.push_back({EVENT_P_DOWN, 0});
    }
    FUZZ_CHECK(s.panel.events() == events, "%s \"%s\": %zu events sent, %zu expected", name,
               text.c_str(), s.panel.events().size(), events.size());
  }
  s.panel.remove(g);
  return 0;
}
