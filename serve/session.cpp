// session.cpp — the live panel: the host's update clock, the mouse as a page drives it, the
// tester's controls, the event log and the pictures each page is sent.
#include "serve/session.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "platform/trace.h"
#include "render/png.h"
#include "serve/flight.h"
#include "serve/help_texts.h"
#include "serve/scene.h"
#include "serve/recorder.h"

namespace serve {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// One gauge as the panel shows it. Its id is also its index in placed_, so a request's gauge
// number leads straight to it. The constructor fills in everything but states, last_fields and
// version, which scene_locked keeps. areas and tooltips run in parallel, and so do states and
// last_fields.
struct PanelSession::Placed {
  uint32_t id = 0;      // the page's number for the gauge: configuration order, from 0
  uint32_t window = 0;  // the panel window it sits in
  std::string library, name;
  int32_t x = 0, y = 0, width = 0, height = 0;  // its box in the window, pixels
  int32_t own_width = 0, own_height = 0;        // its own pixels (the background bitmap's)
  host::Gauge* gauge = nullptr;
  std::optional<std::string> parameters;        // its parameter string, as configured
  std::vector<MouseArea> areas;                 // in its own pixels
  std::vector<std::string> tooltips;            // one per area
  std::vector<std::string> states;        // each element's drawn state as last sent
  std::vector<std::size_t> last_fields;   // where the last number of each state starts
  uint64_t version = 0;  // rises with every update that changed its drawn state
};

// The button being held down, kept in hold_. A press on a row with MOUSE_REPEAT creates it; a
// release on the same gauge, the next press or a lapsed lease ends it. The repeats use the point
// of the press, wherever the pointer has gone since.
struct PanelSession::Hold {
  uint32_t gauge = 0;
  int row = -1;
  int32_t x = 0, y = 0;
  uint64_t next_update = 0;  // the update before which the next repeat goes to the host
  // Real time of the press or of the latest "hold" request. update_locked lets the button go when
  // this is more than HOLD_LEASE_S old, so a page that vanished cannot keep a button down.
  Clock::time_point confirmed;
};

// One entry of the event log. seq rises by one with each entry, so a page's cursor can tell which
// ones it has had; update is what the entry is aged by; body is the JSON sent to the pages.
struct PanelSession::LogEntry {
  uint64_t seq;
  uint64_t update;
  json body;
};

// ================================================================================================
// Request fields
// ================================================================================================

namespace {

// The reference points into the request, which must outlive it. The field helpers share one scheme
// of refusals: 400 for a missing field or a wrong type, 422 for a number of the right type but an
// unusable value.
const json& field(const json& request, const char* name) {
  if (!request.is_object()) throw RequestError(400, "the request body must be a JSON object");
  auto it = request.find(name);
  if (it == request.end()) throw RequestError(400, std::string("missing field \"") + name + "\"");
  return *it;
}

// Tells an optional field that was left out from one that was given. A field given as null counts
// as given, and then fails the type check of the helper that reads it.
bool has(const json& request, const char* name) {
  return request.is_object() && request.contains(name);
}

// Takes whole numbers from min to max, both included. max must not be negative, because it is
// converted to unsigned for the first comparison. A value written 5.0 is a floating-point number
// to the JSON library and is refused.
int64_t integer_field(const json& request, const char* name, int64_t min, int64_t max) {
  const json& v = field(request, name);
  if (!v.is_number_integer()) {
    throw RequestError(400, std::string("field \"") + name + "\" must be a whole number");
  }
  // Numbers above the signed 64-bit range have to be caught before conversion:
  // 18446744073709551615 would turn into -1, which passes where min is below zero, as it is for a
  // drag's coordinates.
  const bool too_big = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max);
  const int64_t n = too_big ? max : v.get<int64_t>();
  if (too_big || n < min || n > max) {
    throw RequestError(422, std::string("field \"") + name + "\" is " + v.dump() +
                                ", outside " + std::to_string(min) + " .. " + std::to_string(max));
  }
  return n;
}

double number_field(const json& request, const char* name) {
  const json& v = field(request, name);
  if (!v.is_number()) throw RequestError(400, std::string("field \"") + name + "\" must be a number");
  const double d = v.get<double>();
  // JSON text has no way to write infinity or NaN, but a json value built in code can hold either,
  // and both would slip through the range comparisons or spread into the variables.
  if (!std::isfinite(d)) throw RequestError(422, std::string("field \"") + name + "\" is not finite");
  return d;
}

bool bool_field(const json& request, const char* name) {
  const json& v = field(request, name);
  if (!v.is_boolean()) throw RequestError(400, std::string("field \"") + name + "\" must be true or false");
  return v.get<bool>();
}

std::string string_field(const json& request, const char* name) {
  const json& v = field(request, name);
  if (!v.is_string()) throw RequestError(400, std::string("field \"") + name + "\" must be a text");
  return v.get<std::string>();
}

const char* window_action_name(host::WindowAction action) {
  switch (action) {
    case host::WindowAction::open: return "open";
    case host::WindowAction::close: return "close";
    case host::WindowAction::toggle: return "toggle";
  }
  return "?";
}

// The flags go out raw, and the two that change how a page handles the pointer, repeat and drag,
// are also given as booleans. The tooltip comes from the caller, since an area does not carry its
// own.
json area_json(const MouseArea& a, const std::string& tooltip) {
  return {{"row", a.row},
          {"child", a.child},
          {"x", a.x},
          {"y", a.y},
          {"w", a.w},
          {"h", a.h},
          {"cursor", a.cursor},
          {"help", a.help_id},
          {"parent", a.parent_row},
          {"tooltip", tooltip},
          {"flags", a.flags},
          {"repeat", (a.flags & MOUSE_REPEAT) != 0},
          {"drag", (a.flags & MOUSE_DRAG) != 0},
          {"event", a.event_id},
          {"handler", a.handler}};
}

}  // namespace

// ================================================================================================
// Tooltips
// ================================================================================================

std::string PanelSession::placed_tooltip(const Placed& p, const MouseArea& area) const {
  // The callback gives control_tooltip the title of the window with number n, or an empty text
  // when the panel has no such window. Both numbers are compared as signed 64-bit, so a negative n
  // cannot match a large unsigned window number.
  return control_tooltip(p.library, p.name, p.parameters, area, [&](int32_t n) {
    for (const render::PanelWindow& w : panel_->config().windows) {
      if (static_cast<int64_t>(w.number) == n) return w.title;
    }
    return std::string();
  });
}

