// What the host and the platform keep for inspection stays bounded however long the panel
// runs, while the recent past stays readable; and a removed instance's records are taken over
// by the next install of its gauge instead of piling up.
#include <cstring>
#include <string>
#include <vector>

#include "platform/recent_log.h"
#include "platform/trace.h"
#include "tests/host/host_test.h"

using namespace fixture;

namespace {

std::vector<int> added(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The record itself
// ------------------------------------------------------------------------------------------------

TEST(RecentLog, KeepsTheNewestCapacityAndNeverTwiceIt) {
  struct Case {
    const char* name;
    std::size_t capacity;
    int adds;                // entries 1 .. adds
    std::vector<int> kept;
  };
  const Case cases[] = {
      {"fewer than the capacity: all", 3, 2, added(1, 2)},
      {"up to twice the capacity: all", 3, 6, added(1, 6)},
      {"one past twice: the newest capacity and the new one", 3, 7, added(5, 7)},
      {"long after: newest kept in order", 3, 1000, added(997, 1000)},
      {"capacity 1: the newest two at most", 1, 9, added(9, 9)},
      {"capacity 0: nothing kept", 0, 5, {}},
  };
  for (const Case& c : cases) {
    RecentLog<int> log(c.capacity);
    for (int i = 1; i <= c.adds; ++i) log.add(i);
    EXPECT_EQ(log.entries(), c.kept) << c.name;
    EXPECT_EQ(log.total(), static_cast<uint64_t>(c.adds)) << c.name;
  }

  RecentLog<int> log(100);
  for (int i = 1; i <= 150; ++i) log.add(i);
  log.set_capacity(4);  // a smaller capacity drops the oldest at once
  EXPECT_EQ(log.entries(), added(147, 150));
  log.clear();
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(log.total(), 150u);  // the count survives a clear
}

// ------------------------------------------------------------------------------------------------
// The host's records over a long run
// ------------------------------------------------------------------------------------------------

// Kinds sends one event per update (its NOTIFY_UPDATE), and the host runs two element steps.
TEST_F(HostTest, EventLogAndElementStepsHoldTheRecentPastOnly) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.update();
  panel.set_event_capacity(8);
  panel.set_element_step_capacity(4);
  const uint64_t sent = panel.events_sent();
  panel.update(1000);

  EXPECT_EQ(panel.events_sent(), sent + 1000);
  EXPECT_GE(panel.events().size(), 8u);
  EXPECT_LE(panel.events().size(), 16u);
  for (const host::SentEvent& e : panel.events()) {
    EXPECT_EQ(e, (host::SentEvent{EVENT_NOTIFY + NOTIFY_UPDATE, 0}));
  }

  const std::vector<host::ElementStep>& steps = kinds.element_steps();
  ASSERT_GE(steps.size(), 4u);
  EXPECT_LE(steps.size(), 8u);
  EXPECT_EQ(steps[steps.size() - 2], host::ElementStep{SLOT_ELEMENTS_UPDATE});
  EXPECT_EQ(steps.back(), host::ElementStep{SLOT_ELEMENTS_DRAW});

  // A later instance gets the capacity too; a large one keeps a whole history.
  panel.set_element_step_capacity(1000);
  host::Gauge& dials = panel.install(fixture, "Dials");
  panel.update(200);
  EXPECT_EQ(dials.element_steps().size(), 3u + 2 * 200);
}

TEST_F(HostTest, WindowRequestsHoldTheRecentPastOnly) {
  host::Gauge& w = panel.install(fixture, "Window_700");
  panel.set_window_request_capacity(2);
  for (int i = 0; i < 50; ++i) panel.mouse(w, 5, 5);  // open
  panel.mouse(w, 15, 5);                               // close
  const std::vector<host::WindowRequest>& requests = panel.window_requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_LE(requests.size(), 4u);
  EXPECT_EQ(requests.back(), (host::WindowRequest{host::WindowAction::close, WINDOW_700_TARGET}));
  EXPECT_EQ(requests[requests.size() - 2],
            (host::WindowRequest{host::WindowAction::open, WINDOW_700_TARGET}));
}

TEST(SoundTrace, HoldsTheRecentPastOnly) {
  const std::size_t capacity = trace_capacity();
  trace_clear();
  trace_set_capacity(5);
  const uint64_t total = trace_total();
  for (uint32_t i = 1; i <= 100; ++i) {
    TraceEntry entry;
    entry.op = TRACE_PLAY;
    entry.resource = i;
    trace_add(entry);
  }
  EXPECT_EQ(trace_total(), total + 100);
  ASSERT_GE(trace_entries().size(), 5u);
  EXPECT_LE(trace_entries().size(), 10u);
  EXPECT_EQ(trace_entries().back().resource, 100u);
  EXPECT_EQ(trace_entries()[trace_entries().size() - 5].resource, 96u);
  trace_set_capacity(capacity);
  trace_clear();
}

// ------------------------------------------------------------------------------------------------
// Removed instances
// ------------------------------------------------------------------------------------------------

// Whatever address a module kept of a removed instance stays readable, and the next install of
// the same gauge takes those records over rather than making more.
TEST_F(HostTest, NextInstallTakesOverARemovedInstancesRecords) {
  host::Gauge& first = panel.install(fixture, "Kinds", "kept");
  panel.update();
  const GaugeHeader* header = &first.header();
  const std::vector<GaugeElement*> elements = first.elements();
  const char* parameters = first.header().parameters;
  const char* text = reinterpret_cast<const StringElement*>(elements[KINDS_TEXT])->text;
  panel.remove(first);

  // A longer parameter string than before: the old text stays where it was.
  host::Gauge& second = panel.install(fixture, "Kinds", "a much longer parameter string");
  EXPECT_EQ(&second.header(), header);
  EXPECT_EQ(second.elements(), elements);
  const char* text_now = reinterpret_cast<const StringElement*>(second.elements()[KINDS_TEXT])->text;
  EXPECT_EQ(text_now, text);
  EXPECT_STREQ(parameters, "kept");
  EXPECT_STREQ(second.header().parameters, "a much longer parameter string");
  EXPECT_EQ(second.parameters(), "a much longer parameter string");
  // Everything else starts afresh, as for any new instance.
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(second.element_steps().size(), 3u);  // query, install, init
  EXPECT_EQ(parameters_of(panel, EVENT_OWN_COPY).back(), 1u);
  panel.vars().set(TOKEN_ICON, 2);
  panel.update();
  EXPECT_EQ(ids_between(panel, EVENT_NOTIFY + NOTIFY_ATTACH, EVENT_NOTIFY + NOTIFY_ATTACH + 1)
                .size(),
            2u);  // attached again
  EXPECT_EQ(second.drawn()[KINDS_ICON].bitmap, 142);

  // Two at once need two sets of records; taken down and put up again, they reuse both.
  host::Gauge& third = panel.install(fixture, "Kinds");
  const GaugeHeader* headers[] = {&second.header(), &third.header()};
  EXPECT_NE(headers[0], headers[1]);
  panel.remove(second);
  panel.remove(third);
  host::Gauge& again_a = panel.install(fixture, "Kinds");
  host::Gauge& again_b = panel.install(fixture, "Kinds", std::nullopt);
  EXPECT_TRUE((&again_a.header() == headers[0] && &again_b.header() == headers[1]) ||
              (&again_a.header() == headers[1] && &again_b.header() == headers[0]));
  EXPECT_EQ(again_b.header().parameters, nullptr);
  // Another gauge never gets Kinds' records.
  EXPECT_NE(&panel.install(fixture, "Dials").header(), headers[0]);
}
