// The panel configuration reader under any text. A file it refuses gets one error that names
// the file and a line of it; a file it reads has every value inside the ranges the format
// allows, and written out again in the format it reads back to the same configuration.
#include <cmath>
#include <cstdio>
#include <string>

#include "render/panel_config.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Each input is parsed as a configuration and then takes one of two paths. A refusal has only its
// message examined, and the input ends there. An accepted configuration goes through check_ranges,
// write_config, a second parse and check_same, in that order, because the writer relies on the
// ranges already holding. A failed check aborts the process, so each step may count on the ones
// before it.
constexpr const char* FILE_NAME = "fuzz.panel";
// Bounds screen, window and gauge sizes alike; the x and y positions are not held to it.
constexpr int MAX_PX = 16384;

// A last line without a newline still counts: "a\nb" and "a\n b" have 2 lines, "a\n" has 1. Empty
// text has 0, so no error line could pass the check for it.
int line_count(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines + (text.empty() || text.back() == '\n' ? 0 : 1);
}

void check_ranges(const render::PanelConfig& config) {
  FUZZ_CHECK(config.screen_width >= 0 && config.screen_width <= MAX_PX &&
                 config.screen_height >= 0 && config.screen_height <= MAX_PX,
             "screen %d x %d", config.screen_width, config.screen_height);
  for (const render::PanelWindow& w : config.windows) {
    FUZZ_CHECK(w.width >= 1 && w.width <= MAX_PX && w.height >= 1 && w.height <= MAX_PX,
               "window %s size %d x %d", w.section.c_str(), w.width, w.height);
    FUZZ_CHECK(w.number <= 65535, "window %s number %u", w.section.c_str(), w.number);
    // Only the low 24 bits may be set, since write_config writes three bytes and would drop
    // anything above them.
    FUZZ_CHECK(w.background <= 0xffffffu, "background 0x%x", w.background);
    for (const render::PanelGauge& g : w.gauges) {
      FUZZ_CHECK(!g.module.empty() && !g.gauge.empty(), "gauge line %d without a name", g.line);
      // Unlike a window, a gauge may have height 0, which write_config treats as a height not
      // given.
      FUZZ_CHECK(g.width >= 1 && g.width <= MAX_PX && g.height >= 0 && g.height <= MAX_PX,
                 "gauge line %d: %d x %d", g.line, g.width, g.height);
    }
  }
  for (const render::StateValue& s : config.state) {
    FUZZ_CHECK(s.token != 0 && std::isfinite(s.value), "state line %d: %u = %g", s.line, s.token,
               s.value);
    // A whole value within 32 signed bits is what lets write_config print it with no decimals and
    // lose nothing.
    if (s.integer)
      FUZZ_CHECK(s.value == std::trunc(s.value) && s.value >= -2147483648.0 &&
                     s.value <= 2147483647.0,
                 "state line %d: integer %g", s.line, s.value);
  }
}

// The configuration in the file format, every value written so that it reads back exactly.
std::string write_config(const render::PanelConfig& config) {
  std::string out;
  char number[64];
  // Width 0 leaves the whole section out, so the second read must arrive at 0 by itself.
  if (config.screen_width != 0)
    out += "[screen]\nsize = " + std::to_string(config.screen_width) + ", " +
           std::to_string(config.screen_height) + "\n";
  for (const render::PanelWindow& w : config.windows) {
    out += "[window." + w.section + "]\n";
    // A title the section gives (the reader's default) may hold what a title line cannot: a
    // section name may hold "; comment".
    if (w.title != w.section) out += "title = " + w.title + "\n";
    out += "number = " + std::to_string(w.number) + "\n";
    out += "position = " + std::to_string(w.x) + ", " + std::to_string(w.y) + "\n";
    out += "size = " + std::to_string(w.width) + ", " + std::to_string(w.height) + "\n";
    out += std::string("visible = ") + (w.visible ? "yes" : "no") + "\n";
    // The lowest byte goes first: 0x332211 is written as 17, 34, 51.
    out += "background = " + std::to_string(w.background & 0xff) + ", " +
           std::to_string(w.background >> 8 & 0xff) + ", " +
           std::to_string(w.background >> 16 & 0xff) + "\n";
    for (const render::PanelGauge& g : w.gauges) {
      out += "gauge = " + g.module + "!" + g.gauge + ", " + std::to_string(g.x) + ", " +
             std::to_string(g.y) + ", " + std::to_string(g.width);
      // Fields count by position, so parameters after a height of 0 need an empty field before
      // them: width 100 with parameters "1" ends in "100, , 1". With neither, the line stops at
      // the width.
      if (g.height != 0 || g.parameters) out += ", " + (g.height ? std::to_string(g.height) : "");
      if (g.parameters) out += ", " + *g.parameters;
      out += "\n";
    }
  }
  if (!config.state.empty()) out += "[state]\n";
  for (const render::StateValue& s : config.state) {
    if (s.integer) {
      std::snprintf(number, sizeof number, "int %.0f", s.value);
    } else {
      // Seventeen significant digits bring any finite double back exactly; 0.1 becomes
      // 0.10000000000000001.
      std::snprintf(number, sizeof number, "%.17g", s.value);
    }
    out += std::to_string(s.token) + " = " + number + "\n";
  }
  return out;
}

