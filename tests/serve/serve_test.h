// serve_test.h — the served test panel (tests/serve/fixture.panel) for the session's and the
// server's tests: gauge numbers in the order of that file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/panel_config.h"
#include "serve/presets.h"
#include "serve/session.h"

namespace serve_test {

// Gauges of the test panel.
constexpr uint32_t ALTIMETER = 0;
constexpr uint32_t SWITCH = 1;
constexpr uint32_t BUTTON = 2;  // toggles window 10
constexpr uint32_t LEVER = 3;   // in window 10, hidden at start
constexpr uint32_t THROTTLE_WINDOW = 10;

// The altimeter knob's right half: the barometric setting up, repeating while held.
constexpr int32_t KNOB_UP_X = 30, KNOB_UP_Y = 250;
constexpr uint32_t BARO_UP_EVENT = 0x1015b;

// The fixture library's events (tests/serve/fixture/serve_fixture.cpp).
constexpr uint32_t SWITCH_EVENT = 0x10900;
constexpr uint32_t FLAGS_EVENT = 0x10901;
constexpr uint32_t LEVER_EVENT = 0x10902;
constexpr int32_t LEVER_X = 90, LEVER_TOP_Y = 20, LEVER_TRAVEL = 140;

inline std::unique_ptr<serve::PanelSession> test_session() {
  return std::make_unique<serve::PanelSession>(render::read_panel_config(SERVE_TEST_PANEL),
                                               SERVE_TEST_PLUGINS, serve::default_presets(),
                                               [](const std::string&) {});
}

}  // namespace serve_test
