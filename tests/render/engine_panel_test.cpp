// engine_panel_test.cpp — the default panel carries the whole engine library, and its window
// buttons open and close every window.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "render/panel.h"
#include "render/panel_config.h"

namespace {

// Loads the default panel into a fresh host for each test, then checks it through the gauges the
// panel placed and the windows the host shows. Windows go by number in the host but by position in
// the panel's gauge lists, so index_of bridges the two. Clicks are judged by comparing every
// configured window's shown state before and after, which also catches a button that changes
// several windows.
struct DefaultPanel : ::testing::Test {
  host::PanelHost host;
  // Must stay declared after host: members are built in order, and the panel is constructed from
  // the host.
  render::Panel panel{host, render::read_panel_config(ORVIK_SOURCE_DIR "/resources/panel/orvik.panel"),
                      ORVIK_PLUGIN_DIR, [](const std::string&) {}};

  std::vector<uint32_t> numbers() const {
    std::vector<uint32_t> v;
    for (const render::PanelWindow& w : panel.config().windows) v.push_back(w.number);
    return v;
  }
  std::size_t index_of(uint32_t number) const {
    const auto& ws = panel.config().windows;
    for (std::size_t i = 0; i < ws.size(); ++i)
      if (ws[i].number == number) return i;
    ADD_FAILURE() << "no window " << number;
    // The failure is non-fatal, so the caller carries on with the first window.
    return 0;
  }
  // The windows whose shown state a click on the button changes.
  std::set<uint32_t> click(host::Gauge& button) {
    std::map<uint32_t, bool> before;
    for (uint32_t n : numbers()) before[n] = host.window_shown(n);
    host.mouse(button, 9, 9);
    std::set<uint32_t> changed;
    for (uint32_t n : numbers())
      if (host.window_shown(n) != before[n]) changed.insert(n);
    return changed;
  }
};

// The gauges that follow their parameter string to engine 2.
const std::set<std::string> ENGINE_GAUGES = {
    "Torque",        "T5_Temp",          "Gas Generator RPM",      "Propeller RPM",
    "Oil_Temp",      "Fuel_Flow",        "Hydr_Press_Indicator",   "Brakes_Press_Indicator",
    "Amp_Volt_Meter", "Starter_Switch",  "Annunciator_Starter",
};

TEST_F(DefaultPanel, PlacesEveryEngineGaugeAndTheEngineGaugesForBothEngines) {
  std::map<std::string, std::set<std::string>> placed;  // gauge → parameter strings
  for (std::size_t w = 0; w < panel.config().windows.size(); ++w) {
    for (const render::Panel::Placed& p : panel.gauges(w)) {
      // A gauge without a parameter string is filed under "", so it still counts as placed.
      if (p.line->module == "Orvik_Engine") placed[p.line->gauge].insert(p.line->parameters.value_or(""));
    }
  }
  host::Module* engine = panel.module("Orvik_Engine");
  ASSERT_NE(engine, nullptr);
  std::size_t count = 0;
  for (const GaugeHeader* h : engine->gauge_table()) {
    ++count;
    const std::string name = h->name;
    // Checked before placed[name] is used, since indexing a missing gauge would insert an empty
    // set.
    ASSERT_TRUE(placed.contains(name)) << name << " is on no window";
    if (ENGINE_GAUGES.contains(name)) {
      EXPECT_TRUE(placed[name].contains("1")) << name << " for engine 1";
      EXPECT_TRUE(placed[name].contains("2")) << name << " for engine 2";
    }
  }
  EXPECT_EQ(count, 59u);
}

TEST_F(DefaultPanel, EngineTwoInstrumentsReadEngineTwo) {
  host.vars().set(629, 0.2);  // torque, engine 1
  host.vars().set(648, 0.9);  // torque, engine 2
  host.update();
  std::map<std::string, double> angle;
  for (const render::Panel::Placed& p : panel.gauges(index_of(20))) {
    if (p.line->gauge != "Torque") continue;
    for (const host::Drawn& d : p.gauge->drawn())
      if (d.kind == ELEMENT_NEEDLE) angle[p.line->parameters.value_or("")] = d.angle_deg;
  }
  // Without this, a missing instrument would read as angle 0 from the map and could pass the
  // comparison below.
  ASSERT_EQ(angle.size(), 2u);
  EXPECT_NE(angle["1"], angle["2"]);
}

TEST_F(DefaultPanel, MainPanelButtonsToggleEveryWindowAndEachWindowHasAButtonThatClosesIt) {
  // Which window each main-panel button toggles: a click changes it, a second click restores it.
  std::set<uint32_t> toggled;
  host.update();
  for (const render::Panel::Placed& p : panel.gauges(index_of(0))) {
    if (p.line->module != "Window_Buttons") continue;
    const std::set<uint32_t> first = click(*p.gauge);
    // Two empty sets also match here, so a button that changes nothing is noticed only through the
    // toggled check below.
    EXPECT_EQ(click(*p.gauge), first) << p.line->gauge << " does not toggle back";
    toggled.insert(first.begin(), first.end());
  }
  for (uint32_t n : numbers()) {
    // Window 0 holds the buttons being tested, so it needs no button to open or close it.
    if (n == 0) continue;
    SCOPED_TRACE("window " + std::to_string(n));
    EXPECT_TRUE(toggled.contains(n)) << "no main-panel button toggles it";
    host.set_window_shown(n, true);
    bool closed = false;
    for (const render::Panel::Placed& p : panel.gauges(index_of(n))) {
      if (p.line->module != "Window_Buttons") continue;
      // Reopened for each button: if an earlier one closed the window, a toggle would open it
      // again and hide that it can close it.
      host.set_window_shown(n, true);
      host.update();  // a button acts on the keys its gauge callback saw last
      click(*p.gauge);
      closed = closed || !host.window_shown(n);
    }
    EXPECT_TRUE(closed) << "no button of its own closes it";
  }
}

}  // namespace
