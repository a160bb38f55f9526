// runner.cpp — a scenario flown in the stand-in host: the panel, its clock, the pilot's hands
// and the checks.
//
// Contents
//   1. The panel's gauges by name, and their controls
//   2. The flight: updates, what the panel did, the mouse
//   3. Conditions
//   4. Steps
//   5. The run
#include "scenario/runner.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "platform/trace.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "render/renderer.h"
#include "serve/mouse_areas.h"
#include "serve/presets.h"

namespace scenario {
namespace {

// A step that cannot be carried out: its message says why, the step's place is added.
struct StepError {
  // Not derived from std::exception, so a caller needs a catch clause of its own for it, as run
  // has in both of its try blocks.
  std::string what;
};

std::string seconds_text(uint64_t update) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(update) / UPDATES_PER_SECOND);
  return buf;
}

// Six significant digits, for messages alone. Conditions compare the full value, so a number can
// print as equal to a limit that it just misses.
std::string number_text(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", d);
  return buf;
}

// ================================================================================================
// 1. The panel's gauges by name, and their controls
// ================================================================================================

struct PlacedGauge {
  std::string library, name;
  std::optional<std::string> parameters;
  // The window's number from the panel's configuration, not its position in the list of windows.
  uint32_t window = 0;
  host::Gauge* gauge = nullptr;
};

// A child mouse row as a box in the gauge's own pixels, with its tooltip.
struct Control {
  // The row's number in the gauge's own mouse list, which is what lets a drag address the row
  // directly.
  int row = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  uint32_t flags = 0;
  std::string tooltip;
};

// The child rows of a placed gauge's mouse list as the page has them: boxes in the gauge's own
// pixels, named by the tooltips the page shows.
std::vector<Control> controls_of(const render::PanelConfig& config, const PlacedGauge& g,
                                 render::Renderer& renderer) {
  // The size is needed because a row can cover the whole gauge. It is raised to at least 1 by 1
  // below, so mouse_areas never gets an empty or negative size.
  const render::Size size = renderer.gauge_size(*g.gauge);
  auto title = [&](int32_t n) {
    for (const render::PanelWindow& w : config.windows) {
      // Compared in 64 bits, so that a negative n cannot match a large window number.
      if (static_cast<int64_t>(w.number) == n) return w.title;
    }
    return std::string();
  };
  std::vector<Control> out;
  for (const serve::MouseArea& a : serve::mouse_areas(g.gauge->mouse_rows(), g.gauge->mouse_row_count(),
                                                      std::max(size.width, 1), std::max(size.height, 1))) {
    if (!a.child) continue;
    out.push_back({a.row, a.x, a.y, a.w, a.h, a.flags,
                   serve::control_tooltip(g.library, g.name, g.parameters, a, title)});
  }
  return out;
}

// A list in words, the first few of a long one: an autopilot sends control events every update.
std::string first_few(const std::vector<std::string>& items) {
  // Eight items come out as the first six followed by "and 2 more".
  constexpr std::size_t FEW = 6;
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < FEW; ++i) out += (i ? ", " : "") + items[i];
  if (items.size() > FEW) out += " and " + std::to_string(items.size() - FEW) + " more";
  return out;
}

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, so the character passes through
  // unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The names of a gauge's controls as a scenario writes them.
std::vector<std::string> control_names(const std::vector<Control>& controls) {
  std::vector<std::string> names;
  // names[i] always belongs to controls[i], and Flight::control relies on it. Equal tooltips are
  // numbered in list order: "UP", "DOWN", "UP" become "UP #1", "DOWN", "UP #2". A control without
  // a tooltip is named by its row number and needs no "#".
  for (std::size_t i = 0; i < controls.size(); ++i) {
    int same = 0, index = 0;
    for (std::size_t j = 0; j < controls.size(); ++j) {
      if (controls[j].tooltip != controls[i].tooltip) continue;
      ++same;
      if (j <= i) ++index;
    }
    std::string name = controls[i].tooltip.empty() ? "row " + std::to_string(controls[i].row)
                                                    : controls[i].tooltip;
    if (same > 1 && !controls[i].tooltip.empty()) name += " #" + std::to_string(index);
    names.push_back(name);
  }
  return names;
}

// ================================================================================================
// 2. The flight
// ================================================================================================

class Flight {
 public:
  // Scenario, options and result are kept by reference, so the caller must keep them alive as long
  // as the flight. Results are written straight into result, which is why a flight that breaks off
  // still leaves what it had gathered.
  Flight(const Scenario& scenario, const RunOptions& options, RunResult& result)
      : scenario_(scenario), options_(options), result_(result), sim_(host_) {}

