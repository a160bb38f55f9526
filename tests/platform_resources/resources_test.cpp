// Module resources: the fixture folder packed into a test library by the build, read back
// through the platform's find / load / lock / size services and resource_list, and two
// libraries with hand-made damaged resource notes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/resources.h"

namespace {

// Checks the resource services against known files packed into a fixture library. A module is
// named by its load base, which load_base obtains by loading the library; resource_find turns
// base, id and type into a handle, and load and size take that handle with the same base. Further
// tests pass wrong modules and handles, plan failures for single steps, and read two libraries
// with damaged directories. The fixture class holds the three bases for all tests, and list_of
// compares what resource_list reports with the single-step services.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(FIXTURE_FOLDER) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The load base of a library, as the host hands it to gauges.
uintptr_t load_base(const char* library) {
  // The handle is not closed, so the library stays mapped and the base stays valid for the rest of
  // the run.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  Dl_info info{};
  // Any address inside the library would do for dladdr; the exported Linkage record is one that
  // can be looked up by name.
  EXPECT_NE(dladdr(dlsym(handle, "Linkage"), &info), 0) << library;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// The load base of this test executable, a loaded module without resources.
uintptr_t own_base() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&own_base), &info);
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// The libraries are loaded once for the whole suite, and the tests share their bases.
class Resources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture = load_base(FIXTURE_LIBRARY);
    damaged = load_base(DAMAGED_LIBRARY);
    overlong = load_base(OVERLONG_LIBRARY);
  }
  // A planned failure outlives the call that planned it, so one left over from a test would hit
  // the next test's calls.
  void TearDown() override { resource_fail_clear(); }

  static inline uintptr_t fixture = 0, damaged = 0, overlong = 0;
};

TEST_F(Resources, FindLoadLockSizeGiveTheFileBytesFromTheLibrarysOwnMemory) {
  struct Case {
    uint32_t id;
    const char* type;
    const char* file;
  };
  const Case cases[] = {
      {7, "WAVE", "7.wav"},          // an odd size: the next resource starts padded
      {7, "BITMAP", "7.bmp"},        // same id, other type
      {300, "WAVE", "0300.wav"},     // one byte; leading zeros in the file name
      {65535, "BITMAP", "65535.bmp"},// the highest id
      {7, "wave", "7.wav"},          // type names ignore case
      {7, "Bitmap", "7.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.type);
    const std::string expected = read_fixture(c.file);
    ResourceHandle found = resource_find(fixture, c.id, c.type);
    ASSERT_NE(found, nullptr);
    const void* loaded = resource_load(fixture, found);
    ASSERT_NE(loaded, nullptr);
    const void* bytes = resource_lock(loaded);
    ASSERT_EQ(bytes, loaded);
    // The size has to match before the next line reads expected.size() bytes from the resource; a
    // shorter resource would be read past its end.
    ASSERT_EQ(resource_size(fixture, found), expected.size());
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), expected.size()), expected);
    // Resources start on 4-byte boundaries. The 13 bytes of 7.wav need 3 bytes of padding before
    // another can follow.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 4, 0u);

    // The address must belong to the library's own mapping, which rules out a copy made on the
    // heap.
    Dl_info info{};
    ASSERT_NE(dladdr(bytes, &info), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.dli_fbase), fixture);
  }
}

// Besides wrong ids and types, the last cases pass addresses that are no module base: one 4096
// bytes into the fixture and one, 16, where nothing is mapped. The lookup has to turn both down
// without crashing.
TEST_F(Resources, WhatTheModuleDoesNotHoldIsNotFound) {
  struct Case {
    const char* name;
    uintptr_t module;
    uint32_t id;
    const char* type;
  };
  const Case cases[] = {
      {"wrong id", fixture, 8, "WAVE"},
      {"id of another type", fixture, 300, "BITMAP"},
      {"type is a prefix", fixture, 7, "WAV"},
      {"type runs on", fixture, 7, "WAVES"},
      {"no type", fixture, 7, nullptr},
      {"null module", 0, 7, "WAVE"},
      {"module without resources", own_base(), 7, "WAVE"},
      {"inside a module, not its base", fixture + 4096, 7, "WAVE"},
      {"nothing mapped there", 16, 7, "WAVE"},
  };
  for (const Case& c : cases) EXPECT_EQ(resource_find(c.module, c.id, c.type), nullptr) << c.name;
}

TEST_F(Resources, LoadAndSizeRefuseAHandleThatIsNotAnEntryOfTheModule) {
  ResourceHandle sound = resource_find(fixture, 7, "WAVE");
  ASSERT_NE(sound, nullptr);
  // Four bytes past the start of a genuine entry: inside the directory, yet not the address of an
  // entry.
  const auto* inside_entry =
      reinterpret_cast<ResourceHandle>(reinterpret_cast<const char*>(sound) + 4);
  const std::tuple<const char*, uintptr_t, ResourceHandle> cases[] = {
      {"entry of another module", damaged, sound},
      {"module without resources", own_base(), sound},
      {"null handle", fixture, nullptr},
      {"pointer into an entry", fixture, inside_entry},
  };
  for (const auto& [name, module, handle] : cases) {
    EXPECT_EQ(resource_load(module, handle), nullptr) << name;
    EXPECT_EQ(resource_size(module, handle), 0u) << name;
  }
  EXPECT_EQ(resource_lock(nullptr), nullptr);
}