// Finds the area by its row number, not by its place in the list, as a gauge may have rows without
// an area. Such a row, or the negative row of a miss, gives an empty text. Like the other methods
// ending in _locked, it expects the caller to hold mutex_.
std::string PanelSession::row_tooltip_locked(const Placed& p, int row) const {
  for (std::size_t i = 0; i < p.areas.size(); ++i) {
    if (p.areas[i].row == row) return p.tooltips[i];
  }
  return {};
}

// ================================================================================================
// Start and the update clock
// ================================================================================================

PanelSession::PanelSession(render::PanelConfig config, const std::filesystem::path& plugins,
                           std::vector<Preset> presets, std::function<void(const std::string&)> note)
    : presets_(std::move(presets)), sim_(host_) {
  renderer_.set_report(note);
  panel_ = std::make_unique<render::Panel>(host_, std::move(config), plugins, note);
  const render::PanelConfig& c = panel_->config();
  for (std::size_t w = 0; w < c.windows.size(); ++w) {
    for (const render::Panel::Placed& placed : panel_->gauges(w)) {
      auto p = std::make_unique<Placed>();
      // The id is the index the gauge is about to get in placed_. Request handling, holds and the
      // full scene depend on the two staying equal, so entries must not be removed or reordered
      // later.
      p->id = static_cast<uint32_t>(placed_.size());
      p->window = c.windows[w].number;
      p->library = placed.line->module;
      p->name = placed.line->gauge;
      p->x = placed.line->x;
      p->y = placed.line->y;
      p->width = placed.width;
      p->height = placed.height;
      const render::Size own = renderer_.gauge_size(*placed.gauge);
      // At least one pixel each way, so that the range of a press, 0 to own_width - 1, still holds
      // a point for a gauge that reports no size.
      p->own_width = std::max(own.width, 1);
      p->own_height = std::max(own.height, 1);
      p->gauge = placed.gauge;
      p->parameters = placed.line->parameters;
      p->areas = mouse_areas(placed.gauge->mouse_rows(), placed.gauge->mouse_row_count(),
                             p->own_width, p->own_height);
      placed_.push_back(std::move(p));
    }
  }
  for (auto& p : placed_) {
    // Pushed in the order of the areas, so tooltips[i] belongs to areas[i]; describe and
    // row_tooltip_locked index both lists with the same i.
    for (const MouseArea& a : p->areas) p->tooltips.push_back(placed_tooltip(*p, a));
  }

  // A window with no gauge on it (none configured yet, or every one skipped) would open empty:
  // it stays hidden until a button or the page shows it.
  for (const render::PanelWindow& w : c.windows) {
    const bool empty = std::none_of(placed_.begin(), placed_.end(),
                                    [&](const auto& p) { return p->window == w.number; });
    if (empty && host_.window_shown(w.number)) {
      host_.set_window_shown(w.number, false);
      if (note) note("window \"" + w.title + "\" has no gauges; it starts hidden");
    }
  }

  // Every bound key may be set (a request, a state file); the page lists those whose failure
  // changes what the panel draws. A binding with action "none" leaves the failure to the
  // simulator's own model of it, which the stand-in simulator has not got for these keys.
  std::set<uint32_t> keys, drawn;
  for (const auto& p : placed_) {
    for (const GaugeElement* element : p->gauge->elements()) {
      // The list of bindings has no length: it ends at the first entry whose key is 0, and an
      // element without bindings has a null pointer.
      for (const FailureBinding* b = element->failures; b != nullptr && b->key != 0; ++b) {
        keys.insert(b->key);
        const bool changes = b->action >= host::FAILURE_FREEZE && b->action <= host::FAILURE_NO_DRAW;
        if (changes) drawn.insert(b->key);
      }
    }
  }
  // The sets drop keys bound by several elements and hand them over in rising order. set_failure
  // looks keys up by binary search, so failure_keys_ has to stay sorted.
  failure_keys_.assign(keys.begin(), keys.end());
  drawn_failure_keys_.assign(drawn.begin(), drawn.end());

  // Whatever was traced while the panel loaded is dropped, or the first collect_locked would log
  // its sounds as played. One update then runs, so the first page finds drawn gauges even if the
  // clock has not started.
  std::lock_guard lock(mutex_);
  trace_clear();
  update_locked();
}

// Wakes the threads waiting in next_messages and next_compressed, but does not wait for them to
// leave. Whoever owns the session must see them return before it is destroyed, since they still
// use its mutex.
PanelSession::~PanelSession() { stop_waiting(); }

// The update clock, run on a thread of its own until a stop is requested. It takes mutex_ for each
// update and gives it up before sleeping, so requests get their turn in between.
void PanelSession::run(std::stop_token stop) {
  {
    std::lock_guard lock(mutex_);
    clock_running_ = true;
  }
  auto next = Clock::now();
  while (!stop.stop_requested()) {
    double speed;
    bool paused;
    {
      std::lock_guard lock(mutex_);
      paused = paused_;
      speed = speed_;
      if (!paused) update_locked();
    }
    const auto now = Clock::now();
    if (paused) {
      // While paused, the next update is kept 20 ms ahead of now, so the time spent paused does
      // not pile up as updates to catch up on after resuming.
      next = now + std::chrono::milliseconds(20);
    } else {
      // The period is added to the planned time, not to the present one, so a late update does not
      // shift those after it. A speed of 2 halves the period, a speed of 0.25 makes it four times
      // as long.
      next += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / (host::SimModel::UPDATES_PER_SECOND * speed)));
      // A clock 300 ms late catches up by running updates without a sleep; one 700 ms late drops
      // the backlog and goes on from now, so a long stall is not followed by a burst.
      if (next < now - std::chrono::milliseconds(500)) next = now;  // fell far behind
    }
    // Sleeps in slices of at most 20 ms, so a stop request is noticed soon even at a slow speed,
    // when one period is long.
    while (!stop.stop_requested() && Clock::now() < next) {
      std::this_thread::sleep_until(std::min(next, Clock::now() + std::chrono::milliseconds(20)));
    }
  }
  std::lock_guard lock(mutex_);
  // Cleared before changed_locked is called: with the clock still marked as running, that call
  // would hold the change back again for an update that is not coming.
  clock_running_ = false;
  if (held_change_) changed_locked();  // what came in since the last update
}

// Runs the updates without the clock and without sleeping, all under one lock. Waiting pages get
// in only after the last one, and then receive everything at once. A count of zero or less does
// nothing.
void PanelSession::advance(int count) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) update_locked();
}

