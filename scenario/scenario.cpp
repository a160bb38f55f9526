// scenario.cpp — the scenario reader: JSON text to a Scenario, every fault named by file, line
// and field.
//
// nlohmann's parser gives no positions for what it read, so the text is read twice: once
// through its event (SAX) interface with an iterator that counts lines, to learn the line of
// every field path, and once into a document that the checks below walk. A fault found in the
// document is reported at its field's line.
//
// Contents
//   1. The named variables
//   2. Lines of the fields
//   3. Checks of one field
//   4. Conditions, targets and steps
//   5. The whole file
//   6. Words for the progress lines
#include "scenario/scenario.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/sim_model.h"

namespace scenario {

// Objects keep the order they were written in: variables are set in that order.
using json = nlohmann::ordered_json;

// ================================================================================================
// 1. The named variables
// ================================================================================================

const std::vector<NamedVar>& named_vars() {
  // Built on the first call and shared from then on. Lookups elsewhere are linear and take the
  // first match, by name in variable() and by token in var_of(), so both must stay unique. The
  // unit is used for display only and takes no part in any check. The order of the rows is the
  // order in which an error message lists the names.
  static const std::vector<NamedVar> VARS = {
      {"airspeed", 61, "kt"},
      {"vertical_speed", 65, "m/s x 256"},
      {"altitude", 74, "ft"},
      {"baro", 75, "hPa"},
      {"pitch", 78, "deg"},
      {"bank", 80, "deg"},
      {"heading", 84, "deg"},
      {"fuel_right", 303, "gal"},
      {"fuel_left", 304, "gal"},
      {"cross_feed", 307, ""},
      {"flaps", 330, "0..16383"},
      {"gear_lever", 331, "0..16383"},
      {"battery_switch", 364, ""},
      {"power_lever_1", 558, "0..1"},
      {"power_lever_2", 568, "0..1"},
      {"generator_1", 565, ""},
      {"generator_2", 575, ""},
      {"ng_1", 624, "%"},
      {"ng_2", 643, "%"},
      {"torque_1", 629, ""},
      {"torque_2", 648, ""},
      {"fuel_flow_1", 638, "lb/h"},
      {"fuel_flow_2", 657, "lb/h"},
      {"autofeather", 741, ""},
      {"battery_channel", 759, "V"},
      {"volts_1", 761, "V"},
      {"volts_2", 763, "V"},
  };
  return VARS;
}

namespace {

// Gives a bare token its table name and unit, so 61 and "airspeed" end up as the same VarRef. A
// token outside the table is still valid: 900 becomes "var 900" with no unit.
VarRef var_of(uint32_t token) {
  for (const NamedVar& v : named_vars()) {
    if (v.token == token) return {token, v.name, v.unit};
  }
  return {token, "var " + std::to_string(token), ""};
}

}  // namespace

// The order of the name list decides the order of the plotted series, not the order of the table.
// A name that the table no longer holds is left out silently, so renaming a table row needs the
// same change here.
std::vector<VarRef> default_plot() {
  std::vector<VarRef> out;
  for (const char* name : {"airspeed", "altitude", "vertical_speed", "torque_1", "torque_2",
                           "ng_1", "ng_2", "fuel_left", "fuel_right"}) {
    for (const NamedVar& v : named_vars()) {
      if (std::string_view(v.name) == name) out.push_back({v.token, v.name, v.unit});
    }
  }
  return out;
}

// ================================================================================================
// 2. Lines of the fields
// ================================================================================================

namespace {

// An input iterator over the text that counts the lines it has passed.
struct LineCountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The parser takes its iterators by value and copies them. The line count and the last character
  // therefore live outside the iterator, and each copy writes to the same two variables through
  // these pointers.
  const char* at = nullptr;
  int* line = nullptr;
  char* last = nullptr;  // the character passed last

  reference operator*() const { return *at; }
  // The line goes up when a newline is passed, so the count is the line of the character about to
  // be read. As the counters are shared, only one chain of copies may walk the text; a second walk
  // with the same counters would count its newlines twice.
  LineCountingIterator& operator++() {
    *last = *at;
    if (*at == '\n') ++*line;
    ++at;
    return *this;
  }
  // The copy returned keeps the old position but shares the counters, which have already moved on.
  LineCountingIterator operator++(int) {
    LineCountingIterator before = *this;
    ++*this;
    return before;
  }
  // Only the position is compared. The end iterator can thus carry the same counter pointers
  // without affecting the loop's end.
  bool operator==(const LineCountingIterator& other) const { return at == other.at; }
};

// Records the line of every field path ("steps[3].click") as the parser meets it.
class FieldLines : public nlohmann::json_sax<json> {
 public:
  // Both pointers refer to the counters that the iterator updates, so they must outlive the parse.
  FieldLines(const int* line, const char* last) : line_(line), last_(last) {}
  std::map<std::string, int> lines;

  // Each scalar callback only reports that a value has started; the value itself is dropped, since
  // the document parse keeps it. Returning true tells the parser to go on. The flag is true for
  // numbers alone, because their end is found by reading one more character.
  bool null() override { return value(false); }
  bool boolean(bool) override { return value(false); }
  bool number_integer(number_integer_t) override { return value(true); }
  bool number_unsigned(number_unsigned_t) override { return value(true); }
  bool number_float(number_float_t, const string_t&) override { return value(true); }
  bool string(string_t&) override { return value(false); }
  bool binary(binary_t&) override { return value(false); }
  bool start_object(std::size_t) override {
    // This must come before the push. The object may itself be an array element, and value() looks
    // at the top of the stack to advance that array's index; after the push it would see the new
    // object instead.
    value(false);
    stack_.push_back({false, -1, ""});
    return true;
  }
  bool key(string_t& k) override {
    // The key replaces the previous one of the same object, so the stack describes the path to the
    // member being read. A key written twice keeps its later line, which matches the document,
    // where the later value wins.
    stack_.back().key = k;
    lines[path()] = *line_;
    return true;
  }
  bool end_object() override {
    // The enclosing level becomes the top again with its key or index intact, so the next element
    // or key carries on from there.
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    // As with objects, the array is first counted as an element of an enclosing array. In [[1, 2]]
    // the inner list takes index 0 before its own level starts at -1.
    value(false);
    stack_.push_back({true, -1, ""});
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // False stops the parse. Malformed text has been reported from the document parse before this
    // pass begins, so nothing is recorded here.
    return false;
  }

