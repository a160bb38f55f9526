// rmi_marker_test.cpp — "RMI" and "OMI" as the stand-in host shows them.
#include <string>

#include "tests/instr/instr_test.h"

namespace {

using namespace instr_test;

// RMI tree: frame, card, double-line pointer, single-line pointer, bezel, left knob, right knob.
enum : std::size_t { RMI_FRAME, RMI_CARD, RMI_DOUBLE, RMI_SINGLE, RMI_BEZEL, RMI_LEFT_KNOB,
                     RMI_RIGHT_KNOB, RMI_ELEMENTS };

class Rmi : public Instr {
 protected:
  host::Gauge& gauge = install("RMI");
  void SetUp() override {
    panel.vars().set(550, 30.0);   // VOR 1 bearing
    panel.vars().set(59, 60.0);    // VOR 2 bearing
    panel.vars().set(39, 200.0);   // ADF bearing
    panel.vars().set_int(46, 0);
    panel.vars().set_int(55, 0);
  }
  double pointer(std::size_t index) { return drawn(gauge, index).value_x; }
  void click_left() { panel.mouse(gauge, 45, 216); }
  void click_right() { panel.mouse(gauge, 216, 216); }
};

TEST_F(Rmi, CardTurnsAgainstTheHeading) {
  panel.vars().set(84, 270.0);
  panel.update();
  ASSERT_EQ(gauge.drawn().size(), RMI_ELEMENTS);
  EXPECT_EQ(drawn(gauge, RMI_CARD).angle_deg, -270.0);
}

// Bit 0x80 of a VOR's status parks its pointer at 90 whatever the bearing reads.
TEST_F(Rmi, VorWithoutUsableBearingParksItsPointer) {
  struct Case {
    int32_t status;
    double single, double_line;
  };
  for (const Case c : {Case{0x80, 90, 90}, Case{0xff, 90, 90}, Case{0x7f, 30, 60},
                       Case{0, 30, 60}}) {
    panel.vars().set_int(46, c.status);
    panel.vars().set_int(55, c.status);
    panel.update();
    EXPECT_EQ(pointer(RMI_SINGLE), c.single) << "status 0x" << std::hex << c.status;
    EXPECT_EQ(pointer(RMI_DOUBLE), c.double_line) << "status 0x" << std::hex << c.status;
  }
}

// A knob click switches its icon at the next update; the pointer rewrites its variable's token
// in that update's callback, so it shows the new source one update later.
TEST_F(Rmi, KnobClickSwitchesThePointerOneUpdateLate) {
  panel.update();
  EXPECT_EQ(pointer(RMI_SINGLE), 30.0);
  EXPECT_EQ(picture(gauge, RMI_LEFT_KNOB), 1130);
  click_left();
  panel.update();
  EXPECT_EQ(picture(gauge, RMI_LEFT_KNOB), 1131) << "ADF at once";
  EXPECT_EQ(pointer(RMI_SINGLE), 30.0) << "still VOR 1 in this update";
  panel.update();
  EXPECT_EQ(pointer(RMI_SINGLE), 200.0) << "the ADF from the next";
  EXPECT_EQ(pointer(RMI_DOUBLE), 60.0) << "the other pointer stays on VOR 2";

  click_left();
  panel.update(2);
  EXPECT_EQ(picture(gauge, RMI_LEFT_KNOB), 1130);
  EXPECT_EQ(pointer(RMI_SINGLE), 30.0);
}

// Both on the ADF: both pointers show 39 and a VOR status no longer parks them.
TEST_F(Rmi, BothOnAdfLieOnTopOfEachOther) {
  panel.vars().set_int(46, 0x80);
  panel.vars().set_int(55, 0x80);
  click_left();
  click_right();
  panel.update(2);
  EXPECT_EQ(picture(gauge, RMI_RIGHT_KNOB), 1121);
  EXPECT_EQ(pointer(RMI_SINGLE), 200.0);
  EXPECT_EQ(pointer(RMI_DOUBLE), 200.0);
  EXPECT_EQ(drawn(gauge, RMI_SINGLE).angle_deg, drawn(gauge, RMI_DOUBLE).angle_deg);
}

// OMI: the panel, then the lamps (490 dark, 491 O, 492 M, 493 I, 494 all lit).
TEST_F(Instr, MarkerTestLightsAllLampsFor17Updates) {
  host::Gauge& omi = install("OMI");
  panel.vars().set(354, 2.0);  // middle marker
  panel.update();
  EXPECT_EQ(picture(omi, 1), 492);

  const host::MouseResult press = panel.mouse(omi, 10, 100);
  ASSERT_TRUE(press.handler_called);
  for (int u = 1; u <= 17; ++u) {
    panel.update();
    EXPECT_EQ(picture(omi, 1), 494) << "update " << u;
  }
  panel.update();
  EXPECT_EQ(picture(omi, 1), 492);

  // Held: each repeat sets the count back, so the lamps stay lit 17 updates after the last.
  panel.mouse(omi, 10, 100);
  panel.update(10);
  panel.mouse(omi, 10, 100, MOUSE_CLICK | MOUSE_REPEAT);
  panel.update(17);
  EXPECT_EQ(picture(omi, 1), 494);
  panel.update();
  EXPECT_EQ(picture(omi, 1), 492);

  panel.vars().set(354, 0.0);
  panel.update();
  EXPECT_EQ(picture(omi, 1), 490);
}

}  // namespace
