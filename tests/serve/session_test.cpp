// session_test.cpp — the live panel behind the page: clicks, held knobs, drags, window
// buttons, sounds, what a page is sent, and the tester's controls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <zlib.h>

#include "serve/scene.h"
#include "serve_test.h"

namespace {

using nlohmann::json;
using namespace serve_test;
using serve::PageCursor;
using serve::PanelSession;
using serve::RequestError;

// Plays the page's part against a live PanelSession and checks what the session does in return.
// Requests are small JSON objects handed to mouse, set_sim, set_var and the like; the effects are
// read from the session's log, from describe and get_var, or from the messages due to a
// PageCursor. A cursor marks how far one page has been served, so reading its messages uses them
// up, and many tests read once first to leave only later changes. The tests move the simulation on
// themselves, mostly with advance, which lets them count updates exactly.
json press(uint32_t gauge, int32_t x, int32_t y) {
  return {{"gauge", gauge}, {"action", "press"}, {"x", x}, {"y", y}};
}
json drag(uint32_t gauge, int32_t x, int32_t y) {
  return {{"gauge", gauge}, {"action", "drag"}, {"x", x}, {"y", y}};
}
json action(uint32_t gauge, const char* name) { return {{"gauge", gauge}, {"action", name}}; }

// The log's entries of one kind (and event id, for events).
std::vector<json> entries(PanelSession& session, const std::string& kind, uint32_t id = 0) {
  // Matches keep the log's order, so back() on the result is the newest one.
  std::vector<json> out;
  const json log = session.log();
  for (const json& e : log["log"]) {
    // With id 0 the second test stops early and e["id"] is not read, which matters because reading
    // a missing key of a const object is undefined.
    if (e["kind"] == kind && (id == 0 || e["id"] == id)) out.push_back(e);
  }
  return out;
}

// Turns a refusal into its status and a normal return into 200. Any other exception passes through
// and fails the test.
int status_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const RequestError& e) {
    return e.status;
  }
  return 200;
}

// What a page is sent next: the scene messages, and the rest merged into one object.
struct Sent {
  std::vector<json> scenes;
  json rest = json::object();
};
Sent sent(PanelSession& session, PageCursor& cursor,
          std::chrono::milliseconds timeout = std::chrono::milliseconds(0)) {
  Sent out;
  // The default timeout of zero asks for what is due now without waiting for more.
  for (const std::string& text : session.next_messages(cursor, timeout)) {
    json m = json::parse(text);
    // The "u" key is what tells a scene message from the others.
    if (m.contains("u")) {
      out.scenes.push_back(std::move(m));
    } else {
      // Merging goes by top-level key: if two messages both carry "sim", the later one replaces
      // the earlier whole.
      out.rest.update(m);
    }
  }
  return out;
}

// Gauge ids whose drawn states a page is sent next.
std::set<uint32_t> sent_gauges(PanelSession& session, PageCursor& cursor) {
  std::set<uint32_t> ids;
  // The loop refers to a member of the temporary Sent, which keeps that temporary alive until the
  // loop ends.
  for (const json& scene : sent(session, cursor).scenes) {
    // A scene in which nothing moved has no "g", so the default is an empty list. In a gauge's
    // entry the first element is its id.
    for (const json& g : scene.value("g", json::array())) ids.insert(g[0].get<uint32_t>());
  }
  return ids;
}

class SessionTest : public ::testing::Test {
 protected:
  // Built anew for each test, so the log counts below start without another test's clicks.
  std::unique_ptr<PanelSession> session = test_session();
};

// ================================================================================================
// Mouse areas as boxes
// ================================================================================================

