// panel_config_test.cpp — the panel configuration reader, and the default panel in the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "host/panel_host.h"
#include "host/sim_int_tokens.h"
#include "host/sim_model.h"
#include "render/panel.h"
#include "render/panel_config.h"

namespace {

constexpr const char* GOOD = R"(; a comment
[screen]
size = 800, 600

[window.main]
title = Main panel
number = 0
position = 0, 100   ; top-left
size = 800, 500
visible = yes
background = 10, 20, 30
gauge = Orvik_Instr!Airspeed, 10, 20, 200
gauge = Window_Buttons!Button05, 1, 2, 19, 25, t50 # a comment for the button, c75
gauge = Orvik_Engine!Torque, 5, 6, 100, , 2

[window.radio]   ; a header may end in a comment too
number = 50
size = 100, 100

[state]
61 = 140.5   ; knots
7 = int -3
)";

TEST(PanelConfig, ReadsWindowsGaugesAndState) {
  const render::PanelConfig c = render::parse_panel_config(GOOD, "good.panel");
  EXPECT_EQ(c.screen_width, 800);
  ASSERT_EQ(c.windows.size(), 2u);
  const render::PanelWindow& main = c.windows[0];
  EXPECT_EQ(main.title, "Main panel");
  EXPECT_EQ(main.y, 100);
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(main.background, 0x1e140au);
  ASSERT_EQ(main.gauges.size(), 3u);
  EXPECT_EQ(main.gauges[0].module, "Orvik_Instr");
  EXPECT_EQ(main.gauges[0].gauge, "Airspeed");
  EXPECT_EQ(main.gauges[0].height, 0);
  EXPECT_FALSE(main.gauges[0].parameters.has_value());
  EXPECT_EQ(main.gauges[1].height, 25);
  EXPECT_EQ(main.gauges[1].parameters, "t50 # a comment for the button, c75");  // verbatim
  EXPECT_EQ(main.gauges[2].height, 0);
  EXPECT_EQ(main.gauges[2].parameters, "2");
  EXPECT_EQ(main.gauges[2].line, 14);
  EXPECT_EQ(c.windows[1].title, "radio");
  EXPECT_FALSE(c.windows[1].visible);
  ASSERT_EQ(c.state.size(), 2u);
  EXPECT_EQ(c.state[0].value, 140.5);
  EXPECT_TRUE(c.state[1].integer);
  EXPECT_EQ(c.state[1].value, -3);
  EXPECT_EQ(c.window(50), &c.windows[1]);
}

struct BadCase {
  const char* name;
  const char* text;
  const char* error;  // the whole message: file, line and what is wrong
};

const BadCase BAD_CASES[] = {
    {"key_before_any_section", "size = 1, 2\n", "bad.panel:1: 'size' stands before any section"},
    {"unknown_section", "\n[windows]\n", "bad.panel:2: unknown section [windows] (sections: [screen], [state], [window.<name>])"},
    {"unclosed_section", "[screen\n", "bad.panel:1: a section header ends with ']'"},
    {"section_twice", "[state]\n[state]\n", "bad.panel:2: section [state] is given twice"},
    {"no_equals", "[screen]\nsize 1, 2\n", "bad.panel:2: expected 'key = value', not 'size 1, 2'"},
    {"bad_number", "[window.a]\nnumber = 0\nsize = 10, ten\n", "bad.panel:3: size 'ten' is not a whole number"},
    {"one_number_for_two", "[window.a]\nposition = 10\n", "bad.panel:2: position takes two numbers separated by a comma, not '10'"},
    {"window_number_twice", "[window.a]\nnumber = 5\nsize = 1, 1\n[window.b]\nnumber = 5\n", "bad.panel:5: window number 5 is given to two windows"},
    {"window_without_size", "[window.a]\nnumber = 5\n", "bad.panel:1: window [window.a] has no size"},
    {"window_without_number", "; x\n[window.a]\nsize = 5, 5\n", "bad.panel:2: window [window.a] has no number"},
    {"visible_maybe", "[window.a]\nvisible = maybe\n", "bad.panel:2: visible is 'yes' or 'no', not 'maybe'"},
    {"gauge_without_bang", "[window.a]\ngauge = Airspeed, 1, 2, 3\n", "bad.panel:2: gauge 'Airspeed' is not written Module!Gauge"},
    {"gauge_too_short", "[window.a]\ngauge = A!B, 1, 2\n", "bad.panel:2: gauge takes 'Module!Gauge, x, y, width[, height[, parameter string]]'"},
    {"gauge_zero_width", "[window.a]\ngauge = A!B, 1, 2, 0\n", "bad.panel:2: gauge width 0 is outside 1 to 16384"},
    {"unknown_window_key", "[window.a]\ncolour = 1\n", "bad.panel:2: unknown key 'colour' in a window (keys: title, number, position, size, visible, background, gauge)"},
    {"key_twice", "[window.a]\ntitle = x\ntitle = y\n", "bad.panel:3: 'title' is given twice"},
    {"state_token_not_a_number", "[state]\nspeed = 3\n", "bad.panel:2: variable token 'speed' is not a whole number"},
    {"state_value_not_a_number", "[state]\n61 = fast\n", "bad.panel:2: variable 61 'fast' is not a number"},
    {"state_twice", "[state]\n61 = 1\n61 = 2\n", "bad.panel:3: variable 61 is also set on line 2"},
};

