// The panel window buttons through the stand-in host: the gauge table and records, what a
// click does for each kind of parameter string, the picture and tooltip keys at install, which
// instance's string a click acts on, and the version-700 routines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/panel_host.h"

namespace {

using host::SentEvent;
using host::WindowAction;
using host::WindowRequest;

constexpr uint32_t P_UP = 0x103DD;
constexpr uint32_t P_DOWN = 0x103DC;
constexpr uint32_t P_ZERO = 0x103E2;

WindowRequest opens(uint32_t w) { return {WindowAction::open, w}; }
WindowRequest closes(uint32_t w) { return {WindowAction::close, w}; }
WindowRequest toggles(uint32_t w) { return {WindowAction::toggle, w}; }

std::vector<SentEvent> sent(uint32_t id, int times) {
  return std::vector<SentEvent>(times, SentEvent{id, 0});
}

// A pointer field read by value: in the x86-64 build the records' pointers are only 4-byte
// aligned, so a test must not bind a reference to one.
template <typename T>
const void* address(T* field) {
  return reinterpret_cast<const void*>(field);
}

std::string describe(const std::vector<WindowRequest>& requests) {
  static const char* const action[] = {"open", "close", "toggle"};
  std::string out;
  for (const WindowRequest& r : requests) {
    out += std::string(action[int(r.action)]) + " " + std::to_string(r.window) + "; ";
  }
  return out.empty() ? "none" : out;
}

class WindowButtons : public ::testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& buttons = panel.load(ORVIK_PLUGIN_DIR "/Window_Buttons.so");

  host::Gauge& install(const char* name, std::optional<std::string> parameters = std::nullopt) {
    host::Gauge& gauge = panel.install(buttons, name, std::move(parameters));
    panel.clear_window_requests();
    panel.clear_events();
    return gauge;
  }

  // A click in the middle of the face, the button's one child area.
  void click(host::Gauge& gauge) {
    const host::MouseResult result = panel.mouse(gauge, 9, 9);
    ASSERT_TRUE(result.hit && result.handler_called) << gauge.name();
  }

  const GaugeHeader& table_header(int n) { return *buttons.gauge_table().at(n - 1); }
};

// ------------------------------------------------------------------------------------------------
// The gauge table and each button's records
// ------------------------------------------------------------------------------------------------

TEST_F(WindowButtons, LinkageListsTheThirtyOneButtonsInNumericOrder) {
  const LinkageHead& head = buttons.linkage();
  EXPECT_EQ(head.module_id, 0x13u);
  EXPECT_NE(address(head.init), nullptr);
  EXPECT_EQ(address(head.init), address(head.shutdown));
  EXPECT_EQ(head.version, 0u);

  const std::vector<const GaugeHeader*> table = buttons.gauge_table();
  ASSERT_EQ(table.size(), 31u);
  for (int n = 1; n <= 31; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Button%02d", n);
    EXPECT_STREQ(table[n - 1]->name, name) << "table entry " << n;
  }
}

