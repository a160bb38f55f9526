// replay.cpp — recordings of the live page read, flown again in the live session, compared,
// and turned into scenarios.
#include "scenario/replay.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "render/panel_config.h"
#include "scenario/scenario.h"
#include "serve/presets.h"
#include "serve/recorder.h"
#include "serve/session.h"

namespace scenario {

using nlohmann::json;
namespace fs = std::filesystem;

// ================================================================================================
// Reading
// ================================================================================================

std::optional<Recording> parse_recording(const fs::path& file, const std::string& text,
                                         std::string* why) {
  // Sorts the lines into header, digests, inputs and observations, each kept whole and in file
  // order, and raises end_update to the latest update that a digest or the end line names. On
  // failure it returns nullopt with the file, line number and reason in *why, which must not be
  // null.
  Recording r;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    *why = file.string() + ":" + std::to_string(number) + ": " + what;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    json j;
    try {
      // A break from the handler below keeps what was read so far. If the broken line was the
      // header itself, nothing was kept and the test after the loop reports an empty recording.
      j = json::parse(line);
    } catch (const json::parse_error& e) {
      // A flight cut short may end in half a line; anything else broken is an error.
      if (in.peek() == std::char_traits<char>::eof()) break;
      return fail(std::string("not a JSON line: ") + e.what());
    }
    if (!j.is_object()) return fail("not a JSON object");
    if (number == 1) {
      if (j.value("recording", "") != "orvik-serve" || j.value("version", 0) != 1) {
        return fail("not a recording of orvik-serve --record (version 1)");
      }
      // Tested once here, because replay() and write_scenario_of() later take these fields without
      // looking again.
      if (!j.contains("panel") || !j["panel"].is_string() || !j.contains("gauges") ||
          !j["gauges"].is_array() || !j.contains("update") || !j["update"].is_number_unsigned()) {
        return fail("the header lacks its panel, gauges or update");
      }
      r.header = std::move(j);
      // Read from r.header, as j has been moved from. Starting at the header's update means that a
      // recording without digests ends where it began.
      r.end_update = r.header["update"].get<uint64_t>();
      continue;
    }
    if (r.header.is_null()) return fail("no header");
    // Gives nullopt unless the field is a whole number of zero or more as the JSON reader types
    // it: 12 passes, while -1, 12.0 and "12" do not.
    auto update_of = [&](const char* key) -> std::optional<uint64_t> {
      if (!j.contains(key) || !j[key].is_number_unsigned()) return std::nullopt;
      return j[key].get<uint64_t>();
    };
    // Digests are told apart by their short key "u"; the other kinds carry "update". The test
    // comes first, so a line with a valid "u" is a digest whatever else it holds.
    if (auto u = update_of("u")) {
      r.digests.push_back(j);
      r.end_update = std::max(r.end_update, *u);
    } else if (j.contains("input")) {
      // What passes here can be read by replay() and write_scenario_of() without further tests of
      // update, input and request. The fields inside the request are not looked at.
      if (!update_of("update") || !j["input"].is_string() || !j.contains("request") ||
          !j["request"].is_object()) {
        return fail("an input needs its update, kind and request");
      }
      r.inputs.push_back(j);
    } else if (j.contains("observed")) {
      if (!update_of("update") || !j["observed"].is_object()) return fail("a malformed observation");
      r.observations.push_back(j);
    } else if (j.contains("end")) {
      // The end line may name an update later than the last digest, and the replay then flies on
      // to it. A recording cut short has no such line and ends at its last digest.
      if (auto u = update_of("update")) r.end_update = std::max(r.end_update, *u);
    } else {
      return fail("a line the recorder does not write");
    }
  }
  if (r.header.is_null()) {
    *why = file.string() + ": an empty recording";
    return std::nullopt;
  }
  return r;
}

std::optional<Recording> read_recording(const fs::path& file, std::string* why) {
  // Opened as binary so that the bytes reach the parser unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *why = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse_recording(file, text.str(), why);
}

// ================================================================================================
// Replaying
// ================================================================================================

