// recorder.h — a flight on the live page written down, so that it can be played again update
// for update (orvik-scenario replay) or turned into a scenario (orvik-scenario convert).
//
//   serve::Recorder recorder("flight.rec");         // throws RecordError naming the file
//   session.set_recorder(&recorder);                 // from now on every input is written
//
// The recording is JSON lines, flushed as written, so a flight cut short keeps everything up to
// its last update:
//
//   {"recording": "orvik-serve", "version": 1, "update": 1, "panel_file": "…", "panel": "<text>",
//    "gauges": [{"id": 0, "library": "Orvik_Instr", "name": "Airspeed", "parameters": null,
//                "window": 0}, …], "tokens": [61, 74, …]}
//   {"update": 40, "input": "mouse", "request": {"gauge": 12, "x": 30, "y": 250, "action": "press"}}
//   {"update": 52, "input": "let_go", "request": {"gauge": 12}}
//   {"u": 41, "v": "9c0e…", "e": "…", "p": "…"}      after every update: digests of the variables,
//                                                      of what the panel did, of what the gauges
//                                                      show (the drawn states the page is sent)
//   {"update": 54, "observed": {"vars": {"61": 140, …}, "events": [[65883, 0, 40]],
//                               "sounds": [["Orvik_Engine", 430, 40]]}}   every second
//   {"update": 90, "end": true}
//
// Inputs are the page's requests as the session applied them ("mouse", "window", "failure",
// "variable", "sim" — pause, speed, steps, night — and "preset"), each with the number of
// updates done before it, and "let_go" when a held button's lease ran out. The header holds the
// panel configuration's text, so a replay flies the same panel. The variables observed are those
// of the panel's [state] and every token an input set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/panel_host.h"

namespace serve {

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The digest the recording keeps of a run of bytes (FNV-1a, 64 bits).
uint64_t digest(const void* data, std::size_t bytes, uint64_t seed = 1469598103934665603ull);

class Recorder {
 public:
  static constexpr int OBSERVE_EVERY_UPDATES = 18;

  // Opens `file` for writing (or writes to `out` when given: replays compare in memory).
  explicit Recorder(const std::filesystem::path& file);
  explicit Recorder(std::ostream& out);

  // The session, when the recorder is attached: the header.
  void start(uint64_t update, const std::filesystem::path& panel_file, const std::string& panel_text,
             const nlohmann::json& gauges, const std::vector<uint32_t>& tokens);
  // An input the session has just applied; `update` updates were done before it.
  void input(uint64_t update, const char* kind, const nlohmann::json& request);
  // What the panel did (the session's log entries of kind event, sound and window).
  void happened(const nlohmann::json& entry);
  // What a gauge shows changed in this update: its changed drawn states, as the page is sent them.
  void picture(uint32_t gauge, const std::string& drawn);
  // After every update.
  void updated(uint64_t update, const host::SimVars& vars);
  void finish(uint64_t update);

 private:
  void line(const nlohmann::json& j);

  std::ofstream file_;
  std::ostream* out_;
  std::set<uint32_t> tokens_;
  uint64_t happened_digest_ = 0, picture_digest_ = 0;
  nlohmann::json events_ = nlohmann::json::array(), sounds_ = nlohmann::json::array();
  bool finished_ = false;
};

}  // namespace serve