// One step of the panel, and the order matters: a due repeat click goes in first so that this
// update acts on it, then the host updates, its events are logged, the pictures are compared, and
// only at the end are the waiting pages woken.
void PanelSession::update_locked() {
  if (hold_) {
    // The lease runs in real time, the repeats in updates. It is checked only here, so a hold that
    // lapses while the panel is paused ends with the next update, before it can send another
    // click.
    if (Clock::now() - hold_->confirmed > std::chrono::duration<double>(HOLD_LEASE_S)) {
      add_log_locked({{"kind", "mouse"}, {"action", "let go"},
                      {"gauge", placed_[hold_->gauge]->name}, {"row", hold_->row}});
      if (recorder_) recorder_->input(host_.update_count(), "let_go", {{"gauge", hold_->gauge}});
      hold_.reset();
    } else if (host_.update_count() + 1 >= hold_->next_update) {
      Placed& p = *placed_[hold_->gauge];
      host_.mouse(*p.gauge, hold_->x, hold_->y, MOUSE_CLICK | MOUSE_REPEAT);
      hold_->next_update = host_.update_count() + 1 + REPEAT_PERIOD_UPDATES;
      collect_locked();  // stamped, like a click, with the updates done before it
    }
  }
  host_.update();
  collect_locked();
  log_folded_variables_locked();
  scene_locked();
  if (recorder_) recorder_->updated(host_.update_count(), host_.vars());

  // The log is cut by age and by size, from the front, where the oldest entries are. With a span
  // of 180 updates, say, an entry of update 100 stays while the count is 280 and goes at 281.
  const uint64_t span = static_cast<uint64_t>(LOG_SPAN_S * host::SimModel::UPDATES_PER_SECOND);
  while (!log_.empty() && (log_.size() > LOG_MAX_ENTRIES ||
                           log_.front().update + span < host_.update_count())) {
    log_.pop_front();
  }
  changed_locked(true);
}

// Compares each element's drawn state with what was last sent and keeps the difference as one
// message: "u" the update, "n" the night lighting if it changed, "g" the changed gauges. A message
// is stored even when no gauge changed, so scene numbers have no gaps and messages_locked can see
// whether a page missed one.
void PanelSession::scene_locked() {
  ++scene_;
  std::string message = "{\"u\":" + std::to_string(host_.update_count());
  // Either the tester's switch or the panel lights variable is enough for night. A change also
  // raises state_serial_, because the "sim" object sent to the pages carries the same flag.
  const bool night = night_switch_ || host_.vars().get(PANEL_LIGHTS_TOKEN) > 0;
  if (night != night_) {
    night_ = night;
    renderer_.set_night(night);
    ++state_serial_;
    message += night ? ",\"n\":1" : ",\"n\":0";
  }
  std::string gauges;
  for (auto& p : placed_) {
    const std::vector<host::Drawn>& drawn = p->gauge->drawn();
    // When the number of elements changes, the old states no longer line up by index. Emptying
    // them makes every element differ, and npos keeps the short form below from being used, so
    // each is sent whole.
    if (p->states.size() != drawn.size()) {
      p->states.assign(drawn.size(), std::string());
      p->last_fields.assign(drawn.size(), std::string::npos);
    }
    std::string changes;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      std::size_t last = std::string::npos;
      std::string state = drawn_state(drawn[i], &last);
      std::string& was = p->states[i];
      if (state == was) continue;
      changes += ',';
      changes += std::to_string(i);
      changes += ',';
      // Only the last number changed (a needle's angle, a drum's place): that number alone.
      if (last != std::string::npos && last == p->last_fields[i] &&
          state.compare(0, last, was, 0, last) == 0) {
        // Takes the text from the last number up to, but not including, the state's closing
        // character. For a state like [4,10,37] with last at 6, that is 9 - 1 - 6 = 2 characters,
        // the bare 37. The full new state is still what is kept for the next comparison.
        changes.append(state, last, state.size() - 1 - last);
      } else {
        changes += state;
      }
      was = std::move(state);
      p->last_fields[i] = last;
    }
    if (changes.empty()) continue;
    ++p->version;
    if (!gauges.empty()) gauges += ',';
    // changes already starts with a comma, so the id goes straight before it. Gauge 3 with a new
    // last number 37 for element 0 becomes [3,0,37]; further elements follow as more pairs of
    // index and state.
    gauges += '[' + std::to_string(p->id) + changes + ']';
    if (recorder_) recorder_->picture(p->id, changes);  // what the page is sent to draw
  }
  if (!gauges.empty()) message += ",\"g\":[" + gauges + ']';
  message += '}';
  // Only the latest SCENE_KEPT messages stay. A page that falls further behind than that is given
  // the full scene by messages_locked instead.
  scene_changes_.emplace_back(scene_, std::move(message));
  while (scene_changes_.size() > SCENE_KEPT) scene_changes_.pop_front();
}

// The whole picture for a page that has none or missed too much, built from the states last
// compared, so the differences that follow fit onto it. The text is kept for the current scene_,
// so several pages arriving between two updates share one.
std::string PanelSession::full_scene_locked() {
  if (full_scene_.first == scene_) return full_scene_.second;
  std::string message = "{\"u\":" + std::to_string(host_.update_count()) +
                        (night_ ? ",\"n\":1" : ",\"n\":0") + ",\"full\":1,\"g\":[";
  for (const auto& p : placed_) {
    // Gauge 0 comes first in placed_, so each later one needs a comma before it, even when the
    // gauges before it have no elements.
    if (p->id != 0) message += ',';
    message += '[' + std::to_string(p->id);
    for (std::size_t i = 0; i < p->states.size(); ++i) {
      message += ',' + std::to_string(i) + ',' + p->states[i];
    }
    message += ']';
  }
  message += "]}";
  full_scene_ = {scene_, message};
  return message;
}

// Moves what the host has gathered into the log and empties it, so nothing is logged twice.
// Entries get the host's present update count, which is why a click is collected at once and not
// left for the next update to stamp.
void PanelSession::collect_locked() {
  for (const host::SentEvent& e : host_.events()) {
    const host::SimEffect* effect = host::SimModel::find(e.id);
    add_log_locked({{"kind", "event"},
                    {"id", e.id},
                    {"parameter", e.parameter},
                    {"effect", effect != nullptr ? effect->effect : ""}});
  }
  host_.clear_events();
  // A button on the panel may have opened or closed a window; raising state_serial_ makes
  // messages_locked send every page the list of shown windows again.
  if (!host_.window_requests().empty()) ++state_serial_;
  for (const host::WindowRequest& w : host_.window_requests()) {
    add_log_locked({{"kind", "window"}, {"action", window_action_name(w.action)},
                    {"window", w.window}});
  }
  host_.clear_window_requests();
  for (const TraceEntry& t : trace_entries()) {
    // Only played sounds are logged; the other trace entries are thrown away by the trace_clear
    // below, which also keeps the trace from growing.
    if (t.op == TRACE_PLAY) {
      add_log_locked({{"kind", "sound"}, {"library", t.module}, {"resource", t.resource}});
    }
  }
  trace_clear();
}