  void start();
  void advance_to(uint64_t update);  // updates until `update` are done
  void run_step(std::size_t index);

  uint64_t now() const { return host_.update_count(); }
  std::size_t mark() const { return action_mark_; }

 private:
  void one_update();
  void collect();
  PlacedGauge& resolve(const Target& target, bool for_action);
  Control control(const PlacedGauge& g, const Target& target);
  host::MouseResult press(PlacedGauge& g, const Control& c, int32_t x, int32_t y);
  bool check(const Condition& c, std::string* detail);
  uint64_t picture_hash(host::Gauge& gauge);
  void take_pictures();
  void add_action(const std::string& text);
  void set_var(uint32_t token, double value, bool integer);
  void apply_preset(const std::string& name, const std::string& field);

  const Scenario& scenario_;
  const RunOptions& options_;
  RunResult& result_;

  // Declared ahead of sim_ and panel_, which are built on it: members are constructed in this
  // order and destroyed in the reverse one.
  host::PanelHost host_;
  host::SimModel sim_;
  std::unique_ptr<render::Panel> panel_;
  std::unique_ptr<render::Renderer> renderer_;
  // Filled once in start and not changed in size afterwards, because Capture holds pointers to its
  // elements.
  std::vector<PlacedGauge> gauges_;

  struct Hold {
    host::Gauge* gauge;
    int32_t x, y;
    // The number of the update before which the next repeated click is due.
    uint64_t next_update;
  };
  std::optional<Hold> hold_;  // a button held down: repeats while held
  struct Capture {
    PlacedGauge* gauge;
    Control control;
  };
  std::optional<Capture> capture_;  // a lever held for drags

  std::size_t action_mark_ = 0;  // happenings from the last step that acted
  // Hashes, not images: each pair is a gauge and the picture_hash it had when the last acting step
  // began.
  std::vector<std::pair<host::Gauge*, uint64_t>> pictures_at_mark_;
  std::vector<std::pair<host::Gauge*, uint64_t>> pictures_at_start_;
  // Points into the scenario's own conditions, collected in start so that take_pictures knows
  // beforehand which gauges will be compared.
  std::vector<const Target*> picture_targets_;
};

// Loads the panel, brings it into its starting state, then forgets whatever that produced, so
// happenings begin with the flight itself. The order matters: the first samples and pictures must
// show the state after the preset and the start values have been set.
void Flight::start() {
  const std::filesystem::path panel_file = scenario_.panel.value_or(options_.default_panel);
  render::PanelConfig config = render::read_panel_config(panel_file);
  // Calling an empty std::function throws, so a missing note is replaced by one that does nothing.
  auto note = options_.note ? options_.note : [](const std::string&) {};
  panel_ = std::make_unique<render::Panel>(host_, std::move(config), options_.plugins, note);
  host_.set_event_capacity(1 << 16);
  for (std::size_t w = 0; w < panel_->config().windows.size(); ++w) {
    for (const render::Panel::Placed& p : panel_->gauges(w)) {
      gauges_.push_back({p.line->module, p.line->gauge, p.line->parameters,
                         panel_->config().windows[w].number, p.gauge});
    }
  }
  panel_->apply_state();
  // The preset comes before the scenario's own start values, so where both set the same variable
  // the scenario wins.
  if (!scenario_.preset.empty()) apply_preset(scenario_.preset, "start.preset: ");
  for (const SetVar& v : scenario_.start) set_var(v.var.token, v.value, v.integer);
  // All steps are searched before the flight begins, because a picture condition needs a hash
  // taken before the change that it looks for.
  for (const Step& s : scenario_.steps) {
    for (const Condition& c : s.conditions) {
      if (c.type == Condition::Type::picture) picture_targets_.push_back(&c.target);
    }
  }
  // The renderer gives the gauges' sizes (a whole-gauge mouse row), and draws only when asked.
  renderer_ = std::make_unique<render::Renderer>();
  renderer_->set_report(note);
  trace_clear();
  host_.clear_events();
  host_.clear_window_requests();
  // Sample 0 is the state before the first update and one_update adds one sample per series, so
  // sample i is the state after i updates. The report turns the index into seconds on that basis.
  result_.samples.assign(result_.series.size(), {});
  for (std::size_t i = 0; i < result_.series.size(); ++i) {
    result_.samples[i].push_back(host_.vars().get(result_.series[i].token));
  }
  // Needs renderer_, so it cannot come earlier. The same hashes serve as the baseline for "since
  // the start" and, until a step acts, for "since the last action".
  take_pictures();
  pictures_at_start_ = pictures_at_mark_;
}