// The handle and the loaded pointer are fetched before a failure is planned, so each step can then
// be tried alone: with find set to fail, load must still work on the handle already held.
TEST_F(Resources, APlannedFailureHitsOnlyItsStepAndOnlyOnce) {
  ResourceHandle sound = resource_find(fixture, 7, "WAVE");
  const void* loaded = resource_load(fixture, sound);
  auto works = [&](ResourceStep step) {
    switch (step) {
      case RESOURCE_STEP_FIND: return resource_find(fixture, 7, "WAVE") == sound;
      case RESOURCE_STEP_LOAD: return resource_load(fixture, sound) == loaded;
      case RESOURCE_STEP_LOCK: return resource_lock(loaded) == loaded;
      case RESOURCE_STEP_SIZE: return resource_size(fixture, sound) == 13;
      default: return false;
    }
  };
  // Tries each step once per planned failure. The planned step is among them and uses the failure
  // up, which is why the same step must work again after the inner loop.
  for (uint32_t planned = 0; planned < RESOURCE_STEP_COUNT; ++planned) {
    resource_fail_next(static_cast<ResourceStep>(planned));
    for (uint32_t step = 0; step < RESOURCE_STEP_COUNT; ++step)
      EXPECT_EQ(works(static_cast<ResourceStep>(step)), step != planned)
          << "planned " << planned << ", step " << step;
    EXPECT_TRUE(works(static_cast<ResourceStep>(planned))) << "planned " << planned << " again";
  }

  // The second argument is the number of calls let through first: with 2, the first and second
  // find succeed, the third fails and the fourth succeeds again.
  resource_fail_next(RESOURCE_STEP_FIND, 2);
  EXPECT_TRUE(works(RESOURCE_STEP_FIND));
  EXPECT_TRUE(works(RESOURCE_STEP_FIND));
  EXPECT_FALSE(works(RESOURCE_STEP_FIND));
  EXPECT_TRUE(works(RESOURCE_STEP_FIND));

  resource_fail_next(RESOURCE_STEP_SIZE);
  resource_fail_clear();
  EXPECT_TRUE(works(RESOURCE_STEP_SIZE));
}

using Listed = std::tuple<uint32_t, std::string, uint32_t>;  // id, type, size

// Carries the module's base along with the results, because the callback receives nothing but a
// context pointer and needs the base for its own lookups. visited is the count resource_list
// returns, kept apart from the number of entries collected.
struct Listing {
  uintptr_t module;
  std::vector<Listed> listed;
  uint32_t visited;
};

// resource_list's view of a module; every resource it reports must also be what find, load
// and size give for its id and type.
Listing list_of(uintptr_t module) {
  Listing listing{module, {}, 0};
  listing.visited = resource_list(
      module,
      [](const ResourceInfo& resource, void* context) {
        auto* listing = static_cast<Listing*>(context);
        listing->listed.emplace_back(resource.id, resource.type, resource.size);
        EXPECT_EQ(resource.handle, resource_find(listing->module, resource.id, resource.type));
        EXPECT_EQ(resource.bytes, resource_load(listing->module, resource.handle));
        EXPECT_EQ(resource.size, resource_size(listing->module, resource.handle));
      },
      &listing);
  return listing;
}

// Resources with the same id come in type order here: for id 7, BITMAP stands before WAVE. The
// return value must equal the number of callbacks, and be 0 for a null base or a module without
// resources.
TEST_F(Resources, ListGivesEveryResourceInIdOrder) {
  const Listing listing = list_of(fixture);
  const std::vector<Listed> expected = {
      {7, "BITMAP", 6}, {7, "WAVE", 13}, {300, "WAVE", 1}, {65535, "BITMAP", 8}};
  EXPECT_EQ(listing.listed, expected);
  EXPECT_EQ(listing.visited, expected.size());

  for (uintptr_t nothing : {uintptr_t{0}, own_base()}) {
    const Listing empty = list_of(nothing);
    EXPECT_TRUE(empty.listed.empty());
    EXPECT_EQ(empty.visited, 0u);
  }
}

TEST_F(Resources, DamagedEntriesAreNotFoundAndTheRestStillIs) {
  // Id 1 is intact; 2 runs one byte past the note, 3 wraps around 32 bits, 4 has an
  // unterminated type name.
  ResourceHandle sound = resource_find(damaged, 1, "WAVE");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(resource_load(damaged, sound)),
                        resource_size(damaged, sound)),
            "RIFF");
  for (uint32_t id : {2u, 3u, 4u}) {
    EXPECT_EQ(resource_find(damaged, id, "WAVE"), nullptr) << id;
    EXPECT_EQ(resource_find(damaged, id, "WAVEWAVE"), nullptr) << id;
  }
  // The listing skips the damaged entries as well, and they are not counted as resources it
  // reports.
  const std::vector<Listed> only_sound = {{1, "WAVE", 4}};
  EXPECT_EQ(list_of(damaged).listed, only_sound);
}

// Unlike a single bad entry, which is passed over, a directory that does not fit its note makes
// the whole module count as having no resources.
TEST_F(Resources, ADirectoryLongerThanItsNoteHoldsNothing) {
  EXPECT_EQ(resource_find(overlong, 1, "WAVE"), nullptr);
  EXPECT_EQ(list_of(overlong).visited, 0u);
}

}  // namespace