// Plain == takes 0.0 and -0.0 as equal, so the sign is compared too.
bool same_value(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// Compares by index, so order must survive as well. The line fields are left out, because the
// written text lays its lines out anew. The text serves only the failure messages.
void check_same(const render::PanelConfig& a, const render::PanelConfig& b, const std::string& text) {
  FUZZ_CHECK(a.screen_width == b.screen_width && a.screen_height == b.screen_height,
             "screen differs after writing:\n%s", text.c_str());
  FUZZ_CHECK(a.windows.size() == b.windows.size(), "windows differ:\n%s", text.c_str());
  for (size_t i = 0; i < a.windows.size(); ++i) {
    const render::PanelWindow& x = a.windows[i];
    const render::PanelWindow& y = b.windows[i];
    // The gauge counts are compared here so that the loop below can index both lists.
    FUZZ_CHECK(x.section == y.section && x.title == y.title && x.number == y.number &&
                   x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height &&
                   x.visible == y.visible && x.background == y.background &&
                   x.gauges.size() == y.gauges.size(),
               "window %zu differs after writing:\n%s", i, text.c_str());
    for (size_t j = 0; j < x.gauges.size(); ++j) {
      const render::PanelGauge& g = x.gauges[j];
      const render::PanelGauge& h = y.gauges[j];
      FUZZ_CHECK(g.module == h.module && g.gauge == h.gauge && g.x == h.x && g.y == h.y &&
                     g.width == h.width && g.height == h.height && g.parameters == h.parameters,
                 "gauge %zu of window %zu differs after writing:\n%s", j, i, text.c_str());
    }
  }
  FUZZ_CHECK(a.state.size() == b.state.size(), "state differs:\n%s", text.c_str());
  for (size_t i = 0; i < a.state.size(); ++i)
    FUZZ_CHECK(a.state[i].token == b.state[i].token && a.state[i].integer == b.state[i].integer &&
                   same_value(a.state[i].value, b.state[i].value),
               "state %zu differs after writing:\n%s", i, text.c_str());
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const std::string text(fuzz::as_text(data, size));
  render::PanelConfig config;
  // Only ConfigError counts as a refusal; any other exception escapes and ends the run.
  try {
    config = render::parse_panel_config(text, FILE_NAME);
  } catch (const render::ConfigError& e) {
    const std::string message = e.what();
    const std::string prefix = std::string(FILE_NAME) + ":";
    FUZZ_CHECK(message.rfind(prefix, 0) == 0, "error without the file: %s", message.c_str());
    // Reads the 3 of "fuzz.panel:3: ..." and stops at the colon. Without a number it gives 0,
    // which the next check rejects.
    const int line = std::atoi(message.c_str() + prefix.size());
    FUZZ_CHECK(line >= 1 && line <= line_count(text), "error names line %d of %d: %s", line,
               line_count(text), message.c_str());
    // The search starts after the prefix, so the ": " has to follow the line number.
    FUZZ_CHECK(message.find(": ", prefix.size()) != std::string::npos, "error says nothing: %s",
               message.c_str());
    return 0;
  }
  check_ranges(config);
  const std::string written = write_config(config);
  render::PanelConfig again;
  try {
    again = render::parse_panel_config(written, FILE_NAME);
  } catch (const render::ConfigError& e) {
    // Always aborts, so check_same never sees a configuration left unfilled.
    FUZZ_CHECK(false, "its own configuration refused: %s\n%s", e.what(), written.c_str());
  }
  check_same(config, again, written);
  return 0;
}
