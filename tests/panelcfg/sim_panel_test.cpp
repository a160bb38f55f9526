// sim_panel_test.cpp — the default panel as the simulator's panel.cfg: written, read back, the
// same windows and gauges; and the reader's errors name file and line.
#include <gtest/gtest.h>

#include <string>

#include "host/panel_host.h"
#include "panelcfg/sim_panel.h"
#include "render/panel.h"
#include "render/panel_config.h"

namespace {

// Round-trips panels through the writer and the reader of the simulator's panel format, then feeds
// the reader broken text. The first test builds a real panel from PANEL, converts it with
// from_panel, writes it as text and reads that text back, comparing against the panel's
// configuration and its placed gauges. The second starts from a SimPanel made by hand, to reach
// parameter strings of its own choosing. The third passes short texts straight to the reader and
// compares whole error messages. The text stays in memory throughout: "panel.cfg" is just the name
// the reader puts in its messages.
const char* const PANEL = ORVIK_SOURCE_DIR "/resources/panel/orvik.panel";

TEST(SimPanel, TheDefaultPanelReadsBackAsItsOwnWindowsAndGauges) {
  host::PanelHost host;
  render::Panel panel(host, render::read_panel_config(PANEL), ORVIK_PLUGIN_DIR);
  const std::string text = panelcfg::write_sim_panel(panelcfg::from_panel(panel), "orvik.panel");
  const panelcfg::SimPanel back =
      panelcfg::read_sim_panel(text, "panel.cfg", panel.screen_width(), panel.screen_height());

  const render::PanelConfig& config = panel.config();
  // Must be an ASSERT: the loop indexes back.windows with positions from config.windows and would
  // read past the end if fewer came back.
  ASSERT_EQ(back.windows.size(), config.windows.size());
  std::size_t gauges = 0;
  for (std::size_t w = 0; w < config.windows.size(); ++w) {
    const render::PanelWindow& want = config.windows[w];
    const panelcfg::SimWindow& got = back.windows[w];
    SCOPED_TRACE(want.title);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.ident, want.number);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.visible, want.visible);
    // The configuration packs a colour with red in the lowest byte, so red 1, green 2, blue 3
    // compares as 0x030201.
    EXPECT_EQ(got.red | got.green << 8 | got.blue << 16, static_cast<int>(want.background));
    const auto& placed = panel.gauges(w);
    ASSERT_EQ(got.gauges.size(), placed.size());
    for (std::size_t g = 0; g < placed.size(); ++g) {
      const render::PanelGauge& line = *placed[g].line;
      const panelcfg::SimGauge& sim = got.gauges[g];
      SCOPED_TRACE(line.module + "!" + line.gauge + " of line " + std::to_string(line.line));
      EXPECT_EQ(sim.library, line.module);
      EXPECT_EQ(sim.gauge, line.gauge);
      EXPECT_EQ(sim.x, line.x);
      EXPECT_EQ(sim.y, line.y);
      // Sizes are compared with the placed gauge, not with its configuration line as the positions
      // are. The check that the height is above 0 is needed because two zero heights would also
      // compare equal.
      EXPECT_EQ(sim.width, placed[g].width);
      EXPECT_EQ(sim.height, placed[g].height);
      EXPECT_GT(sim.height, 0);
      EXPECT_EQ(sim.parameters, line.parameters);
    }
    // Counts placed gauges. The checks above compare the text with these alone, so a configuration
    // line that was never placed shows up just in the total after the loop.
    gauges += placed.size();
  }
  // Every gauge line of the default panel made it: none was skipped for a missing gauge.
  std::size_t lines = 0;
  for (const render::PanelWindow& window : config.windows) lines += window.gauges.size();
  EXPECT_EQ(gauges, lines);
}

TEST(SimPanel, ParameterStringsKeepTheirCommasAndBlanksInside) {
  panelcfg::SimPanel panel;
  panel.screen_width = 800;
  panel.screen_height = 600;
  panelcfg::SimWindow window;
  window.title = "Lower panel";
  window.ident = 30;
  window.width = 400;
  window.height = 300;
  window.x = 400;
  window.y = 300;
  window.gauges.push_back({"Window_Buttons", "Button05", 1, 2, 19, 25, "t50 # note, c75"});
  window.gauges.push_back({"Orvik_Engine", "Gas Generator RPM", 5, 6, 100, 100, "2"});
  // No parameters at all, which has to come back as an absent value and not as an empty string.
  window.gauges.push_back({"Orvik_Instr", "Airspeed", 0, 0, 10, 10, std::nullopt});
  panel.windows.push_back(window);
  const panelcfg::SimPanel back =
      panelcfg::read_sim_panel(panelcfg::write_sim_panel(panel, "test"), "panel.cfg", 800, 600);
  ASSERT_EQ(back.windows.size(), 1u);
  ASSERT_EQ(back.windows[0].gauges.size(), 3u);
  EXPECT_EQ(back.windows[0].x, 400);
  EXPECT_EQ(back.windows[0].gauges[0].parameters, "t50 # note, c75");
  EXPECT_EQ(back.windows[0].gauges[1].gauge, "Gas Generator RPM");
  EXPECT_FALSE(back.windows[0].gauges[2].parameters.has_value());
}

// Line numbers count from 1, so a fault in the fourth line of text reads "panel.cfg:4". The
// missing title names no line, since there is no line to point at. Several other cases lack a
// title too and still expect their own error, so the reader must report those faults ahead of the
// missing title.
TEST(SimPanel, ReadingErrorsNameTheFileAndLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"bad number", "[Window Titles]\nWindow00=A\n[Window00]\ngauge00=L!G, 1,ten,3,4\n",
       "panel.cfg:4: gauge00: y 'ten' is not a whole number"},
      {"too few values", "[Window Titles]\nWindow00=A\n[Window00]\ngauge00=L!G, 1,2,3\n",
       "panel.cfg:4: gauge00: 5 values wanted, 4 given"},
      {"no library", "[Window00]\ngauge00=Airspeed, 1,2,3,4\n",
       "panel.cfg:2: gauge00: 'Airspeed' is not <library>!<gauge>"},
      {"window out of order", "[Window01]\n", "panel.cfg:1: [Window01] comes where [Window00] belongs"},
      {"gauge out of order", "[Window00]\ngauge01=L!G, 1,2,3,4\n",
       "panel.cfg:2: gauge01 comes where gauge00 belongs"},
      {"colour out of range", "[Window00]\nbackground_color=1,2,300\n",
       "panel.cfg:2: background_color: blue 300 is not 0 to 255"},
      {"no title", "[Window00]\nident=3\n", "panel.cfg: [Window Titles] has no Window00"},
      {"unknown section", "[Views]\n", "panel.cfg:1: unknown section [Views]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      panelcfg::read_sim_panel(c.text, "panel.cfg", 800, 600);
      // Reached when the reader accepts the text. An exception of another type is not caught here
      // and fails the test through the framework.
      ADD_FAILURE() << "no error";
    } catch (const panelcfg::SimPanelError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