// Numbers and stamps the entry. "time" is simulated seconds counted in updates, not the clock on
// the wall: at 20 updates a second, say, update 50 is 2.5, however long a pause lasted.
void PanelSession::add_log_locked(json entry) {
  entry["seq"] = ++log_seq_;
  entry["update"] = host_.update_count();
  entry["time"] = static_cast<double>(host_.update_count()) / host::SimModel::UPDATES_PER_SECOND;
  // The recorder has to come before the push, which moves the entry away and leaves nothing to
  // record.
  if (recorder_) recorder_->happened(entry);
  log_.push_back({log_seq_, host_.update_count(), std::move(entry)});
}

// Logs one value standing for a number of sets, and mentions that number only above 1. It restarts
// the count of folded sets but leaves set_update alone: when a folded run is written out later,
// its last set was earlier than this entry.
void PanelSession::log_variable_locked(uint32_t token, double value, int sets) {
  json entry = {{"kind", "variable"}, {"token", token}, {"value", value}};
  if (sets > 1) entry["sets"] = sets;
  add_log_locked(std::move(entry));
  VariableLog& v = variable_log_[token];
  v.logged_update = host_.update_count();
  v.folded = 0;
}

// Writes out the sets that set_var folded together, with the latest value, once the variable has
// been quiet or its logging interval is over. With now given, it does not wait for either.
void PanelSession::log_folded_variables_locked(bool now) {
  const uint64_t update = host_.update_count();
  for (auto v = variable_log_.begin(); v != variable_log_.end();) {
    const bool run_over = update > v->second.set_update + VARIABLE_RUN_UPDATES;
    const bool second_over = update >= v->second.logged_update + VARIABLE_LOG_UPDATES;
    if (v->second.folded > 0 && (now || run_over || second_over)) {
      // The token is already in the map, so the lookup inside log_variable_locked adds nothing and
      // v stays valid. The entry stays until a later pass, where a quiet one with nothing folded
      // is erased.
      log_variable_locked(v->first, v->second.value, v->second.folded);
      ++v;
    } else if (v->second.folded == 0 && run_over) {
      v = variable_log_.erase(v);  // its next set is logged at once
    } else {
      ++v;
    }
  }
}

// Publishes what has changed by raising change_, the number the waiting pages compare with their
// cursor, and waking them. update_locked passes true, so whatever was held back goes out with that
// update.
void PanelSession::changed_locked(bool update) {
  // While the clock runs, what a request changed reaches the pages with the next update (a
  // click's picture comes with it anyway), so a page wakes once an update however many
  // requests arrive; paused, or with no clock (a test, a benchmark), at once.
  if (!update && clock_running_ && !paused_) {
    held_change_ = true;
    return;
  }
  held_change_ = false;
  ++change_;
  changed_.notify_all();
}

// ================================================================================================
// What the page is told
// ================================================================================================

json PanelSession::sim_state_locked() {
  // The lights are read as they are now, while night_ is what the last update worked out, so after
  // a request the two may differ until the next update.
  const bool lights = host_.vars().get(PANEL_LIGHTS_TOKEN) > 0;
  return {{"paused", paused_},
          {"speed", speed_},
          {"update", host_.update_count()},
          {"updates_per_second", host::SimModel::UPDATES_PER_SECOND},
          {"night", night_},
          {"night_switch", night_switch_},
          {"panel_lights", lights}};
}

json PanelSession::windows_locked() {
  json shown = json::object();
  for (const render::PanelWindow& w : panel_->config().windows) {
    shown[std::to_string(w.number)] = host_.window_shown(w.number);
  }
  return shown;
}

// Everything a page needs to lay itself out, gathered under one lock so that its parts agree. The
// gauges' drawn states are not in it; a page gets those from the message stream, beginning with a
// full scene.
json PanelSession::describe() {
  std::lock_guard lock(mutex_);
  json windows = json::array();
  for (const render::PanelWindow& w : panel_->config().windows) {
    json gauges = json::array();
    // A window button of the window's own that closes it, or shows and hides it, is the
    // window's close button: the page then draws no close button of its own beside it.
    bool closes_itself = false;
    for (const auto& p : placed_) {
      if (p->window != w.number) continue;
      gauges.push_back(p->id);
      if (p->library != "Window_Buttons") continue;
      for (const WindowButtonAction& a : window_button_actions(p->parameters.value_or(""))) {
        // The button has to name its own window, and any action key but 'o' counts. One such
        // action is enough, so the flag is carried over from button to button.
        closes_itself = closes_itself || (static_cast<uint32_t>(a.window) == w.number && a.key != 'o');
      }
    }
    // Seven characters and the closing zero. Red sits in the lowest byte of the colour: 0x336699
    // gives 0x99, 0x66 and 0x33, written "#996633".
    char background[8];
    std::snprintf(background, sizeof background, "#%02x%02x%02x", w.background & 0xff,
                  (w.background >> 8) & 0xff, (w.background >> 16) & 0xff);
    windows.push_back({{"number", w.number}, {"title", w.title}, {"x", w.x}, {"y", w.y},
                       {"width", w.width}, {"height", w.height}, {"background", background},
                       {"shown", host_.window_shown(w.number)}, {"gauges", gauges},
                       {"closed_by_panel", closes_itself}});
  }
  json gauges = json::array();
  for (const auto& p : placed_) {
    json areas = json::array();
    for (std::size_t i = 0; i < p->areas.size(); ++i) {
      areas.push_back(area_json(p->areas[i], p->tooltips[i]));
      // Where a lever stands is its variable's value: the page's keyboard starts from there.
      const MouseArea& a = p->areas[i];
      // Only areas that can be dragged are asked about. A token of 0 means no lever is known for
      // that row, and the page is then given no "lever" field.
      const uint32_t lever = (a.flags & MOUSE_DRAG) != 0 ? lever_token(p->name, a.row) : 0;
      if (lever != 0) areas.back()["lever"] = lever;
    }
    gauges.push_back({{"id", p->id}, {"window", p->window}, {"library", p->library},
                      {"name", p->name}, {"x", p->x}, {"y", p->y}, {"width", p->width},
                      {"height", p->height}, {"pixel_width", p->own_width},
                      {"pixel_height", p->own_height}, {"areas", areas},
                      {"elements", element_tree(*p->gauge)}});
  }
  json presets = json::array();
  for (const Preset& p : presets_) presets.push_back({{"name", p.name}, {"title", p.title}});
  json failures = json::array();
  for (uint32_t key : drawn_failure_keys_) {
    failures.push_back(
        {{"key", key}, {"name", failure_name(key)}, {"active", host_.failure_active(key)}});
  }
  json libraries = json::object();
  for (const auto& module : host_.modules()) {
    // The first call hashes each library file while mutex_ is held; later calls find the versions
    // already kept.
    libraries[module->name()] = library_version_locked(module->name());
  }
  return {{"panel", panel_->config().file.filename().string()},
          {"screen", {{"width", panel_->screen_width()}, {"height", panel_->screen_height()}}},
          {"libraries", libraries},
          {"windows", windows},
          {"gauges", gauges},
          {"presets", presets},
          {"failures", failures},
          {"aircraft_failures", aircraft_failures()},
          {"sim", sim_state_locked()},
          {"state_file",
           state_file_.empty() ? json(nullptr) : json(state_file_.filename().string())},
          {"repeat", {{"delay_updates", REPEAT_DELAY_UPDATES},
                      {"period_updates", REPEAT_PERIOD_UPDATES},
                      {"lease_s", HOLD_LEASE_S}}}};
}