ReplayResult replay(const Recording& rec, const fs::path& plugins,
                    const std::function<void(const std::string&)>& progress) {
  // Flies the recorded inputs in a new session that has a recorder of its own, then compares the
  // two recordings. An exception during the flight ends it with result.error set, and differences
  // found up to then are kept.
  ReplayResult result;
  std::ostringstream replayed;
  try {
    // The panel is built from the text in the header, so the replay does not depend on what the
    // panel file holds today.
    render::PanelConfig config =
        render::parse_panel_config(rec.header["panel"].get<std::string>(),
                                   rec.header.value("panel_file", std::string("recorded.panel")));
    serve::PanelSession session(std::move(config), plugins, serve::default_presets(),
                                [](const std::string&) {});
    // Inputs are placed by absolute update number. Were the session to start at another number,
    // each would fall at a different point of the flight, so the replay stops before the first
    // one.
    if (session.update_count() != rec.header["update"].get<uint64_t>()) {
      result.error = "the recording starts at update " + rec.header["update"].dump() +
                     ", the session at update " + std::to_string(session.update_count());
      return result;
    }
    // Attached before the first advance, so that the updates flown from here on are on record.
    serve::Recorder recorder(replayed);
    session.set_recorder(&recorder);

    std::optional<uint32_t> held;  // a button pressed and not yet let go: its lease is renewed
    // Advances one update at a time so that a held button can be renewed before each. With a press
    // at update 100 and the release at 103, a hold is sent at 100, 101 and 102, and then the
    // release is applied. An update already reached needs no step.
    auto advance_to = [&](uint64_t update) {
      while (session.update_count() < update) {
        if (held) {
          try {
            // A refused hold only ends the renewing. It is the replay's own request and not a
            // recorded one, so it is no difference.
            session.mouse({{"gauge", *held}, {"action", "hold"}});
          } catch (const serve::RequestError&) {
            held.reset();  // not a button that repeats
          }
        }
        session.advance(1);
      }
    };
    for (const json& input : rec.inputs) {
      const uint64_t update = input["update"].get<uint64_t>();
      advance_to(update);
      const std::string kind = input["input"].get<std::string>();
      const json& request = input["request"];
      try {
        if (kind == "mouse") {
          const std::string action = request.value("action", "");
          // A press remembers its gauge and a release forgets it; other actions, a recorded hold
          // among them, leave the button as it was.
          if (action == "press") held = request.value("gauge", 0u);
          if (action == "release") held.reset();
          session.mouse(request);
        } else if (kind == "let_go") {
          held.reset();
          // A let_go is flown as a release of the named gauge, without a position.
          session.mouse({{"gauge", request.value("gauge", 0u)}, {"action", "release"}});
        } else if (kind == "window") {
          session.set_window(request);
        } else if (kind == "failure") {
          session.set_failure(request);
        } else if (kind == "variable") {
          session.set_var(request);
        } else if (kind == "sim") {
          session.set_sim(request);
        } else if (kind == "preset") {
          session.apply_preset(request);
        } else {
          result.differences.push_back("update " + std::to_string(update) + ": unknown input \"" + kind + "\"");
          continue;
        }
      } catch (const serve::RequestError& e) {
        // A refusal is a difference, since the flight had this input on record, but the replay
        // goes on to show what follows from it. The input still counts in result.inputs, unlike
        // one of unknown kind, which is skipped above.
        result.differences.push_back("update " + std::to_string(update) + ": the recorded " + kind +
                                     " input " + request.dump() + " was refused: " + e.what());
      }
      ++result.inputs;
      if (progress) progress("  update " + std::to_string(update) + "  " + kind + " " + request.dump());
    }
    // Flies the stretch after the last input too, or the digests recorded there would have no
    // counterpart. A button still held is renewed on this stretch as well.
    advance_to(rec.end_update);
    session.set_recorder(nullptr);
    result.updates = session.update_count();
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }

  // Compare update for update, then the observed values.
  std::string why;
  // The replay's record goes through the same parser as the file, so both sides have the same form
  // below.
  const std::optional<Recording> again = parse_recording("replay", replayed.str(), &why);
  if (!again) {
    result.error = "the replay's own record cannot be read: " + why;
    return result;
  }
  // The pointers lead into again->digests, which is const and outlives the map, so they stay
  // valid.
  std::map<uint64_t, const json*> digests;
  for (const json& d : again->digests) digests[d["u"].get<uint64_t>()] = &d;
  // The first update whose digests differ says where the flights part; the observations then
  // say by how much.
  constexpr std::size_t MOST = 20;
  // Counts the updates that differ, though only the first is described: with 40 of them the list
  // gets one line for the first and "39 later updates differ too".
  std::size_t differing = 0;
  for (const json& d : rec.digests) {
    const uint64_t u = d["u"].get<uint64_t>();
    const auto it = digests.find(u);
    std::string parts;
    if (it == digests.end()) {
      parts = "not reached in the replay";
    } else {
      // A key that neither digest has compares equal, as both read as "". If "v" and "p" differ,
      // the text becomes "the variables, the pictures differ".
      for (const auto& [key, words] : {std::pair{"v", "the variables"},
                                       std::pair{"e", "the events, sounds or windows"},
                                       std::pair{"p", "the pictures"}}) {
        if (d.value(key, "") != it->second->value(key, "")) {
          parts += std::string(parts.empty() ? "" : ", ") + words;
        }
      }
      if (!parts.empty()) parts += " differ";
    }
    if (parts.empty()) continue;
    if (differing++ == 0) result.differences.push_back("update " + std::to_string(u) + ": " + parts);
  }
  if (differing > 1) {
    result.differences.push_back(std::to_string(differing - 1) + " later updates differ too");
  }
  std::map<uint64_t, const json*> observed;
  for (const json& o : again->observations) observed[o["update"].get<uint64_t>()] = &o;
  for (const json& o : rec.observations) {
    ++result.observations;
    const uint64_t u = o["update"].get<uint64_t>();
    const auto it = observed.find(u);
    // An observation at an update the replay did not observe is counted but not compared. MOST
    // limits the whole list, refused inputs and digest lines included, but only the observation
    // lines are held back by it.
    if (it == observed.end() || result.differences.size() >= MOST) continue;
    const json& mine = (*it->second)["observed"];
    const json vars = o["observed"].value("vars", json::object());
    for (const auto& [token, value] : vars.items()) {
      // A variable that the replay did not observe reads as null and so differs from a recorded
      // number. Values are compared exactly, with no tolerance.
      const json there = mine["vars"].value(token, json());
      if (there != value && result.differences.size() < MOST) {
        result.differences.push_back("update " + std::to_string(u) + ": variable " + token + " was " +
                                     value.dump() + " in the flight, " + there.dump() + " in the replay");
      }
    }
    // The lists are compared whole, so the order and number of entries matter as much as what they
    // are.
    for (const char* list : {"events", "sounds"}) {
      if (o["observed"].value(list, json::array()) != mine.value(list, json::array()) &&
          result.differences.size() < MOST) {
        result.differences.push_back("update " + std::to_string(u) + ": the " + list + " were " +
                                     o["observed"][list].dump() + " in the flight, " +
                                     mine[list].dump() + " in the replay");
      }
    }
  }
  return result;
}