// Every button has the same records; only the default bitmap and the routines' element differ.
TEST_F(WindowButtons, EveryButtonIsOneStaticFaceWithOneClickArea) {
  std::set<const void*> callbacks, handlers, routines[7];
  for (int n = 1; n <= 31; ++n) {
    SCOPED_TRACE(table_header(n).name);
    const GaugeHeader& h = table_header(n);
    EXPECT_EQ(h.version, 700u);
    EXPECT_EQ(h.default_width_mm, 19u);
    EXPECT_EQ(address(h.parameters), nullptr);
    const void* own[7] = {address(h.query),    address(h.install), address(h.init),
                          address(h.update),   address(h.generate), address(h.draw),
                          address(h.kill)};
    for (int r = 0; r < 7; ++r) {
      EXPECT_NE(own[r], nullptr) << "routine " << r;
      routines[r].insert(own[r]);
    }
    ASSERT_NE(address(h.callback), nullptr);
    callbacks.insert(address(h.callback));

    ASSERT_NE(h.elements[0], nullptr);
    EXPECT_EQ(h.elements[1], nullptr);
    const GaugeElement& face = *h.elements[0];
    EXPECT_EQ(face.kind, uint32_t{ELEMENT_STATIC});
    EXPECT_EQ(face.x, 0);
    EXPECT_EQ(face.y, 0);
    EXPECT_EQ(face.offset_x, 0);
    EXPECT_EQ(face.offset_y, 0);
    EXPECT_EQ(face.image_flags, 0x3u);
    EXPECT_EQ(address(face.children), nullptr);
    EXPECT_EQ(address(face.failures), nullptr);
    EXPECT_EQ(address(face.gauge), &h);

    const MouseRect* m = h.mouse;
    EXPECT_EQ(m[0].kind, uint32_t{MOUSE_ROW_PARENT});
    EXPECT_EQ((std::vector<int32_t>{m[0].x, m[0].y, m[0].w, m[0].h, m[0].cursor}),
              (std::vector<int32_t>{0, 0, 0, 0, -1}));
    EXPECT_EQ(m[0].help_id, 0u);
    EXPECT_EQ(m[1].kind, uint32_t{MOUSE_ROW_CHILD});
    EXPECT_EQ((std::vector<int32_t>{m[1].x, m[1].y, m[1].w, m[1].h, m[1].cursor}),
              (std::vector<int32_t>{3, 3, 13, 13, CURSOR_PUSH}));
    EXPECT_EQ(m[1].mouse_flags, uint32_t{MOUSE_CLICK});
    EXPECT_EQ(m[1].event_id, 0u);
    ASSERT_NE(address(m[1].handler), nullptr);
    handlers.insert(address(m[1].handler));
    EXPECT_EQ(m[2].kind, uint32_t{MOUSE_ROW_END_PARENT});
    EXPECT_EQ(m[3].kind, uint32_t{MOUSE_ROW_END_LIST});
  }
  // Each button its own callback, handler and seven routines.
  EXPECT_EQ(callbacks.size(), 31u);
  EXPECT_EQ(handlers.size(), 31u);
  for (const std::set<const void*>& r : routines) EXPECT_EQ(r.size(), 31u);
}

TEST_F(WindowButtons, DefaultBitmaps) {
  // Button01 … Button31; 80 is nobody's, 70 is both Button09's and Button10's.
  const int32_t expected[31] = {10,  20,  30,  40,  50,  60,  90,  100, 70,  70,  110,
                                120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220,
                                230, 240, 250, 260, 270, 280, 290, 300, 310};
  for (int n = 1; n <= 31; ++n) {
    EXPECT_EQ(table_header(n).elements[0]->bitmap, expected[n - 1]) << table_header(n).name;
  }
}

// ------------------------------------------------------------------------------------------------
// A click
// ------------------------------------------------------------------------------------------------