// Waits until something has changed since the cursor, at most for timeout, and returns what this
// page has not had. The list is empty after a timeout or when the session is stopping. Each page
// needs a cursor of its own, since the call moves it forward.
std::vector<std::string> PanelSession::next_messages(PageCursor& cursor,
                                                     std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return stopping_ || change_ != cursor.change; });
  if (stopping_ || change_ == cursor.change) return {};
  return messages_locked(cursor);
}

// Gathers everything newer than the cursor and moves the cursor to the present, so the messages
// must reach that page or the cursor no longer tells what it has. Pictures come first, then one
// object with windows, simulator state and log entries, as far as there are any.
std::vector<std::string> PanelSession::messages_locked(PageCursor& cursor) {
  cursor.change = change_;
  std::vector<std::string> messages;
  const uint64_t oldest = scene_changes_.empty() ? scene_ : scene_changes_.front().first;
  // Differences only work without a gap. If the oldest one kept is scene 40, a page at 39 can go
  // on from there, but a page at 38 has missed 39 and takes the full scene. A cursor at 0 is a
  // page that has had nothing.
  if (cursor.scene == 0 || cursor.scene + 1 < oldest) {
    messages.push_back(full_scene_locked());
  } else {
    for (const auto& [scene, message] : scene_changes_) {
      if (scene > cursor.scene) messages.push_back(message);
    }
  }
  cursor.scene = scene_;

  json out = json::object();
  if (cursor.state_serial != state_serial_) {
    cursor.state_serial = state_serial_;
    out["windows"] = windows_locked();
    out["sim"] = sim_state_locked();
  }
  json entries = json::array();
  for (const LogEntry& e : log_) {
    if (e.seq > cursor.log_seq) entries.push_back(e.body);
  }
  cursor.log_seq = log_seq_;
  if (!entries.empty()) out["log"] = std::move(entries);
  // Titles, names and other texts from panel files need not be valid UTF-8. By default dump throws
  // on a bad byte; with replace it writes the substitute character and the stream goes on.
  if (!out.empty()) messages.push_back(out.dump(-1, ' ', false, json::error_handler_t::replace));
  return messages;
}

// Like next_messages, but returns gzip bytes, taken from the shared stream when the page is in
// step with it, so one compression serves many pages. An empty result means the session is
// stopping or, with page.failed set, that compression failed.
std::string PanelSession::next_compressed(CompressedPage& page,
                                          std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return stopping_ || change_ != page.cursor.change; });
  if (stopping_) return {};
  std::string out;
  if (!page.header_sent) out = GZIP_HEADER;
  if (change_ == page.cursor.change) {
    // Nothing new: the page's decoder must not be given a byte the shared pieces do not expect.
    if (page.shared) {
      // An empty block decodes to no data, so the page's decoder keeps the same history as the
      // shared compressor, and the next shared piece still fits.
      out += EMPTY_DEFLATE_BLOCK;
      page.header_sent = true;
      return out;
    }
  } else {
    // Has to come before the search: it adds the piece for the newest change, which is the one a
    // page in step is about to take.
    advance_shared_locked();
    // On the shared pieces: those from where the page is (a page a few updates late takes all
    // it missed). Not on them, but in step where the shared compressor forgot what came
    // before: it joins them with the latest piece.
    auto piece = shared_pieces_.end();
    if (page.shared) {
      piece = std::find_if(shared_pieces_.begin(), shared_pieces_.end(),
                           [&](const SharedPiece& p) { return p.from == page.cursor; });
    } else if (!shared_pieces_.empty() && shared_pieces_.back().join &&
               shared_pieces_.back().from == page.cursor) {
      piece = shared_pieces_.end() - 1;
    }
    if (piece != shared_pieces_.end()) {
      // Each piece refers back to the ones before it, so they are sent in order and without a gap
      // up to the last. The page then stands where the shared stream stands, and takes over its
      // cursor.
      for (; piece != shared_pieces_.end(); ++piece) out += piece->bytes;
      page.cursor = shared_cursor_;
      page.shared = true;
      page.own.reset();
      page.header_sent = true;
      return out;
    }
    // Out of step: a compressor of its own, a fresh one if it was on the shared pieces (which
    // it leaves on a byte boundary; a new compressor refers to nothing before).
    page.shared = false;
  }
  if (!page.own) page.own = std::make_unique<DeflateStream>();
  // A page with its own compressor also gets here after a timeout; there is then no message to
  // send, and the cursor stays where it is.
  const std::vector<std::string> messages =
      change_ == page.cursor.change ? std::vector<std::string>() : messages_locked(page.cursor);
  std::string bytes = page.own->write(event_frames(messages));
  if (page.own->failed()) {
    page.failed = true;
    return {};
  }
  page.header_sent = true;
  return out + bytes;
}

