// session_state.cpp — the served panel's simulation saved to a file and put back, so that a
// restart of orvik-serve need not lose the flight.
//
// A state file is JSON:
//   {"orvik_state": 1,                       the format
//    "panel": "orvik.panel",                 the configuration it was saved from (informative)
//    "update": 5120,                         the update it was saved at (informative)
//    "sim": {"paused": false, "speed": 1, "night_switch": false},
//    "windows": {"0": true, "10": false, …}, shown or hidden, by window number
//    "failures": [6, 3],                     the active failure keys
//    "variables": [{"token": 61, "value": 140.5},     a real variable
//                  {"token": 279, "integer": 0},      a 32-bit integer variable
//                  {"token": 80, "value": "nan"}]}    a real that is not finite: "nan", "inf",
//                                                     "-inf"
// Loading replaces every variable with the file's (a token the file lacks is gone again), and
// sets windows, failures and the simulation switches the file names; it checks everything
// first, so a bad file changes nothing.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "serve/session.h"

namespace serve {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Turns the session's live values into one JSON object and back, and moves that object to and from
// disk. Saving gathers variables, active failures, windows and switches under the session's lock,
// then hands the result to the file writer. Loading runs the other way: text is parsed, checked
// into local copies and only then assigned to the session. The methods ending in _locked expect
// the caller to hold mutex_, which the public ones take. Errors start as RequestError for a bad
// field or runtime_error for a file, and state_request turns both into an HTTP status.
constexpr int STATE_FORMAT = 1;

json real_json(double value) {
  // JSON has no literal for a non-finite number and nlohmann would write null, which the load
  // refuses. These go out as strings instead, the same three spellings restore_state_locked
  // accepts.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

// Never returns, so callers use it as a guard and go on as if the check had passed: member()
// dereferences its iterator right after it.
[[noreturn]] void bad(const std::string& field, const std::string& what) {
  throw RequestError(422, field + ": " + what);
}

// The reference points into `object`, so it holds only while that object lives unchanged. `where`
// is the path so far with its dot: "variables[3]." and "token" give the message
// "variables[3].token: missing".
const json& member(const json& object, const char* name, const std::string& where) {
  const auto it = object.find(name);
  if (it == object.end()) bad(where + name, "missing");
  return *it;
}

// A whole number from 1 to 4294967295, or 0 for anything else.
uint32_t positive_u32(const json& v) {
  uint64_t n = 0;
  // The parser stores whole numbers without a minus sign as unsigned; a positive signed one comes
  // from JSON built in code. A fraction, even 2.0, a string or a negative number matches neither
  // branch and leaves n at 0.
  if (v.is_number_unsigned()) {
    n = v.get<uint64_t>();
  } else if (v.is_number_integer() && v.get<int64_t>() > 0) {
    n = static_cast<uint64_t>(v.get<int64_t>());
  }
  // Compared in 64 bits before narrowing: 4294967296 gives 0 here, where a bare cast of 4294967297
  // would have passed as token 1.
  return n <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(n) : 0;
}

bool boolean(const json& v, const std::string& field) {
  if (!v.is_boolean()) bad(field, "must be true or false, not " + v.dump());
  return v.get<bool>();
}

}  // namespace

// ================================================================================================
// Saving and restoring
// ================================================================================================

json PanelSession::saved_state() {
  std::lock_guard lock(mutex_);
  return saved_state_locked();
}

// Call with mutex_ held, so that the variables, failures and switches belong to the same update.
json PanelSession::saved_state_locked() {
  json variables = json::array();
  const host::SimVars& vars = host_.vars();
  for (uint32_t token : vars.tokens()) {
    // The member name records the variable's kind: "integer" goes back through set_int and "value"
    // through set, so a whole-valued real such as 140.0 is still a real after loading.
    if (vars.is_integer(token)) {
      variables.push_back({{"token", token}, {"integer", vars.get_int(token)}});
    } else {
      variables.push_back({{"token", token}, {"value", real_json(vars.get(token))}});
    }
  }
  json failures = json::array();
  for (uint32_t key : failure_keys_) {
    if (host_.failure_active(key)) failures.push_back(key);
  }
  return {{"orvik_state", STATE_FORMAT},
          {"panel", panel_->config().file.filename().string()},
          {"update", host_.update_count()},
          {"sim", {{"paused", paused_}, {"speed", speed_}, {"night_switch", night_switch_}}},
          {"windows", windows_locked()},
          {"failures", failures},
          {"variables", variables}};
}

void PanelSession::restore_state(const json& state) {
  std::lock_guard lock(mutex_);
  restore_state_locked(state);
}

// Call with mutex_ held. Up to the assignment to the host's variables this touches only locals, so
// a throw from any check leaves the session as it was; a new field needs its check in that first
// part too.
void PanelSession::restore_state_locked(const json& state) {
  if (!state.is_object()) bad("the state", "must be a JSON object");
  const json& format = member(state, "orvik_state", "");
  // Compared as JSON values, so a string "1" is refused just as the number 2 is.
  if (format != STATE_FORMAT) {
    bad("orvik_state", "is " + format.dump() + "; this orvik-serve reads 1");
  }

  // Everything is read and checked first ...
  host::SimVars vars;
  const json& variables = member(state, "variables", "");
  if (!variables.is_array()) bad("variables", "must be a list");
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const std::string at = "variables[" + std::to_string(i) + "]";
    const json& v = variables[i];
    if (!v.is_object()) bad(at, "must be an object with \"token\" and \"value\" or \"integer\"");
    const json& token = member(v, "token", at + ".");
    const uint32_t t = positive_u32(token);
    if (t == 0) {
      bad(at + ".token", "must be a whole number from 1 to 4294967295, not " + token.dump());
    }
    // `vars` starts empty and holds just the entries read so far, so finding the token here means
    // an earlier entry gave it. Without the check the later entry would silently win.
    if (vars.contains(t)) bad(at + ".token", std::to_string(t) + " is given twice");
    // When an entry has both members, "integer" decides and "value" is not looked at.
    if (v.contains("integer")) {
      const json& n = v["integer"];
      if (!n.is_number_integer() || n.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
          n.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        bad(at + ".integer", "must be a 32-bit whole number, not " + n.dump());
      }
      vars.set_int(t, static_cast<int32_t>(n.get<int64_t>()));
    } else {
      const json& value = member(v, "value", at + ".");
      double d = 0;
      // A whole number is accepted as well: {"token": 61, "value": 140} is stored as the real
      // 140.0.
      if (value.is_number()) {
        d = value.get<double>();
      } else if (value == "nan") {
        d = std::numeric_limits<double>::quiet_NaN();
      } else if (value == "inf" || value == "-inf") {
        d = value == "inf" ? HUGE_VAL : -HUGE_VAL;
      } else {
        bad(at + ".value", "must be a number, \"nan\", \"inf\" or \"-inf\", not " + value.dump());
      }
      vars.set(t, d);
    }
  }