TEST(MouseAreas, ChildBoxesSitInTheirParentsAndTakeTheInnermostTooltip) {
  // The rows are a flat list in which each parent row stays open until its END_PARENT row, and
  // positions are relative to the enclosing parent. Here rows 1 and 4 sit inside row 0; row 2
  // belongs to row 1, and row 5 to row 4.
  const MouseRect rows[] = {
      {MOUSE_ROW_PARENT, 0, 0, 0, 0, CURSOR_NONE, 0xab00, 0, 0, nullptr, 0},
      {MOUSE_ROW_PARENT, 40, 60, 100, 50, CURSOR_NONE, 0xab01, 0, 0, nullptr, 0},
      {MOUSE_ROW_CHILD, 5, 6, 10, 20, CURSOR_UP, 0, MOUSE_CLICK | MOUSE_REPEAT, 0x10001, nullptr, 0},
      {MOUSE_ROW_END_PARENT, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0},
      {MOUSE_ROW_PARENT, 10, 10, 30, 30, CURSOR_NONE, 0, 0, 0, nullptr, 0},
      {MOUSE_ROW_CHILD, 1, 2, 3, 4, CURSOR_PUSH, 0, MOUSE_CLICK, 0x10002, nullptr, 0},
      {MOUSE_ROW_END_PARENT, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0},
      {MOUSE_ROW_END_PARENT, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0},
  };
  // 300 by 200 is the gauge's size, which the first parent takes on because its own width and
  // height are 0.
  const auto areas = serve::mouse_areas(rows, std::size(rows), 300, 200);
  ASSERT_EQ(areas.size(), 4u);  // two tooltip parents, two children
  EXPECT_EQ(areas[0].row, 0);
  EXPECT_EQ(areas[0].w, 300) << "the whole-gauge parent covers the gauge";
  EXPECT_EQ(areas[0].h, 200);
  EXPECT_FALSE(areas[0].child);
  EXPECT_EQ(areas[2].row, 2);
  // The parent's 40 plus the child's 5; likewise 60 + 6 gives the 66 below. The outer parent adds
  // 0.
  EXPECT_EQ(areas[2].x, 45);
  EXPECT_EQ(areas[2].y, 66);
  EXPECT_EQ(areas[2].help_id, 0xab01u) << "the innermost parent's tooltip";
  EXPECT_EQ(areas[2].flags, MOUSE_CLICK | MOUSE_REPEAT);
  // Row 5 at 1, 2 inside row 4 at 10, 10. Row 4 has no help id, so it makes no area of its own and
  // this child is the fourth.
  EXPECT_EQ(areas[3].x, 11);
  EXPECT_EQ(areas[3].y, 12);
  EXPECT_EQ(areas[3].help_id, 0xab00u) << "a parent without help passes the outer one on";
}

// ================================================================================================
// Clicks, holds and drags
// ================================================================================================

TEST_F(SessionTest, AClickReachesTheSwitchHandlerSendsItsEventAndPlaysItsSound) {
  const json r = session->mouse(press(SWITCH, 40, 40));
  EXPECT_TRUE(r["hit"].get<bool>());
  EXPECT_TRUE(r["handler"].get<bool>());
  EXPECT_EQ(r["tooltip"], "Panel lights switch");
  EXPECT_FALSE(r["held"].get<bool>()) << "a row without the repeat flag is not held";

  const auto events = entries(*session, "event", SWITCH_EVENT);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["parameter"], 1);
  const auto sounds = entries(*session, "sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["library"], "serve_fixture");
  EXPECT_EQ(sounds[0]["resource"], 1);
  // A WAV file opens with the four bytes RIFF, so this shows that the sound named in the log can
  // be fetched as one.
  EXPECT_EQ(session->wave("serve_fixture", 1).substr(0, 4), "RIFF");
}

TEST_F(SessionTest, AClickOutsideEveryRowReachesNothing) {
  const json r = session->mouse(press(SWITCH, 2, 2));
  EXPECT_FALSE(r["hit"].get<bool>());
  // No id is given, so this rules out events of every id, not just the switch's.
  EXPECT_TRUE(entries(*session, "event").empty());
}

TEST_F(SessionTest, AHeldKnobRepeatsAfterTheDelayAtASteadyRateUntilReleased) {
  session->mouse(press(ALTIMETER, KNOB_UP_X, KNOB_UP_Y));
  std::vector<uint64_t> at;  // updates at which the event went out
  for (int i = 0; i < 20; ++i) {
    // Each pass confirms the hold before the update, as a page does while the button is down.
    // Without this the hold could lapse, as the next test shows.
    session->mouse(action(ALTIMETER, "hold"));
    session->advance();
  }
  for (const json& e : entries(*session, "event", BARO_UP_EVENT)) at.push_back(e["update"]);
  // The click, then a repeat 8, 10, ..., 18 updates after it.
  ASSERT_EQ(at.size(), 7u);
  EXPECT_EQ(at[1] - at[0], static_cast<uint64_t>(PanelSession::REPEAT_DELAY_UPDATES));
  // Starts at 2 because the gap between entries 0 and 1 is the longer first delay, checked above.
  for (std::size_t i = 2; i < at.size(); ++i) {
    EXPECT_EQ(at[i] - at[i - 1], static_cast<uint64_t>(PanelSession::REPEAT_PERIOD_UPDATES));
  }

  EXPECT_TRUE(session->mouse(action(ALTIMETER, "release"))["released"].get<bool>());
  // Ten updates are more than the first delay of 8, so a knob still held would have sent again.
  session->advance(10);
  EXPECT_EQ(entries(*session, "event", BARO_UP_EVENT).size(), 7u) << "no repeat after release";
}

