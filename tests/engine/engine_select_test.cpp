// engine_select_test.cpp — the engine variable and event blocks, and the rewrite of a gauge's
// records, on a small gauge holding one element of every kind.
//
// The real engine gauges are driven through the stand-in host in engine_gauges_test.cpp; here
// the tables and the walk are tested directly, where a missing kind or a wrong block edge
// shows as one wrong number.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "engine/engine_select.h"
#include "frame/elements.h"

namespace {

// Builds the smallest header that can carry an engine choice. Value-initialisation leaves its
// other fields zero, so the element and mouse lists stay absent until a test attaches them; the
// last test depends on that. The callers pass null or a string literal, and a literal lasts for
// the whole program.
GaugeHeader with_parameters(const char* parameters) {
  GaugeHeader header{};
  header.parameters = parameters;
  return header;
}

// ------------------------------------------------------------------------------------------------
// The parameter string
// ------------------------------------------------------------------------------------------------

struct ParameterCase {
  // Becomes the suffix of the generated test name, so it must be unique within its table and hold
  // only letters, digits and underscores.
  const char* name;
  const char* parameters;  // null: no parameter string
  // Counted from 1, so the expected shift is engine - 1 strides.
  uint32_t engine;
};

// googletest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

// Engine 1 is the fallback for null, empty or unmatched text, and it wins over 2 whatever the
// order, as "2 1" shows. A digit may sit inside a word ("e4x" gives 4), but one that follows #, /
// or an apostrophe does not select: "3 # 2" stays at 3 and "a/2" falls back to 1.
const ParameterCase parameter_cases[] = {
    {"absent", nullptr, 1},
    {"empty", "", 1},
    {"one", "1", 1},
    {"two", "2", 2},
    {"three", "3", 3},
    {"four", "4", 4},
    {"no_engine_named", "left", 1},
    {"five_names_none", "5", 1},
    {"one_and_two_one_first", "2 1", 1},
    {"two_after_hash", "engine #2", 1},
    {"two_after_slash", "a/2", 1},
    {"two_after_apostrophe", "x'2", 1},
    {"three_among_words", "engine 3 right side", 3},
    {"inside_a_word", "e4x", 4},
    {"three_before_comment_of_two", "3 # 2", 3},
};

class EngineParameter : public testing::TestWithParam<ParameterCase> {};

// Torque's token 629 moves by its block's stride 19 per engine; so does the starter event.
TEST_P(EngineParameter, SelectsTheEngine) {
  const ParameterCase& c = GetParam();
  const GaugeHeader gauge = with_parameters(c.parameters);
  // For engine 3 this expects 629 + 19 * 2 = 667; for engine 1 the product is 0 and the token
  // stays 629.
  EXPECT_EQ(engine_token(629, &gauge), 629 + 19 * (c.engine - 1));
  // The starter event has a stride of 1, so engine 3 expects 0x102fe.
  EXPECT_EQ(engine_event(0x102fc, &gauge), 0x102fc + (c.engine - 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineParameter, testing::ValuesIn(parameter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null gauge is a different input from a gauge with a null parameter string, though both end
// with the engine 1 ids.
TEST(EngineSelect, NoGaugeLeavesEverything) {
  EXPECT_EQ(engine_token(629, nullptr), 629u);
  EXPECT_EQ(engine_event(0x102fc, nullptr), 0x102fcu);
}

// ------------------------------------------------------------------------------------------------
// Block edges, engine 4 (three strides)
// ------------------------------------------------------------------------------------------------

struct BlockCase {
  const char* name;
  uint32_t id;
  // The expected id after three strides; equal to id when the id lies in no block.
  uint32_t engine_4;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

// Both edges of a block are tested because the stride can equal the block's length. Engine 2's ids
// then begin right after engine 1's: 624 to 642 is 19 tokens, and 624 + 19 = 643. An id such as
// 643 already belongs to another engine and must stay put. Where only the result is written, it is
// still three strides: 732 + 3 * 2 = 738.
const BlockCase token_cases[] = {
    {"zero_no_variable", 0, 0},
    {"below_first_block", 126, 126},
    {"first_block_start", 127, 127 + 3 * 35},
    {"first_block_end", 161, 161 + 3 * 35},
    {"between_blocks", 162, 162},
    {"starter_401", 401, 401 + 3 * 39},
    {"block_558_start", 558, 558 + 3 * 10},
    {"oil_temp_561", 561, 561 + 3 * 10},
    {"block_558_end", 567, 567 + 3 * 10},
    {"after_558_block", 568, 568},
    {"single_608", 608, 611},
    {"gas_generator_624", 624, 624 + 3 * 19},
    {"block_624_end", 642, 642 + 3 * 19},
    {"after_624_block", 643, 643},
    {"propeller_701", 701, 701 + 3 * 8},
    {"block_700_end", 707, 707 + 3 * 8},
    {"hydraulic_left_732", 732, 738},
    {"block_732_end", 733, 739},
    {"hydraulic_right_734", 734, 734},
    {"volts_761", 761, 767},
    {"amperes_762", 762, 768},
    {"single_801", 801, 804},
    {"outside_air_341", 341, 341},
};

// The same edge checks for events. The six ids 0x10187 to 0x1018c move by 6 per engine, hence +
// 18, while 0x1018d just past them stays. A lone id such as 0x1033b moves by 1 per engine, to
// 0x1033e.
const BlockCase event_cases[] = {
    {"zero_no_event", 0, 0},
    {"first_block", 0x10002, 0x10005},
    {"before_first", 0x10001, 0x10001},
    {"power_lever", 0x1011c, 0x1011f},
    {"block_of_six_start", 0x10187, 0x10187 + 18},
    {"block_of_six_end", 0x1018c, 0x1018c + 18},
    {"after_block_of_six", 0x1018d, 0x1018d},
    {"block_of_five_end", 0x101d7, 0x101d7 + 15},
    {"block_of_three", 0x10223, 0x10223 + 9},
    {"block_of_two", 0x1024f, 0x1024f + 6},
    {"starter", 0x102fc, 0x102ff},
    {"block_of_two_late", 0x1031a, 0x1031a + 6},
    {"last_block", 0x1033b, 0x1033e},
    {"after_last_block", 0x1033c, 0x1033c},
    {"flap_up_outside", 0x100df, 0x100df},
};

// Shared by both block suites, which pass it only to lookups and never change it.
const GaugeHeader engine_4 = with_parameters("4");

// Tokens and events use the same case type but need separate fixture classes, so that each table
// is instantiated against its own test.
class TokenBlocks : public testing::TestWithParam<BlockCase> {};
TEST_P(TokenBlocks, Engine4) { EXPECT_EQ(engine_token(GetParam().id, &engine_4), GetParam().engine_4); }
INSTANTIATE_TEST_SUITE_P(Cases, TokenBlocks, testing::ValuesIn(token_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class EventBlocks : public testing::TestWithParam<BlockCase> {};
TEST_P(EventBlocks, Engine4) { EXPECT_EQ(engine_event(GetParam().id, &engine_4), GetParam().engine_4); }
INSTANTIATE_TEST_SUITE_P(Cases, EventBlocks, testing::ValuesIn(event_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// The rewrite of a gauge's records: one element of every kind, every variable in a block
// (token 629, or 0 where a field must stay 0), a second child list to show the walk goes down
// every branch, and mouse rows of every kind.
// ------------------------------------------------------------------------------------------------

struct KindsGauge {
  // The empty initialisers zero all records and lists first, so whatever the constructor leaves
  // unset reads as 0 or null.
  GaugeHeader header{};
  StaticElement background{};
  NeedleElement needle{};
  StringElement text{};
  SliderElement slider{};
  IconElement icon{};
  MovingElement moving{};
  SpriteElement sprite{};
  // Each pointer array has at least one slot more than the constructor fills; the remaining null
  // ends the list.
  GaugeElement* top[2] = {};
  GaugeElement* background_children[4] = {};
  GaugeElement* needle_children[2] = {};
  GaugeElement* slider_children[4] = {};
  MouseRect mouse[6] = {};

  // Links the tree background -> needle (-> text), slider (-> icon, moving), sprite, then fills in
  // tokens and mouse rows. The lists point into this same object, so a copied KindsGauge would
  // still refer to the original's elements; build it where it is used.
  explicit KindsGauge(const char* parameters) {
    header.parameters = parameters;
    header.elements = top;
    header.mouse = mouse;
    top[0] = &background.head;
    background.head.children = background_children;
    background_children[0] = &needle.head;
    background_children[1] = &slider.head;
    background_children[2] = &sprite.head;
    needle.head.children = needle_children;
    needle_children[0] = &text.head;
    slider.head.children = slider_children;
    slider_children[0] = &icon.head;
    slider_children[1] = &moving.head;

    needle.head.kind = ELEMENT_NEEDLE;
    needle.var.token = 629;
    text.head.kind = ELEMENT_STRING;
    text.var[0].token = 629;
    // The zero sits between two live tokens, so a walk that stopped at the first empty variable
    // would miss text.var[2].
    text.var[1].token = 0;
    text.var[2].token = 624;
    slider.head.kind = ELEMENT_SLIDER;
    // The two axes get different tokens from one block, so mixing them up would show: 631 becomes
    // 650 and 638 becomes 657 for engine 2.
    slider.var_x.token = 631;
    slider.var_y.token = 638;
    icon.head.kind = ELEMENT_ICON;
    icon.var.token = 401;
    moving.head.kind = ELEMENT_MOVING;
    moving.var_x.token = 761;
    moving.var_y.token = 762;
    sprite.head.kind = ELEMENT_SPRITE;
    sprite.var_x.token = 701;
    sprite.var_y.token = 561;
    sprite.var_angle.token = 734;

    // The parent and end-parent rows carry a real block event on purpose: if the rewrite touched
    // them, the id would change to 0x102fd and be noticed.
    mouse[0] = {MOUSE_ROW_PARENT, 0, 0, 0, 0, CURSOR_NONE, 0, 0, 0x102fc, nullptr, 0};
    mouse[1] = {MOUSE_ROW_CHILD, 0, 0, 5, 5, CURSOR_PUSH, 0, MOUSE_CLICK, 0x102fc, nullptr, 0};
    // Event id 0 in the middle of the list: the walk has to leave it alone and still reach the
    // next row.
    mouse[2] = {MOUSE_ROW_CHILD, 5, 0, 5, 5, CURSOR_PUSH, 0, MOUSE_CLICK, 0, nullptr, 0};
    mouse[3] = {MOUSE_ROW_CHILD, 10, 0, 5, 5, CURSOR_PUSH, 0, MOUSE_CLICK, 0x1011c, nullptr, 0};
    mouse[4] = {MOUSE_ROW_END_PARENT, 0, 0, 0, 0, 0, 0, 0, 0x102fc, nullptr, 0};
    mouse[5] = {MOUSE_ROW_END_LIST, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0};
  }
};

TEST(EngineSelectRewrite, EveryKindAndEveryChildArea) {
  KindsGauge g("2");
  // Engine 2 means exactly one stride, so each expected value below is the constructor's token
  // plus its block's stride, for example 401 + 39 = 440 and 561 + 10 = 571.
  engine_select_cb(&g.header, NOTIFY_INSTALL, 0x1234);

  EXPECT_EQ(g.needle.var.token, 648u);
  EXPECT_EQ(g.text.var[0].token, 648u);
  EXPECT_EQ(g.text.var[1].token, 0u) << "token 0 stays 0";
  EXPECT_EQ(g.text.var[2].token, 643u);
  EXPECT_EQ(g.slider.var_x.token, 650u);
  EXPECT_EQ(g.slider.var_y.token, 657u);
  EXPECT_EQ(g.icon.var.token, 440u);
  EXPECT_EQ(g.moving.var_x.token, 763u);
  EXPECT_EQ(g.moving.var_y.token, 764u);
  EXPECT_EQ(g.sprite.var_x.token, 709u);
  EXPECT_EQ(g.sprite.var_y.token, 571u);
  EXPECT_EQ(g.sprite.var_angle.token, 734u) << "734 lies in no block";

  EXPECT_EQ(g.mouse[0].event_id, 0x102fcu) << "parent rows are not rewritten";
  EXPECT_EQ(g.mouse[1].event_id, 0x102fdu);
  EXPECT_EQ(g.mouse[2].event_id, 0u) << "a handler row's event id 0 stays 0";
  EXPECT_EQ(g.mouse[3].event_id, 0x1011du);
  EXPECT_EQ(g.mouse[4].event_id, 0x102fcu) << "end rows are not rewritten";
}

// Only the installation rewrites; engine 1, and a gauge with nothing to walk, change nothing.
TEST(EngineSelectRewrite, OnlyAtInstallAndOnlyForAnotherEngine) {
  // The braces bring the notification constants to one type, which the deduced initialiser list
  // requires.
  for (uint32_t code : {uint32_t{NOTIFY_UPDATE}, uint32_t{NOTIFY_ATTACH}, uint32_t{NOTIFY_KILL}, 0u}) {
    // A fresh gauge per code keeps one pass from affecting the next. Engine 3 makes an unwanted
    // rewrite visible, as 629 would become 667.
    KindsGauge g("3");
    engine_select_cb(&g.header, code, 0);
    EXPECT_EQ(g.needle.var.token, 629u) << "code " << code;
    EXPECT_EQ(g.mouse[1].event_id, 0x102fcu) << "code " << code;
  }
  // Here the code is the installing one, so only the choice of engine 1 keeps the records as they
  // were.
  KindsGauge one("1");
  engine_select_cb(&one.header, NOTIFY_INSTALL, 0);
  EXPECT_EQ(one.sprite.var_x.token, 701u);
  EXPECT_EQ(one.mouse[3].event_id, 0x1011cu);

  engine_select_cb(nullptr, NOTIFY_INSTALL, 0);  // an absent gauge: nothing to do, no crash
  GaugeHeader bare = with_parameters("2");
  engine_select_cb(&bare, NOTIFY_INSTALL, 0);  // no element list, no mouse list
  // Lists that exist but hold nothing: the first element pointer is already the terminator, and
  // the single zeroed mouse row has no successor, so the walk must stop on it.
  GaugeElement* empty[1] = {nullptr};
  MouseRect end_only[1] = {};
  bare.elements = empty;
  bare.mouse = end_only;
  engine_select_cb(&bare, NOTIFY_INSTALL, 0);
  EXPECT_EQ(end_only[0].event_id, 0u);
}

}  // namespace