class BadPanelConfig : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPanelConfig, NamesTheFileAndLine) {
  try {
    render::parse_panel_config(GetParam().text, "bad.panel");
    FAIL() << "accepted";
  } catch (const render::ConfigError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, BadPanelConfig, ::testing::ValuesIn(BAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PanelConfig, MissingFileIsNamed) {
  EXPECT_THROW(render::read_panel_config("/no/such/file.panel"), render::ConfigError);
}

// In every panel file of the repository, a token the gauges read as a 32-bit integer is given
// with `int`, and no other token is: a real there reads 0 in the integer's four bytes (the DME
// knob's picture −1, not drawn), and an integer read as a real is a tiny denormal.
TEST(PanelConfig, EveryStateTokenIsGivenAsTheGaugesReadIt) {
  std::vector<std::filesystem::path> files;
  for (const char* dir : {ORVIK_SOURCE_DIR "/resources/panel", ORVIK_SOURCE_DIR "/tests/serve"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".panel") files.push_back(entry.path());
    }
  }
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    for (const render::StateValue& s : render::read_panel_config(file).state) {
      EXPECT_EQ(s.integer, host::is_integer_read_token(s.token))
          << file.string() << ":" << s.line << ": token " << s.token
          << (s.integer ? " is read as a real: give it without `int`"
                        : " is read as a 32-bit integer: give it as `int`");
    }
  }
}

// The default panel's first second under the stand-in simulator: the DME_2 knob stands at
// selection 1, and the fuel counter shows what one second of both engines' flow burns (about
// 290 lb/h at approach power: 0.08 lb), not the simulator's whole running time's worth.
TEST(DefaultPanel, FirstSecondShowsTheDmeKnobAndAFreshFuelCounter) {
  host::PanelHost host;
  host::SimModel sim(host);
  render::Panel panel(host, render::read_panel_config(ORVIK_SOURCE_DIR "/resources/panel/orvik.panel"),
                      ORVIK_PLUGIN_DIR, [](const std::string&) {});
  host.update(18);
  const host::Gauge* dme = nullptr;
  const host::Gauge* counter = nullptr;
  for (const auto& g : host.gauges()) {
    if (g->name() == "Orvik_DME_2") dme = g.get();
    if (g->name() == "Fuel_Consumption") counter = g.get();
  }
  ASSERT_NE(dme, nullptr);
  ASSERT_NE(counter, nullptr);

  int knobs = 0;
  for (const host::Drawn& d : dme->drawn()) {
    if (d.kind != ELEMENT_ICON) continue;
    ++knobs;
    EXPECT_TRUE(d.visible) << "the DME_2 selector knob is drawn";
    EXPECT_EQ(d.value_x, 0.0) << "picture 0: the knob at 1";
  }
  EXPECT_EQ(knobs, 1);

  // Each drum turns (its y value) to its place's part of the total, the tenths drum to the
  // fraction, so their sum is the reading.
  double reading = 0;
  int drums = 0;
  for (const host::Drawn& d : counter->drawn()) {
    if (d.kind != ELEMENT_MOVING) continue;
    ++drums;
    reading += d.value_y;
  }
  EXPECT_EQ(drums, 7);
  EXPECT_GT(reading, 0.05);
  EXPECT_LT(reading, 0.5);

  // Both engines start running at 73 % Ng: their oil pressure is that speed's (about 78 psi)
  // from the first second, not the climb of a start from 0.
  for (uint32_t oil_press_psf : {562u, 572u}) {
    SCOPED_TRACE(oil_press_psf);
    EXPECT_NEAR(host.vars().get(oil_press_psf) / 144.0, 20.0 + 0.8 * 73.0, 2.0);
  }
}