  std::vector<std::pair<uint32_t, bool>> windows;
  if (state.contains("windows")) {
    const json& shown = state["windows"];
    if (!shown.is_object()) bad("windows", "must be an object of window number: shown");
    for (const auto& item : shown.items()) {
      const std::string& number = item.key();  // named, not bound: clang 14's lambdas cannot
      const json& value = item.value();        // capture a structured binding
      const auto& all = panel_->config().windows;
      const auto w = std::find_if(all.begin(), all.end(), [&](const render::PanelWindow& pw) {
        // Window numbers are compared as text because JSON object keys are strings. Window 7 is
        // found under "7" but not under "07".
        return std::to_string(pw.number) == number;
      });
      if (w == all.end()) bad("windows." + number, "this panel has no window " + number);
      // boolean() may still throw here, which is why the pair is only collected and the host is
      // not told yet.
      windows.emplace_back(w->number, boolean(value, "windows." + number));
    }
  }

  std::vector<uint32_t> failures;
  if (state.contains("failures")) {
    const json& keys = state["failures"];
    if (!keys.is_array()) bad("failures", "must be a list of failure keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const json& k = keys[i];
      const std::string at = "failures[" + std::to_string(i) + "]";
      const uint32_t key = positive_u32(k);
      // The binary search needs failure_keys_ in ascending order; out of order, it could refuse a
      // key the panel has. A key listed twice does no harm, since the list is later only searched.
      if (!std::binary_search(failure_keys_.begin(), failure_keys_.end(), key)) {
        bad(at, k.dump() + " is no failure key of this panel");
      }
      failures.push_back(key);
    }
  }

  // Left empty when the state lacks the field, which keeps the session's present value; a plain
  // bool could not tell "absent" from "false".
  std::optional<bool> paused, night;
  std::optional<double> speed;
  if (state.contains("sim")) {
    const json& sim = state["sim"];
    if (!sim.is_object()) bad("sim", "must be an object");
    if (sim.contains("paused")) paused = boolean(sim["paused"], "sim.paused");
    if (sim.contains("night_switch")) night = boolean(sim["night_switch"], "sim.night_switch");
    if (sim.contains("speed")) {
      const json& v = sim["speed"];
      // Both ends are allowed: 0.25 and 4 pass, 0.2 does not.
      if (!v.is_number() || v.get<double>() < SPEED_MIN || v.get<double>() > SPEED_MAX) {
        bad("sim.speed", "must be a number from 0.25 to 4, not " + v.dump());
      }
      speed = v.get<double>();
    }
  }

