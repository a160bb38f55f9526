// session.h — the live panel behind orvik-serve: the stand-in host running the served panel,
// with what a page and a tester may do to it.
//
//   serve::PanelSession panel(render::read_panel_config("resources/panel/orvik.panel"),
//                             "build/x86_64/plugins", serve::default_presets());
//   std::jthread clock([&](std::stop_token stop) { panel.run(stop); });  // 18 updates a second
//   panel.mouse({{"gauge", 1}, {"x", 30}, {"y", 250}, {"action", "press"}});  // altimeter knob
//
// Gauges are numbered in the order of the configuration, from 0. Mouse points are in the
// gauge's own pixels (its background bitmap's), whatever size the page shows it at.
//
// Every public call takes the session's lock, so the HTTP threads and the update clock may call
// in at any time. Requests arrive as JSON objects; a request that cannot be carried out throws
// RequestError with the HTTP status to answer (400 malformed, 404 unknown gauge, window, key,
// preset, sound, 409 not possible now, 422 a value out of range) and a message naming the field.
//
// The mouse, as the page drives it:
//   press    a click (MOUSE_CLICK) at a point of a gauge. On a row with MOUSE_REPEAT the button
//            is then held: after REPEAT_DELAY_UPDATES updates the host is sent the row again
//            with MOUSE_CLICK | MOUSE_REPEAT every REPEAT_PERIOD_UPDATES updates. On a row with
//            MOUSE_DRAG the row is captured for drags.
//   drag     the pointer moved with the button down (MOUSE_DRAG): sent to the captured row's
//            handler at the point as it is, inside its box or not, so a lever dragged past the
//            end of its slot reaches that end.
//   hold     the button is still down; a held button not confirmed for HOLD_LEASE_S seconds is
//            let go, so a page that vanished does not leave a knob turning.
//   release  the button came up: ends the hold and the capture.
//
// The page draws the gauges itself: it is given each gauge's element tree once and fetches the
// libraries' bitmaps once; after every update each element whose drawn state changed is
// encoded once, for every page (serve/scene.h). Night lighting is on while the panel-lights
// switch (variable 10) is on, or while the tester's night switch is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "render/renderer.h"
#include "serve/event_stream.h"
#include "serve/mouse_areas.h"
#include "serve/presets.h"

namespace serve {

class Recorder;  // serve/recorder.h

struct RequestError : std::runtime_error {
  int status;
  RequestError(int status_code, const std::string& message)
      : std::runtime_error(message), status(status_code) {}
};

// What one page has been sent so far (each page's event stream keeps one).
struct PageCursor {
  uint64_t scene = 0;              // the last scene update sent (0: none yet, send it all)
  uint64_t log_seq = 0;            // log entries up to this one sent
  uint64_t state_serial = 0;       // windows, sim state, night lighting as last sent
  uint64_t change = 0;             // the session's change counter when last sent
  // Two pages at the same place are sent the same messages.
  bool operator==(const PageCursor&) const = default;
};

// A page whose stream is gzip-compressed: its cursor, and whose deflate pieces it is sent.
struct CompressedPage {
  PageCursor cursor;
  bool header_sent = false;
  bool shared = false;                  // sent the shared pieces made once for every page in step
  std::unique_ptr<DeflateStream> own;   // otherwise its own compressor
  bool failed = false;                  // out of memory: the connection is to be closed
};

class PanelSession {
 public:
  static constexpr int REPEAT_DELAY_UPDATES = 8;   // 0.44 s before a held knob repeats
  static constexpr int REPEAT_PERIOD_UPDATES = 2;  // then nine times a second
  static constexpr double HOLD_LEASE_S = 1.5;
  static constexpr double LOG_SPAN_S = 20.0;       // the event log keeps the last 20 s
  static constexpr std::size_t LOG_MAX_ENTRIES = 2000;
  static constexpr double SPEED_MIN = 0.25, SPEED_MAX = 4.0;
  static constexpr uint32_t PANEL_LIGHTS_TOKEN = 10;  // panel-lights switch: > 0 lights the panel
  static constexpr std::size_t SCENE_KEPT = 36;        // updates a page may fall behind (2 s)
  // A variable set at every update or so (a script sweeping it, a simulator feeding it: each
  // set within VARIABLE_RUN_UPDATES of the one before) is logged at its first set, then once a
  // second and when the run ends, each entry with the latest value and the number of sets it
  // stands for ("sets"), not once for every set. A set by hand, or while paused, is logged
  // at once.
  static constexpr uint64_t VARIABLE_RUN_UPDATES = 3;
  static constexpr uint64_t VARIABLE_LOG_UPDATES = 18;

