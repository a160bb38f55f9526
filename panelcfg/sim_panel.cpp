// sim_panel.cpp — writing and reading the simulator's panel.cfg (see sim_panel.h).
#include "panelcfg/sim_panel.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "render/panel.h"

namespace panelcfg {
namespace {

// ================================================================================================
// Writing
// ================================================================================================

std::string two_digits(std::size_t n) {
  // Numbers below 10 get one leading zero and longer ones stay as they are: 7 gives "07", 12 gives
  // "12", 100 gives "100".
  std::string text = std::to_string(n);
  return text.size() < 2 ? "0" + text : text;
}

std::string fraction(int part, int whole) {
  // The cast to double comes before the division, so 560 of 1200 gives "0.466667" rather than an
  // integer 0. A `whole` of zero or less gives "0.000000" instead of dividing by it.
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", whole > 0 ? static_cast<double>(part) / whole : 0.0);
  return text;
}

// ================================================================================================
// Reading
// ================================================================================================

std::string trim(std::string_view s) {
  // Both scans stop where `a` meets `b`, so a string of nothing but blanks comes out empty.
  // Dropping '\r' lets files with CRLF line ends read the same as those with LF.
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Carries the file and the current line number so that each parsing helper can report where it
// failed. It holds the path by reference, so the path must outlive the Reader.
struct Reader {
  const std::filesystem::path& file;
  int line = 0;

  [[noreturn]] void fail(const std::string& what) const {
    // The line reported is whatever `line` holds at the moment of the throw, so the reading loop
    // has to advance it before it parses anything.
    throw SimPanelError(file.string() + ":" + std::to_string(line) + ": " + what);
  }

  long number(const std::string& key, const char* field, const std::string& text) const {
    // The trimmed copy needs a name because `from_chars` works on pointers into its buffer and
    // `end` is compared with that buffer's end.
    const std::string t = trim(text);
    long value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // All three tests are needed: `ec` catches text with no digits and values too big for a long,
    // and the `end` test catches trailing text, as in "12x", where parsing stops at the x. A minus
    // sign is accepted, a leading plus is not.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
      fail(key + ": " + field + " '" + t + "' is not a whole number");
    return value;
  }

  double real(const std::string& key, const char* field, const std::string& text) const {
    const std::string t = trim(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // `from_chars` also accepts "inf" and "nan", which have no meaning as a screen position, hence
    // the finite test.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
      fail(key + ": " + field + " '" + t + "' is not a number");
    return value;
  }

  // The first `count` comma-separated fields of `value`; with `rest`, what follows them.
  std::vector<std::string> fields(const std::string& key, const std::string& value,
                                  std::size_t count, std::optional<std::string>* rest) const {
    std::vector<std::string> out;
    // `at` is where the next field starts. After a field with no comma behind it, it becomes size
    // + 1, which tells "nothing follows" apart from size itself, "a comma ended the text". For two
    // fields, "1,2" ends with at = 4 and passes, while "1,2," ends with at = 4 = size and counts
    // as having more.
    std::size_t at = 0;
    while (out.size() < count) {
      const std::size_t comma = value.find(',', at);
      if (comma == std::string::npos) {
        out.push_back(value.substr(at));
        at = value.size() + 1;
        break;
      }
      out.push_back(value.substr(at, comma - at));
      at = comma + 1;
    }
    if (out.size() < count)
      fail(key + ": " + std::to_string(count) + " values wanted, " + std::to_string(out.size()) +
           " given");
    // Without `rest`, anything after the last field is an error. With it, the remainder is taken
    // whole, commas included, and `*rest` is left untouched when no comma followed the last field;
    // a trailing comma alone sets it to an empty string.
    if (rest == nullptr) {
      if (at <= value.size()) fail(key + ": more than " + std::to_string(count) + " values");
    } else if (at <= value.size()) {
      *rest = trim(value.substr(at));
    }
    return out;
  }
};

}  // namespace

SimPanel from_panel(const render::Panel& panel) {
  SimPanel out;
  out.screen_width = panel.screen_width();
  out.screen_height = panel.screen_height();
  const render::PanelConfig& config = panel.config();
  // The index `w` pairs a window's configuration with its placed gauges, so both must be asked for
  // with the same number.
  for (std::size_t w = 0; w < config.windows.size(); ++w) {
    const render::PanelWindow& window = config.windows[w];
    SimWindow sim;
    sim.title = window.title;
    sim.ident = window.number;
    sim.width = window.width;
    sim.height = window.height;
    sim.x = window.x;
    sim.y = window.y;
    sim.visible = window.visible;
    // Red is the lowest byte of the background, then green, then blue: 0x3c3834 gives 52, 56, 60.
    sim.red = static_cast<uint8_t>(window.background & 0xff);
    sim.green = static_cast<uint8_t>(window.background >> 8 & 0xff);
    sim.blue = static_cast<uint8_t>(window.background >> 16 & 0xff);
    for (const render::Panel::Placed& placed : panel.gauges(w)) {
      // Name, position and parameters come from the configured line, but width and height come
      // from the placement.
      const render::PanelGauge& line = *placed.line;
      sim.gauges.push_back({line.module, line.gauge, line.x, line.y, placed.width, placed.height,
                            line.parameters});
    }
    out.windows.push_back(std::move(sim));
  }
  return out;
}

std::string write_sim_panel(const SimPanel& panel, const std::string& source) {
  std::ostringstream out;
  out << "// panel.cfg — the panel of the Orvik twin turboprop, written from " << source << ".\n"
      << "// Windows and gauges are in the panel's pixels (size_mm is each window's design\n"
      << "// size); window_pos and window_size are fractions of a " << panel.screen_width << " x "
      << panel.screen_height << " screen.\n"
      << "// ident is the window number the panel's window buttons open, close and toggle.\n\n";
  out << "[Window Titles]\n";
  // The index gives both the title's key here and the section's name below, and the reader joins
  // the two by that number.
  for (std::size_t i = 0; i < panel.windows.size(); ++i)
    out << "Window" << two_digits(i) << "=" << panel.windows[i].title << "\n";
  for (std::size_t i = 0; i < panel.windows.size(); ++i) {
    const SimWindow& w = panel.windows[i];
    // The colour bytes are widened with `int{}` because a uint8_t would be streamed as a
    // character.
    out << "\n[Window" << two_digits(i) << "]\n"
        << "ident=" << w.ident << "\n"
        << "size_mm=" << w.width << "," << w.height << "\n"
        << "window_size_ratio=1.000\n"
        << "window_pos=" << fraction(w.x, panel.screen_width) << ","
        << fraction(w.y, panel.screen_height) << "\n"
        << "window_size=" << fraction(w.width, panel.screen_width) << ","
        << fraction(w.height, panel.screen_height) << "\n"
        << "visible=" << (w.visible ? 1 : 0) << "\n"
        << "background_color=" << int{w.red} << "," << int{w.green} << "," << int{w.blue} << "\n";
    if (!w.gauges.empty()) out << "\n";
    for (std::size_t g = 0; g < w.gauges.size(); ++g) {
      const SimGauge& gauge = w.gauges[g];
      out << "gauge" << two_digits(g) << "=" << gauge.library << "!" << gauge.gauge << ", "
          << gauge.x << "," << gauge.y << "," << gauge.width << "," << gauge.height;
      // An absent parameter string writes no trailing comma, so it reads back as absent, not as
      // empty.
      if (gauge.parameters.has_value()) out << ", " << *gauge.parameters;
      out << "\n";
    }
  }
  return out.str();
}

SimPanel read_sim_panel(const std::string& text, const std::filesystem::path& file,
                        int screen_width, int screen_height) {
  SimPanel panel;
  panel.screen_width = screen_width;
  panel.screen_height = screen_height;
  Reader r{file};
  std::map<std::size_t, std::string> titles;
  // Points at the last element of `panel.windows`, or is null outside a window section. Adding a
  // window can move the vector's storage, so it is set again straight after each `emplace_back`.
  SimWindow* window = nullptr;
  bool in_titles = false;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    // Counted before blank lines and comments are skipped, so the numbers in errors match the
    // file, starting from 1.
    ++r.line;
    const std::string line = trim(raw);
    // Comments are recognised only at the start of a line; a ';' or "//" further along stays part
    // of the value. The empty test must come first, as the later code reads the first character.
    if (line.empty() || line.rfind("//", 0) == 0 || line[0] == ';') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, so the line has at least two characters when its brackets are
      // cut off below.
      if (line.back() != ']') r.fail("section '" + line + "' has no closing ']'");
      const std::string name = lower(line.substr(1, line.size() - 2));
      // This name also begins with "window", so it is tested before the numbered sections.
      in_titles = name == "window titles";
      window = nullptr;
      if (!in_titles) {
        if (name.rfind("window", 0) != 0) r.fail("unknown section " + line);
        const long n = r.number(line, "window number", name.substr(6));
        // Sections must run from 0 without gaps or repeats: with two windows read, only number 2
        // is accepted. This keeps a window's index equal to its section number.
        if (n != static_cast<long>(panel.windows.size()))
          r.fail(line + " comes where [Window" + two_digits(panel.windows.size()) + "] belongs");
        panel.windows.emplace_back();
        window = &panel.windows.back();
      }
      continue;
    }
    // Splitting at the first '=' leaves any later one in the value. Only the key is lowercased;
    // titles, gauge names and parameters keep their case.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) r.fail("'" + line + "' is not key=value");
    const std::string key = lower(trim(line.substr(0, eq)));
    const std::string value = trim(line.substr(eq + 1));
    if (in_titles) {
      if (key.rfind("window", 0) != 0) r.fail("'" + key + "' is not a window title");
      // A repeated window number replaces the earlier title.
      titles[static_cast<std::size_t>(r.number(key, "window number", key.substr(6)))] = value;
      continue;
    }
    if (window == nullptr) r.fail("'" + key + "' outside a [WindowNN] section");
    if (key == "ident") {
      window->ident = static_cast<uint32_t>(r.number(key, "window number", value));
    } else if (key == "size_mm") {
      const auto f = r.fields(key, value, 2, nullptr);
      window->width = static_cast<int>(r.number(key, "width", f[0]));
      window->height = static_cast<int>(r.number(key, "height", f[1]));
    } else if (key == "window_pos") {
      const auto f = r.fields(key, value, 2, nullptr);
      // Rounding undoes the six-decimal loss: 400 of 1200 is written as 0.333333, which gives
      // 399.9996 and rounds to 400, where truncation would give 399.
      window->x = static_cast<int>(std::lround(r.real(key, "x", f[0]) * screen_width));
      window->y = static_cast<int>(std::lround(r.real(key, "y", f[1]) * screen_height));
    } else if (key == "visible") {
      window->visible = r.number(key, "visible", value) != 0;
    } else if (key == "background_color") {
      const auto f = r.fields(key, value, 3, nullptr);
      const char* names[] = {"red", "green", "blue"};
      uint8_t* parts[] = {&window->red, &window->green, &window->blue};
      for (int i = 0; i < 3; ++i) {
        const long c = r.number(key, names[i], f[i]);
        // The range is checked on the long, before the narrowing to a byte would wrap 256 to 0.
        if (c < 0 || c > 255) r.fail(key + ": " + names[i] + " " + std::to_string(c) + " is not 0 to 255");
        *parts[i] = static_cast<uint8_t>(c);
      }
    } else if (key.rfind("gauge", 0) == 0) {
      const long n = r.number(key, "gauge number", key.substr(5));
      // Gauges follow the same rule as windows: each number must equal the count already read in
      // this window.
      if (n != static_cast<long>(window->gauges.size()))
        r.fail(key + " comes where gauge" + two_digits(window->gauges.size()) + " belongs");
      SimGauge gauge;
      const auto f = r.fields(key, value, 5, &gauge.parameters);
      const std::string name = trim(f[0]);
      const std::size_t bang = name.find('!');
      // Rejects a missing '!', an empty library and an empty gauge name. Only the first '!'
      // separates, so a later one belongs to the gauge name.
      if (bang == std::string::npos || bang == 0 || bang + 1 == name.size())
        r.fail(key + ": '" + name + "' is not <library>!<gauge>");
      gauge.library = name.substr(0, bang);
      gauge.gauge = name.substr(bang + 1);
      gauge.x = static_cast<int>(r.number(key, "x", f[1]));
      gauge.y = static_cast<int>(r.number(key, "y", f[2]));
      gauge.width = static_cast<int>(r.number(key, "width", f[3]));
      gauge.height = static_cast<int>(r.number(key, "height", f[4]));
      window->gauges.push_back(std::move(gauge));
    }
    // Other keys the simulator knows (window_size, window_size_ratio, position, file, …) are
    // not needed to place the panel: window_size follows from size_mm at the written ratio.
  }
  // Titles are joined after the whole text is read, so the title list may stand before or after
  // the window sections. Titles for windows that don't exist are ignored, while a window without
  // one is an error, reported without a line since no single line is at fault.
  for (std::size_t i = 0; i < panel.windows.size(); ++i) {
    const auto t = titles.find(i);
    if (t == titles.end())
      throw SimPanelError(file.string() + ": [Window Titles] has no Window" + two_digits(i));
    panel.windows[i].title = t->second;
  }
  return panel;
}

}  // namespace panelcfg