 private:
  // One open object or array. An array uses the index, which starts at -1 so that the first value
  // makes it 0; an object uses the key last read.
  struct Level {
    bool array;
    int index;
    std::string key;
  };
  // A value starts: in an array it is the next element, and its line is where it starts (a
  // number is read one character past its end, which may be the line's end).
  bool value(bool number) {
    if (!stack_.empty() && stack_.back().array) {
      ++stack_.back().index;
      lines[path()] = *line_ - (number && *last_ == '\n' ? 1 : 0);
    }
    return true;
  }
  // Joins the levels from the outside in. An object at key "steps", an array at index 3 and an
  // object at key "click" give "steps[3].click". The checks build their field names in the same
  // form, and where() finds a line only if the two agree.
  std::string path() const {
    std::string p;
    for (const Level& l : stack_) {
      if (l.array) {
        p += "[" + std::to_string(l.index) + "]";
      } else {
        if (!p.empty()) p += ".";
        p += l.key;
      }
    }
    return p;
  }

  const int* line_;
  const char* last_;
  std::vector<Level> stack_;
};

// Counts the newlines before a byte offset and adds one. An offset past the end of the text is cut
// to its length, which can happen when the JSON stops too early.
int line_at_byte(std::string_view text, std::size_t byte) {
  int line = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

// ================================================================================================
// 3. Checks of one field
// ================================================================================================

// The reader's state: the file, the lines of its fields and the errors so far.
struct Reader {
  std::string file;
  std::map<std::string, int> lines;
  // Checks add to this list and carry on where they can, so one read reports several faults. A
  // scenario is handed out only if the list is still empty at the end, which is why a check may
  // report an error and still return a value.
  std::vector<std::string> errors;

  Where where(const std::string& field) const {
    // A field not met by the parser (a default) is reported at its nearest written parent.
    std::string f = field;
    while (!f.empty()) {
      auto it = lines.find(f);
      if (it != lines.end()) return {it->second, field};
      // Cuts the last part of the path, whether a member or an index. For an unwritten
      // "steps[2].wait.limit" the next try is "steps[2].wait", then "steps[2]", then "steps". The
      // field named in the result stays the one asked for; only the line comes from the parent.
      const std::size_t cut = f.find_last_of(".[");
      f = cut == std::string::npos ? "" : f.substr(0, cut);
    }
    return {1, field};
  }
  void error(const std::string& field, const std::string& what) {
    const Where w = where(field);
    // An empty field stands for the whole file, and then the message follows the line number
    // directly.
    errors.push_back(file + ":" + std::to_string(w.line) + ": " +
                     (field.empty() ? std::string() : field + ": ") + what);
  }
  // Every key of `object` must be one of `known`.
  void only(const json& object, const std::string& field, std::initializer_list<const char*> known) {
    // Reports each unknown key at its own line and does not stop the caller. The recorded error is
    // enough to reject the file, so there is no result to test.
    for (const auto& [key, _] : object.items()) {
      bool found = false;
      for (const char* k : known) found = found || key == k;
      if (!found) {
        std::string list;
        for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
        error(join(field, key), "unknown field (known here: " + list + ")");
      }
    }
  }
  // Top-level fields have an empty parent and get no leading dot, just as FieldLines writes them.
  static std::string join(const std::string& field, const std::string& key) {
    return field.empty() ? key : field + "." + key;
  }

  // Integers and fractions are both accepted. On failure the error is already recorded, so a
  // caller just gives up on an empty result and must not report it again; the other field checks
  // work the same way.
  std::optional<double> number(const json& v, const std::string& field) {
    if (!v.is_number()) {
      error(field, "must be a number, not " + v.dump());
      return std::nullopt;
    }
    const double d = v.get<double>();
    if (!std::isfinite(d)) {
      error(field, "is not finite");
      return std::nullopt;
    }
    return d;
  }
  // Takes a JSON integer or a text holding one, and accepts min and max themselves. The maximum
  // must not be negative, since it is also compared as an unsigned number.
  std::optional<int64_t> whole(const json& v, const std::string& field, int64_t min, int64_t max) {
    // Event ids and tokens are often written in hex: "0x1033b".
    int64_t n = 0;
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      char* end = nullptr;
      // Base 0 lets the prefix choose: "0x1033b" is 66363, "12" is 12, and a leading zero means
      // octal, so "010" is 8. A text too large for the type is clamped to its limit, which the
      // range check below then refuses for the ranges used in this reader.
      const long long parsed = std::strtoll(s.c_str(), &end, 0);
      // The conversion must have used the entire text: "12a" stops at the a and is refused. The
      // empty text needs its own test, since there the end pointer already stands on the
      // terminator.
      if (s.empty() || end == nullptr || *end != '\0') {
        error(field, "'" + s + "' is not a whole number");
        return std::nullopt;
      }
      n = parsed;
    } else if (v.is_number_integer()) {
      // Must be tested before the conversion to a signed number. 18446744073709551615 would turn
      // into -1, and a range that allows negative values, such as an event parameter's, would then
      // accept it.
      if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max)) {
        error(field, v.dump() + " is outside " + std::to_string(min) + " .. " + std::to_string(max));
        return std::nullopt;
      }
      n = v.get<int64_t>();
    } else {
      // A number written with a fraction part lands here even if the part is zero: 5.0 is refused
      // where 5 is accepted.
      error(field, "must be a whole number, not " + v.dump());
      return std::nullopt;
    }
    if (n < min || n > max) {
      error(field, std::to_string(n) + " is outside " + std::to_string(min) + " .. " +
                       std::to_string(max));
      return std::nullopt;
    }
    return n;
  }
  std::optional<bool> boolean(const json& v, const std::string& field) {
    // No conversion is made: 0, 1 and "true" are refused.
    if (!v.is_boolean()) {
      error(field, "must be true or false, not " + v.dump());
      return std::nullopt;
    }
    return v.get<bool>();
  }
  std::optional<std::string> text(const json& v, const std::string& field) {
    if (!v.is_string()) {
      error(field, "must be a text, not " + v.dump());
      return std::nullopt;
    }
    return v.get<std::string>();
  }

  // A variable by token (number or "0x…" text) or by name.
  std::optional<VarRef> variable(const json& v, const std::string& field) {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      // Names are tried before numbers and must match exactly, including case.
      for (const NamedVar& n : named_vars()) {
        if (s == n.name) return VarRef{n.token, n.name, n.unit};
      }
      // No digit in front means that a name was intended, so the message lists the names instead
      // of complaining about a number. "-5" is treated this way as well. A text such as "0x3d"
      // goes on to whole() and gives token 61.
      if (s.empty() || (s[0] < '0' || s[0] > '9')) {
        std::string names;
        for (const NamedVar& n : named_vars()) names += std::string(names.empty() ? "" : ", ") + n.name;
        error(field, "no variable named \"" + s + "\" (a token number, or one of " + names + ")");
        return std::nullopt;
      }
    }
    // The lowest token accepted is 1, so 0 is refused. The upper limit keeps the cast below from
    // losing bits.
    const auto token = whole(v, field, 1, std::numeric_limits<uint32_t>::max());
    if (!token) return std::nullopt;
    return var_of(static_cast<uint32_t>(*token));
  }

  // `"token or name": value` pairs; a value "int N" sets an integer variable.
  std::vector<SetVar> variables(const json& v, const std::string& field) {
    std::vector<SetVar> out;
    if (!v.is_object()) {
      error(field, "must be an object of variables and values, like {\"61\": 140}");
      return out;
    }
    for (const auto& [key, value] : v.items()) {
      const std::string f = join(field, key);
      // JSON keys are texts, so the key is wrapped as a JSON value to pass through the same lookup
      // as a plotted or expected variable. A pair that fails is reported and skipped, and the
      // pairs after it are still checked.
      auto var = variable(json(key), f);
      if (!var) continue;
      SetVar s{*var, 0, false, where(f)};
      if (value.is_string()) {
        const std::string t = value.get<std::string>();
        char* end = nullptr;
        // The search from position 0 is a prefix test. Without the prefix, the end pointer stays
        // null and the next test refuses the text. "int 5" gives 5; only decimal is read, so "int
        // 0x10" stops at the x and is refused.
        const long n = t.rfind("int ", 0) == 0 ? std::strtol(t.c_str() + 4, &end, 10) : 0;
        // The length test catches "int " with nothing behind it, where the end pointer would stand
        // on the terminator as if all had been read. The range test is needed because long can be
        // wider than 32 bits.
        if (end == nullptr || *end != '\0' || t.size() <= 4 || n < std::numeric_limits<int32_t>::min() ||
            n > std::numeric_limits<int32_t>::max()) {
          error(f, "'" + t + "' is neither a number nor \"int N\"");
          continue;
        }
        // A double holds every 32-bit integer exactly, so nothing is lost; the flag alone tells
        // the two kinds of variable apart.
        s.value = static_cast<double>(n);
        s.integer = true;
      } else if (auto d = number(value, f)) {
        s.value = *d;
      } else {
        continue;
      }
      out.push_back(s);
    }
    return out;
  }

  // ==============================================================================================
  // 4. Conditions, targets and steps
  // ==============================================================================================

  // {"<id>": N, "<flag>": true or false}: a failure key and whether it is active, a window and
  // whether it is shown.
  std::optional<std::pair<uint32_t, bool>> id_and_flag(const json& body, const std::string& f,
                                                       const char* id, const char* flag,
                                                       int64_t min) {
    if (!body.is_object() || !body.contains(id) || !body.contains(flag)) {
      error(f, std::string("must be {\"") + id + "\": N, \"" + flag + "\": true or false}");
      return std::nullopt;
    }
    only(body, f, {id, flag});
    // Both values are checked before either result is tested, so a step with two bad fields gets
    // both errors at once.
    auto n = whole(body[id], join(f, id), min, std::numeric_limits<uint32_t>::max());
    auto b = boolean(body[flag], join(f, flag));
    if (!n || !b) return std::nullopt;
    return std::pair{static_cast<uint32_t>(*n), *b};
  }

  // Accepts the short form, a gauge name alone, or an object that narrows the choice by control,
  // window or element. What is left out stays at its default in the Target. Nothing is looked up
  // in a panel here.
  std::optional<Target> target(const json& v, const std::string& field) {
    Target t;
    t.where = where(field);
    if (v.is_string()) {
      t.gauge = v.get<std::string>();
    } else if (v.is_object()) {
      // The list also allows the amounts of hold, drag, knob and mouse steps, because step()
      // passes the whole action object and these sit beside the gauge. Without them such steps
      // would be reported for unknown fields.
      only(v, field, {"gauge", "control", "window", "element", "updates", "to", "clicks", "x",
                      "y", "action"});
      if (!v.contains("gauge")) {
        error(field, "names no \"gauge\"");
        return std::nullopt;
      }
      auto g = text(v["gauge"], join(field, "gauge"));
      if (!g) return std::nullopt;
      t.gauge = *g;
      if (v.contains("control")) {
        auto c = text(v["control"], join(field, "control"));
        if (!c) return std::nullopt;
        t.control = *c;
      }
      if (v.contains("window")) {
        auto w = whole(v["window"], join(field, "window"), 0, std::numeric_limits<uint32_t>::max());
        if (!w) return std::nullopt;
        t.window = static_cast<uint32_t>(*w);
      }
      if (v.contains("element")) {
        auto e = whole(v["element"], join(field, "element"), 0, 100000);
        if (!e) return std::nullopt;
        t.element = static_cast<int>(*e);
      }
    } else {
      error(field, "must be a gauge name or an object with \"gauge\"");
      return std::nullopt;
    }
    // Placed after both forms, so it covers "" as the short form as well as an object with an
    // empty "gauge".
    if (t.gauge.empty()) {
      error(field, "the gauge name is empty");
      return std::nullopt;
    }
    return t;
  }

  std::optional<Condition> condition(const json& v, const std::string& field) {
    if (!v.is_object()) {
      error(field, "must be an object such as {\"var\": 61, \"min\": 100, \"max\": 120}");
      return std::nullopt;
    }
    Condition c;
    c.where = where(field);
    const char* kinds[] = {"var", "lit", "dark", "event", "no_event", "sound", "no_sound",
                           "picture", "window"};
    int found = 0;
    std::string kind;
    // Counts the condition words instead of stopping at the first, so that an object with two of
    // them is refused rather than read as one of the two. Past the test below, exactly one word is
    // present and kind holds it.
    for (const char* k : kinds) {
      if (v.contains(k)) {
        ++found;
        kind = k;
      }
    }
    if (found != 1) {
      error(field, found == 0 ? "names no condition (var, lit, dark, event, no_event, sound, "
                                "no_sound, picture or window)"
                              : "names more than one condition");
      return std::nullopt;
    }
    const std::string f = join(field, kind);
    const json& body = v[kind];
    // The field stays the whole condition, while the line moves to its word. In an object spread
    // over several lines, the opening brace may stand lines above it.
    c.where.line = where(f).line;  // the line of the condition's own word
    // Read for every kind, but the lists of known fields below accept "since" just for events,
    // sounds and pictures. On a var, lit, dark or window condition it is therefore still reported.
    if (v.contains("since")) {
      const std::string sf = join(field, "since");
      if (v["since"] != "start") {
        error(sf, "must be \"start\"");
        return std::nullopt;
      }
      c.since_start = true;
    }
    if (kind == "var") {
      c.type = Condition::Type::var;
      only(v, field, {"var", "min", "max", "equals", "within"});
      auto var = variable(body, f);
      if (!var) return std::nullopt;
      c.var = *var;
      if (v.contains("equals")) {
        auto e = number(v["equals"], join(field, "equals"));
        if (!e) return std::nullopt;
        // "equals" is turned into a range: 100 within 5 becomes 95 .. 105. The sign of "within" is
        // dropped, as a negative one would put the minimum above the maximum. Without it both ends
        // are equal and the match is exact.
        double within = 0;
        if (v.contains("within")) {
          auto w = number(v["within"], join(field, "within"));
          if (!w) return std::nullopt;
          within = std::fabs(*w);
        }
        c.min = *e - within;
        c.max = *e + within;
        if (v.contains("min") || v.contains("max")) {
          error(field, "give either \"equals\" or \"min\" and \"max\", not both");
          return std::nullopt;
        }
      } else {
        // An infinite end means that this side is open, and describe() relies on it to choose "at
        // least" or "at most". At least one end must be given, since a condition open on both
        // sides would say nothing about the value.
        c.min = -std::numeric_limits<double>::infinity();
        c.max = std::numeric_limits<double>::infinity();
        if (!v.contains("min") && !v.contains("max")) {
          error(field, "gives no \"min\", \"max\" or \"equals\"");
          return std::nullopt;
        }
        if (v.contains("min")) {
          auto m = number(v["min"], join(field, "min"));
          if (!m) return std::nullopt;
          c.min = *m;
        }
        if (v.contains("max")) {
          auto m = number(v["max"], join(field, "max"));
          if (!m) return std::nullopt;
          c.max = *m;
        }
        // No value could satisfy such a range. Equal ends are allowed and mean an exact value.
        if (c.min > c.max) {
          error(field, "min is above max");
          return std::nullopt;
        }
      }
    } else if (kind == "lit" || kind == "dark" || kind == "picture") {
      c.type = kind == "lit" ? Condition::Type::lit
               : kind == "dark" ? Condition::Type::dark
                                : Condition::Type::picture;
      if (kind == "picture") {
        only(v, field, {"picture", "changed", "since"});
        if (!v.contains("changed")) {
          error(field, "says not whether the picture \"changed\" (true or false)");
          return std::nullopt;
        }
        auto b = boolean(v["changed"], join(field, "changed"));
        if (!b) return std::nullopt;
        c.flag = *b;
      } else {
        // The kind's own word is the only field allowed beside nothing else; everything about the
        // lamp's place belongs inside its target.
        only(v, field, {kind.c_str()});
      }
      auto t = target(body, f);
      if (!t) return std::nullopt;
      c.target = *t;
    } else if (kind == "event" || kind == "no_event") {
      c.type = kind == "event" ? Condition::Type::event : Condition::Type::no_event;
      // Both words can share one list, because an object holding the two of them has already been
      // refused above.
      only(v, field, {"event", "no_event", "parameter", "since"});
      auto id = whole(body, f, 1, std::numeric_limits<uint32_t>::max());
      if (!id) return std::nullopt;
      c.id = static_cast<uint32_t>(*id);
      if (v.contains("parameter")) {
        // Accepts signed and unsigned spellings of the same 32 bits: -1 is stored as 4294967295.
        // Left out, the parameter stays empty, which differs from a parameter of 0.
        auto p = whole(v["parameter"], join(field, "parameter"), std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<uint32_t>::max());
        if (!p) return std::nullopt;
        c.parameter = static_cast<uint32_t>(*p);
      }
    } else if (kind == "sound") {
      c.type = Condition::Type::sound;
      only(v, field, {"sound", "library", "since"});
      // Unlike an event id, a sound id may be 0.
      auto id = whole(body, f, 0, std::numeric_limits<uint32_t>::max());
      if (!id) return std::nullopt;
      c.id = static_cast<uint32_t>(*id);
      if (v.contains("library")) {
        auto l = text(v["library"], join(field, "library"));
        if (!l) return std::nullopt;
        c.library = *l;
      }
    } else if (kind == "no_sound") {
      c.type = Condition::Type::no_sound;
      only(v, field, {"no_sound", "library", "since"});
      // The value true asks for no sound at all, while a number asks for the absence of that one.
      // False is neither, and is refused by the number check.
      if (body != true) {  // else a WAVE id: that sound is not played
        auto id = whole(body, f, 0, std::numeric_limits<uint32_t>::max());
        if (!id) return std::nullopt;
        c.id = static_cast<uint32_t>(*id);
        // The id alone cannot tell the two forms apart, since 0 is a valid sound id. For
        // "no_sound": 12 both fields hold 12; for true the parameter stays empty, and describe()
        // words the condition by that.
        c.parameter = c.id;  // marks that an id was given
      }
      if (v.contains("library")) {
        auto l = text(v["library"], join(field, "library"));
        if (!l) return std::nullopt;
        c.library = *l;
      }
    } else {  // window
      c.type = Condition::Type::window;
      only(v, field, {"window", "shown"});
      auto n = whole(body, f, 0, std::numeric_limits<uint32_t>::max());
      if (!n) return std::nullopt;
      c.id = static_cast<uint32_t>(*n);
      if (!v.contains("shown")) {
        error(field, "says not whether the window is \"shown\" (true or false)");
        return std::nullopt;
      }
      auto b = boolean(v["shown"], join(field, "shown"));
      if (!b) return std::nullopt;
      c.flag = *b;
    }
    return c;
  }

  std::optional<Step> step(const json& v, const std::string& field) {
    if (!v.is_object()) {
      error(field, "a step must be an object");
      return std::nullopt;
    }
    only(v, field, {"at", "at_s", "after", "after_s", "click", "hold", "drag", "knob", "mouse",
                    "set", "fail", "show", "preset", "wait", "expect", "mark", "note"});
    Step s;
    s.where = where(field);
    // The timing fields are counted over the whole loop and judged after it, so a step with two of
    // them is refused whichever was read last. A step with none keeps the default timing of Step.
    int timings = 0;
    for (const char* k : {"at", "at_s", "after", "after_s"}) {
      if (!v.contains(k)) continue;
      ++timings;
      const std::string f = join(field, k);
      const bool seconds = std::string_view(k).ends_with("_s");
      if (seconds) {
        auto d = number(v[k], f);
        if (!d) return std::nullopt;
        if (*d < 0) {
          error(f, "is negative");
          return std::nullopt;
        }
        // Seconds become whole updates, to the nearest one. At a rate of 18 a second, for
        // instance, 1.06 s is 19.08 updates and becomes 19.
        s.when_updates = std::round(*d * UPDATES_PER_SECOND);
      } else {
        auto n = whole(v[k], f, 0, 1'000'000'000);
        if (!n) return std::nullopt;
        s.when_updates = static_cast<double>(*n);
      }
      // The prefix covers "at" and "at_s"; the other two begin with "af" and cannot match it.
      s.when = std::string_view(k).starts_with("at") ? Step::When::at : Step::When::after;
    }
    if (timings > 1) {
      error(field, "gives more than one of at, at_s, after, after_s");
      return std::nullopt;
    }

    struct ActionName {
      const char* name;
      Step::Action action;
    };
    // "mark" and "note" are missing here on purpose of the loop below: they may accompany an
    // action, while two names from this table in one step are an error. A new action needs a row
    // here, a name in the list of known fields and a case in both switches on the action.
    constexpr ActionName ACTIONS[] = {
        {"click", Step::Action::click}, {"hold", Step::Action::hold},
        {"drag", Step::Action::drag},   {"knob", Step::Action::knob},
        {"mouse", Step::Action::mouse}, {"set", Step::Action::set},
        {"fail", Step::Action::fail},   {"show", Step::Action::show},
        {"preset", Step::Action::preset},
        {"wait", Step::Action::wait},   {"expect", Step::Action::expect},
    };
    std::string kind;
    for (const ActionName& a : ACTIONS) {
      if (!v.contains(a.name)) continue;
      if (!kind.empty()) {
        error(field, "does both \"" + kind + "\" and \"" + a.name + "\"; one step does one thing");
        return std::nullopt;
      }
      kind = a.name;
      s.action = a.action;
    }
    if (v.contains("mark")) {
      auto m = text(v["mark"], join(field, "mark"));
      if (!m) return std::nullopt;
      // An empty mark text means "no mark" in the test below, so a mark written as "" gets a
      // stand-by title and still counts.
      s.mark = m->empty() ? "mark" : *m;
    }
    if (v.contains("note")) {
      auto n = text(v["note"], join(field, "note"));
      if (!n) return std::nullopt;
      s.note = *n;
    }
    if (kind.empty()) {
      // A mark may stand alone as a step, but a note may not, because it only adds words to
      // something else.
      if (s.mark.empty()) {
        error(field, "does nothing (click, hold, drag, knob, mouse, set, fail, show, preset, "
                     "wait, expect or mark)");
        return std::nullopt;
      }
      return s;
    }
    const std::string f = join(field, kind);
    const json& body = v[kind];
    switch (s.action) {
      case Step::Action::click:
      case Step::Action::hold:
      case Step::Action::drag:
      case Step::Action::knob:
      case Step::Action::mouse: {
        auto t = target(body, f);
        if (!t) return std::nullopt;
        s.target = *t;
        // Returns a pointer into the document, valid while that lives, or null once the error is
        // recorded. The object test matters because a gauge name alone is a valid target, yet it
        // cannot carry the amount that these actions need.
        auto need = [&](const char* key) -> const json* {
          if (body.is_object() && body.contains(key)) return &body[key];
          error(f, std::string("needs \"") + key + "\"");
          return nullptr;
        };
        if (s.action == Step::Action::hold || s.action == Step::Action::knob) {
          // Both actions store their amount in the same field: updates for a hold, clicks for a
          // knob. It is at least 1, so neither can be a step without effect by count.
          const char* key = s.action == Step::Action::hold ? "updates" : "clicks";
          const json* n = need(key);
          if (n == nullptr) return std::nullopt;
          auto c = whole(*n, join(f, key), 1, 100000);
          if (!c) return std::nullopt;
          s.count = static_cast<int>(*c);
        } else if (s.action == Step::Action::drag) {
          const json* to = need("to");
          if (to == nullptr) return std::nullopt;
          auto d = number(*to, join(f, "to"));
          if (!d) return std::nullopt;
          if (*d < 0 || *d > 1) {
            error(join(f, "to"), "must be a fraction of the lever's travel, 0 .. 1");
            return std::nullopt;
          }
          s.fraction = *d;
        } else if (s.action == Step::Action::mouse) {
          const json* a = need("action");
          // Each lookup depends on the one before, so only the first missing field is reported,
          // and a single null test at the end covers all three.
          const json* x = a ? need("x") : nullptr;
          const json* y = x ? need("y") : nullptr;
          if (y == nullptr) return std::nullopt;
          auto act = text(*a, join(f, "action"));
          auto px = whole(*x, join(f, "x"), -100000, 100000);
          auto py = whole(*y, join(f, "y"), -100000, 100000);
          // The three values are read before this test, so a bad action and a bad coordinate are
          // both reported. Coordinates may be negative.
          if (!act || !px || !py) return std::nullopt;
          if (*act != "press" && *act != "drag" && *act != "release") {
            error(join(f, "action"), "'" + *act + "' is not press, drag or release");
            return std::nullopt;
          }
          s.mouse_action = *act;
          s.x = static_cast<int32_t>(*px);
          s.y = static_cast<int32_t>(*py);
        } else if (body.is_object()) {
          // Only a click gets here. Its target accepted these fields for the sake of the other
          // actions, so they are refused now. The step is still returned, but the recorded error
          // keeps the scenario from being handed out.
          for (const char* extra : {"updates", "to", "clicks", "x", "y", "action"}) {
            if (body.contains(extra)) error(join(f, extra), std::string("is not used by ") + kind);
          }
        }
        break;
      }
      case Step::Action::set:
        s.sets = variables(body, f);
        if (s.sets.empty()) return std::nullopt;
        break;
      case Step::Action::fail: {
        // The presence of "aircraft" chooses between two forms: a failure known by name, or one
        // known by its numeric key, handled below.
        if (body.is_object() && body.contains("aircraft")) {
          only(body, f, {"aircraft", "active"});
          auto name = text(body["aircraft"], join(f, "aircraft"));
          // The missing case is kept apart so that it gets a message showing the full form instead
          // of a complaint about a value.
          auto active = body.contains("active") ? boolean(body["active"], join(f, "active"))
                                                : std::optional<bool>{};
          if (!body.contains("active")) error(f, "must be {\"aircraft\": NAME, \"active\": true or false}");
          if (!name || !active) return std::nullopt;
          std::string known;
          bool found = false;
          // The names come from the host's model, so this check and the list in the message follow
          // it without a second table here. The loop runs to the end even after a match, but the
          // list is used only when nothing matched.
          for (const char* n : host::SimModel::failure_names()) {
            known += std::string(known.empty() ? "" : ", ") + n;
            found = found || *name == n;
          }
          if (!found) {
            error(join(f, "aircraft"), "no aircraft failure \"" + *name + "\" (there are " + known + ")");
            return std::nullopt;
          }
          s.aircraft_failure = *name;
          s.failure_active = *active;
          break;
        }
        // A failure key starts at 1, while the window number of a show step may be 0.
        auto kf = id_and_flag(body, f, "key", "active", 1);
        if (!kf) return std::nullopt;
        s.failure_key = kf->first;
        s.failure_active = kf->second;
        break;
      }
      case Step::Action::show: {
        auto ws = id_and_flag(body, f, "window", "shown", 0);
        if (!ws) return std::nullopt;
        s.window = ws->first;
        s.shown = ws->second;
        break;
      }
      case Step::Action::preset: {
        auto p = text(body, f);
        if (!p) return std::nullopt;
        s.preset = *p;
        break;
      }
      case Step::Action::wait: {
        if (!body.is_object() || !body.contains("until")) {
          error(f, "must be {\"until\": condition, \"limit\": updates or \"limit_s\": seconds}");
          return std::nullopt;
        }
        only(body, f, {"until", "limit", "limit_s"});
        auto c = condition(body["until"], join(f, "until"));
        if (!c) return std::nullopt;
        s.conditions.push_back(*c);
        // The two answers are equal when both limits are given and when neither is, so one
        // comparison refuses both cases.
        if (body.contains("limit") == body.contains("limit_s")) {
          error(f, "needs one limit: \"limit\" (updates) or \"limit_s\" (seconds)");
          return std::nullopt;
        }
        if (body.contains("limit")) {
          auto n = whole(body["limit"], join(f, "limit"), 1, 100'000'000);
          if (!n) return std::nullopt;
          s.limit_updates = static_cast<double>(*n);
        } else {
          auto d = number(body["limit_s"], join(f, "limit_s"));
          if (!d) return std::nullopt;
          if (*d <= 0) {
            error(join(f, "limit_s"), "must be above 0");
            return std::nullopt;
          }
          // Rounded up, unlike a step's time. A small limit such as 0.01 s at 18 updates a second
          // is 0.18 and becomes 1; rounding to the nearest would leave no update to wait for.
          s.limit_updates = std::ceil(*d * UPDATES_PER_SECOND);
        }
        break;
      }
      case Step::Action::expect: {
        if (body.is_array()) {
          if (body.empty()) {
            error(f, "expects nothing");
            return std::nullopt;
          }
          // Goes through all entries even after a bad one, so each gets its error.
          for (std::size_t i = 0; i < body.size(); ++i) {
            if (auto c = condition(body[i], f + "[" + std::to_string(i) + "]")) {
              s.conditions.push_back(*c);
            }
          }
          // A bad entry adds no condition, so a shorter list means that something failed. The step
          // is then dropped instead of being kept with part of its expectations.
          if (s.conditions.size() != body.size()) return std::nullopt;
        } else if (auto c = condition(body, f)) {
          s.conditions.push_back(*c);
        } else {
          return std::nullopt;
        }
        break;
      }
      case Step::Action::none:
        break;
    }
    return s;
  }
};

}  // namespace

