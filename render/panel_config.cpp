// panel_config.cpp — reading the panel configuration (format in panel_config.h).
#include "render/panel_config.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace render {
namespace {

// Gives an owned copy without outer blanks, empty when nothing else is there. The '\r' matters
// because std::getline cuts only at '\n', so a file with CRLF line ends would otherwise leave it
// on every value.
std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

// A value with its "; comment" removed.
std::string without_comment(std::string_view s) {
  // Cuts at the first ';', so a value read through here, a title included, cannot contain one.
  const auto semicolon = s.find(';');
  return trim(semicolon == std::string_view::npos ? s : s.substr(0, semicolon));
}

// Gives at least one field and at most `max_fields`; the last takes the rest of the text,
// separators included. With a limit of 2, "a, b, c" becomes "a" and "b, c". A caller that wants
// exactly n fields passes n + 1 and checks the count, so that surplus fields show up.
std::vector<std::string> split(std::string_view s, char sep, std::size_t max_fields) {
  std::vector<std::string> out;
  while (out.size() + 1 < max_fields) {
    const auto at = s.find(sep);
    if (at == std::string_view::npos) break;
    out.push_back(trim(s.substr(0, at)));
    s.remove_prefix(at + 1);
  }
  out.push_back(trim(s));
  return out;
}

// Holds the path by reference, so it must not outlive it. `line` is what error() prints: the
// parser has to set it before calling any of the checks.
struct Reader {
  const std::filesystem::path& file;
  int line = 0;

  [[noreturn]] void error(const std::string& what) const {
    throw ConfigError(file.string() + ":" + std::to_string(line) + ": " + what);
  }