struct ClickCase {
  const char* name;
  std::optional<std::string> parameters;
  std::vector<WindowRequest> windows;
  std::vector<SentEvent> events;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

const ClickCase click_cases[] = {
    // No keys to run: the main panel toggles.
    {"no parameter string", std::nullopt, {toggles(0)}, {}},
    {"empty parameter string", "", {toggles(0)}, {}},
    // A text that runs nothing does nothing, not even the toggle.
    {"only comments", "#o75", {}, {}},
    {"only b and h keys", "b80 hTOGGLE_GPS_WINDOW", {}, {}},
    {"keys are lower case", "O75 T50", {}, {}},

    // Window names and numbers.
    {"name directly after o", "oGPS_PANEL", {opens(225)}, {}},
    {"blank before the name reads number 0", "o GPS_PANEL", {opens(0)}, {}},
    {"anything may follow a name", "oTHROTTLE_PANELS", {opens(10)}, {}},
    {"number", "o75", {opens(75)}, {}},
    {"blank and plus sign before a number", "o +75", {opens(75)}, {}},
    {"number ends at a non-digit", "o75X", {opens(75)}, {}},
    {"negative number is no window", "o-5", {}, {}},
    {"sign without digits reads 0", "o-", {opens(0)}, {}},
    {"o at the end of the text names nothing", "o", {}, {}},
    {"close by name", "cRADIO_STACK_PANEL", {closes(50)}, {}},
    {"toggle by number", "t250", {toggles(250)}, {}},

    // Every occurrence of o, c and t, in text order, before the first comment.
    {"two o keys in order", "oMAIN_PANEL oGPS_PANEL", {opens(0), opens(225)}, {}},
    {"o key after a hash ignored", "oGPS_PANEL #o75", {opens(225)}, {}},
    {"o key after a slash ignored", "oGPS_PANEL /o75", {opens(225)}, {}},
    {"o key after an apostrophe ignored", "oGPS_PANEL 'o75", {opens(225)}, {}},
    {"window name of an earlier key is not an o key", "tCOMPASS_PANEL", {toggles(75)}, {}},

    // p: the first occurrence only.
    {"p positive", "p3", {}, sent(P_UP, 3)},
    {"p negative", "p-2", {}, sent(P_DOWN, 2)},
    {"p zero", "p0", {}, sent(P_ZERO, 1)},
    {"p non-digit", "pX", {}, sent(P_ZERO, 1)},
    {"p at the end of the text", "p", {}, sent(P_ZERO, 1)},
    {"p blank and plus sign", "p +4", {}, sent(P_UP, 4)},
    {"only the first p", "p3 p5", {}, sent(P_UP, 3)},
    {"p after a comment ignored", "o75 #p3", {opens(75)}, {}},

    // Numbers beyond 32 bits saturate; they do not wrap round onto a real window.
    {"2^32 + 75 saturates high", "o4294967371", {opens(INT32_MAX)}, {}},
    {"-(2^32) + 75 saturates low", "o-4294967221", {}, {}},
    {"very long digit string", "o99999999999999999999999999", {opens(INT32_MAX)}, {}},
    {"largest 32-bit number", "c2147483647", {closes(INT32_MAX)}, {}},
    {"smallest 32-bit number", "c-2147483648", {}, {}},
};

class ButtonClick : public WindowButtons, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClick, RunsTheKeysOfItsParameterString) {
  const ClickCase& c = GetParam();
  host::Gauge& button = install("Button05", c.parameters);
  click(button);
  EXPECT_EQ(panel.window_requests(), c.windows) << describe(panel.window_requests());
  EXPECT_EQ(panel.events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonClick, ::testing::ValuesIn(click_cases),
                         [](const auto& info) {
                           std::string id;
                           for (const char* p = info.param.name; *p != 0; ++p) {
                             id += std::isalnum((unsigned char)*p) ? *p : '_';
                           }
                           return id;
                         });

TEST_F(WindowButtons, WindowNamesInTheirOrder) {
  const struct {
    const char* name;
    uint32_t window;
  } names[] = {
      {"MAIN_PANEL", 0},          {"RADIO_STACK_PANEL", 50},    {"COMPASS_PANEL", 75},
      {"ANNUNCIATOR_PANEL", 125}, {"ANNUNCIATOR2_PANEL", 150},  {"COLLECTIVE_PANEL", 200},
      {"THROTTLE_PANEL", 10},     {"MINI_CONTROLS_PANEL", 100}, {"IFR_MAIN_PANEL", 175},
      {"GPS_PANEL", 225},         {"OVERHEAD_PANEL", 250},
  };
  for (const auto& n : names) {
    host::Gauge& button = install("Button12", std::string("o") + n.name);
    click(button);
    EXPECT_EQ(panel.window_requests(), std::vector<WindowRequest>{opens(n.window)}) << n.name;
    panel.remove(button);
  }
}

// Opens, closes, toggles and the p events each come as a block, whatever the order of the keys.
TEST_F(WindowButtons, ClickOpensThenClosesThenTogglesThenSendsEvents) {
  std::vector<std::size_t> windows_before_event;
  panel.set_event_model([&](uint32_t, uint32_t) {
    windows_before_event.push_back(panel.window_requests().size());
  });
  host::Gauge& button =
      install("Button20", "p2 tCOMPASS_PANEL c50 o10 tOVERHEAD_PANEL o100 c125");
  click(button);
  EXPECT_EQ(panel.window_requests(),
            (std::vector<WindowRequest>{opens(10), opens(100), closes(50), closes(125),
                                        toggles(75), toggles(250)}))
      << describe(panel.window_requests());
  EXPECT_EQ(panel.events(), sent(P_UP, 2));
  EXPECT_EQ(windows_before_event, (std::vector<std::size_t>{6, 6}));
}

// ------------------------------------------------------------------------------------------------
// Picture and tooltip at install
// ------------------------------------------------------------------------------------------------

struct LookCase {
  const char* name;
  std::optional<std::string> parameters;
  int32_t bitmap;  // Button05's default is 50
  uint32_t help_id;
};

TEST_F(WindowButtons, PictureAndTooltipKeysAtInstall) {
  const LookCase cases[] = {
      {"no parameter string", std::nullopt, 50, 0},
      {"empty", "", 50, 0},
      {"b picks a picture that is nobody's default", "b80", 80, 0},
      {"b lowest picture", "b10", 10, 0},
      {"b highest picture", "b310", 310, 0},
      {"b not a multiple of 10 also drops h", "b85 hTOGGLE_GPS_WINDOW", 50, 0},
      {"b below the pictures also drops h", "b5 hTOGGLE_GPS_WINDOW", 50, 0},
      {"b above the pictures also drops h", "b320 hTOGGLE_GPS_WINDOW", 50, 0},
      {"b zero", "b0", 50, 0},
      {"b negative", "b-10", 50, 0},
      {"b and h together", "b80 hTOGGLE_RADIO_WINDOW", 80, 0xAB86},
      {"b after a comment", "#b80", 50, 0},
      {"only the first b", "b80 b90", 80, 0},
      {"h by name", "hTOGGLE_GPS_WINDOW", 50, 0xAB87},
      {"h name followed by more", "hTOGGLE_FUEL_WINDOWS", 50, 0xAB8A},
      {"h number below 0xA000 is no tooltip", "h40959", 50, 0},
      {"h number 0xA000", "h40960", 50, 0xA000},
      {"h number above 0xA000", "h43911", 50, 43911},
      {"h negative", "h-40960", 50, 0},
      {"h at the end of the text", "h", 50, 0},
      {"h blank before the name reads 0", "h TOGGLE_GPS_WINDOW", 50, 0},
      {"h after a comment", "o75 'hTOGGLE_GPS_WINDOW", 50, 0},
      // Beyond 32 bits: saturated, not wrapped round onto a picture or a help number.
      {"b 2^32 + 80 is no picture", "b4294967376 h40960", 50, 0},
      {"h 2^32 + 0xA000 saturates high", "h4295008256", 50, uint32_t{INT32_MAX}},
      {"h -(2^32) + 0xA000 saturates low", "h-4294926336", 50, 0},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::Gauge& button = install("Button05", c.parameters);
    EXPECT_EQ(button.elements()[0]->bitmap, c.bitmap);
    EXPECT_EQ(button.mouse_rows()[0].help_id, c.help_id);
    EXPECT_EQ(panel.tooltip(button, 1, 1), c.help_id);
    panel.remove(button);
  }
  // The changes went into the instances' records, never into the module's own.
  EXPECT_EQ(table_header(5).elements[0]->bitmap, 50);
  EXPECT_EQ(table_header(5).mouse[0].help_id, 0u);
}

TEST_F(WindowButtons, TooltipNames) {
  const struct {
    const char* name;
    uint32_t help_id;
  } names[] = {
      {"TOGGLE_RADIO_WINDOW", 0xAB86},    {"TOGGLE_GPS_WINDOW", 0xAB87},
      {"TOGGLE_THROTTLE_WINDOW", 0xAB88}, {"TOGGLE_COMPASS_WINDOW", 0xAB89},
      {"TOGGLE_FUEL_WINDOW", 0xAB8A},     {"TOGGLE_COLLECTIVE_WINDOW", 0xAB8B},
  };
  for (const auto& n : names) {
    host::Gauge& button = install("Button14", std::string("h") + n.name);
    EXPECT_EQ(button.mouse_rows()[0].help_id, n.help_id) << n.name;
    panel.remove(button);
  }
}

// Two instances of one button each keep their own picture and tooltip.
TEST_F(WindowButtons, EachInstanceGetsItsOwnLook) {
  host::Gauge& radio = install("Button05", "b110 hTOGGLE_RADIO_WINDOW");
  host::Gauge& gps = install("Button05", "b120 hTOGGLE_GPS_WINDOW");
  EXPECT_EQ(radio.elements()[0]->bitmap, 110);
  EXPECT_EQ(gps.elements()[0]->bitmap, 120);
  EXPECT_EQ(radio.mouse_rows()[0].help_id, 0xAB86u);
  EXPECT_EQ(gps.mouse_rows()[0].help_id, 0xAB87u);
}

TEST_F(WindowButtons, TooltipOnlyButtonShowsTipAndClickDoesNothing) {
  host::Gauge& button = install("Button08", "hTOGGLE_COMPASS_WINDOW");
  EXPECT_EQ(panel.tooltip(button, 10, 10), 0xAB89u);
  click(button);
  EXPECT_TRUE(panel.window_requests().empty()) << describe(panel.window_requests());
  EXPECT_TRUE(panel.events().empty());
}

// ------------------------------------------------------------------------------------------------
// Which parameter string a click acts on
// ------------------------------------------------------------------------------------------------

// Before the module has notified a button, its click has no string to run.
TEST_F(WindowButtons, ClickBeforeAnyNotificationTogglesMainPanel) {
  MouseRect handler_row = table_header(31).mouse[1];
  MousePoint point{6, 6};
  EXPECT_EQ(handler_row.handler(&point, MOUSE_CLICK), 0);
  EXPECT_EQ(panel.window_requests(), std::vector<WindowRequest>{toggles(0)});
}

// All instances of one button share its slot: a click acts on the string of whichever instance
// the host notified last, at install, at update or as it takes an instance down.
TEST_F(WindowButtons, ClickActsOnTheInstanceNotifiedLast) {
  host::Gauge& compass = install("Button07", "oCOMPASS_PANEL");
  host::Gauge& radio = install("Button07", "oRADIO_STACK_PANEL");
  const auto click_opens = [&](host::Gauge& button, uint32_t window) {
    panel.clear_window_requests();
    click(button);
    EXPECT_EQ(panel.window_requests(), std::vector<WindowRequest>{opens(window)})
        << describe(panel.window_requests());
  };
  click_opens(compass, 50);  // the radio was installed last
  panel.update();            // updates in install order: the radio again last
  click_opens(compass, 50);
  panel.remove(compass);     // taken down last: the host keeps its string
  click_opens(radio, 75);
  panel.update();
  click_opens(radio, 50);
}

// Different buttons keep different slots.
TEST_F(WindowButtons, ButtonsDoNotShareTheirSlots) {
  host::Gauge& plain = install("Button02");
  install("Button01", "o75");
  click(plain);
  EXPECT_EQ(panel.window_requests(), std::vector<WindowRequest>{toggles(0)});
}

// ------------------------------------------------------------------------------------------------
// Version-700 routines
// ------------------------------------------------------------------------------------------------

using host::ElementStep;

TEST_F(WindowButtons, HostRunsTheElementStepsOfAButton) {
  host::Gauge& button = install("Button03");
  EXPECT_EQ(button.element_steps(),
            (std::vector<ElementStep>{{SLOT_ELEMENTS_QUERY},
                                      {SLOT_ELEMENTS_INSTALL, button.id()},
                                      {SLOT_ELEMENTS_INIT}}));
  panel.update();
  panel.remove(button);
  EXPECT_EQ(std::vector<ElementStep>(button.element_steps().begin() + 3,
                                     button.element_steps().end()),
            (std::vector<ElementStep>{
                {SLOT_ELEMENTS_UPDATE}, {SLOT_ELEMENTS_DRAW}, {SLOT_ELEMENTS_KILL}}));
}

// Each routine hands its own button's element to the service of its step, passes install's and
// generate's argument on, and returns what the service returns: 1 when the element names one
// instance (query: its number of elements), 0 when it names none.
TEST_F(WindowButtons, RoutinesForwardTheirOwnElementAndReturnTheServiceResult) {
  host::Gauge& three = install("Button03");
  const std::size_t before = three.element_steps().size();
  const GaugeHeader& h = table_header(3);
  EXPECT_EQ(h.query(), 1u);
  EXPECT_EQ(h.install(77), 1u);
  EXPECT_EQ(h.init(), 1u);
  EXPECT_EQ(h.update(), 1u);
  EXPECT_EQ(h.generate(78), 1u);
  EXPECT_EQ(h.draw(), 1u);
  EXPECT_EQ(h.kill(), 1u);
  EXPECT_EQ(std::vector<ElementStep>(three.element_steps().begin() + before,
                                     three.element_steps().end()),
            (std::vector<ElementStep>{{SLOT_ELEMENTS_QUERY},
                                      {SLOT_ELEMENTS_INSTALL, 77},
                                      {SLOT_ELEMENTS_INIT},
                                      {SLOT_ELEMENTS_UPDATE},
                                      {SLOT_ELEMENTS_GENERATE, 78},
                                      {SLOT_ELEMENTS_DRAW},
                                      {SLOT_ELEMENTS_KILL}}));

  // A second instance: the module's own element no longer names one of them.
  install("Button03");
  EXPECT_EQ(h.query(), 0u);
  EXPECT_EQ(h.generate(1), 0u);
}

TEST_F(WindowButtons, EveryButtonsRoutinesReachItsOwnInstance) {
  std::vector<host::Gauge*> instances;
  for (int n = 1; n <= 31; ++n) instances.push_back(&install(table_header(n).name));
  for (int n = 1; n <= 31; ++n) table_header(n).generate(uint32_t(n));
  for (int n = 1; n <= 31; ++n) {
    const std::vector<ElementStep>& steps = instances[n - 1]->element_steps();
    ASSERT_EQ(steps.size(), 4u) << table_header(n).name;  // query, install, init, generate
    EXPECT_EQ(steps.back(), (ElementStep{SLOT_ELEMENTS_GENERATE, uint32_t(n)}))
        << table_header(n).name;
  }
}

}  // namespace