TEST_F(SessionTest, AHeldKnobThatThePageStopsConfirmingIsLetGo) {
  session->mouse(press(ALTIMETER, KNOB_UP_X, KNOB_UP_Y));
  // The lease runs in real time, not in updates, so the test has to sleep; the 0.2 s puts it
  // clearly past the end.
  std::this_thread::sleep_for(std::chrono::duration<double>(PanelSession::HOLD_LEASE_S + 0.2));
  // Enough updates for a repeat if the knob were still held. The one event counted below is the
  // click itself.
  session->advance(PanelSession::REPEAT_DELAY_UPDATES + 4);
  EXPECT_EQ(entries(*session, "event", BARO_UP_EVENT).size(), 1u);
  // A late confirmation is refused and does not take the hold up again.
  EXPECT_EQ(status_of([&] { session->mouse(action(ALTIMETER, "hold")); }), 409);
}

TEST_F(SessionTest, ADragFollowsThePointerWithTheDragFlagAndStaysOnItsLever) {
  EXPECT_EQ(status_of([&] { session->mouse(press(LEVER, LEVER_X, LEVER_TOP_Y)); }), 409)
      << "the lever's window is hidden";
  session->set_window({{"window", THROTTLE_WINDOW}, {"shown", true}});

  struct Step {
    const char* what;
    json request;
    uint32_t flags;
    uint32_t position;
  };
  // The steps depend on their order: the press takes hold of the lever and the drags then move it.
  // y grows downward, so the slot's last pixel, top + travel - 1, gives 0 and its top gives 16384.
  // The last two steps leave the gauge altogether and must stop at the ends, with the lever still
  // held.
  const Step steps[] = {
      {"press at the bottom", press(LEVER, LEVER_X, LEVER_TOP_Y + LEVER_TRAVEL - 1), MOUSE_CLICK, 0},
      {"drag to the top", drag(LEVER, LEVER_X, LEVER_TOP_Y), MOUSE_DRAG, 16384},
      {"drag to mid-travel", drag(LEVER, LEVER_X, LEVER_TOP_Y + 69), MOUSE_DRAG, 8250},
      {"drag far above the gauge", drag(LEVER, LEVER_X, -500), MOUSE_DRAG, 16384},
      {"drag off to the side, low", drag(LEVER, 900, 900), MOUSE_DRAG, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Counting first lets the check below demand exactly one new lever event from each step.
    const std::size_t before = entries(*session, "event", LEVER_EVENT).size();
    const json r = session->mouse(step.request);
    EXPECT_TRUE(r["handler"].get<bool>());
    const auto flags = entries(*session, "event", FLAGS_EVENT);
    const auto levers = entries(*session, "event", LEVER_EVENT);
    ASSERT_EQ(levers.size(), before + 1);
    // The fixture's handler sends the mouse flags it was given as an event of their own, which is
    // how the test can tell a click from a drag.
    EXPECT_EQ(flags.back()["parameter"], step.flags);
    EXPECT_EQ(levers.back()["parameter"], step.position);
  }
  session->mouse(action(LEVER, "release"));
  EXPECT_EQ(status_of([&] { session->mouse(drag(LEVER, LEVER_X, LEVER_TOP_Y)); }), 409)
      << "no drag after the release";
}

// The aircraft's own quadrant: every lever dragged far past either end of its slot reaches
// that end (idle, feather, cut-off at the bottom; full at the top).
TEST(QuadrantDrag, EveryLeverReachesBothEndsOfItsSlot) {
  // This test loads a panel configuration of its own instead of using the fixture's session, and
  // passes a callback that ignores its text.
  PanelSession session(render::read_panel_config(SERVE_SYSTEMS_PANEL), SERVE_TEST_PLUGINS,
                       serve::default_presets(), [](const std::string&) {});
  const json panel = session.describe();
  // Points into panel, which therefore has to stay alive and unchanged while the pointer is used.
  const json* quadrant = nullptr;
  for (const json& g : panel["gauges"]) {
    if (g["name"] == "Throttle_Quadrant") quadrant = &g;
  }
  ASSERT_NE(quadrant, nullptr);
  const auto id = (*quadrant)["id"].get<uint32_t>();
  const auto height = (*quadrant)["pixel_height"].get<int32_t>();
  int levers = 0;
  for (const json& area : (*quadrant)["areas"]) {
    // Parent areas only carry tooltips here, and children without the drag flag are not levers, so
    // both are passed over.
    if (!area["child"].get<bool>() || (area["flags"].get<uint32_t>() & MOUSE_DRAG) == 0) continue;
    ++levers;
    // Pressing the middle of the box lands inside the row whatever its size.
    const int32_t x = area["x"].get<int32_t>() + area["w"].get<int32_t>() / 2;
    const int32_t y = area["y"].get<int32_t>() + area["h"].get<int32_t>() / 2;
    SCOPED_TRACE("lever row " + area["row"].dump());
    ASSERT_TRUE(session.mouse(press(id, x, y))["captured"].get<bool>());
    // Top, bottom, top: wherever the lever stood at first, the second and third drags each cross
    // the whole slot. The targets lie 5000 pixels beyond the gauge, so the end values come from
    // limiting the position.
    for (const auto& [to, end] : {std::pair{-5000, 16384}, std::pair{height + 5000, 0},
                                  std::pair{-5000, 16384}}) {
      session.mouse(drag(id, x, to));
      // Read without an id because each lever sends its own event; the newest entry is the one
      // this drag caused.
      const std::vector<json> events = entries(session, "event");
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back()["parameter"], end) << "dragged to y " << to;
    }
    // Lets go of this lever before the next one is pressed.
    session.mouse(action(id, "release"));
  }
  // Three kinds of lever for two engines make six. The check also stops the test from passing when
  // the loop finds no lever at all.
  EXPECT_GE(levers, 6) << "power, prop and condition levers of both engines";
}