// Brings the shared stream to the latest change: the messages a page in step is sent now,
// compressed once, kept for the pages that ask.
void PanelSession::advance_shared_locked() {
  // Several pages wake for the same change. The first to get here compresses it; the others find
  // the shared cursor already at change_ and use the piece it left.
  if (shared_deflate_ && shared_cursor_.change == change_) return;
  bool join = false;
  if (!shared_deflate_ || shared_deflate_->failed()) {
    shared_deflate_ = std::make_unique<DeflateStream>();
    shared_pieces_.clear();
    shared_since_join_ = 0;
    join = true;
  } else {
    // The counter is 0 only right after a piece written with forget, so the next one refers to
    // nothing earlier and can be joined. If SHARED_JOIN_CHANGES were 3, pieces 1, 4 and 7 could be
    // joined.
    join = shared_since_join_ == 0;
  }
  SharedPiece piece;
  // Has to be copied before messages_locked moves the shared cursor on. A page may take this piece
  // only if its own cursor equals this one, which means it has had exactly what came before.
  piece.from = shared_cursor_;
  piece.join = join;
  const bool forget = ++shared_since_join_ >= SHARED_JOIN_CHANGES;
  if (forget) shared_since_join_ = 0;
  piece.bytes = shared_deflate_->write(event_frames(messages_locked(shared_cursor_)), forget);
  piece.to = shared_cursor_;
  if (shared_deflate_->failed()) {
    // No piece: the pages in step find none and go on compressing on their own.
    shared_pieces_.clear();
    return;
  }
  shared_pieces_.push_back(std::move(piece));
  while (shared_pieces_.size() > SHARED_KEPT) shared_pieces_.pop_front();
}

// The flag is set under mutex_, so a thread that has just checked it and is about to sleep cannot
// miss the wake-up. Calling it again does no harm.
void PanelSession::stop_waiting() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
}

// ================================================================================================
// Requests
// ================================================================================================

PanelSession::Placed& PanelSession::placed_locked(const json& request) {
  // Numbers outside 32 bits are refused with 422 by integer_field; a number in range that no gauge
  // has is answered with 404.
  const int64_t id = integer_field(request, "gauge", 0, std::numeric_limits<uint32_t>::max());
  if (static_cast<uint64_t>(id) >= placed_.size()) {
    throw RequestError(404, "no gauge " + std::to_string(id) + " on this panel (it has " +
                                std::to_string(placed_.size()) + ")");
  }
  return *placed_[static_cast<std::size_t>(id)];
}

// Handles one step of a pointer's gesture. hold_ and capture_ belong to the session, not to a
// page, so there is one held button and one captured lever for all pages together, and a press
// from any page replaces them.
json PanelSession::mouse(const json& request) {
  std::lock_guard lock(mutex_);
  Placed& p = placed_locked(request);
  const std::string action = string_field(request, "action");
  const std::string& name = p.name;

  if (action == "press" || action == "drag") {
    const bool press = action == "press";
    // A drag may leave the gauge, by as much as a pointer can.
    const int64_t limit = press ? 0 : 100000;
    const int32_t x = static_cast<int32_t>(
        integer_field(request, "x", -limit, p.own_width - 1 + limit));
    const int32_t y = static_cast<int32_t>(
        integer_field(request, "y", -limit, p.own_height - 1 + limit));
    if (!host_.window_shown(p.window)) {
      throw RequestError(409, "gauge \"" + name + "\" is in window " + std::to_string(p.window) +
                                  ", which is hidden");
    }
    host::MouseResult r;
    if (press) {
      // An earlier hold or capture ends here, even on another gauge and even if this press hits
      // nothing, so a release that got lost cannot leave a button repeating.
      hold_.reset();
      capture_.reset();
      r = host_.mouse(*p.gauge, x, y, MOUSE_CLICK);
      // A miss has a negative row, which must not be used as an index into the gauge's rows.
      const uint32_t flags = r.row >= 0 ? p.gauge->mouse_rows()[r.row].mouse_flags : 0;
      if (r.hit && (flags & MOUSE_REPEAT) != 0) {
        hold_ = std::make_unique<Hold>(Hold{p.id, r.row, x, y,
                                            host_.update_count() + 1 + REPEAT_DELAY_UPDATES,
                                            Clock::now()});
      }
      // The row is remembered so that later drags go to it wherever the pointer is. A row with
      // both flags is held and captured at once.
      if (r.hit && (flags & MOUSE_DRAG) != 0) capture_ = std::make_pair(p.id, r.row);
      add_log_locked({{"kind", "mouse"}, {"action", "click"}, {"gauge", name}, {"row", r.row},
                      {"x", x}, {"y", y}, {"hit", r.hit}});
    } else {
      if (!capture_ || capture_->first != p.id) {
        throw RequestError(409, "no lever of gauge \"" + name + "\" is held for a drag");
      }
      // The point goes to the captured row as it is, even outside its box: a lever's handler
      // holds the lever at the end of its slot, and only a point past the end reaches it.
      r = host_.mouse_row(*p.gauge, capture_->second, x, y, MOUSE_DRAG);
    }
    if (recorder_) {
      recorder_->input(host_.update_count(), "mouse",
                       {{"gauge", p.id}, {"x", x}, {"y", y}, {"action", action}});
    }
    collect_locked();
    changed_locked();
    return {{"hit", r.hit},
            {"row", r.row},
            {"event", r.event_id},
            {"handler", r.handler_called},
            {"help", r.help_id},
            {"tooltip", row_tooltip_locked(p, r.row)},
            {"held", hold_ != nullptr},
            {"captured", capture_.has_value()}};
  }
  if (action == "hold") {
    if (!hold_ || hold_->gauge != p.id) {
      // Also the answer when the lease has run out in the meantime, which tells the page that its
      // button is no longer down.
      throw RequestError(409, "no button of gauge \"" + name + "\" is held");
    }
    hold_->confirmed = Clock::now();
    return {{"held", true}};
  }
  if (action == "release") {
    // Only a hold or capture of the named gauge is let go. A release with nothing held is no
    // error, since the lease may have ended it already; "released" then says false. No page is
    // woken, as neither picture nor log has changed.
    const bool had = (hold_ && hold_->gauge == p.id) || (capture_ && capture_->first == p.id);
    if (hold_ && hold_->gauge == p.id) hold_.reset();
    if (capture_ && capture_->first == p.id) capture_.reset();
    if (recorder_) {
      recorder_->input(host_.update_count(), "mouse", {{"gauge", p.id}, {"action", action}});
    }
    return {{"released", had}};
  }
  throw RequestError(400, "field \"action\" is \"" + action +
                              "\"; it must be press, drag, hold or release");
}

json PanelSession::set_window(const json& request) {
  std::lock_guard lock(mutex_);
  const int64_t number = integer_field(request, "window", 0, std::numeric_limits<uint32_t>::max());
  const bool shown = bool_field(request, "shown");
  const auto& windows = panel_->config().windows;
  const bool known = std::any_of(windows.begin(), windows.end(), [&](const render::PanelWindow& w) {
    return w.number == number;
  });
  if (!known) throw RequestError(404, "no window " + std::to_string(number) + " on this panel");
  host_.set_window_shown(static_cast<uint32_t>(number), shown);
  if (recorder_) recorder_->input(host_.update_count(), "window", request);
  // The map of shown windows is sent only when this number moves; without it the other pages would
  // not learn of the change.
  ++state_serial_;
  changed_locked();
  return {{"window", number}, {"shown", shown}};
}

