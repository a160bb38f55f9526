// The stand-in host reads a module's bitmaps and sounds the way a gauge reads its sounds:
// through the platform's resource services with the module's resource handle.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/panel_host.h"

namespace {

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(FIXTURE_FOLDER) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the length from the span, so a zero byte inside a bitmap or sound does not end the string.
std::string as_string(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(HostResources, ReadsTheModulesOwnBitmapsAndSoundsByIdAndType) {
  host::PanelHost panel;
  host::Module& module = panel.load(FIXTURE_LIBRARY);

  EXPECT_EQ(as_string(module.bitmap(7)), read_fixture("7.bmp"));
  EXPECT_EQ(as_string(module.bitmap(65535)), read_fixture("65535.bmp"));
  EXPECT_EQ(as_string(module.resource(7, "WAVE")), read_fixture("7.wav"));
  EXPECT_EQ(as_string(module.resource(300, "WAVE")), read_fixture("0300.wav"));

  struct Missing {
    const char* name;
    int32_t id;
  };
  // Id 300 exists as a WAVE, so this lookup fails only if the type is matched along with the id.
  for (const Missing& c : {Missing{"an id the module does not hold", 8},
                           Missing{"a sound's id asked as a bitmap", 300},
                           Missing{"a negative id", -1}}) {
    EXPECT_TRUE(module.bitmap(c.id).empty()) << c.name;
  }
  EXPECT_TRUE(module.resource(7, "ICON").empty()) << "a type the module does not hold";
}

}  // namespace