  // Loads the configuration's libraries from `plugins`, installs its gauges (those not built
  // yet are skipped, with a line to `note`), sets its [state] and runs one update. Throws
  // host::HostError naming the library or gauge the host refused.
  PanelSession(render::PanelConfig config, const std::filesystem::path& plugins,
               std::vector<Preset> presets, std::function<void(const std::string&)> note = {});
  ~PanelSession();
  PanelSession(const PanelSession&) = delete;
  PanelSession& operator=(const PanelSession&) = delete;

  // The update clock: updates at 18 × speed a second while not paused, until `stop`.
  void run(std::stop_token stop);
  // `count` updates now, paused or not (tests, benchmarks, the page's step button).
  void advance(int count = 1);

  // The panel as the page builds it: windows, gauges with their mouse areas and tooltips,
  // presets, failure keys, sim state.
  nlohmann::json describe();

  // Requests (see the header comment). Each returns what the page shows of the outcome.
  nlohmann::json mouse(const nlohmann::json& request);
  nlohmann::json set_window(const nlohmann::json& request);   // {"window": n, "shown": b}
  nlohmann::json set_failure(const nlohmann::json& request);  // {"key": k, "active": b}
  nlohmann::json get_var(uint32_t token);
  nlohmann::json set_var(const nlohmann::json& request);      // {"token": t, "value": v}
  nlohmann::json set_sim(const nlohmann::json& request);      // {"paused"?, "speed"?, "step"?,
                                                              //  "night"?}
  nlohmann::json apply_preset(const nlohmann::json& request); // {"name": "cruise"}
  // The pilot's stick, rudder, brakes and power levers; the aircraft's failures (serve/flight.h).
  nlohmann::json pilot(const nlohmann::json& request);
  nlohmann::json aircraft_failure(const nlohmann::json& request);
  nlohmann::json log();                                       // the log of the last seconds

  // The simulation as a state file keeps it (serve/session_state.cpp): every simulator
  // variable, which windows are shown, the active failures, pause, speed and the night switch.
  // What the gauge libraries keep inside themselves (switch positions of their own, the manual
  // autopilot, the fuel-used total) and the simulator model's motion in progress are not
  // reachable from the host and are not kept.
  nlohmann::json saved_state();
  // Puts the panel in a saved state. Every field is checked before any takes effect; a bad one
  // throws RequestError 422 naming it ("variables[3].value: …").
  void restore_state(const nlohmann::json& state);
  // The file of --state, which the page's save and load buttons write and read.
  void set_state_file(std::filesystem::path file);
  const std::filesystem::path& state_file() const { return state_file_; }
  // Saves to or loads from the state file: {"action": "save" | "load"}. 409 when there is no
  // state file, or no saved state to load; 422 for a state file that cannot be used.
  nlohmann::json state_request(const nlohmann::json& request);
  void save_state_file();  // throws std::runtime_error naming the file
  void load_state_file();  // throws std::runtime_error naming the file and the field

  // The bytes of WAVE resource `id` of a loaded library; throws RequestError 404.
  std::string wave(const std::string& library, uint32_t id);

  // What changed for one page since its cursor, as JSON texts of the stream's messages (see
  // serve/scene.h for the drawn states); none when nothing did. Waits up to `timeout` for a
  // change first: while run() gives the updates, the next update (what requests changed since
  // the last one comes with it); otherwise any change. Ends early, returning none, once
  // stop_waiting() was called.
  //   {"u": update, "n"?: night 0/1, "full"?: 1, "g"?: [[gauge, element, state, ...], ...]}
  //       one per update (the scene: every update's changes, made once for every page; a page
  //       that is new or too far behind is sent the whole scene, "full")
  //   {"windows"?, "sim"?, "log"?}  windows and sim state when they changed, new log entries
  std::vector<std::string> next_messages(PageCursor& cursor, std::chrono::milliseconds timeout);
  // The same messages, framed as events, as the next bytes of a page's gzip stream (the header
  // first). Pages in step get the same messages, so one compressor makes their bytes once for
  // all, as shared pieces: fully flushed every SHARED_JOIN_CHANGES pieces, after which the next
  // piece refers to nothing before it and a page can join there. A new page, or one that fell
  // out of step (more than SHARED_KEPT pieces behind, or sent its whole scene again), is
  // compressed on its own, from a fresh compressor, until it reaches such a point. Nothing
  // happened: an empty block (a comment from a page's own compressor). Empty once
  // stop_waiting() was called, or with `page.failed` set when zlib failed.
  std::string next_compressed(CompressedPage& page, std::chrono::milliseconds timeout);
  static constexpr unsigned SHARED_JOIN_CHANGES = 18;  // a second while the clock runs
  static constexpr std::size_t SHARED_KEPT = 18;
  void stop_waiting();

  // From now on every input applied, everything the panel does and every update is written to
  // `recorder` (--record); null stops it. The recorder must outlive the session or be detached.
  void set_recorder(Recorder* recorder);