  // ... then it all takes effect at once.
  host_.vars() = vars;
  // Only the windows listed are touched; the others stay as they are.
  for (const auto& [number, shown] : windows) host_.set_window_shown(number, shown);
  // Goes through the panel's keys rather than the listed ones, so that failures now active but not
  // listed are switched off. With 3 and 5 active and [6, 3] loaded, 3 stays, 5 ends and 6 begins.
  // A state without "failures" ends them all.
  for (uint32_t key : failure_keys_) {
    host_.set_failure(key, std::find(failures.begin(), failures.end(), key) != failures.end());
  }
  if (paused) paused_ = *paused;
  if (night) night_switch_ = *night;
  if (speed) speed_ = *speed;
  // Pages compare this serial with the one in their cursor, so without the step they would go on
  // showing the old windows and switches.
  ++state_serial_;
  changed_locked();
}

// ================================================================================================
// The state file
// ================================================================================================

void write_state_file(const fs::path& file, const json& state) {
  // Placed beside the target because a rename cannot cross file systems. Until the rename the
  // previous state file stays untouched.
  const fs::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << state.dump(1) << '\n';
    // Pushes buffered bytes out before the stream is tested; an error met only when the stream
    // closes in its destructor would go unnoticed. The enclosing block then closes the file before
    // the rename.
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw std::runtime_error("state file " + file.string() + " cannot be written: " +
                               std::strerror(errno));
    }
  }
  std::error_code error;
  fs::rename(temporary, file, error);
  if (error) {
    fs::remove(temporary, error);
    throw std::runtime_error("state file " + file.string() + " cannot be written: " +
                             error.message());
  }
}

json read_state_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("state file " + file.string() + " cannot be read: " +
                             std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // An empty file is a parse error too, so it is reported like any other malformed one.
    return json::parse(text.str());
  } catch (const json::parse_error& e) {
    // nlohmann's message names the line and column: "parse error at line 3, column 7: …"
    throw std::runtime_error("state file " + file.string() + ": " + e.what());
  }
}

void PanelSession::set_state_file(fs::path file) {
  std::lock_guard lock(mutex_);
  state_file_ = std::move(file);
}

// The lock is held through the write, so two saves cannot write the same temporary file at once.
// It calls saved_state_locked because saved_state would lock mutex_ a second time, and std::mutex
// is not recursive.
void PanelSession::save_state_file() {
  std::lock_guard lock(mutex_);
  write_state_file(state_file_, saved_state_locked());
}

void PanelSession::load_state_file() {
  const json state = read_state_file(state_file_);
  std::lock_guard lock(mutex_);
  try {
    restore_state_locked(state);
  } catch (const RequestError& e) {
    // The field error becomes a plain runtime_error with the file's name in front, which
    // state_request answers with 422.
    throw std::runtime_error("state file " + state_file_.string() + ": " + e.what());
  }
}

json PanelSession::state_request(const json& request) {
  if (!request.is_object() || !request.contains("action") || !request["action"].is_string()) {
    throw RequestError(400, "field \"action\" must be \"save\" or \"load\"");
  }
  const std::string action = request["action"];
  if (action != "save" && action != "load") {
    throw RequestError(400, "field \"action\" is \"" + action + "\"; it must be save or load");
  }
  fs::path file;
  {
    // Only copies the path and lets go, because save_state_file and load_state_file take the same
    // lock themselves.
    std::lock_guard lock(mutex_);
    file = state_file_;
  }
  if (file.empty()) {
    throw RequestError(409, "orvik-serve was started without --state FILE: there is no file to " +
                                action + (action == "save" ? " to" : " from"));
  }
  try {
    if (action == "save") {
      save_state_file();
    } else {
      // Checked ahead of the load so that a first run gets 409 rather than the 422 of an unusable
      // file.
      if (!fs::exists(file)) {
        throw RequestError(409, "no state has been saved to " + file.filename().string() + " yet");
      }
      load_state_file();
    }
  } catch (const RequestError&) {
    // RequestError is itself a std::exception, so this clause has to come first; otherwise the 409
    // above would be answered as 422.
    throw;
  } catch (const std::exception& e) {
    // A failed save is the server's trouble (500), a failed load is the file's content or its
    // reading (422).
    throw RequestError(action == "save" ? 500 : 422, e.what());
  }
  std::lock_guard lock(mutex_);
  // Reached only after success, since every failure above has thrown; the log therefore never
  // shows a save or load that did not happen.
  add_log_locked({{"kind", "state"}, {"action", action == "save" ? "saved" : "loaded"},
                  {"file", file.filename().string()}});
  changed_locked();
  return {{"action", action}, {"file", file.filename().string()},
          {"variables", host_.vars().tokens().size()}};
}

}  // namespace serve