// ================================================================================================
// 5. The whole file
// ================================================================================================

namespace {

// The order matters: the document is parsed first, so malformed text returns early; then the lines
// are gathered; only then do the checks run, since their errors need those lines.
ReadResult parse_scenario_text(const std::filesystem::path& file, std::string_view text) {
  Reader r;
  r.file = file.string();
  ReadResult result;

  json doc;
  try {
    doc = json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // The library puts its own exception name and position in front of the reason. That part is
    // cut off, as the file and line are given here in the reader's form; a message without these
    // words is kept whole.
    const std::size_t cut = what.find("syntax error");
    if (cut != std::string::npos) what = what.substr(cut);
    result.errors.push_back(r.file + ":" + std::to_string(line_at_byte(text, e.byte)) +
                            ": the JSON is malformed: " + what);
    return result;
  }
  {
    // Counting starts at 1, the line of the first character. Both iterators and the recorder point
    // at these two variables, so they must be declared before them and stay in this block.
    int line = 1;
    char last = 0;
    FieldLines lines(&line, &last);
    LineCountingIterator first{text.data(), &line, &last};
    LineCountingIterator end{text.data() + text.size(), &line, &last};
    // The last two flags ask for the whole text to be read and for comments to be skipped. They
    // must agree with the parse above, otherwise a scenario with comments would pass there and
    // stop here, leaving the fields after the comment without lines.
    json::sax_parse(first, end, &lines, json::input_format_t::json, true, true);
    r.lines = std::move(lines.lines);
  }

  if (!doc.is_object()) {
    r.error("", "a scenario is a JSON object with \"steps\"");
    result.errors = std::move(r.errors);
    return result;
  }
  Scenario s;
  s.file = file;
  r.only(doc, "", {"title", "panel", "start", "plot", "steps"});
  if (doc.contains("title")) {
    if (auto t = r.text(doc["title"], "title")) s.title = *t;
  }
  // Covers a missing title, a title of the wrong type and an empty one: generator.json is then
  // called "generator".
  if (s.title.empty()) s.title = file.stem().string();
  if (doc.contains("panel")) {
    // A relative panel path starts at the scenario's own folder, not at the working directory. An
    // absolute path replaces the folder, as the path operator defines.
    if (auto p = r.text(doc["panel"], "panel")) s.panel = file.parent_path() / *p;
  }
  if (doc.contains("start")) {
    const json& start = doc["start"];
    if (!start.is_object()) {
      r.error("start", "must be an object with \"preset\" and/or \"variables\"");
    } else {
      r.only(start, "start", {"preset", "variables"});
      if (start.contains("preset")) {
        if (auto p = r.text(start["preset"], "start.preset")) s.preset = *p;
      }
      if (start.contains("variables")) s.start = r.variables(start["variables"], "start.variables");
    }
  }
  // The scenario's list adds to the default plot and does not replace it, so the default series
  // keep the first places.
  s.plot = default_plot();
  if (doc.contains("plot")) {
    if (!doc["plot"].is_array()) {
      r.error("plot", "must be a list of variables");
    } else {
      for (std::size_t i = 0; i < doc["plot"].size(); ++i) {
        auto v = r.variable(doc["plot"][i], "plot[" + std::to_string(i) + "]");
        if (!v) continue;
        bool dup = false;
        // Compared by token, because one variable can be written as "airspeed", 61 or "0x3d". A
        // repeat is dropped without an error.
        for (const VarRef& p : s.plot) dup = dup || p.token == v->token;
        if (!dup) s.plot.push_back(*v);
      }
    }
  }
  // The type test comes before the test for emptiness, and one message serves all three cases. Its
  // field is left empty when "steps" is missing, as there is no line to point at.
  if (!doc.contains("steps") || !doc["steps"].is_array() || doc["steps"].empty()) {
    r.error(doc.contains("steps") ? "steps" : "", "a scenario needs \"steps\", a list of steps");
  } else {
    const json& steps = doc["steps"];
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // A step that fails is left out and the next one is still read, so the errors of many steps
      // come out in one pass. The indices in the messages are those of the file.
      if (auto st = r.step(steps[i], "steps[" + std::to_string(i) + "]")) {
        s.steps.push_back(std::move(*st));
      }
    }
  }
  result.errors = std::move(r.errors);
  // The result holds either errors or a scenario, never both. The errors are moved first, so the
  // test looks at the final list.
  if (result.errors.empty()) result.scenario = std::move(s);
  return result;
}

}  // namespace