  // Decimal digits with an optional minus sign, nothing before or after. The bounds are inclusive,
  // and callers rely on them when they narrow the result to int or uint32_t.
  long long integer(const std::string& text, const std::string& field, long long lo,
                    long long hi) const {
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // `p != end` refuses trailing text such as "12px". A number too large for long long also ends
    // here, through `ec`, and not in the range message.
    if (text.empty() || ec != std::errc{} || p != end)
      error(field + " '" + text + "' is not a whole number");
    if (v < lo || v > hi)
      error(field + " " + text + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

  double real(const std::string& text, const std::string& field) const {
    std::istringstream in(text);
    // The decimal separator is a point whatever the program's global locale is.
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    // eof() holds only if the number used up the whole text, so "1.5x" is refused.
    if (text.empty() || in.fail() || !in.eof()) error(field + " '" + text + "' is not a number");
    return v;
  }

  std::pair<int, int> pair(const std::string& text, const std::string& field, int lo, int hi) const {
    const auto parts = split(text, ',', 3);
    if (parts.size() != 2) error(field + " takes two numbers separated by a comma, not '" + text + "'");
    return {static_cast<int>(integer(parts[0], field, lo, hi)),
            static_cast<int>(integer(parts[1], field, lo, hi))};
  }
};

constexpr int MAX_PX = 16384;
// Marks a window with no number line yet. It lies outside the 0 to 65535 a file may give, so it
// cannot be mistaken for a real number.
constexpr uint32_t NO_NUMBER = 0xffffffffu;

}  // namespace

// The result points into `windows`; adding or removing windows can leave it dangling.
const PanelWindow* PanelConfig::window(uint32_t number) const {
  for (const PanelWindow& w : windows) {
    if (w.number == number) return &w;
  }
  return nullptr;
}

PanelConfig parse_panel_config(const std::string& text, const std::filesystem::path& file) {
  PanelConfig config;
  config.file = file;
  Reader r{file};
  enum class In { nothing, screen, window, state } in = In::nothing;
  // Points into config.windows, which may reallocate as it grows, so each window header sets it
  // afresh. It is null outside window sections.
  PanelWindow* window = nullptr;
  std::set<std::string> keys_seen;  // per section, for keys given once
  std::set<uint32_t> numbers;
  std::set<std::string> sections;

  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    // Counted before blank and comment lines are skipped, so that errors give the file's own line
    // numbers.
    ++r.line;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;

    if (line[0] == '[') {
      const std::string header = without_comment(line);  // "[window.main]   ; the main panel"
      if (header.back() != ']') r.error("a section header ends with ']'");
      const std::string name = trim(std::string_view(header).substr(1, header.size() - 2));
      if (!sections.insert(name).second) r.error("section [" + name + "] is given twice");
      keys_seen.clear();
      window = nullptr;
      if (name == "screen") {
        in = In::screen;
      } else if (name == "state") {
        in = In::state;
      } else if (name.rfind("window.", 0) == 0 && name.size() > 7) {
        in = In::window;
        config.windows.emplace_back();
        window = &config.windows.back();
        window->section = name.substr(7);
        window->title = window->section;
        window->line = r.line;
        window->number = NO_NUMBER;
      } else {
        r.error("unknown section [" + name + "] (sections: [screen], [state], [window.<name>])");
      }
      continue;
    }

    // The first '=' divides the line; later ones stay in the value, as a gauge's parameter string
    // may need.
    const auto eq = line.find('=');
    if (eq == std::string::npos) r.error("expected 'key = value', not '" + line + "'");
    const std::string key = trim(std::string_view(line).substr(0, eq));
    // Any "; comment" is still attached here: a gauge line has to keep its semicolons, so the
    // other keys strip it themselves.
    const std::string rest = trim(std::string_view(line).substr(eq + 1));
    if (key.empty()) r.error("a line has no key before '='");
    if (in == In::nothing) r.error("'" + key + "' stands before any section");

    if (in == In::state) {
      StateValue s;
      s.line = r.line;
      s.token = static_cast<uint32_t>(r.integer(key, "variable token", 1, 0xffffffffLL));
      std::string value = without_comment(rest);
      // "int 1" is read as a whole number. Without the space after "int" the text goes to real()
      // and is refused. A double holds every 32-bit integer exactly.
      if (value.rfind("int ", 0) == 0) {
        s.integer = true;
        s.value = static_cast<double>(r.integer(trim(value.substr(4)), "variable " + key,
                                                std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
      } else {
        s.value = r.real(value, "variable " + key);
      }
      // Compared as numbers, so "5" and "05" count as the same variable.
      for (const StateValue& earlier : config.state) {
        if (earlier.token == s.token)
          r.error("variable " + key + " is also set on line " + std::to_string(earlier.line));
      }
      config.state.push_back(s);
      continue;
    }

    if (key != "gauge" && !keys_seen.insert(key).second) r.error("'" + key + "' is given twice");

    if (in == In::screen) {
      if (key != "size") r.error("unknown key '" + key + "' in [screen] (keys: size)");
      std::tie(config.screen_width, config.screen_height) =
          r.pair(without_comment(rest), "size", 1, MAX_PX);
      continue;
    }

    // A window's keys.
    if (key == "title") {
      window->title = without_comment(rest);
    } else if (key == "number") {
      window->number = static_cast<uint32_t>(r.integer(without_comment(rest), "number", 0, 65535));
      if (!numbers.insert(window->number).second)
        r.error("window number " + std::to_string(window->number) + " is given to two windows");
    } else if (key == "position") {
      std::tie(window->x, window->y) = r.pair(without_comment(rest), "position", -MAX_PX, MAX_PX);
    } else if (key == "size") {
      std::tie(window->width, window->height) = r.pair(without_comment(rest), "size", 1, MAX_PX);
    } else if (key == "visible") {
      const std::string v = without_comment(rest);
      if (v == "yes") window->visible = true;
      else if (v == "no") window->visible = false;
      else r.error("visible is 'yes' or 'no', not '" + v + "'");
    } else if (key == "background") {
      const auto parts = split(without_comment(rest), ',', 4);
      if (parts.size() != 3) r.error("background takes three numbers: red, green, blue");
      // Red goes in the lowest byte: 38, 41, 44 gives 0x26 | 0x29 << 8 | 0x2c << 16 = 0x2c2926.
      uint32_t c = 0;
      for (int i = 0; i < 3; ++i)
        c |= static_cast<uint32_t>(r.integer(parts[i], "background", 0, 255)) << (8 * i);
      window->background = c;
    } else if (key == "gauge") {
      PanelGauge g;
      g.line = r.line;
      // Six fields at most, so commas after the fifth stay in the parameter string. In "M!G, 10,
      // 10, 38, , t175 a,b" field 4 is empty and field 5 is "t175 a,b".
      const auto fields = split(rest, ',', 6);
      if (fields.size() < 4)
        r.error("gauge takes 'Module!Gauge, x, y, width[, height[, parameter string]]'");
      const auto bang = fields[0].find('!');
      if (bang == std::string::npos || bang == 0 || bang + 1 == fields[0].size())
        r.error("gauge '" + fields[0] + "' is not written Module!Gauge");
      g.module = fields[0].substr(0, bang);
      g.gauge = fields[0].substr(bang + 1);
      g.x = static_cast<int>(r.integer(fields[1], "gauge x", -MAX_PX, MAX_PX));
      g.y = static_cast<int>(r.integer(fields[2], "gauge y", -MAX_PX, MAX_PX));
      g.width = static_cast<int>(r.integer(fields[3], "gauge width", 1, MAX_PX));
      if (fields.size() >= 5 && !fields[4].empty())
        g.height = static_cast<int>(r.integer(fields[4], "gauge height", 1, MAX_PX));
      // An empty sixth field still sets `parameters`, to an empty string; with fewer fields it
      // stays without a value.
      if (fields.size() == 6) g.parameters = fields[5];
      window->gauges.push_back(std::move(g));
    } else {
      r.error("unknown key '" + key +
              "' in a window (keys: title, number, position, size, visible, background, gauge)");
    }
  }

  // Checked only after the last line, since a window's keys may come in any order. Errors point at
  // the section header. A given width is at least 1, so 0 means there was no size line.
  for (const PanelWindow& w : config.windows) {
    r.line = w.line;
    if (w.width == 0) r.error("window [window." + w.section + "] has no size");
    if (w.number == NO_NUMBER) r.error("window [window." + w.section + "] has no number");
  }
  return config;
}

PanelConfig read_panel_config(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError(file.string() + ": the panel configuration cannot be read");
  std::ostringstream text;
  // An empty file gives empty text, which parses to a configuration with no windows and no state.
  text << in.rdbuf();
  return parse_panel_config(text.str(), file);
}

}  // namespace render