// Every lever of the quadrant names the variable it stands at, so that the page's keyboard
// starts from where the lever is: a click at the point that variable's value gives leaves the
// lever there, for either lever of a pair and for the pair's middle strip.
TEST(QuadrantDrag, EveryLeverSaysWhereItStands) {
  PanelSession session(render::read_panel_config(SERVE_SYSTEMS_PANEL), SERVE_TEST_PLUGINS,
                       serve::default_presets(), [](const std::string&) {});
  const json panel = session.describe();
  int levers = 0;
  for (const json& g : panel["gauges"]) {
    for (const json& area : g["areas"]) {
      if (!area["drag"].get<bool>()) continue;
      SCOPED_TRACE(g["name"].get<std::string>() + " row " + area["row"].dump());
      ASSERT_TRUE(area.contains("lever"));
      ++levers;
      const auto token = area["lever"].get<uint32_t>();
      const auto h = area["h"].get<int32_t>();
      for (const double v : {0.25, 0.6, 0.9}) {
        session.set_var({{"token", token}, {"value", v}});
        const auto y = area["y"].get<int32_t>() + static_cast<int32_t>(std::lround((1 - v) * h));
        session.mouse(press(g["id"].get<uint32_t>(), area["x"].get<int32_t>() + 1, y));
        session.mouse(action(g["id"].get<uint32_t>(), "release"));
        EXPECT_NEAR(session.get_var(token)["value"].get<double>(), v, 1.0 / h) << "at " << v;
      }
    }
  }
  EXPECT_EQ(levers, 9) << "three pairs of levers and their middle strips";
}

// The default panel's failure buttons each change what the panel draws: the keys bound only
// with action "none" (the engines', the attitude indicator's and the compass's, failures the
// simulator would show through its own variables) are not listed, though a request may set them.
TEST(SessionFailures, ThePageListsTheFailuresThatChangeTheDrawing) {
  PanelSession session(render::read_panel_config(SERVE_DEFAULT_PANEL), SERVE_TEST_PLUGINS,
                       serve::default_presets(), [](const std::string&) {});
  const json panel = session.describe();
  std::vector<uint32_t> listed;
  for (const json& f : panel["failures"]) listed.push_back(f["key"].get<uint32_t>());
  EXPECT_EQ(listed, (std::vector<uint32_t>{3, 6, 18, 19, 20, 21}));
  EXPECT_TRUE(session.set_failure({{"key", 8}, {"active", true}})["active"].get<bool>());
}

TEST_F(SessionTest, AWindowButtonOpensItsWindowInThePage) {
  PageCursor cursor;
  // Takes up the opening messages, so what is read after the click holds only the click's changes.
  sent(*session, cursor);
  session->mouse(press(BUTTON, 8, 8));
  const json changes = sent(*session, cursor).rest;
  ASSERT_TRUE(changes.contains("windows"));
  // Windows are keyed by their number as text, since JSON object keys are strings, and only the
  // new shown state is sent.
  EXPECT_EQ(changes["windows"]["10"], true);
  const auto windows = entries(*session, "window");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]["action"], "toggle");
  EXPECT_EQ(windows[0]["window"], THROTTLE_WINDOW);
}

// ================================================================================================
// What a page is sent
// ================================================================================================

