// scenario.h — a scenario: a flight of the panel written down, with what must hold along it.
//
// A scenario file is JSON (comments allowed) of one schema:
//
//   {
//     "title": "Left generator off and on",
//     "panel": "../panel/orvik.panel",       // optional, relative to this file; default: the
//                                            // aircraft's default panel
//     "start": {"preset": "engines_running", // optional: a preset of the live panel, then
//               "variables": {"565": 1, "5": "int 1"}},   // variables by token or name
//     "plot": ["airspeed", 761],             // plotted in the report besides the default set
//     "steps": [
//       {"at": 18, "click": "Generator_Left", "mark": "Generator off"},
//       {"after": 1, "expect": [{"dark": "Annunciator_Gen_Left"}, {"event": "0x1033b"},
//                               {"sound": 430}]},
//       {"wait": {"until": {"var": "volts_1", "min": 27}, "limit_s": 5}}
//     ]
//   }
//
// A step happens at an update number ("at"), a simulated time ("at_s", seconds), a number of
// updates ("after") or seconds ("after_s") after the step before, or, with none of these, right
// after the step before. It does one thing:
//   click   {target}                    a click on a control
//   hold    {target, "updates": N}      the button held down N updates (a knob repeats)
//   drag    {target, "to": F}           a lever dragged to fraction F of its slot (0 aft, 1 fwd)
//   knob    {target, "clicks": N}       N clicks on one side of a knob
//   mouse   {target, "x", "y", "action"}  one mouse action at a point, as the page sends it
//                                       (press, drag, release)
//   set     {"token or name": value, …} simulator variables ("int N" for an integer variable)
//   fail    {"key": K, "active": B}     a failure key on or off (the instruments bound to it)
//           {"aircraft": NAME, "active": B}   a failure of the aircraft itself, by its name in
//                                       the simulator ("engine_1", "engine_2": the engine flames
//                                       out and stays out), as the live page's side panel sets it
//   show    {"window": N, "shown": B}   a panel window shown or hidden by the tester, not by a
//                                       button (as the live page's side panel does)
//   preset  "name"                      one of the live panel's aircraft states
//   wait    {"until": condition, "limit": N | "limit_s": S}   updates run until it holds
//   expect  condition | [conditions]    what must hold now
// and may carry "mark": "title" (the panel's picture goes into the report) and "note".
//
// A target is a gauge ("Generator_Left", "Orvik_Engine!Torque", "Torque (2)" for the copy with
// parameter string "2") or an object {"gauge", "control", "window", "element"}: the control is
// a mouse row by its tooltip ("Power levers", "Power levers #2" for the second such row) or
// "row N"; a gauge with one control needs none. A gauge on several windows is taken from the
// first shown one unless "window" names it.
//
// Conditions (expectations, and what a wait waits for):
//   {"var": T, "min": A, "max": B}   or {"var": T, "equals": V, "within": D}
//   {"lit": target} / {"dark": target}  a lamp: its lit picture drawn or not (an Icon over the
//                                   plate; "element" picks one element of a gauge of several)
//   {"event": ID, "parameter": P}   the event was sent since the last step that acted
//   {"no_event": ID}
//   {"sound": ID, "library": L}     the WAVE resource was played since the last step that acted
//   {"no_sound": true}              no sound at all; {"no_sound": ID} not that one
//   {"picture": target, "changed": B}  the gauge's picture differs (or not) from what it was at
//                                   the last step that acted
//   {"window": N, "shown": B}
// "since": "start" makes an event, sound or picture condition look back to the start instead.
//
// Every error names the file, the line and the field: "gen.json:12: steps[3].click: no gauge
// \"Generator_Lft\" on this panel".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scenario {

// Where a piece of the scenario was written: its line and its field path.
struct Where {
  int line = 0;
  std::string field;  // "steps[3].click.gauge"
};

// A simulator variable by token, with the name it is known by in the report.
struct VarRef {
  uint32_t token = 0;
  std::string name;  // "airspeed" or "var 761"
  std::string unit;  // "kt", or empty
};

// The variables a scenario can name instead of a token.
struct NamedVar {
  const char* name;
  uint32_t token;
  const char* unit;
};
const std::vector<NamedVar>& named_vars();
// The default set the report plots: airspeed, altitude, vertical speed, torque, Ng, fuel.
std::vector<VarRef> default_plot();

struct Target {
  std::string gauge;                  // as written: "Generator_Left", "Torque (2)"
  std::optional<uint32_t> window;
  std::string control;                // tooltip text with an optional "#k", or "row N"
  std::optional<int> element;         // for lamps: an index into the gauge's Drawn list
  Where where;
};

struct Condition {
  enum class Type { var, lit, dark, event, no_event, sound, no_sound, picture, window };
  Type type = Type::var;
  VarRef var;                         // var
  double min = 0, max = 0;            // var: the range the value must lie in
  Target target;                      // lit, dark, picture
  uint32_t id = 0;                    // event, no_event, sound: event id / WAVE id; window
  std::optional<uint32_t> parameter;  // event; no_sound: set when one WAVE id is meant
  std::string library;                // sound: empty = any library
  bool flag = false;                  // picture: changed; window: shown
  bool since_start = false;
  Where where;
};

// A variable value to set; `integer` for a 32-bit integer variable.
struct SetVar {
  VarRef var;
  double value = 0;
  bool integer = false;
  Where where;
};

struct Step {
  enum class Action { none, click, hold, drag, knob, mouse, set, fail, show, preset, wait, expect };
  enum class When { now, at, after };
  When when = When::now;
  double when_updates = 0;            // at / after: in updates (seconds converted)

  Action action = Action::none;
  Target target;                      // click, hold, drag, knob, mouse
  int count = 1;                      // hold: updates; knob: clicks
  double fraction = 0;                // drag
  std::string mouse_action;           // mouse: press, drag, release
  int32_t x = 0, y = 0;               // mouse
  std::vector<SetVar> sets;           // set
  uint32_t failure_key = 0;           // fail: a failure key, or 0 with
  std::string aircraft_failure;       //   the aircraft's failure by name
  bool failure_active = false;
  uint32_t window = 0;                // show
  bool shown = false;
  std::string preset;                 // preset
  std::vector<Condition> conditions;  // expect: all; wait: the one waited for
  double limit_updates = 0;           // wait

  std::string mark;                   // the report shows the panel's picture here
  std::string note;
  Where where;
};

struct Scenario {
  std::filesystem::path file;
  std::string title;
  std::optional<std::filesystem::path> panel;  // resolved against the file's folder
  std::string preset;
  std::vector<SetVar> start;
  std::vector<VarRef> plot;  // the default set first, then the scenario's own
  std::vector<Step> steps;
};

struct ReadResult {
  std::optional<Scenario> scenario;   // set when there were no errors
  std::vector<std::string> errors;    // "file:line: field: what is wrong", in file order
};

// Reads a scenario from text (`file` names it in errors and anchors the panel path). Never
// throws: everything wrong with the text is in `errors`.
ReadResult parse_scenario(const std::filesystem::path& file, std::string_view text);
// Reads the file; an unreadable file is one error naming it.
ReadResult read_scenario(const std::filesystem::path& file);

// A condition or action in words, for progress lines and the report.
std::string describe(const Condition& c);
std::string describe(const Step& s);

inline constexpr double UPDATES_PER_SECOND = 18.0;

}  // namespace scenario
