// presets.h — the aircraft states a tester can put the served panel in with one click.
//
// A preset sets simulator variables by token over whatever the panel shows now; the panel
// configuration's [state] is where the panel starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace serve {

struct PresetVar {
  uint32_t token;
  double value;
  bool integer = false;  // set as a 32-bit integer variable
};

struct Preset {
  std::string name;   // the name requests use: "cold_and_dark"
  std::string title;  // shown to the tester: "On the ground, cold and dark"
  std::vector<PresetVar> vars;
};

// On the ground cold and dark, on the ground with the engines running, cruise, approach.
std::vector<Preset> default_presets();

}  // namespace serve