// Turns any standard exception into an ordinary error, so callers handle one kind of failure. The
// library can raise more than its parse error: a number too large for a double, such as 1e999,
// raises a range error, which the inner handler does not catch.
ReadResult parse_scenario(const std::filesystem::path& file, std::string_view text) {
  try {
    return parse_scenario_text(file, text);
  } catch (const std::exception& e) {
    // The checks above look before they take; this is the last guard of that promise.
    ReadResult r;
    r.errors.push_back(file.string() + ":1: the scenario cannot be read: " + e.what());
    return r;
  }
}

ReadResult read_scenario(const std::filesystem::path& file) {
  // Binary mode leaves the line ends as they are in the file, so byte offsets from the parser fit
  // the text.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ReadResult r;
    r.errors.push_back(file.string() + ": cannot be read");
    return r;
  }
  std::ostringstream text;
  // An empty file gives an empty text here, which the parser then reports as malformed JSON; it is
  // not treated as unreadable.
  text << in.rdbuf();
  return parse_scenario(file, text.str());
}

// ================================================================================================
// 6. Words for the progress lines
// ================================================================================================

namespace {

std::string hex(uint32_t id) {
  // The longest result, "0x" with eight digits and the terminator, takes 11 characters.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", id);
  return buf;
}

std::string number_text(double d) {
  char buf[32];
  // Six significant digits without trailing zeros: 0.50 prints as "0.5" and 1234567 as
  // "1.23457e+06". The text is for reading and must not be parsed back for an exact value.
  std::snprintf(buf, sizeof buf, "%.6g", d);
  return buf;
}

// Adds just the parts that were given. Window and element are tested for presence, not for zero,
// so window 0 is still named.
std::string target_text(const Target& t) {
  std::string s = t.gauge;
  if (!t.control.empty()) s += " / " + t.control;
  if (t.window) s += " (window " + std::to_string(*t.window) + ")";
  if (t.element) s += " element " + std::to_string(*t.element);
  return s;
}

}  // namespace