json PanelSession::set_failure(const json& request) {
  std::lock_guard lock(mutex_);
  const int64_t key = integer_field(request, "key", 1, std::numeric_limits<uint32_t>::max());
  const bool active = bool_field(request, "active");
  // Takes every key some element is bound to, which may be more than describe lists: those whose
  // failure leaves the drawing alone can still be set.
  if (!std::binary_search(failure_keys_.begin(), failure_keys_.end(), static_cast<uint32_t>(key))) {
    throw RequestError(404, "no element of this panel is bound to failure key " +
                                std::to_string(key));
  }
  host_.set_failure(static_cast<uint32_t>(key), active);
  if (recorder_) recorder_->input(host_.update_count(), "failure", request);
  add_log_locked({{"kind", "failure"}, {"key", key}, {"active", active}});
  changed_locked();
  return {{"key", key}, {"active", active}};
}

json PanelSession::get_var(uint32_t token) {
  std::lock_guard lock(mutex_);
  // set_var refuses 0 as well, through its lower bound of 1.
  if (token == 0) throw RequestError(422, "token 0 is no variable");
  const host::SimVars& vars = host_.vars();
  return {{"token", token},
          {"known", vars.contains(token)},
          {"integer", vars.is_integer(token)},
          {"value", vars.is_integer(token) ? static_cast<double>(vars.get_int(token))
                                           : vars.get(token)}};
}