TEST_F(SessionTest, APageIsSentTheWholeSceneOnceThenOnlyWhatChanged) {
  PageCursor cursor;
  const Sent first = sent(*session, cursor);
  ASSERT_EQ(first.scenes.size(), 1u);
  EXPECT_EQ(first.scenes[0]["full"], 1);
  EXPECT_EQ(first.scenes[0]["g"].size(), 4u);
  session->advance(3);
  const Sent rest = sent(*session, cursor);
  EXPECT_EQ(rest.scenes.size(), 3u) << "one message per update";
  for (const json& scene : rest.scenes) EXPECT_FALSE(scene.contains("g")) << "nothing moved";

  session->mouse(press(SWITCH, 40, 40));
  session->advance();
  // Only the clicked gauge was redrawn, so the other three are left out of the message.
  EXPECT_EQ(sent_gauges(*session, cursor), std::set<uint32_t>{SWITCH});

  PageCursor late;  // a page that opens now gets everything
  EXPECT_EQ(sent_gauges(*session, late).size(), 4u);
  // Copied after late has been served, so this cursor starts up to date and falls behind only
  // through the updates that follow.
  PageCursor behind = late;  // and one that fell too far behind, everything again
  // Two updates more than the session keeps, so some of the messages this page needs are gone. It
  // gets one full scene in place of a run of changes with a hole in it.
  session->advance(PanelSession::SCENE_KEPT + 2);
  const Sent caught_up = sent(*session, behind);
  ASSERT_EQ(caught_up.scenes.size(), 1u);
  EXPECT_EQ(caught_up.scenes[0]["full"], 1);
}

// What a page has taken in: every scene message in order, every log entry in order, and the
// windows and sim state as last sent. Two pages that took in the same are showing the same.
struct Taken {
  std::vector<json> scenes, log;
  json windows, sim;
  void take(const json& m) {
    if (m.contains("u")) {
      scenes.push_back(m);
      return;
    }
    if (m.contains("windows")) windows = m["windows"];
    if (m.contains("sim")) sim = m["sim"];
    for (const json& e : m.value("log", json::array())) log.push_back(e);
  }
  bool operator==(const Taken&) const = default;
};

// A compressed page as the browser decodes it, next to an identity page asked at the same times.
struct TwoPages {
  serve::CompressedPage page;
  PageCursor plain;
  z_stream z{};
  std::string text;
  Taken decoded, expected;
  TwoPages() { inflateInit2(&z, 15 + 16); }
  ~TwoPages() { inflateEnd(&z); }

  void ask(PanelSession& session) {
    for (const std::string& m : session.next_messages(plain, std::chrono::milliseconds(0))) {
      expected.take(json::parse(m));
    }
    std::string bytes = session.next_compressed(page, std::chrono::milliseconds(0));
    ASSERT_FALSE(bytes.empty()) << "something is written at every ask, if only to keep alive";
    z.next_in = reinterpret_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    char out[65536];
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      const int result = inflate(&z, Z_SYNC_FLUSH);
      ASSERT_TRUE(result == Z_OK || result == Z_BUF_ERROR) << "corrupt stream: " << result;
      text.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
    ASSERT_EQ(z.avail_in, 0u) << "every byte sent decodes at once";
    // Each ask's events come whole: the page sees them as they are sent.
    ASSERT_TRUE(text.empty() || text.ends_with("\n\n"));
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\n\n", at);
      if (text.compare(at, 6, "data: ") == 0) {
        decoded.take(json::parse(text.substr(at + 6, end - at - 6)));
      }
      at = end + 2;
    }
    text.clear();
  }
};

TEST_F(SessionTest, CompressedPagesShareOneCompressionWhileInStepAndEachDecodesWhatItIsSent) {
  // A page there from the start; one that opens later; one that asks every third update (a few
  // pieces behind); one that misses more updates than the shared pieces kept, and one that
  // misses more than the scene's history (sent the whole scene again). Each then asks at every
  // update, so each joins the shared pieces again.
  std::vector<TwoPages> pages(5);
  auto asks = [](std::size_t page, int update) {
    switch (page) {
      case 0: return true;
      case 1: return update >= 7;
      case 2: return update % 3 == 0 || update > 60;
      case 3: return update < 10 || update > 30;
      default: return update < 5 || update > 5 + int(PanelSession::SCENE_KEPT) + 3;
    }
  };
  for (int update = 0; update < 100; ++update) {
    if (update % 4 == 1) session->mouse(press(SWITCH, 40, 40));  // a log entry, a change drawn
    if (update % 11 == 2) session->set_sim({{"speed", update % 2 ? 2.0 : 1.0}});  // sim state
    if (update > 0) session->advance();
    for (std::size_t p = 0; p < pages.size(); ++p) {
      if (!asks(p, update)) continue;
      pages[p].ask(*session);
      if (update % 9 == 0) pages[p].ask(*session);  // nothing new since: kept alive only
      if (HasFatalFailure()) FAIL() << "page " << p << " at update " << update;
    }
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p].decoded.scenes.size(), pages[p].expected.scenes.size()) << "page " << p;
    EXPECT_TRUE(pages[p].decoded == pages[p].expected) << "page " << p;
    EXPECT_FALSE(pages[p].expected.log.empty());
    EXPECT_TRUE(pages[p].page.shared) << "page " << p << " in step again, on the shared pieces";
    EXPECT_FALSE(pages[p].page.own) << "its own compressor let go";
  }
}

