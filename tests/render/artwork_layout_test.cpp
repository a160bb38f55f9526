// artwork_layout_test.cpp — the artwork generator's layout rules on small hand-made layouts: a
// legend under a pointer's normal range or its hub, a text over a graduation or another text, a
// text too small for its size on the panel. The generator applies the same rules to every
// picture it draws and fails the build on a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/artwork/layout.h"

namespace {

using artwork::Box;
using artwork::Layout;
using artwork::layout_faults;

constexpr double PI = 3.14159265358979323846;

// A dial turning about (100, 100) whose pointer, 80 long with a tail of 10, 8 wide, hub 6, covers
// the upper half clockwise from the left (180°) to the right (360°).
Layout dial() {
  Layout l;
  l.sweeps.push_back({100, 100, PI, 2 * PI, 80, 10, 4, 6, "the pointer"});
  return l;
}

artwork::Text text(Box b, const char* what, bool figure = false, double size = 12) {
  return {b, size, what, figure};
}

struct Placed {
  const char* name;
  Box box;
  bool figure;
  bool faulty;
};

class LegendPlacement : public ::testing::TestWithParam<Placed> {};

TEST_P(LegendPlacement, IsAFaultOnlyWherethePointerOrItsHubPasses) {
  Layout l = dial();
  l.texts.push_back(text(GetParam().box, GetParam().name, GetParam().figure));
  EXPECT_EQ(!layout_faults(l, 0).empty(), GetParam().faulty);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegendPlacement,
    ::testing::Values(Placed{"above_the_pivot", {90, 40, 110, 50}, false, true},
                      Placed{"below_the_pivot", {85, 130, 115, 142}, false, false},
                      // The tail points down-right when the pointer points up-left.
                      Placed{"where_the_tail_passes", {104, 104, 112, 112}, false, true},
                      Placed{"under_the_hub", {103, 95, 130, 105}, false, true},
                      Placed{"beyond_the_pointer_tip", {95, 5, 105, 15}, false, false},
                      Placed{"a_figure_the_pointer_reads", {90, 40, 110, 50}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutRules, AFigureMayNotTouchAGraduationNorAnotherText) {
  Layout l;
  l.graduations.push_back({100, 20, 100, 36, 3});  // a major mark at the top, 3 px wide
  l.texts.push_back(text({94, 38, 106, 50}, "0", true));   // clear of it by two pixels
  l.texts.push_back(text({60, 40, 90, 50}, "FEET"));       // beside the figure
  EXPECT_TRUE(layout_faults(l, 0).empty());
  l.texts[0].box = {95, 35, 105, 47};  // over the mark's inner end
  l.texts[1].box = {100, 40, 130, 50};  // over the figure
  const std::vector<std::string> faults = layout_faults(l, 0);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("\"0\" at (95,35)-(105,47) overlaps the graduation"), std::string::npos)
      << faults[0];
  EXPECT_NE(faults[1].find("overlaps \"FEET\""), std::string::npos) << faults[1];
}

// Two legends a pixel apart read as one; two lines of one legend may stand that close.
TEST(LayoutRules, LegendsKeepAGapButTheLinesOfOneLegendMayNot) {
  Layout l;
  l.texts.push_back(text({40, 229, 60, 239}, "hPa"));
  l.texts.push_back(text({45, 240, 55, 254}, "5", true));
  EXPECT_EQ(layout_faults(l, 0).size(), 1u);
  l.texts[0].group = l.texts[1].group = 7;
  EXPECT_TRUE(layout_faults(l, 0).empty());
}

TEST(LayoutRules, TextMustBeReadableAtItsSizeOnThePanel) {
  Layout l;
  l.texts.push_back(text({0, 0, 20, 10}, "PSI", false, 12));
  EXPECT_TRUE(layout_faults(l, artwork::MIN_TEXT_PX / 12).empty());
  EXPECT_TRUE(layout_faults(l, 0).empty());  // not on the panel
  const std::vector<std::string> faults = layout_faults(l, 0.42);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("\"PSI\" is 5.0 px on the panel"), std::string::npos) << faults[0];
}

TEST(LayoutRules, SegmentToBoxDistance) {
  const Box b{10, 10, 20, 20};
  EXPECT_EQ(artwork::segment_box_distance(0, 15, 30, 15, b), 0);   // through it
  EXPECT_EQ(artwork::segment_box_distance(12, 12, 14, 14, b), 0);  // inside it
  EXPECT_DOUBLE_EQ(artwork::segment_box_distance(0, 0, 0, 30, b), 10);
  EXPECT_DOUBLE_EQ(artwork::segment_box_distance(10, 0, 10, 6, b), 4);  // in line with an edge
  EXPECT_DOUBLE_EQ(artwork::segment_box_distance(23, 24, 40, 40, b), 5);  // from a corner
  EXPECT_NEAR(artwork::segment_box_distance(0, 20, 20, 0, b), 0, 1e-12);  // touching a corner
}

}  // namespace