// The default panel installs, starts in its state, and its main-panel buttons open the windows
// they name.
TEST(DefaultPanel, InstallsAndItsButtonsOpenTheWindows) {
  host::PanelHost host;
  std::vector<std::string> notes;
  render::Panel panel(host, render::read_panel_config(ORVIK_SOURCE_DIR "/resources/panel/orvik.panel"),
                      ORVIK_PLUGIN_DIR, [&](const std::string& n) { notes.push_back(n); });
  host.update();
  EXPECT_GT(host.vars().get(74), 0.0);  // airborne
  EXPECT_TRUE(panel.shown(0));
  const render::PanelConfig& c = panel.config();
  const auto* overhead = c.window(250);
  ASSERT_NE(overhead, nullptr);
  EXPECT_FALSE(host.window_shown(250));
  for (const render::Panel::Placed& p : panel.gauges(0)) {
    if (p.line->parameters && p.line->parameters->find("OVERHEAD_PANEL") != std::string::npos) {
      host.mouse(*p.gauge, 9, 9);
    }
  }
  EXPECT_TRUE(host.window_shown(250));

  // Let the lagging pointers (the flap indicator follows its flaps an eighth per update) settle.
  for (int i = 0; i < 400; ++i) host.update();
  render::Renderer renderer;
  bool redrawn = false;
  panel.panel_image(renderer, &redrawn);
  EXPECT_TRUE(redrawn);
  host.update();
  panel.panel_image(renderer, &redrawn);
  EXPECT_FALSE(redrawn);  // nothing moved
}

// Every flight instrument and autopilot gauge is on the default panel; the main panel holds the
// basic T (airspeed, attitude, altimeter in a row; turn coordinator, HSI, vertical speed in the
// same columns below), and no two of its gauges overlap.
TEST(DefaultPanel, HoldsEveryFlightInstrumentWithTheBasicTOnTheMainPanel) {
  host::PanelHost host;
  render::Panel panel(host, render::read_panel_config(ORVIK_SOURCE_DIR "/resources/panel/orvik.panel"),
                      ORVIK_PLUGIN_DIR, [](const std::string&) {});
  const render::PanelConfig& c = panel.config();
  std::set<std::string> placed;
  std::size_t main_index = c.windows.size();
  for (std::size_t w = 0; w < c.windows.size(); ++w) {
    if (c.windows[w].number == 0) main_index = w;
    for (const render::PanelGauge& g : c.windows[w].gauges) placed.insert(g.module + "!" + g.gauge);
  }
  ASSERT_LT(main_index, c.windows.size());
  const host::Module* instr = nullptr;
  for (const auto& m : host.modules()) {
    if (m->name() == "Orvik_Instr") instr = m.get();
  }
  ASSERT_NE(instr, nullptr);
  for (const GaugeHeader* h : instr->gauge_table()) {
    EXPECT_TRUE(placed.count(std::string("Orvik_Instr!") + h->name)) << h->name << " is on no window";
  }

  std::map<std::string, const render::Panel::Placed*> main;
  const std::vector<render::Panel::Placed>& on_main = panel.gauges(main_index);
  for (const render::Panel::Placed& p : on_main) main[p.line->gauge] = &p;
  const char* top[] = {"Airspeed", "Attitude", "Altimeter"};
  const char* below[] = {"Turn_Coordinator", "HSI", "Vertical_Speed"};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(main.count(top[k]) && main.count(below[k])) << top[k] << ", " << below[k];
    const render::PanelGauge& t = *main[top[k]]->line;
    const render::PanelGauge& b = *main[below[k]]->line;
    EXPECT_EQ(t.y, main["Airspeed"]->line->y) << top[k];
    EXPECT_EQ(b.y, main["Turn_Coordinator"]->line->y) << below[k];
    EXPECT_EQ(b.x, t.x) << below[k] << " under " << top[k];
    EXPECT_GE(b.y, t.y + main[top[k]]->height) << below[k];
    if (k > 0) {
      EXPECT_GE(t.x, main[top[k - 1]]->line->x + main[top[k - 1]]->width) << top[k];
    }
  }
  for (std::size_t i = 0; i < on_main.size(); ++i) {
    for (std::size_t j = i + 1; j < on_main.size(); ++j) {
      const render::Panel::Placed& a = on_main[i];
      const render::Panel::Placed& b = on_main[j];
      const bool apart = a.line->x + a.width <= b.line->x || b.line->x + b.width <= a.line->x ||
                         a.line->y + a.height <= b.line->y || b.line->y + b.height <= a.line->y;
      EXPECT_TRUE(apart) << a.line->gauge << " (line " << a.line->line << ") overlaps "
                         << b.line->gauge << " (line " << b.line->line << ")";
    }
  }
}

}  // namespace