// A page that applies every message it is sent holds every element's drawn state exactly as
// the host's Drawn list gives it, the last number alone standing for the whole state.
TEST_F(SessionTest, TheMessagesRebuildEveryDrawnStateAsTheHostDrawsIt) {
  // The page's copy of the drawing: gauge id, then element index, then that element's state.
  std::map<uint32_t, std::map<std::size_t, json>> page;
  PageCursor cursor;
  bool bare_seen = false;
  auto apply = [&] {
    for (const json& scene : sent(*session, cursor).scenes) {
      for (const json& g : scene.value("g", json::array())) {
        auto& states = page[g[0].get<uint32_t>()];
        // A full scene replaces what the page holds; without clearing, elements from before could
        // linger.
        if (scene.contains("full")) states.clear();
        // After the id come pairs of element index and state. For example, [id, 0, [5, 6, 90], 2,
        // 45] gives element 0 a whole state and changes only the last number of element 2 to 45.
        for (std::size_t k = 1; k + 1 < g.size(); k += 2) {
          const auto i = g[k].get<std::size_t>();
          const json& state = g[k + 1];
          if (state.is_number()) {
            // A lone number makes sense only on top of a whole state received earlier. A failed
            // ASSERT leaves just this lambda, not the test.
            ASSERT_TRUE(states[i].is_array());
            states[i].back() = state;
            bare_seen = true;
          } else {
            states[i] = state;
          }
        }
      }
    }
  };
  // Small and large climbs from 1500 to 9999. Messages are applied after every update, because
  // each builds on the state left by the one before.
  const double altitudes[] = {1500, 1520, 1545, 2210, 9999};
  for (double altitude : altitudes) {
    session->set_var({{"token", 74}, {"value", altitude}});
    session->advance();
    apply();
  }
  // Makes sure the short form really occurred; otherwise the comparison below would prove nothing
  // about it.
  EXPECT_TRUE(bare_seen) << "the altimeter's needles turned: their angles came alone";
  session->with_gauge(ALTIMETER, [&](const host::Gauge& gauge) {
    const auto& drawn = gauge.drawn();
    // Comparing sizes first catches missing or surplus elements, and must come before the lookups
    // below, since [] on a map adds an entry for a missing index.
    ASSERT_EQ(page[ALTIMETER].size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      std::size_t last;
      // drawn_state gives JSON text, which is parsed so that values are compared and not spelling.
      // It also fills in last, which this test does not need.
      EXPECT_EQ(page[ALTIMETER][i], json::parse(serve::drawn_state(drawn[i], &last)))
          << "element " << i;
    }
  });
}

TEST_F(SessionTest, NightLightingComesFromTheSwitchOrThePanelLights) {
  PageCursor cursor;
  sent(*session, cursor);
  session->set_sim({{"night", true}});
  session->advance();
  Sent changes = sent(*session, cursor);
  EXPECT_TRUE(changes.rest["sim"]["night"].get<bool>());
  ASSERT_FALSE(changes.scenes.empty());
  // The scene itself carries the night state as "n", beside the "sim" entry in the other messages;
  // the newest scene is the one that counts.
  EXPECT_EQ(changes.scenes.back()["n"], 1);

  // The switch goes off and the panel lights come on before the same update, so night can only
  // stay true because of the lights.
  session->set_sim({{"night", false}});
  session->set_var({{"token", PanelSession::PANEL_LIGHTS_TOKEN}, {"value", 1}});
  session->advance();
  changes = sent(*session, cursor);
  EXPECT_TRUE(changes.rest["sim"]["night"].get<bool>()) << "the panel-lights switch lights the panel";
  EXPECT_TRUE(changes.rest["sim"]["panel_lights"].get<bool>());
}

TEST_F(SessionTest, AWaitingPageIsWokenByAChangeAndReleasedByStop) {
  PageCursor cursor;
  // Leaves nothing due, so the call below really has to wait for the other thread's update.
  sent(*session, cursor);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    session->advance();
  });
  // The ten seconds are only an upper limit; the update after about 50 ms should end the wait with
  // messages to return.
  EXPECT_FALSE(session->next_messages(cursor, std::chrono::seconds(10)).empty());
  later.join();
  session->stop_waiting();
  // After stop_waiting the call comes back with no messages, which lets a thread serving a page
  // finish.
  EXPECT_TRUE(session->next_messages(cursor, std::chrono::seconds(10)).empty());
}

// ================================================================================================
// The tester's controls
// ================================================================================================

