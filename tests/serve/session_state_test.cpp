// session_state_test.cpp — the simulation saved to a state file and put back: exactly, with a
// bad file refused by the field it got wrong and changing nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "serve_test.h"

namespace {

using nlohmann::json;
using namespace serve_test;
using serve::RequestError;
namespace fs = std::filesystem;

// Takes a panel session's state out to a file and back, and checks what comes back, what is
// refused and what stays as it was. The state travels as one JSON object from saved_state through
// write_state_file and read_state_file to restore_state; the last test goes through state_request
// instead, which needs set_state_file called first. The fixture gives each test a new session and
// its own temporary directory, so nothing carries over between tests.
constexpr uint32_t AIRSPEED = 61, ALTITUDE = 74, POWER_LOST = 279, BANK = 80, PITCH = 78;

class SessionStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
    // array, and dir can only be set after the call.
    char pattern[] = "/tmp/orvik-state-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  json var(uint32_t token) { return session->get_var(token); }
  void set(uint32_t token, double value, bool integer = false) {
    session->set_var({{"token", token}, {"value", value}, {"integer", integer}});
  }

  std::unique_ptr<serve::PanelSession> session = test_session();
  fs::path dir;
};

TEST_F(SessionStateTest, ASavedStateComesBackExactly) {
  set(AIRSPEED, 141.23456789012345);
  set(POWER_LOST, -7, true);
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so a file that kept fewer digits would fail the
  // exact comparison below.
  session->set_var({{"token", BANK}, {"value", 0.1 + 0.2}});
  set(PITCH, 5);
  session->set_window({{"window", THROTTLE_WINDOW}, {"shown", true}});
  session->set_failure({{"key", 3}, {"active", true}});
  session->set_sim({{"speed", 2}, {"night", true}});
  json saved = session->saved_state();
  // Reals that are not finite are kept too.
  for (json& v : saved["variables"]) {
    // JSON has no number for infinity, so the file carries it as text. PITCH was set to 5
    // beforehand so that the saved list has an entry to edit.
    if (v["token"] == PITCH) v["value"] = "-inf";
  }
  serve::write_state_file(dir / "flight.json", saved);

  set(AIRSPEED, 90);
  set(ALTITUDE + 1000, 5);  // a variable the saved flight did not have
  // The window, the failure and the sim settings are turned to the opposite of what was saved, so
  // the checks below pass only if the restore puts them back.
  session->set_window({{"window", THROTTLE_WINDOW}, {"shown", false}});
  session->set_failure({{"key", 3}, {"active", false}});
  session->set_sim({{"speed", 0.5}, {"night", false}});

  session->restore_state(serve::read_state_file(dir / "flight.json"));
  EXPECT_EQ(var(AIRSPEED)["value"].get<double>(), 141.23456789012345);
  EXPECT_EQ(var(BANK)["value"].get<double>(), 0.1 + 0.2);
  EXPECT_TRUE(var(POWER_LOST)["integer"].get<bool>());
  EXPECT_EQ(var(POWER_LOST)["value"].get<double>(), -7);
  EXPECT_TRUE(std::isinf(session->get_var(PITCH)["value"].get<double>()));
  // Token 1074 was set after the save. Restoring drops it, and get_var answers for it with known
  // false.
  EXPECT_FALSE(var(ALTITUDE + 1000)["known"].get<bool>()) << "the file's variables, no others";
  const json panel = session->describe();
  EXPECT_TRUE(panel["sim"]["night_switch"].get<bool>());
  EXPECT_EQ(panel["sim"]["speed"], 2.0);
  for (const json& w : panel["windows"]) {
    if (w["number"] == THROTTLE_WINDOW) {
      EXPECT_TRUE(w["shown"].get<bool>());
    }
  }
  for (const json& f : panel["failures"]) {
    if (f["key"] == 3) {
      EXPECT_TRUE(f["active"].get<bool>());
    }
  }
}