// ================================================================================================
// As a scenario
// ================================================================================================

namespace {

using ojson = nlohmann::ordered_json;

// A token as the scenario names it: by its name where it has one.
std::string var_name(const std::string& token) {
  // Compared as text, because tokens are object keys in an observation and JSON keys are strings.
  for (const NamedVar& v : named_vars()) {
    if (std::to_string(v.token) == token) return v.name;
  }
  return token;
}

std::string event_id(uint32_t id) {
  // Sixteen bytes are ample: "0x", at most eight digits for 32 bits and the closing zero make
  // eleven. An id of 66 gives "0x42", without padding.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", id);
  return buf;
}

}  // namespace

bool write_scenario_of(const Recording& rec, const fs::path& recording_file, const fs::path& out,
                       std::string* why) {
  // Gathers the recording's observations and inputs as steps ordered by update, then writes them
  // out as text by hand. The targets are built first because an input names its gauge by id alone,
  // while a scenario names it by library, name, parameters and window.
  std::map<uint32_t, ojson> gauges;  // id → target
  for (const json& g : rec.header["gauges"]) {
    std::string name = g.value("library", "") + "!" + g.value("name", "");
    if (g.contains("parameters") && g["parameters"].is_string()) {
      name += " (" + g["parameters"].get<std::string>() + ")";
    }
    gauges[g.value("id", 0u)] = {{"gauge", name}, {"window", g.value("window", 0u)}};
  }
  // Returns a copy, to which the mouse step adds its own fields without changing the table. A
  // gauge the header does not list becomes "?", so that the step stays in the file where a reader
  // can see it.
  auto target = [&](const json& request) {
    const auto it = gauges.find(request.value("gauge", 0u));
    return it == gauges.end() ? ojson{{"gauge", "?"}} : it->second;
  };

  // Steps at their updates. At one update what was observed comes first: the recorder observes
  // right after the update, and the inputs stamped with it came after that.
  std::multimap<uint64_t, ojson> steps;
  // The latest value observed for each token, against which the next observation is compared.
  std::map<std::string, json> last;
  for (std::size_t i = 0; i < rec.observations.size(); ++i) {
    const json& o = rec.observations[i];
    const uint64_t u = o["update"].get<uint64_t>();
    // The first and last observations state all their numeric variables, those between only what
    // changed. A variable seen as 5, 5, 7, 7 is expected at the first, third and fourth
    // observations.
    const bool every = i == 0 || i + 1 == rec.observations.size();
    ojson expect = ojson::array();
    const json vars = o["observed"].value("vars", json::object());
    const json events = o["observed"].value("events", json::array());
    const json sounds = o["observed"].value("sounds", json::array());
    for (const auto& [token, value] : vars.items()) {
      if (!value.is_number()) continue;
      const auto before = last.find(token);
      if (every || before == last.end() || before->second != value) {
        expect.push_back({{"var", var_name(token)}, {"equals", value}});
      }
      // Stored after the comparison; earlier, the value would be compared with itself and no
      // change would show.
      last[token] = value;
    }
    for (const json& e : events) {
      // An event is an array with its id first and its parameter second: [66, 3] becomes event
      // "0x42" with parameter 3.
      expect.push_back({{"event", event_id(e[0].get<uint32_t>())}, {"parameter", e[1]}, {"since", "start"}});
    }
    for (const json& s : sounds) {
      // A sound's array has the library first and the sound second, the reverse of the order
      // written here.
      expect.push_back({{"sound", s[1]}, {"library", s[0]}, {"since", "start"}});
    }
    // An observation that brings nothing new leaves no step.
    if (!expect.empty()) steps.emplace(u, ojson{{"at", u}, {"expect", expect}});
  }
  // The inputs go in after all the observations, and that order counts: a multimap keeps entries
  // with equal keys in the order they were inserted, which puts what was observed at an update
  // ahead of the inputs stamped with it.
  for (const json& input : rec.inputs) {
    const uint64_t u = input["update"].get<uint64_t>();
    const std::string kind = input["input"].get<std::string>();
    const json& q = input["request"];
    ojson step = {{"at", u}};
    if (kind == "mouse" || kind == "let_go") {
      const std::string action = kind == "let_go" ? "release" : q.value("action", "");
      // Holds are left out; the press before them and the release after them become steps.
      if (action == "hold") continue;
      ojson m = target(q);
      m["action"] = action;
      // A request without a position, as a let_go may be, is written at 0, 0.
      m["x"] = q.value("x", 0);
      m["y"] = q.value("y", 0);
      step["mouse"] = m;
    } else if (kind == "variable") {
      const std::string token = std::to_string(q.value("token", 0u));
      const double value = q.value("value", 0.0);
      // An integer variable is written as text, so a value of 5 becomes "int 5", and the cast
      // drops any fraction; other variables are written as plain numbers. The key stays the bare
      // token, not the name that the expectations use.
      step["set"] = {{token, q.value("integer", false)
                                 ? ojson("int " + std::to_string(static_cast<long long>(value)))
                                 : ojson(value)}};
    } else if (kind == "failure") {
      step["fail"] = {{"key", q.value("key", 0u)}, {"active", q.value("active", false)}};
    } else if (kind == "preset") {
      step["preset"] = q.value("name", "");
    } else if (kind == "window") {
      step["show"] = {{"window", q.value("window", 0u)}, {"shown", q.value("shown", false)}};
    } else {
      continue;  // pause, speed, steps and night lighting change no variable
    }
    steps.emplace(u, std::move(step));
  }
  // One step a line, and an expectation's conditions one a line, so that a reader can find
  // and edit each.
  std::ostringstream text;
  // Strings go through dump() so that quotes and backslashes in a name are escaped. The panel's
  // path is made absolute from the directory convert runs in, so that the scenario does not depend
  // on where it is later run.
  text << "// Written by orvik-scenario convert from " << recording_file.string() << "\n{\n"
       << "  \"title\": " << ojson("Replay of " + recording_file.filename().string()).dump() << ",\n"
       << "  \"panel\": " << ojson(fs::absolute(rec.header.value("panel_file", std::string())).string()).dump()
       << ",\n  \"steps\": [\n";
  // A recording with nothing to convert still gets one step, a mark at its end, so the list is not
  // empty.
  if (steps.empty()) steps.emplace(rec.end_update, ojson{{"at", rec.end_update}, {"mark", "the end"}});
  std::size_t i = 0;
  for (const auto& [u, step] : steps) {
    text << "    ";
    // An expectation step is written out by hand from its update and its conditions alone, so a
    // further field added to such a step above would have to be added here too. Its last condition
    // closes both the list and the step.
    if (step.contains("expect")) {
      text << "{\"at\": " << u << ", \"expect\": [\n";
      for (std::size_t k = 0; k < step["expect"].size(); ++k) {
        text << "      " << step["expect"][k].dump() << (k + 1 < step["expect"].size() ? ",\n" : "]}");
      }
    } else {
      text << step.dump();
    }
    // Counts the steps written to leave the comma off after the last one.
    text << (++i < steps.size() ? ",\n" : "\n");
  }
  text << "  ]\n}\n";
  std::ofstream file(out, std::ios::binary);
  file << text.str();
  // A stream that failed to open stays failed through the write, so this one test covers that case
  // too.
  if (!file) {
    *why = "cannot write " + out.string();
    return false;
  }
  return true;
}

}  // namespace scenario
