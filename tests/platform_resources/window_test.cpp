// Top-level window lookup by class name, and the running executable's file name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/window.h"

namespace {

// Covers two small platform services. The window table maps class names, ignoring case, to window
// numbers, and a lookup that finds nothing gives 0; the test walks one table through registering,
// replacing and removing, so the order of its steps matters. The other tests read the executable's
// file name into buffers of various capacities, with and without an override set for testing.
TEST(WindowLookup, FindsTheWindowRegisteredUnderAClassUntilItIsUnregistered) {
  EXPECT_EQ(window_find("FS98MAIN"), 0u);
  window_register("FS98MAIN", 0x1234);
  window_register("MSCFSMAIN", 0x5678);
  EXPECT_EQ(window_find("FS98MAIN"), 0x1234u);
  EXPECT_EQ(window_find("fs98main"), 0x1234u);  // class names ignore case
  EXPECT_EQ(window_find("MSCFSMAIN"), 0x5678u);
  EXPECT_EQ(window_find("FS98"), 0u);
  EXPECT_EQ(window_find(nullptr), 0u);

  window_register("fs98Main", 0x9abc);  // the same class again replaces the window
  EXPECT_EQ(window_find("FS98MAIN"), 0x9abcu);

  window_unregister("FS98MAIN");
  EXPECT_EQ(window_find("FS98MAIN"), 0u);
  EXPECT_EQ(window_find("MSCFSMAIN"), 0x5678u);
  window_register("MSCFSMAIN", 0);  // window 0 is no window
  EXPECT_EQ(window_find("MSCFSMAIN"), 0u);

  // Null and unknown names must be accepted and leave the table as it was.
  window_register(nullptr, 0x1234);
  window_unregister(nullptr);
  window_unregister("never registered");
  EXPECT_EQ(window_find("FS98MAIN"), 0u);
}

class ExecutableName : public testing::Test {
 protected:
  // The override lasts beyond the test that sets it, so it is cleared here for the next one.
  void TearDown() override { executable_set_name_for_test(nullptr); }

  // Calls executable_file_name with `capacity` into a buffer that is larger by a guard band,
  // and checks that nothing past `capacity` is touched.
  static std::string name_with_capacity(uint32_t capacity, uint32_t* written) {
    char buffer[512];
    std::memset(buffer, '#', sizeof buffer);
    *written = executable_file_name(buffer, capacity);
    for (std::size_t i = capacity; i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], '#') << "byte " << i << " with capacity " << capacity;
    // With capacity 0 not even a terminator is written, so the buffer holds no string to read.
    return capacity == 0 ? std::string() : std::string(buffer);
  }
};

TEST_F(ExecutableName, IsTheRunningExecutablesFullPath) {
  uint32_t written = 0;
  const std::string name = name_with_capacity(400, &written);
  EXPECT_EQ(name, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(written, name.size());
}

// The capacity includes the terminator: 4 leaves room for the three characters of "C:\", 20 loses
// the last of the 20 characters, and 21 holds them all. The returned count leaves the terminator
// out.
TEST_F(ExecutableName, IsTruncatedToTheCapacityAndAlwaysTerminated) {
  executable_set_name_for_test("C:\\FS2002\\FS2002.EXE");  // 20 characters
  struct Case {
    uint32_t capacity;
    const char* expected;
  };
  const Case cases[] = {
      {0, ""},
      {1, ""},
      {4, "C:\\"},
      {20, "C:\\FS2002\\FS2002.EX"},
      {21, "C:\\FS2002\\FS2002.EXE"},
      {300, "C:\\FS2002\\FS2002.EXE"},
  };
  for (const Case& c : cases) {
    uint32_t written = 0;
    EXPECT_EQ(name_with_capacity(c.capacity, &written), c.expected) << c.capacity;
    EXPECT_EQ(written, std::strlen(c.expected)) << c.capacity;
  }
  char unused[4];
  EXPECT_EQ(executable_file_name(nullptr, 4), 0u);
  EXPECT_EQ(executable_file_name(unused, 0), 0u);
}

// A second override replaces the first, and null brings back the real path.
TEST_F(ExecutableName, TheOverrideLastsUntilItIsCleared) {
  uint32_t written = 0;
  executable_set_name_for_test("/opt/sim/cfs2.exe");
  EXPECT_EQ(name_with_capacity(64, &written), "/opt/sim/cfs2.exe");
  executable_set_name_for_test("/opt/sim/fs98.exe");
  EXPECT_EQ(name_with_capacity(64, &written), "/opt/sim/fs98.exe");
  executable_set_name_for_test(nullptr);
  EXPECT_EQ(name_with_capacity(400, &written),
            std::filesystem::read_symlink("/proc/self/exe").string());
}

}  // namespace