  // For benchmarks and tests.
  uint64_t update_count();
  uint64_t scene_version(uint32_t gauge);
  // Sets simulator variables directly (benchmarks: a sweep of every needle at every update).
  void set_variables(const std::vector<std::pair<uint32_t, double>>& values);
  // Calls `look` with placed gauge `gauge` under the session's lock.
  void with_gauge(uint32_t gauge, const std::function<void(const host::Gauge&)>& look);  // rises with every update that changed its state

  // A library's bitmap as PNG, black made transparent (404 for one it does not hold), and the
  // library's content version that the page's address for it carries.
  std::string bitmap_png(const std::string& library, uint32_t id);
  std::string library_version(const std::string& library);
  // The renderer's picture of a gauge as the host would draw it now, at its own size (the
  // picture the page's drawing is compared with).
  std::string picture_png(uint32_t gauge);
  std::size_t gauge_count();

 private:
  struct Placed;
  struct Hold;
  struct LogEntry;

  void update_locked();
  void scene_locked();  // this update's changes of every gauge's drawn state
  std::string full_scene_locked();
  const host::Module& module_locked(const std::string& library);
  std::string library_version_locked(const std::string& library);
  void collect_locked();  // events, window requests and sounds of the host into the log
  void add_log_locked(nlohmann::json entry);
  void changed_locked(bool update = false);  // `update`: from the update itself
  void log_variable_locked(uint32_t token, double value, int sets);
  // The folded sets whose second or run is over, or all of them (`now`).
  void log_folded_variables_locked(bool now = false);
  Placed& placed_locked(const nlohmann::json& request);
  std::string placed_tooltip(const Placed& p, const MouseArea& area) const;
  std::string row_tooltip_locked(const Placed& p, int row) const;
  nlohmann::json sim_state_locked();
  nlohmann::json windows_locked();

  std::vector<std::string> messages_locked(PageCursor& cursor);
  void advance_shared_locked();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;

  std::vector<Preset> presets_;
  host::PanelHost host_;
  host::SimModel sim_;
  render::Renderer renderer_;
  std::unique_ptr<render::Panel> panel_;
  std::vector<std::unique_ptr<Placed>> placed_;
  std::vector<uint32_t> failure_keys_;        // bound on the panel's elements, in order
  std::vector<uint32_t> drawn_failure_keys_;  // of those, the ones that change the drawing

  Recorder* recorder_ = nullptr;     // --record
  std::unique_ptr<Hold> hold_;       // the knob held down, if any
  std::optional<std::pair<uint32_t, int>> capture_;  // gauge and row a drag goes to

  bool paused_ = false;
  bool clock_running_ = false;      // run() is giving the updates
  double speed_ = 1.0;
  bool night_switch_ = false;        // the tester's own night-lighting switch
  bool night_ = false;               // the lighting the pictures were drawn under
  uint64_t change_ = 0;              // rises with every change a page may need to see
  bool held_change_ = false;         // a request's change, held for the next update
  uint64_t scene_ = 0;               // rises with every update's scene
  std::deque<std::pair<uint64_t, std::string>> scene_changes_;  // the last updates' messages
  std::pair<uint64_t, std::string> full_scene_;                 // the whole scene, made once
  std::map<std::string, std::string> library_versions_;
  std::map<std::pair<std::string, uint32_t>, std::string> bitmap_pngs_;
  uint64_t state_serial_ = 1;        // rises with windows, sim state and lighting changes
  uint64_t log_seq_ = 0;
  std::deque<LogEntry> log_;
  // The stream of the pages in step, compressed once: a cursor of its own, and its last pieces.
  struct SharedPiece {
    PageCursor from, to;
    bool join = false;  // its compressor was fully flushed before it (or is new)
    std::string bytes;
  };
  PageCursor shared_cursor_;
  std::unique_ptr<DeflateStream> shared_deflate_;
  std::deque<SharedPiece> shared_pieces_;
  unsigned shared_since_join_ = 0;
  struct VariableLog {
    uint64_t logged_update = 0;  // when the variable's last entry was logged
    uint64_t set_update = 0;     // when it was last set
    int folded = 0;              // sets since the entry, not logged yet
    double value = 0;            // the latest of them
  };
  std::map<uint32_t, VariableLog> variable_log_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::filesystem::path state_file_;  // --state FILE; empty: none
  nlohmann::json saved_state_locked();
  void restore_state_locked(const nlohmann::json& state);
};

// A state file: written whole through a temporary file renamed into place; read back as JSON.
// Both throw std::runtime_error naming the file (and for a malformed one the line and column).
void write_state_file(const std::filesystem::path& file, const nlohmann::json& state);
nlohmann::json read_state_file(const std::filesystem::path& file);

}  // namespace serve
