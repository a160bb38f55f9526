// help_texts_test.cpp — every mouse row of the aircraft's gauges says in words what it is, a
// window button what its click does, a failure key what it fails; and the default panel the
// page is given shows them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "host/panel_host.h"
#include "render/panel_config.h"
#include "serve/help_texts.h"
#include "serve/session.h"
#include "tools/panel_drive.h"

namespace {

using nlohmann::json;

bool in_words(const std::string& text) { return !text.empty() && text.rfind("Help 0x", 0) != 0; }

TEST(HelpTexts, EveryMouseRowOfTheAircraftsGaugesHasATooltipInWords) {
  host::PanelHost panel;
  std::map<std::string, std::set<int>> rows_of;  // every gauge's areas, for the row texts below
  for (const char* library : {"Orvik_Instr", "Orvik_Engine"}) {
    host::Module& module =
        panel.load(std::filesystem::path(SERVE_TEST_PLUGINS) / (std::string(library) + ".so"));
    for (const GaugeHeader* header : module.gauge_table()) {
      host::Gauge& g = panel.install(module, header->name, std::nullopt);
      for (const serve::MouseArea& a :
           serve::mouse_areas(g.mouse_rows(), g.mouse_row_count(), 1000, 1000)) {
        rows_of[header->name].insert(a.row);
        if (a.child) rows_of[header->name].insert(a.parent_row);
        EXPECT_TRUE(in_words(serve::area_tooltip(header->name, a)))
            << library << " \"" << header->name << "\" row " << a.row << ": \""
            << serve::area_tooltip(header->name, a) << "\"";
      }
    }
  }
  for (const serve::RowText& r : serve::row_texts()) {
    EXPECT_TRUE(rows_of[r.gauge].count(r.row) == 1)
        << "the text \"" << r.text << "\" is for row " << r.row << " of \"" << r.gauge
        << "\", which neither is an area nor holds one";
  }
}

TEST(HelpTexts, ARowsOwnTextWinsOverAnIdSharedWithAnotherControl) {
  const struct {
    const char* gauge;
    int row;
    bool child;
    int parent_row;
    uint32_t help_id;
    const char* text;
  } CASES[] = {
      {"Battery_Switch", 1, true, 0, 0xab81, "Battery switch"},
      {"Generator_Right", 1, true, 0, 0xab81, "Right generator switch"},  // the battery's id
      {"Go_Around_Light", 0, false, -1, 0xab3b, "Go-around light"},
      {"Autopilot_FD_Selector", 23, true, 22, 0xab3b, "Autopilot standby (SBY)"},
      {"Autopilot_FD_Selector", 8, true, 7, 0xac00, "Glideslope capture (GS)"},  // no id
      {"Altimeter", 5, true, 4, 0xab3a, "Altimeter setting: up"},
      {"ACBus1_Switch", 1, true, 0, 0, "AC bus 1 switch"},
      {"No_Such_Gauge", 3, false, -1, 0xab07, "Altimeter"},
  };
  for (const auto& c : CASES) {
    serve::MouseArea area{.row = c.row, .child = c.child, .help_id = c.help_id,
                          .parent_row = c.parent_row};
    EXPECT_EQ(serve::area_tooltip(c.gauge, area), c.text) << c.gauge << " row " << c.row;
  }
  EXPECT_EQ(serve::help_text(0), "");
  EXPECT_EQ(serve::help_text(0x9999), "Help 0x9999") << "an unknown id still shows which it is";
}

TEST(HelpTexts, AWindowButtonSaysWhatItsClickDoes) {
  const auto title = [](int32_t n) -> std::string {
    if (n == 0) return "Main panel";
    if (n == 50) return "Radio stack";
    if (n == 225) return "GPS";
    return "";
  };
  const struct {
    const char* parameters;
    const char* text;
  } CASES[] = {
      {"", "Show / hide Main panel"},
      {"tRADIO_STACK_PANEL hTOGGLE_RADIO_WINDOW", "Show / hide Radio stack"},
      {"t30", "Show / hide window 30"},
      {"cGPS_PANEL oRADIO_STACK_PANEL", "Open Radio stack, close GPS"},  // opens come first
      {"oMAIN_PANEL oGPS_PANEL", "Open Main panel, open GPS"},
      {"o GPS_PANEL", "Open Main panel"},  // a blank: no name, the number read is 0
      {"o-5", ""},
      {"t50 # oGPS_PANEL", "Show / hide Radio stack"},  // keys after a comment do nothing
      {"hTOGGLE_GPS_WINDOW", ""},                        // the help id's text is the tooltip
  };
  for (const auto& c : CASES) {
    EXPECT_EQ(serve::window_button_text(c.parameters, title), c.text) << '"' << c.parameters << '"';
  }
}

TEST(HelpTexts, FailureKeysAreNamedFromTheInstrumentsBoundToThem) {
  EXPECT_EQ(serve::failure_name(6), "Airspeed indicator");
  EXPECT_EQ(serve::failure_name(3), "Altimeter");
  EXPECT_EQ(serve::failure_name(19), "Vertical speed indicator");
  EXPECT_EQ(serve::failure_name(99), "Failure key 99");
}

// The default panel as the page receives it: every area in words, every failure key named,
// every button saying which window it shows, and no empty window open at start.
TEST(HelpTexts, TheDefaultPanelsPageIsGivenWordsForEveryAreaAndNoEmptyWindow) {
  serve::PanelSession session(render::read_panel_config(SERVE_DEFAULT_PANEL), SERVE_TEST_PLUGINS,
                              {}, [](const std::string&) {});
  const json panel = session.describe();
  for (const json& g : panel["gauges"]) {
    for (const json& a : g["areas"]) {
      EXPECT_TRUE(in_words(a["tooltip"].get<std::string>()))
          << g["name"] << " row " << a["row"] << ": " << a["tooltip"];
    }
    if (g["library"] == "Window_Buttons") {
      const std::string t = g["areas"][0]["tooltip"];
      EXPECT_TRUE(t.rfind("Show / hide ", 0) == 0 || t.rfind("Close ", 0) == 0)
          << g["name"] << ": " << t;
      EXPECT_EQ(t.find("window "), std::string::npos) << "windows are named by title: " << t;
    }
    if (g["name"] == "Torque") {
      const std::string t = g["areas"][0]["tooltip"];
      EXPECT_TRUE(t == "Torque, engine 1" || t == "Torque, engine 2") << t;
    }
  }
  ASSERT_FALSE(panel["failures"].empty());
  for (const json& f : panel["failures"]) {
    EXPECT_NE(f["name"].get<std::string>().rfind("Failure key", 0), 0u) << f;
  }
  for (const json& w : panel["windows"]) {
    if (w["gauges"].empty()) {
      EXPECT_FALSE(w["shown"].get<bool>()) << w["title"];
    }
  }
}

}  // namespace
