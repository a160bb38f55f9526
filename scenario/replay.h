// replay.h — a flight recorded on the live page (orvik-serve --record, serve/recorder.h) flown
// again, and compared update for update; or written out as a scenario.
//
//   std::string why;
//   auto recording = scenario::read_recording("flight.rec", &why);   // nullopt: why names the line
//   scenario::ReplayResult r = scenario::replay(*recording, "build/x86_64/plugins", {});
//   // r.differences empty: the same variables, events, sounds and pictures at every update
//
// The replay runs the live session itself, on the recording's own panel text, and gives it the
// recorded inputs at the recorded update numbers; its own recorder's digests are then compared
// with the recording's at every update, and its observations value by value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

struct Recording {
  nlohmann::json header;
  std::vector<nlohmann::json> inputs;        // in order
  std::vector<nlohmann::json> digests;       // one per update: u, v, e, p
  std::vector<nlohmann::json> observations;  // every second
  uint64_t end_update = 0;                   // the last update recorded
};

// Reads a recording; nullopt with "file:line: what" in `why` for one that cannot be used.
std::optional<Recording> read_recording(const std::filesystem::path& file, std::string* why);
// The same from text (`file` names it in messages).
std::optional<Recording> parse_recording(const std::filesystem::path& file, const std::string& text,
                                         std::string* why);

struct ReplayResult {
  std::vector<std::string> differences;  // "update 40: …", the first few
  std::string error;                     // the replay could not be run
  std::size_t inputs = 0, observations = 0;
  uint64_t updates = 0;
};

ReplayResult replay(const Recording& recording, const std::filesystem::path& plugins,
                    const std::function<void(const std::string&)>& progress);

// The recording as a scenario: its inputs as steps at their updates, its observations as
// expectations (the variables that changed since the observation before, at first and at the
// end all of them; the events and sounds seen). False with the reason in `why`.
bool write_scenario_of(const Recording& recording, const std::filesystem::path& recording_file,
                       const std::filesystem::path& out, std::string* why);

}  // namespace scenario
