// The simulator side of the host: variables, events and the event model, panel windows as the
// gauges open and close them.
#include <limits>
#include <stdexcept>

#include "tests/host/host_test.h"

using namespace fixture;

TEST(HostSimVars, RealsAndIntegerTokens) {
  host::SimVars vars;
  vars.set(1, 2.75);
  vars.set_int(2, -7);
  vars.set(3, 3e10);
  vars.set(4, -3e10);
  // NaN compares unequal even to itself, so this token stays out of the table below and only its
  // integer reading is checked.
  vars.set(5, std::numeric_limits<double>::quiet_NaN());

  struct Case {
    const char* name;
    uint32_t token;
    double real;
    int32_t integer;
    bool is_integer;
  };
  // Integer reads drop the fraction, so 2.75 gives 2 rather than 3, and a token that was never set
  // reads as 0 both ways.
  const Case cases[] = {
      {"real", 1, 2.75, 2, false},
      {"integer", 2, -7, -7, true},
      {"real beyond int32: saturated", 3, 3e10, std::numeric_limits<int32_t>::max(), false},
      {"real below int32: saturated", 4, -3e10, std::numeric_limits<int32_t>::min(), false},
      {"never set", 99, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vars.get(c.token), c.real) << c.name;
    EXPECT_EQ(vars.get_int(c.token), c.integer) << c.name;
    EXPECT_EQ(vars.is_integer(c.token), c.is_integer) << c.name;
  }
  EXPECT_EQ(vars.get_int(5), 0);  // NaN
  // The OR of bytes 4 to 7 is 0 only if each of them is 0, so the upper half of the value must
  // hold nothing left over beside the 32-bit integer.
  const SimValue v = vars.value(2);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
  EXPECT_EQ(v.integer, -7);
  EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);  // only the first four bytes
  EXPECT_THROW(vars.set(0, 1.0), host::HostError);
}

TEST_F(HostTest, EventsAreRecordedInOrderAndHandedToTheModel) {
  std::vector<host::SentEvent> seen;
  // Set before the install, so that an event sent while installing would land in both lists and
  // the comparison below still holds.
  panel.set_event_model([&](uint32_t id, uint32_t parameter) { seen.push_back({id, parameter}); });
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.mouse(kinds, 5, 5);
  EXPECT_EQ(seen, panel.events());
  ASSERT_FALSE(panel.events().empty());
  EXPECT_EQ(panel.events().back(), (host::SentEvent{EVENT_CORNER, 0}));
}

TEST_F(HostTest, ModelFaultsReachTheCallerAfterTheModuleReturns) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  // Throws for the corner event alone; the notifications Kinds sends on its own pass through.
  panel.set_event_model([](uint32_t id, uint32_t) {
    if (id == EVENT_CORNER) throw std::runtime_error("model refused the event");
  });
  EXPECT_THROW(panel.mouse(kinds, 5, 5), std::runtime_error);
  EXPECT_EQ(panel.events().back(), (host::SentEvent{EVENT_CORNER, 0}));  // still recorded

  // A model that calls back into the host while a module runs is refused, not obeyed.
  panel.set_event_model([&](uint32_t, uint32_t) { panel.update(); });
  // Kinds sends an event on every update, so the outer call reaches the model, whose nested update
  // is refused, and that error surfaces here.
  EXPECT_THROW(panel.update(), host::HostError);
  // Without this the next update would nest and throw again.
  panel.set_event_model(nullptr);
  panel.update();  // the host is usable again
}

TEST_F(HostTest, WindowsOpenCloseAndToggleAsGaugesAsk) {
  host::Gauge& w = panel.install(fixture, "Window_700");
  EXPECT_TRUE(panel.window_shown(0));  // the main panel
  // The first toggle below counts on the window starting hidden.
  EXPECT_FALSE(panel.window_shown(WINDOW_700_TARGET));

  struct Step {
    const char* name;
    int32_t x;  // open 0..9, close 10..19, toggle 20..29
    bool shown;
  };
  // The steps act on one window in sequence, so each expected state depends on the steps before
  // it; reordering them changes the results.
  const Step steps[] = {
      {"toggle a hidden window", 25, true}, {"toggle a shown window", 25, false},
      {"open", 5, true},                    {"open again", 5, true},
      {"close", 15, false},                 {"close again", 15, false},
  };
  for (const Step& s : steps) {
    panel.mouse(w, s.x, 5);
    EXPECT_EQ(panel.window_shown(WINDOW_700_TARGET), s.shown) << s.name;
  }
  using host::WindowAction;
  const uint32_t n = WINDOW_700_TARGET;
  // One request per click, in step order: the second open and the second close are recorded
  // although they leave the window as it was.
  const std::vector<host::WindowRequest> requests = {
      {WindowAction::toggle, n}, {WindowAction::toggle, n}, {WindowAction::open, n},
      {WindowAction::open, n},   {WindowAction::close, n},  {WindowAction::close, n}};
  EXPECT_EQ(panel.window_requests(), requests);
  EXPECT_TRUE(panel.window_shown(0));
}