// With the clock running, a page listening while requests pour in (a script setting a
// different variable each time, every set logged) wakes with the updates, not with each
// request, and is sent every log entry all the same; paused, a request wakes it at once.
TEST_F(SessionTest, WhileTheClockRunsAPageWakesWithTheUpdatesNotWithEachRequest) {
  const uint64_t start = session->update_count();
  std::jthread clock([&](std::stop_token stop) { session->run(stop); });
  while (session->update_count() == start) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  PageCursor cursor;
  sent(*session, cursor);
  std::atomic<bool> done{false};
  std::thread script([&] {
    for (uint32_t token = 20000; token < 20300; ++token) {
      session->set_var({{"token", token}, {"value", 1.0}});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  const uint64_t first_update = session->update_count();
  int wakes = 0;
  std::set<uint32_t> logged;
  auto read = [&](std::chrono::milliseconds wait) {
    for (const std::string& text : session->next_messages(cursor, wait)) {
      const json m = json::parse(text);
      for (const json& e : m.value("log", json::array())) {
        if (e["kind"] == "variable") logged.insert(e["token"].get<uint32_t>());
      }
    }
  };
  while (!done) {
    read(std::chrono::milliseconds(1000));
    ++wakes;
  }
  script.join();
  read(std::chrono::milliseconds(1000));  // the update after the last set
  const uint64_t updates = session->update_count() - first_update;
  // One more for an update between the cursor's catching up and the count's first reading.
  EXPECT_LE(wakes, static_cast<int>(updates) + 2) << "over " << updates << " updates";
  EXPECT_EQ(logged.size(), 300u) << "every set is in the log the page is sent";

  session->set_sim({{"paused", true}});
  read(std::chrono::milliseconds(0));
  const auto asked = std::chrono::steady_clock::now();
  std::thread request([&] { session->set_var({{"token", 20400}, {"value", 1.0}}); });
  read(std::chrono::milliseconds(10000));
  request.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  EXPECT_EQ(logged.count(20400), 1u);
  clock.request_stop();
}

TEST_F(SessionTest, SimulationPausesStepsAndTakesSpeedsFromAQuarterToFour) {
  const uint64_t start = session->update_count();
  // Pausing and stepping go in one request, and the three updates are done by the time set_sim
  // returns, as the count read next shows.
  session->set_sim({{"paused", true}, {"step", 3}});
  EXPECT_EQ(session->update_count(), start + 3);
  EXPECT_TRUE(session->describe()["sim"]["paused"].get<bool>());
  // Both ends of the range are allowed; 0.24 and 4.01 below lie just outside it.
  for (double speed : {0.25, 1.0, 4.0}) {
    EXPECT_EQ(session->set_sim({{"speed", speed}})["speed"], speed);
  }
  for (double speed : {0.24, 4.01, -1.0}) {
    EXPECT_EQ(status_of([&] { session->set_sim({{"speed", speed}}); }), 422) << speed;
  }
  // The pause field is valid by itself, but the bad speed beside it must keep it from taking
  // effect.
  EXPECT_EQ(status_of([&] { session->set_sim({{"speed", 8}, {"paused", false}}); }), 422);
  EXPECT_TRUE(session->describe()["sim"]["paused"].get<bool>())
      << "a refused request changes nothing";
}

TEST_F(SessionTest, PresetsVariablesAndFailuresChangeTheSimulator) {
  session->apply_preset({{"name", "cruise"}});
  EXPECT_EQ(session->get_var(74)["value"], 17000.0);
  session->apply_preset({{"name", "approach"}});
  EXPECT_EQ(session->get_var(14)["value"], 1.0) << "landing lights on for the approach";
  // Applied after the approach preset on purpose: light 14 was just seen at 1, so reading 0 now
  // means this preset turned it off.
  session->apply_preset({{"name", "cold_and_dark"}});
  EXPECT_EQ(session->get_var(755)["value"], 0.0);
  for (uint32_t light : {14u, 369u, 619u, 11u, 368u})
    EXPECT_EQ(session->get_var(light)["value"], 0.0) << "light " << light << " off cold and dark";
  EXPECT_EQ(session->get_var(279)["integer"], true);

  session->set_var({{"token", 75}, {"value", 1020.5}});
  EXPECT_EQ(session->get_var(75)["value"], 1020.5);
  // The request does not say integer, so the refusal comes from the variable's own kind, seen in
  // the check above.
  EXPECT_EQ(status_of([&] { session->set_var({{"token", 279}, {"value", 1.5}}); }), 422)
      << "an integer variable takes whole numbers";
  EXPECT_EQ(status_of([&] { session->get_var(0); }), 422);

  const json failures = session->describe()["failures"];
  ASSERT_FALSE(failures.empty()) << "the altimeter's elements carry failure bindings";
  // The key is taken from the panel's own list, so the test does not depend on a fixed number.
  const uint32_t key = failures[0]["key"];
  session->set_failure({{"key", key}, {"active", true}});
  EXPECT_TRUE(session->describe()["failures"][0]["active"].get<bool>());
  // An unknown key answers 404, as something not found, while a bad value in a known field answers
  // 422.
  EXPECT_EQ(status_of([&] { session->set_failure({{"key", 999}, {"active", true}}); }), 404);
}

// A script sweeping a variable at every update fills the log with one line a second for it,
// the latest value and how many sets it stands for; while paused every set shows, and a set
// soon after another shows once the run is over.
TEST_F(SessionTest, AVariableSetOverAndOverIsLoggedOnceASecond) {
  auto entries = [&] {
    std::vector<json> out;
    const json log = session->log();
    for (const json& e : log["log"]) {
      if (e["kind"] == "variable" && e["token"] == 74) out.push_back(e);
    }
    return out;
  };
  auto set = [&](double v) { session->set_var({{"token", 74}, {"value", v}}); };
  set(1000);
  ASSERT_EQ(entries().size(), 1u) << "the first set is logged at once";
  for (int i = 1; i <= 20; ++i) {
    set(1000 + i);
    session->advance();
  }
  // Sets 1..18 fell in the first second (18 updates), logged as one entry once it was over;
  // 19 and 20 wait for the end of theirs.
  std::vector<json> logged = entries();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1]["value"], 1018.0);
  EXPECT_EQ(logged[1]["sets"], 18);
  EXPECT_FALSE(logged[0].contains("sets"));

  session->set_sim({{"paused", true}});
  logged = entries();
  ASSERT_EQ(logged.size(), 3u) << "pausing logs what was folded";
  EXPECT_EQ(logged[2]["value"], 1020.0);
  EXPECT_EQ(logged[2]["sets"], 2);
  set(1);
  set(2);
  EXPECT_EQ(entries().size(), 5u) << "while paused every set is logged";

  // Two sets in one update: the first at once, the second once the run is seen to be over.
  session->set_sim({{"paused", false}});
  session->advance(PanelSession::VARIABLE_RUN_UPDATES + 1);
  set(5);
  set(6);
  EXPECT_EQ(entries().size(), 6u);
  session->advance(PanelSession::VARIABLE_RUN_UPDATES + 1);
  logged = entries();
  ASSERT_EQ(logged.size(), 7u);
  EXPECT_EQ(logged[6]["value"], 6.0);
}

}  // namespace