json PanelSession::set_var(const json& request) {
  std::lock_guard lock(mutex_);
  const auto token = static_cast<uint32_t>(
      integer_field(request, "token", 1, std::numeric_limits<uint32_t>::max()));
  const double value = number_field(request, "value");
  // Without the field, the variable keeps the kind it has now, so a page that sends only a value
  // does not turn a whole number into a floating-point one.
  const bool integer =
      has(request, "integer") ? bool_field(request, "integer") : host_.vars().is_integer(token);
  if (integer) {
    // 3.0 passes and 2.5 does not. The range is checked before the cast below, because converting
    // a double that does not fit an int32_t is undefined in C++.
    if (value != std::trunc(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
      throw RequestError(422, "variable " + std::to_string(token) +
                                  " holds a 32-bit whole number; " + json(value).dump() +
                                  " is not one");
    }
    host_.vars().set_int(token, static_cast<int32_t>(value));
  } else {
    host_.vars().set(token, value);
  }
  if (recorder_) {
    recorder_->input(host_.update_count(), "variable",
                     {{"token", token}, {"value", value}, {"integer", integer}});
  }
  // Setting a variable shows on the pages with the next update; only a log entry is news now.
  const uint64_t now = host_.update_count();
  const auto logged = variable_log_.find(token);
  // Folds a quick run of sets, such as a lever being moved, into few log entries. With a run of 2
  // updates and an interval of 18, say, a set at update 100 is logged, one set an update from 101
  // to 117 is folded, and update 118 logs the latest value with "sets" 17. While paused nothing
  // folds, as no update would write it out.
  if (!paused_ && logged != variable_log_.end() &&
      now <= logged->second.set_update + VARIABLE_RUN_UPDATES &&
      now < logged->second.logged_update + VARIABLE_LOG_UPDATES) {
    logged->second.folded += 1;
    logged->second.value = value;
    logged->second.set_update = now;
  } else {
    log_variable_locked(token, value,
                        logged == variable_log_.end() ? 1 : logged->second.folded + 1);
    // Looked up again by token, because a first set has no entry until log_variable_locked has
    // made one.
    variable_log_[token].set_update = now;
    changed_locked();
  }
  return {{"token", token}, {"value", value}, {"integer", integer}};
}

json PanelSession::set_sim(const json& request) {
  std::lock_guard lock(mutex_);
  if (!request.is_object() || request.empty()) {
    throw RequestError(400, "name at least one of paused, speed, step, night");
  }
  // An unknown name is refused rather than ignored, so a misspelt field does not look as if it had
  // worked.
  for (const auto& [key, _] : request.items()) {
    if (key != "paused" && key != "speed" && key != "step" && key != "night") {
      throw RequestError(400, "unknown field \"" + key + "\"");
    }
  }
  // Every field is checked before any takes effect (-1: not given).
  const int paused = has(request, "paused") ? bool_field(request, "paused") : -1;
  std::optional<double> speed;
  if (has(request, "speed")) {
    speed = number_field(request, "speed");
    if (*speed < SPEED_MIN || *speed > SPEED_MAX) {
      throw RequestError(422, "speed " + json(*speed).dump() + " is outside 0.25 .. 4");
    }
  }
  // Steps are limited to 1000 because they all run below under one lock, with the clock and the
  // other requests waiting.
  const int64_t steps = has(request, "step") ? integer_field(request, "step", 1, 1000) : 0;
  const int night = has(request, "night") ? bool_field(request, "night") : -1;

  // Pause and speed take effect before the steps run, so a request with paused true and step 1
  // stops the clock and then moves on by exactly one update. Steps are also run when the panel is
  // not paused.
  if (paused >= 0) paused_ = paused == 1;
  if (paused_) log_folded_variables_locked(true);  // no second will end while paused
  if (speed) speed_ = *speed;
  if (night >= 0) night_switch_ = night == 1;
  // Recorded before the steps, so the request is stamped with the count at which it came in, ahead
  // of the updates it causes.
  if (recorder_) recorder_->input(host_.update_count(), "sim", request);
  for (int64_t i = 0; i < steps; ++i) update_locked();
  ++state_serial_;
  changed_locked();
  return sim_state_locked();
}

json PanelSession::apply_preset(const json& request) {
  std::lock_guard lock(mutex_);
  const std::string name = string_field(request, "name");
  const auto preset = std::find_if(presets_.begin(), presets_.end(),
                                   [&](const Preset& p) { return p.name == name; });
  if (preset == presets_.end()) throw RequestError(404, "no preset \"" + name + "\"");
  // The variables are written directly and not through set_var, so the log shows one preset entry
  // rather than one for each variable. All are set under one lock, and no update sees only half of
  // them.
  for (const PresetVar& v : preset->vars) {
    if (v.integer) {
      host_.vars().set_int(v.token, static_cast<int32_t>(v.value));
    } else {
      host_.vars().set(v.token, v.value);
    }
  }
  if (recorder_) recorder_->input(host_.update_count(), "preset", request);
  add_log_locked({{"kind", "preset"}, {"name", name}, {"title", preset->title}});
  changed_locked();
  return {{"name", name}, {"variables", preset->vars.size()}};
}

json PanelSession::pilot(const json& request) {
  std::lock_guard lock(mutex_);
  // pilot_request does the checking and builds the answer. No log entry is added for these
  // controls; aircraft_failure below does add one.
  json answer = pilot_request(sim_, host_.vars(), request);
  changed_locked();
  return answer;
}

json PanelSession::aircraft_failure(const json& request) {
  std::lock_guard lock(mutex_);
  json answer = aircraft_failure_request(sim_, request);
  add_log_locked({{"kind", "aircraft failure"}, {"name", answer["name"]}, {"failed", answer["failed"]}});
  changed_locked();
  return answer;
}

// Returns every entry still kept, whatever a page has already had from the stream, and moves no
// cursor.
json PanelSession::log() {
  std::lock_guard lock(mutex_);
  json entries = json::array();
  for (const LogEntry& e : log_) entries.push_back(e.body);
  return {{"update", host_.update_count()}, {"span_s", LOG_SPAN_S}, {"log", entries}};
}

std::string PanelSession::wave(const std::string& library, uint32_t id) {
  std::lock_guard lock(mutex_);
  for (const auto& module : host_.modules()) {
    if (module->name() != library) continue;
    const std::span<const std::byte> bytes = module->resource(id, "WAVE");
    if (bytes.empty()) {
      throw RequestError(404, "library " + library + " holds no sound " + std::to_string(id));
    }
    // The bytes are copied while the lock is held, so the answer can be sent without the module.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  throw RequestError(404, "no library \"" + library + "\" on this panel");
}

// Begins recording, or ends it when given nullptr. The recorder is used through a plain pointer by
// later updates and requests, so it must live until it has been replaced or taken away here.
void PanelSession::set_recorder(Recorder* recorder) {
  std::lock_guard lock(mutex_);
  recorder_ = recorder;
  if (recorder_ == nullptr) return;
  json gauges = json::array();
  for (const auto& p : placed_) {
    const std::optional<std::string>& parameters = p->gauge->parameters();
    gauges.push_back({{"id", p->id}, {"library", p->library}, {"name", p->name},
                      {"parameters", parameters ? json(*parameters) : json(nullptr)},
                      {"window", p->window}});
  }
  std::vector<uint32_t> tokens;
  for (const render::StateValue& v : panel_->config().state) tokens.push_back(v.token);
  std::string text;
  // The recording carries the panel file's own text along. If the file cannot be opened the text
  // stays empty, and the recording starts all the same.
  if (std::FILE* f = std::fopen(panel_->config().file.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  recorder_->start(host_.update_count(), panel_->config().file, text, gauges, tokens);
}

uint64_t PanelSession::update_count() {
  std::lock_guard lock(mutex_);
  return host_.update_count();
}

uint64_t PanelSession::scene_version(uint32_t gauge) {
  std::lock_guard lock(mutex_);
  // An unknown gauge gives 0 rather than an error, unlike the requests that draw one.
  return gauge < placed_.size() ? placed_[gauge]->version : 0;
}

// Sets the values without logging them, telling the recorder or waking a page; their effect shows
// with the next update. The one lock keeps an update from running between two of them.
void PanelSession::set_variables(const std::vector<std::pair<uint32_t, double>>& values) {
  std::lock_guard lock(mutex_);
  for (const auto& [token, value] : values) host_.vars().set(token, value);
}

// look runs with mutex_ held, so it must be short and must not call the session's public methods,
// which take the same lock. For an unknown gauge it is not called at all.
void PanelSession::with_gauge(uint32_t gauge,
                              const std::function<void(const host::Gauge&)>& look) {
  std::lock_guard lock(mutex_);
  if (gauge < placed_.size()) look(*placed_[gauge]->gauge);
}

const host::Module& PanelSession::module_locked(const std::string& library) {
  for (const auto& module : host_.modules()) {
    if (module->name() == library) return *module;
  }
  throw RequestError(404, "no library \"" + library + "\" on this panel");
}

std::string PanelSession::library_version(const std::string& library) {
  std::lock_guard lock(mutex_);
  return library_version_locked(library);
}

std::string PanelSession::library_version_locked(const std::string& library) {
  // Looked up before the kept versions, so a library that is not on the panel is refused with 404
  // and gets no entry.
  const host::Module& module = module_locked(library);
  auto known = library_versions_.find(library);
  if (known != library_versions_.end()) return known->second;
  // FNV-1a of the library file: its bitmaps change only with it.
  std::ifstream in(module.file(), std::ios::binary);
  uint64_t hash = 0xcbf29ce484222325ull;
  char buffer[65536];
  // The last read of a file is usually short and counts as failed, but gcount still tells how much
  // came in. A file of 70000 bytes gives 65536, then 4464, and the read after that gives 0 and
  // ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and
      // would flip all the upper bits of the hash, so the result would depend on the platform.
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3ull;
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return library_versions_[library] = text;
}

// Each picture is encoded once and kept for the life of the session, by library and id. Refusals
// are not kept, so a bad id is looked up again each time.
std::string PanelSession::bitmap_png(const std::string& library, uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto key = std::make_pair(library, id);
  if (auto kept = bitmap_pngs_.find(key); kept != bitmap_pngs_.end()) return kept->second;
  const host::Module& module = module_locked(library);
  // Checked apart from decoding, so that the answer can tell a bitmap the library does not hold
  // from one it holds but that cannot be read.
  if (module.bitmap(static_cast<int32_t>(id)).empty()) {
    throw RequestError(404, "library " + library + " holds no bitmap " + std::to_string(id));
  }
  cairo_surface_t* picture = renderer_.bitmap(module, static_cast<int32_t>(id));
  if (picture == nullptr) {
    throw RequestError(404, "bitmap " + std::to_string(id) + " of " + library +
                                " cannot be read");
  }
  return bitmap_pngs_[key] = render::encode_png(picture);
}

std::string PanelSession::picture_png(uint32_t gauge) {
  std::lock_guard lock(mutex_);
  if (gauge >= placed_.size()) {
    throw RequestError(404, "no gauge " + std::to_string(gauge) + " on this panel");
  }
  // Drawn anew at each call, since a gauge's picture changes with the updates, unlike a library
  // bitmap. The lock is held while drawing, so no update changes the gauge halfway through.
  render::Surface picture = renderer_.render_gauge(*placed_[gauge]->gauge);
  return render::encode_png(picture.get());
}

std::size_t PanelSession::gauge_count() {
  std::lock_guard lock(mutex_);
  return placed_.size();
}

}  // namespace serve