void Flight::set_var(uint32_t token, double value, bool integer) {
  // The cast drops the fraction: 2.9 is stored as 2.
  if (integer) host_.vars().set_int(token, static_cast<int32_t>(value));
  else host_.vars().set(token, value);
}

// One of the live panel's aircraft states, set over whatever the panel holds now.
void Flight::apply_preset(const std::string& name, const std::string& field) {
  // field is put in front of the error message to say where the name came from; a preset step
  // passes an empty one because its place is already known. An unknown name throws with the list
  // of presets that exist.
  for (const serve::Preset& p : serve::default_presets()) {
    if (p.name != name) continue;
    for (const serve::PresetVar& v : p.vars) set_var(v.token, v.value, v.integer);
    return;
  }
  std::string names;
  for (const serve::Preset& p : serve::default_presets()) names += (names.empty() ? "" : ", ") + p.name;
  throw StepError{field + "no preset \"" + name + "\" (there are " + names + ")"};
}

// Does nothing when the update has already passed; run rejects such steps before it gets here.
void Flight::advance_to(uint64_t update) {
  while (host_.update_count() < update) one_update();
}

void Flight::one_update() {
  // update_count() + 1 is the update about to run. A press at update 100 sets next_update to 109,
  // so the first repeat is sent when the count is 108, and the following ones before updates 111,
  // 113 and so on.
  if (hold_ && host_.update_count() + 1 >= hold_->next_update) {
    host_.mouse(*hold_->gauge, hold_->x, hold_->y, MOUSE_CLICK | MOUSE_REPEAT);
    hold_->next_update = host_.update_count() + 1 + 2;
    // Gathered before the update runs, so what the repeated click caused carries the count at
    // which it was sent.
    collect();
  }
  host_.update();
  collect();
  for (std::size_t i = 0; i < result_.series.size(); ++i) {
    result_.samples[i].push_back(host_.vars().get(result_.series[i].token));
  }
}

// Moves what the host and the trace have gathered into result_.happenings and empties each source,
// so nothing is counted twice. It has to follow each mouse call and update, since the entries are
// stamped with the count at this moment. Within one call events come first, then windows, then
// sounds, whatever their real order.
void Flight::collect() {
  const uint64_t u = host_.update_count();
  for (const host::SentEvent& e : host_.events()) {
    // Null for an event the aircraft model has no entry for; the text then ends after the
    // parameter.
    const host::SimEffect* effect = host::SimModel::find(e.id);
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", e.id);
    result_.happenings.push_back({Happening::Kind::event, u, e.id, e.parameter,
                                  std::string("event ") + id + " (" + std::to_string(e.parameter) +
                                      ")" + (effect ? std::string(": ") + effect->effect : "")});
  }
  host_.clear_events();
  for (const host::WindowRequest& w : host_.window_requests()) {
    const char* action = w.action == host::WindowAction::open    ? "open"
                         : w.action == host::WindowAction::close ? "close"
                                                                 : "toggle";
    result_.happenings.push_back({Happening::Kind::window, u, w.window, 0,
                                  std::string("window ") + std::to_string(w.window) + " " + action});
  }
  host_.clear_window_requests();
  // The trace also holds other operations. The " of " plus module ending built here is what check
  // compares a condition's library with, so the two wordings must change together.
  for (const TraceEntry& t : trace_entries()) {
    if (t.op != TRACE_PLAY) continue;
    result_.happenings.push_back({Happening::Kind::sound, u, t.resource, 0,
                                  "sound " + std::to_string(t.resource) + " of " + t.module});
  }
  trace_clear();
}

void Flight::add_action(const std::string& text) {
  result_.happenings.push_back({Happening::Kind::action, host_.update_count(), 0, 0, text});
}