namespace {

// The pilot's controls and the aircraft's failures, as the page's keys and buttons send them:
// the stick reaches the model, the power levers step from where each stands, and a field out of
// range or a failure the aircraft does not have is refused, naming it.
TEST_F(SessionTest, ThePilotsControlsAndTheAircraftsFailures) {
  // These two variables place the power levers before the step. Adding 0.05 takes the first from
  // 0.98 to 1.03, which is cut to 1.0, and the second from 0.2 to 0.25; each moves from its own
  // position.
  session->set_var({{"token", 558}, {"value", 0.98}});
  session->set_var({{"token", 568}, {"value", 0.2}});
  const json answer = session->pilot({{"pitch", 0.5}, {"roll", -1}, {"power_step", 0.05}});
  EXPECT_EQ(answer["pitch"], 0.5);
  EXPECT_EQ(answer["roll"], -1);
  EXPECT_EQ(answer["rudder"], 0) << "left out: unchanged";
  EXPECT_EQ(answer["power"][0], 1.0) << "kept at the top of the slot";
  // The sum 0.2 + 0.05 may differ from 0.25 in its last bits, so the comparison allows for
  // rounding.
  EXPECT_DOUBLE_EQ(answer["power"][1].get<double>(), 0.25);
  EXPECT_EQ(session->pilot({{"brakes", 1}})["pitch"], 0.5) << "the stick stays where it was put";

  // One bad field in each request: pitch and power above their range, brakes below zero, and text
  // where roll needs a number.
  for (const json& bad : {json{{"pitch", 1.5}}, json{{"roll", "left"}}, json{{"brakes", -0.1}},
                          json{{"power", 2}}}) {
    EXPECT_EQ(status_of([&] { session->pilot(bad); }), 422) << bad.dump();
  }
  // A request that is not an object at all is 400, unlike the 422 for a bad field inside one.
  EXPECT_EQ(status_of([&] { session->pilot(json::array()); }), 400);

  EXPECT_EQ(session->describe()["aircraft_failures"], (json{"engine_1", "engine_2"}));
  EXPECT_EQ(session->aircraft_failure({{"name", "engine_2"}, {"failed", true}})["failed"], true);
  EXPECT_EQ(entries(*session, "aircraft failure").size(), 1u);
  EXPECT_EQ(status_of([&] { session->aircraft_failure({{"name", "wing"}, {"failed", true}}); }), 404);
  // The name is known here but failed is missing, so the field is at fault and the answer is 422,
  // not 404.
  EXPECT_EQ(status_of([&] { session->aircraft_failure({{"name", "engine_1"}}); }), 422);
}

}  // namespace