TEST_F(SessionStateTest, ABadStateIsRefusedByTheFieldItGotWrongAndChangesNothing) {
  const json good = session->saved_state();
  // Starts from a new copy of the good state on each call, so one case's bad field never reaches
  // the next.
  auto with = [&](const char* key, json value) {
    json s = good;
    s[key] = std::move(value);
    return s;
  };
  // field is the path the error text must begin with. List entries count from zero, so the second
  // entry with token 5 is refused as variables[1].token.
  const struct {
    const char* name;
    json state;
    const char* field;
  } CASES[] = {
      {"not an object", json::array(), "the state"},
      {"another format", with("orvik_state", 2), "orvik_state"},
      {"no variables", json{{"orvik_state", 1}}, "variables"},
      {"token 0", with("variables", {{{"token", 0}, {"value", 1}}}), "variables[0].token"},
      {"token too big", with("variables", {{{"token", 1ull << 33}, {"value", 1}}}),
       "variables[0].token"},
      {"token twice",
       with("variables", {{{"token", 5}, {"value", 1}}, {{"token", 5}, {"value", 2}}}),
       "variables[1].token"},
      {"text value", with("variables", {{{"token", 5}, {"value", "fast"}}}), "variables[0].value"},
      {"no value", with("variables", {{{"token", 5}}}), "variables[0].value"},
      {"integer too big", with("variables", {{{"token", 5}, {"integer", 1ll << 40}}}),
       "variables[0].integer"},
      {"unknown window", with("windows", {{"999", true}}), "windows.999"},
      {"window not a switch", with("windows", {{"10", 1}}), "windows.10"},
      {"unknown failure key", with("failures", {77}), "failures[0]"},
      {"speed out of range", with("sim", {{"speed", 10}}), "sim.speed"},
  };
  set(AIRSPEED, 123);
  for (const auto& c : CASES) {
    try {
      session->restore_state(c.state);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const RequestError& e) {
      EXPECT_EQ(e.status, 422) << c.name;
      // rfind with position 0 can match only at the very start, which makes this a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind(c.field, 0), 0u) << c.name << ": " << e.what();
    }
    // The good state was saved before AIRSPEED became 123. A case with sound variables but a bad
    // window would lose the 123 if variables were applied before everything was checked.
    EXPECT_EQ(var(AIRSPEED)["value"].get<double>(), 123) << c.name << " changed the panel";
  }
}

TEST_F(SessionStateTest, ThePageSavesAndLoadsTheStateFile) {
  const auto status = [&](const json& request) {
    try {
      session->state_request(request);
    } catch (const RequestError& e) {
      return e.status;
    }
    return 200;
  };
  EXPECT_EQ(status({{"action", "save"}}), 409) << "no --state file";
  EXPECT_TRUE(session->describe()["state_file"].is_null());

  const fs::path file = dir / "flight.json";
  session->set_state_file(file);
  // Only the file's name is reported, not its directory.
  EXPECT_EQ(session->describe()["state_file"], "flight.json");
  EXPECT_EQ(status({{"action", "load"}}), 409) << "nothing saved yet";
  EXPECT_EQ(status({{"action", "fly"}}), 400);
  set(AIRSPEED, 150);
  EXPECT_EQ(status({{"action", "save"}}), 200);
  set(AIRSPEED, 60);
  EXPECT_EQ(status({{"action", "load"}}), 200);
  EXPECT_EQ(var(AIRSPEED)["value"].get<double>(), 150);

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The missing value sits on the third line, which the error has to name.
  std::ofstream(file) << "{\"orvik_state\": 1,\n \"variables\": [\n"
                         "  {\"token\": 61, \"value\": }]}";
  try {
    session->state_request({{"action", "load"}});
    ADD_FAILURE() << "a malformed file was loaded";
  } catch (const RequestError& e) {
    EXPECT_EQ(e.status, 422);
    const std::string what = e.what();
    EXPECT_NE(what.find(file.string()), std::string::npos) << what;
    EXPECT_NE(what.find("line 3"), std::string::npos) << what;
  }
  EXPECT_EQ(var(AIRSPEED)["value"].get<double>(), 150);
}

}  // namespace