std::string describe(const Condition& c) {
  const std::string since = c.since_start ? " since the start" : "";
  switch (c.type) {
    case Condition::Type::var: {
      const std::string name = c.var.name + (c.var.unit.empty() ? "" : " (" + c.var.unit + ")");
      // The open ends are tested first, so an infinity is never printed. condition() refuses a
      // range with neither end given, so one test for each side is enough. Equal ends are an exact
      // value and read as "=".
      if (std::isinf(c.min)) return name + " at most " + number_text(c.max);
      if (std::isinf(c.max)) return name + " at least " + number_text(c.min);
      if (c.min == c.max) return name + " = " + number_text(c.min);
      return name + " in " + number_text(c.min) + " .. " + number_text(c.max);
    }
    case Condition::Type::lit: return target_text(c.target) + " lit";
    case Condition::Type::dark: return target_text(c.target) + " dark";
    case Condition::Type::event:
      return "event " + hex(c.id) +
             (c.parameter ? " with parameter " + std::to_string(*c.parameter) : "") + " sent" + since;
    case Condition::Type::no_event: return "no event " + hex(c.id) + since;
    case Condition::Type::sound:
      return "sound " + std::to_string(c.id) + (c.library.empty() ? "" : " of " + c.library) +
             " played" + since;
    case Condition::Type::no_sound:
      return (c.parameter ? "no sound " + std::to_string(c.id) : std::string("no sound")) +
             (c.library.empty() ? "" : " of " + c.library) + since;
    case Condition::Type::picture:
      return "picture of " + target_text(c.target) + (c.flag ? " changed" : " unchanged") + since;
    case Condition::Type::window:
      return "window " + std::to_string(c.id) + (c.flag ? " shown" : " hidden");
  }
  // Reached only by a type outside the listed values; each case above returns.
  return "?";
}