PlacedGauge& Flight::resolve(const Target& target, bool for_action) {
  // "Library!Gauge", "Gauge (parameters)" or "Gauge".
  std::string name = target.gauge, library;
  std::optional<std::string> parameters;
  if (const auto bang = name.find('!'); bang != std::string::npos) {
    library = name.substr(0, bang);
    name = name.substr(bang + 1);
  }
  // "Clock (left)" has 12 characters with " (" at 5, so the parameters are the 4 characters from
  // position 7, "left", and the name is "Clock". The search runs from the end, so an earlier
  // bracket stays part of the name.
  if (name.size() > 3 && name.back() == ')') {
    if (const auto open = name.rfind(" ("); open != std::string::npos) {
      parameters = name.substr(open + 2, name.size() - open - 3);
      name = name.substr(0, open);
    }
  }
  std::vector<PlacedGauge*> found;
  for (PlacedGauge& g : gauges_) {
    if (g.name != name || (!library.empty() && g.library != library)) continue;
    // An absent parameter string matches an empty one here, so "Clock ()" also finds a Clock that
    // has none.
    if (parameters && g.parameters.value_or("") != *parameters) continue;
    if (target.window && g.window != *target.window) continue;
    found.push_back(&g);
  }
  if (found.empty()) {
    throw StepError{"no gauge \"" + target.gauge + "\"" +
                    (target.window ? " in window " + std::to_string(*target.window) : "") +
                    " on this panel"};
  }
  // Copies with other parameter strings are other instruments: the scenario must say which.
  for (const PlacedGauge* g : found) {
    if (g->parameters != found.front()->parameters) {
      std::string list;
      for (const PlacedGauge* h : found) {
        const std::string n = h->name + " (" + h->parameters.value_or("") + ")";
        if (list.find(n) == std::string::npos) list += (list.empty() ? "" : ", ") + n;
      }
      throw StepError{"\"" + target.gauge + "\" is more than one gauge here: " + list};
    }
  }
  // The same gauge can stand in several windows. The first copy in a shown window is taken, in
  // panel order.
  for (PlacedGauge* g : found) {
    if (host_.window_shown(g->window)) return *g;
  }
  // A pilot cannot reach a gauge in a hidden window, so an action fails here. A condition may
  // still look at one and gets the first copy.
  if (for_action) {
    throw StepError{"gauge \"" + target.gauge + "\" is in window " +
                    std::to_string(found.front()->window) + ", which is hidden"};
  }
  return *found.front();
}

Control Flight::control(const PlacedGauge& g, const Target& target) {
  const std::vector<Control> controls = controls_of(panel_->config(), g, *renderer_);
  const std::vector<std::string> names = control_names(controls);
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : "; ") + n;
  if (controls.empty()) throw StepError{"gauge \"" + target.gauge + "\" has no controls"};
  // A control may be left out of the target only when the gauge has exactly one.
  if (target.control.empty()) {
    if (controls.size() == 1) return controls.front();
    throw StepError{"gauge \"" + target.gauge + "\" has several controls; name one: " + list};
  }
  const std::string want = lower(target.control);
  // The full names, with their "#" numbers, and the "row N" form are tried on all the controls
  // first, ignoring case. A bare tooltip that several controls share matches none of them here and
  // falls through to the next loop.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (lower(names[i]) == want || want == "row " + std::to_string(controls[i].row)) {
      return controls[i];
    }
  }
  // A tooltip shared by several rows names the first of them.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (lower(controls[i].tooltip) == want) return controls[i];
  }
  throw StepError{"gauge \"" + target.gauge + "\" has no control \"" + target.control +
                  "\"; it has: " + list};
}

host::MouseResult Flight::press(PlacedGauge& g, const Control& c, int32_t x, int32_t y) {
  // A new press ends whatever was held before. This happens before the click, so a click that hits
  // nothing also leaves nothing held.
  hold_.reset();
  capture_.reset();
  host::MouseResult r = host_.mouse(*g.gauge, x, y, MOUSE_CLICK);
  collect();
  // The hold is only noted here; one_update sends the repeats. The 8 lets eight updates go by
  // before the first of them.
  if (r.hit && (c.flags & MOUSE_REPEAT) != 0) hold_ = Hold{g.gauge, x, y, host_.update_count() + 1 + 8};
  if (r.hit && (c.flags & MOUSE_DRAG) != 0) capture_ = Capture{&g, c};
  return r;
}

// ================================================================================================
// 3. Conditions
// ================================================================================================

