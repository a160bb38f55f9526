// host_test.h — what the host's tests share: where the test libraries are, a fixture that
// loads "host_fixture", and a look at the events the gauges sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "tests/host/fixture/fixture.h"

inline std::filesystem::path fixture_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "host_fixture.so";
}

inline std::filesystem::path malformed_library(const std::string& fault) {
  return std::filesystem::path(HOST_MALFORMED_DIR) / (fault + ".so");
}

// The parameters of every event with this id, in order.
inline std::vector<uint32_t> parameters_of(const host::PanelHost& panel, uint32_t id) {
  std::vector<uint32_t> out;
  for (const host::SentEvent& e : panel.events()) {
    if (e.id == id) out.push_back(e.parameter);
  }
  return out;
}

// The ids of every event in [low, high), in order.
inline std::vector<uint32_t> ids_between(const host::PanelHost& panel, uint32_t low,
                                         uint32_t high) {
  std::vector<uint32_t> out;
  for (const host::SentEvent& e : panel.events()) {
    if (e.id >= low && e.id < high) out.push_back(e.id);
  }
  return out;
}

class HostTest : public ::testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& fixture = panel.load(fixture_library());
};