std::string describe(const Step& s) {
  std::string out;
  switch (s.action) {
    // A step without an action was accepted only because it has a mark, hence the word.
    case Step::Action::none: out = "mark"; break;
    case Step::Action::click: out = "click " + target_text(s.target); break;
    case Step::Action::hold:
      out = "hold " + target_text(s.target) + " for " + std::to_string(s.count) + " updates";
      break;
    case Step::Action::drag:
      out = "drag " + target_text(s.target) + " to " + number_text(s.fraction);
      break;
    case Step::Action::knob:
      out = "turn " + target_text(s.target) + " " + std::to_string(s.count) + " clicks";
      break;
    case Step::Action::mouse:
      out = "mouse " + s.mouse_action + " on " + target_text(s.target) + " at " +
            std::to_string(s.x) + "," + std::to_string(s.y);
      break;
    case Step::Action::set:
      out = "set";
      for (const SetVar& v : s.sets) out += " " + v.var.name + "=" + number_text(v.value);
      break;
    case Step::Action::fail:
      // An empty aircraft name means the form with a numeric key, matching how step() fills one or
      // the other.
      out = (s.aircraft_failure.empty() ? "failure " + std::to_string(s.failure_key)
                                        : "aircraft failure " + s.aircraft_failure) +
            (s.failure_active ? " on" : " off");
      break;
    case Step::Action::show:
      out = "window " + std::to_string(s.window) + (s.shown ? " shown" : " hidden");
      break;
    case Step::Action::preset: out = "preset " + s.preset; break;
    // Needs at least one condition. step() adds exactly one to a wait before accepting it; a Step
    // built by other code must do the same.
    case Step::Action::wait: out = "wait until " + describe(s.conditions.front()); break;
    case Step::Action::expect: {
      out = "expect ";
      for (std::size_t i = 0; i < s.conditions.size(); ++i) {
        out += (i ? ", " : "") + describe(s.conditions[i]);
      }
      break;
    }
  }
  // The note follows whatever the action was, so it appears on marks as well.
  if (!s.note.empty()) out += " — " + s.note;
  return out;
}

}  // namespace scenario