uint64_t Flight::picture_hash(host::Gauge& gauge) {
  render::Surface s = renderer_->render_gauge(gauge);
  // cairo may keep drawing back, so the surface is flushed before its pixels are read directly.
  cairo_surface_flush(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(s.get())) *
                            static_cast<std::size_t>(cairo_image_surface_get_height(s.get()));
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Each byte is XORed in before the multiplication, and the unsigned product wraps at 64 bits, as
  // FNV-1a intends. The whole surface goes in, so a change in one pixel is enough to give a
  // different hash.
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

void Flight::take_pictures() {
  pictures_at_mark_.clear();
  for (const Target* t : picture_targets_) {
    // A target that cannot be resolved now is left out without ending the run: its gauge may be
    // named by a step that is still to come.
    try {
      PlacedGauge& g = resolve(*t, false);
      pictures_at_mark_.emplace_back(g.gauge, picture_hash(*g.gauge));
    } catch (const StepError&) {
      // Named when the condition is checked.
    }
  }
}

// Tells whether the condition holds now and puts what was found into detail in either case, so a
// failed outcome can quote it. Throws StepError when the target itself does not exist, which ends
// the run instead of counting as a failed expectation.
bool Flight::check(const Condition& c, std::string* detail) {
  // action_mark_ is set before a step acts, so what that step itself caused is part of the stretch
  // searched.
  const std::size_t from = c.since_start ? 0 : action_mark_;
  auto any = [&](Happening::Kind kind, auto&& match) {
    for (std::size_t i = from; i < result_.happenings.size(); ++i) {
      if (result_.happenings[i].kind == kind && match(result_.happenings[i])) return true;
    }
    return false;
  };
  switch (c.type) {
    case Condition::Type::var: {
      const double v = host_.vars().get(c.var.token);
      *detail = "was " + number_text(v);
      // Both limits belong to the range. A NaN fails both comparisons and so never holds.
      return v >= c.min && v <= c.max;
    }
    case Condition::Type::lit:
    case Condition::Type::dark: {
      PlacedGauge& g = resolve(c.target, false);
      const std::vector<host::Drawn>& drawn = g.gauge->drawn();
      bool lit = false;
      if (c.target.element) {
        if (static_cast<std::size_t>(*c.target.element) >= drawn.size()) {
          throw StepError{"gauge \"" + c.target.gauge + "\" has " + std::to_string(drawn.size()) +
                          " elements; there is no element " + std::to_string(*c.target.element)};
        }
        lit = drawn[static_cast<std::size_t>(*c.target.element)].visible;
      } else {
        // Without a named element the gauge counts as lit when at least one visible icon lies
        // below the top level; elements at depth 0 and other kinds do not count.
        for (const host::Drawn& d : drawn) lit = lit || (d.depth > 0 && d.kind == ELEMENT_ICON && d.visible);
      }
      *detail = lit ? "it is lit" : "it is dark";
      return lit == (c.type == Condition::Type::lit);
    }
    case Condition::Type::event:
    case Condition::Type::no_event: {
      const bool sent = any(Happening::Kind::event, [&](const Happening& h) {
        // A condition without a parameter accepts the event with any parameter.
        return h.id == c.id && (!c.parameter || h.parameter == *c.parameter);
      });
      std::vector<std::string> seen;
      for (std::size_t i = from; i < result_.happenings.size(); ++i) {
        // Lists the events of other ids too, so that a failure shows what was sent in place of the
        // expected one.
        if (result_.happenings[i].kind == Happening::Kind::event) seen.push_back(result_.happenings[i].text);
      }
      *detail = seen.empty() ? "no event was sent" : "sent: " + first_few(seen);
      return sent == (c.type == Condition::Type::event);
    }
    case Condition::Type::sound:
    case Condition::Type::no_sound: {
      std::vector<std::string> seen;
      bool played = false;
      for (std::size_t i = from; i < result_.happenings.size(); ++i) {
        const Happening& h = result_.happenings[i];
        if (h.kind != Happening::Kind::sound) continue;
        seen.push_back(h.text);
        const bool library_ok = c.library.empty() || h.text.ends_with(" of " + c.library);
        // "No sound" without a number means no sound at all, or none of the named library. With a
        // number, just that sound is forbidden and others may play.
        const bool any_id = c.type == Condition::Type::no_sound && !c.parameter;
        played = played || (library_ok && (any_id || h.id == c.id));
      }
      *detail = seen.empty() ? "no sound was played" : "played: " + first_few(seen);
      return c.type == Condition::Type::sound ? played : !played;
    }
    case Condition::Type::picture: {
      PlacedGauge& g = resolve(c.target, false);
      const auto& before = c.since_start ? pictures_at_start_ : pictures_at_mark_;
      const auto it = std::find_if(before.begin(), before.end(),
                                   [&](const auto& p) { return p.first == g.gauge; });
      // A gauge without an earlier hash counts as changed. That happens when its target could not
      // be resolved at the mark, or when another copy of it was the shown one then.
      const bool changed = it == before.end() || it->second != picture_hash(*g.gauge);
      *detail = changed ? "it changed" : "it is unchanged";
      return changed == c.flag;
    }
    case Condition::Type::window: {
      const bool shown = host_.window_shown(c.id);
      *detail = shown ? "it is shown" : "it is hidden";
      return shown == c.flag;
    }
  }
  return false;
}

// ================================================================================================
// 4. Steps
// ================================================================================================

void Flight::run_step(std::size_t index) {
  const Step& s = scenario_.steps[index];
  // A wait counts as acting, so its condition looks only at what happens after the wait begins,
  // and expectations after it look from that point too. Expect steps leave the mark alone, so
  // several in a row judge the same stretch.
  const bool acts = s.action != Step::Action::expect && s.action != Step::Action::none;
  if (acts) {
    // The mark and the pictures come before the action's own entry and before anything changes;
    // taken later, the step's own effects would be missing from the comparison.
    action_mark_ = result_.happenings.size();
    if (!picture_targets_.empty()) take_pictures();
    add_action(describe(s));
  }
  auto outcome = [&](const Condition& c, bool held, const std::string& detail) {
    result_.outcomes.push_back({static_cast<int>(index), c.where, host_.update_count(),
                                describe(c), held, detail});
  };

  switch (s.action) {
    case Step::Action::none:
    case Step::Action::expect:
      // A failed condition does not stop the others: each one gets its own outcome.
      for (const Condition& c : s.conditions) {
        std::string detail;
        const bool held = check(c, &detail);
        outcome(c, held, detail);
      }
      break;
    case Step::Action::click:
    case Step::Action::hold:
    case Step::Action::knob:
    case Step::Action::drag: {
      PlacedGauge& g = resolve(s.target, true);
      const Control c = control(g, s.target);
      int32_t x = c.x + c.w / 2, y = c.y + c.h / 2;
      // A lever is taken where the fraction puts it in its slot, and dragged to the same
      // point: the end of the slot (fraction 0) lies just past the box, where only a drag goes.
      int32_t drag_y = y;
      if (s.action == Step::Action::drag) {
        if ((c.flags & MOUSE_DRAG) == 0) {
          throw StepError{"control \"" + s.target.control + "\" of \"" + s.target.gauge +
                          "\" is not a lever that drags"};
        }
        // Fraction 1 is the top of the box and 0 lies just below it. With y = 100 and h = 50, a
        // fraction of 0.2 gives 140. Fraction 0 gives 150, one past the last pixel, so the press
        // is clamped to 149 while the drag still goes to 150.
        drag_y = c.y + static_cast<int32_t>(std::lround((1.0 - s.fraction) * c.h));
        y = std::clamp(drag_y, c.y, c.y + std::max(c.h - 1, 0));
      }
      const int clicks = s.action == Step::Action::knob ? s.count : 1;
      host::MouseResult r;
      for (int i = 0; i < clicks; ++i) r = press(g, c, x, y);
      if (!r.hit) throw StepError{"the click at " + std::to_string(x) + "," + std::to_string(y) +
                                  " of \"" + s.target.gauge + "\" reached no control"};
      if (s.action == Step::Action::drag) {
        // Addressed to the row itself, not to whatever lies under the point, because drag_y can be
        // outside the box.
        host_.mouse_row(*g.gauge, c.row, x, drag_y, MOUSE_DRAG);
        collect();
      }
      // While these updates run, one_update repeats the click if the control has MOUSE_REPEAT.
      // Held for 20 updates from update 100, it is sent again before updates 109, 111 and so on up
      // to 119, six times.
      if (s.action == Step::Action::hold) advance_to(host_.update_count() + static_cast<uint64_t>(s.count));
      // These steps let go of the button at their end. A mouse step with "press" keeps it, until a
      // release or a new press.
      hold_.reset();
      capture_.reset();
      break;
    }
    case Step::Action::mouse: {
      // Only the press needs a shown window. A drag or a release still works after the window has
      // been hidden.
      PlacedGauge& g = resolve(s.target, s.mouse_action == "press");
      if (s.mouse_action == "press") {
        host::MouseResult r = host_.mouse(*g.gauge, s.x, s.y, MOUSE_CLICK);
        collect();
        hold_.reset();
        capture_.reset();
        // The press was made at a raw point, so the flags come from the row that the host reports.
        // A negative row means none was reached and leaves no flags.
        const uint32_t flags = r.row >= 0 ? g.gauge->mouse_rows()[r.row].mouse_flags : 0;
        if (r.hit && (flags & MOUSE_REPEAT) != 0) {
          hold_ = Hold{g.gauge, s.x, s.y, host_.update_count() + 1 + 8};
        }
        if (r.hit && (flags & MOUSE_DRAG) != 0) {
          // controls_of returns child rows only, so a press on another kind of row captures
          // nothing and a later drag step fails.
          for (const Control& c : controls_of(panel_->config(), g, *renderer_)) {
            if (c.row == r.row) capture_ = Capture{&g, c};
          }
        }
      } else if (s.mouse_action == "drag") {
        // The pointers can be compared because gauges_ does not change after start. The drag must
        // name the gauge, and in effect the same copy of it, that the press was made on.
        if (!capture_ || capture_->gauge != &g) {
          throw StepError{"no lever of gauge \"" + s.target.gauge + "\" is held for a drag"};
        }
        // The point goes to the captured row as it is, as the page sends it: a lever holds at
        // the end of its slot.
        host_.mouse_row(*g.gauge, capture_->control.row, s.x, s.y, MOUSE_DRAG);
        collect();
      } else {
        // A release on one gauge leaves a button or lever held on another as it is.
        if (hold_ && hold_->gauge == g.gauge) hold_.reset();
        if (capture_ && capture_->gauge == &g) capture_.reset();
      }
      break;
    }
    case Step::Action::set:
      for (const SetVar& v : s.sets) set_var(v.var.token, v.value, v.integer);
      break;
    case Step::Action::fail:
      // Without an aircraft failure the step switches a failure of the host by its key; otherwise
      // it goes to the aircraft model by name.
      if (s.aircraft_failure.empty())
        host_.set_failure(s.failure_key, s.failure_active);
      else
        sim_.set_failure(s.aircraft_failure, s.failure_active);
      break;
    case Step::Action::show:
      host_.set_window_shown(s.window, s.shown);
      break;
    case Step::Action::preset:
      apply_preset(s.preset, "");
      break;
    case Step::Action::wait: {
      // Uses the first condition alone, and the step must have one.
      const Condition& c = s.conditions.front();
      const uint64_t limit = host_.update_count() + static_cast<uint64_t>(s.limit_updates);
      std::string detail;
      // Checked before any update, so a condition that already holds costs no time. With a limit
      // of 36 from update 100, the last check is at 136. However long it takes, the step adds a
      // single outcome.
      bool held = check(c, &detail);
      while (!held && host_.update_count() < limit) {
        one_update();
        held = check(c, &detail);
      }
      outcome(c, held, held ? "held after " + seconds_text(host_.update_count()) :
                              "it never held within " + number_text(s.limit_updates) +
                                  " updates; at the end " + detail);
      break;
    }
  }
  if (!s.mark.empty() && options_.pictures) {
    cairo_surface_t* image = panel_->panel_image(*renderer_);
    std::string png;
    // cairo hands the PNG over in pieces, which the callback appends to the string passed as
    // closure. The lambda captures nothing, as it must to convert to a plain C function pointer.
    // The picture shows the panel after the step has acted.
    cairo_surface_write_to_png_stream(
        image,
        [](void* closure, const unsigned char* data, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &png);
    result_.marks.push_back({static_cast<int>(index), s.mark, host_.update_count(), std::move(png)});
  }
}

}  // namespace

// ================================================================================================
// 5. The run
// ================================================================================================

RunResult run(const Scenario& scenario, const RunOptions& options) {
  // Starts the flight, carries out the steps in order and judges the whole. Scenario and panel
  // errors that are thrown become failed outcomes, so the caller gets a result with the reason in
  // it instead of an exception.
  RunResult result;
  result.file = scenario.file;
  result.title = scenario.title;
  result.series = scenario.plot;
  const auto started = std::chrono::steady_clock::now();
  auto progress = [&](const std::string& line) {
    if (options.progress) options.progress(line);
  };
  auto fail_step = [&](int index, const Where& where, const std::string& what, uint64_t update) {
    // failure_text recognises this exact text and then leaves out the word "expected"; change both
    // together.
    result.outcomes.push_back({index, where, update, "step carried out", false, what});
    progress("  update " + std::to_string(update) + "  " + seconds_text(update) + "  FAILED: " +
             failure_text(result, result.outcomes.back()));
  };

  std::unique_ptr<Flight> flight;
  try {
    flight = std::make_unique<Flight>(scenario, options, result);
    flight->start();
  } catch (const StepError& e) {
    // Step -1 stands for the setup. The field is left empty because the preset's message already
    // begins with "start.preset: ". Without a flight the steps are skipped, and the step count at
    // the end makes the run fail.
    fail_step(-1, {1, ""}, e.what, 0);
    flight.reset();
  } catch (const std::exception& e) {
    fail_step(-1, {1, "panel"}, e.what(), 0);
    flight.reset();
  }

  if (flight) {
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      const Step& s = scenario.steps[i];
      const uint64_t now = flight->now();
      // A step without a time runs at once. "at" counts from the start of the run, "after" from
      // where the step before it ended, including the updates that a hold or a wait used.
      uint64_t at = now;
      if (s.when == Step::When::at) at = static_cast<uint64_t>(s.when_updates);
      if (s.when == Step::When::after) at = now + static_cast<uint64_t>(s.when_updates);
      if (at < now) {
        fail_step(static_cast<int>(i), s.where,
                  "comes at update " + std::to_string(at) + ", but the panel is already at update " +
                      std::to_string(now),
                  now);
        break;
      }
      // Outcomes from this index on belong to this step, which is how the verdict below finds
      // them.
      const std::size_t first_outcome = result.outcomes.size();
      bool stop = false;
      try {
        // Inside the try block, so an error during the updates leading up to a step is charged to
        // that step.
        flight->advance_to(at);
        flight->run_step(i);
      } catch (const StepError& e) {
        fail_step(static_cast<int>(i), s.where, e.what, flight->now());
        break;
      } catch (const std::exception& e) {
        fail_step(static_cast<int>(i), s.where, e.what(), flight->now());
        break;
      }
      ++result.steps_run;
      std::string verdict = "ok";
      for (std::size_t k = first_outcome; k < result.outcomes.size(); ++k) {
        if (!result.outcomes[k].held) {
          verdict = "FAILED: " + result.outcomes[k].what + ": " + result.outcomes[k].detail;
          // A failed expectation lets the flight go on, so later ones are still checked. A failed
          // wait ends it, as the steps after it count on the state it waited for.
          stop = stop || s.action == Step::Action::wait;
        }
      }
      char head[64];
      std::snprintf(head, sizeof head, "  update %6llu %9s  ",
                    static_cast<unsigned long long>(flight->now()), seconds_text(flight->now()).c_str());
      progress(head + describe(s) + (s.mark.empty() ? "" : " [" + s.mark + "]") + "  " + verdict);
      if (stop) break;
    }
    result.updates = flight->now();
  }
  // A scenario with no steps and no outcomes does not pass. One with steps but no expectations
  // passes if each step could be carried out.
  result.passed = !result.outcomes.empty() || !scenario.steps.empty();
  for (const Outcome& o : result.outcomes) result.passed = result.passed && o.held;
  // Catches a run that broke off: steps_run grows only after a step ends without an exception.
  if (result.steps_run != scenario.steps.size()) result.passed = false;
  result.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

// Builds the panel without flying it and uses control_names, so the names printed are the ones a
// step's target accepts. Gauges in hidden windows are listed as well.
std::vector<std::string> list_controls(const std::filesystem::path& panel_file,
                                       const RunOptions& options) {
  // The host is declared first because the panel refers to it and must be destroyed before it.
  host::PanelHost host;
  auto note = options.note ? options.note : [](const std::string&) {};
  render::Panel panel(host, render::read_panel_config(panel_file), options.plugins, note);
  render::Renderer renderer;
  renderer.set_report(note);
  std::vector<std::string> lines;
  for (std::size_t w = 0; w < panel.config().windows.size(); ++w) {
    for (const render::Panel::Placed& p : panel.gauges(w)) {
      const PlacedGauge g{p.line->module, p.line->gauge, p.line->parameters,
                          panel.config().windows[w].number, p.gauge};
      std::string line = "window " + std::to_string(g.window) + "  " + g.library + "!" + g.name +
                         (g.parameters ? " (" + *g.parameters + ")" : "") + ":";
      const std::vector<std::string> names = control_names(controls_of(panel.config(), g, renderer));
      for (std::size_t i = 0; i < names.size(); ++i) line += (i ? "; " : " ") + names[i];
      if (names.empty()) line += " no controls";
      lines.push_back(line);
    }
  }
  return lines;
}

std::string failure_text(const RunResult& result, const Outcome& o) {
  std::string where = result.file.string() + ":" + std::to_string(o.where.line) + ": ";
  if (!o.where.field.empty()) where += o.where.field + ": ";
  char when[64];
  std::snprintf(when, sizeof when, "at update %llu (%s): ",
                static_cast<unsigned long long>(o.update), seconds_text(o.update).c_str());
  // An outcome added by fail_step has no expectation to quote; its detail is already the full
  // message.
  if (o.what == "step carried out") return where + when + o.detail;
  return where + when + "expected " + o.what + ", " + o.detail;
}

}  // namespace scenario
