// The sound player: finding the simulator's window, making a device, loading WAVE resources
// of every layout, playing, status and volume, the module-wide silence after the first
// failure, and the releases that still free everything once the module is silent. The WAVE
// files are the fixture folder packed into the sound_probe library, and the recordings of the
// two gauge libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/sound_device.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "sound/sound.h"

namespace {

constexpr uintptr_t FS98_WINDOW = 0x98;
constexpr uintptr_t MSCFS_WINDOW = 0x2000;
constexpr uint16_t MISSING_ID = 99;

// The load base of a library, as the host hands it to gauges at NOTIFY_INSTALL.
uintptr_t load_base(const std::string& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  Dl_info info{};
  EXPECT_NE(dladdr(dlsym(handle, "Linkage"), &info), 0) << library;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// The sample bytes a buffer holds.
std::string buffer_bytes(SoundBuffer buffer) {
  void* part1 = nullptr;
  uint32_t bytes1 = 0;
  EXPECT_EQ(audio_buffer_lock(buffer, 0, 0, &part1, &bytes1, nullptr, nullptr,
                              AUDIO_LOCK_ENTIRE_BUFFER),
            AUDIO_OK);
  std::string bytes(static_cast<const char*>(part1), bytes1);
  EXPECT_EQ(audio_buffer_unlock(buffer, part1, bytes1, nullptr, 0), AUDIO_OK);
  return bytes;
}

WaveFormat format_of(SoundBuffer buffer) {
  WaveFormat format = {};
  EXPECT_EQ(audio_buffer_format(buffer, &format), AUDIO_OK);
  return format;
}

int count_ops(TraceOp op) {
  int n = 0;
  for (const TraceEntry& e : trace_entries()) n += e.op == op;
  return n;
}

class Player : public testing::Test {
 protected:
  static void SetUpTestSuite() { probe = load_base(PROBE_LIBRARY); }

  void SetUp() override {
    audio_reset();
    resource_fail_clear();
    trace_clear();
    sound_available = 1;
    window_register("FS98MAIN", FS98_WINDOW);
    window_register("MSCFSMAIN", MSCFS_WINDOW);
  }
  void TearDown() override {
    audio_reset();
    resource_fail_clear();
    executable_set_name_for_test(nullptr);
    window_unregister("FS98MAIN");
    window_unregister("MSCFSMAIN");
    sound_available = 1;
  }

  // A gauge's device, made as at NOTIFY_INSTALL.
  SoundDevice installed_device() {
    SoundDevice device = nullptr;
    EXPECT_EQ(sound_create_device(FS98_WINDOW, &device), 1u);
    return device;
  }

  static inline uintptr_t probe = 0;
};

// ------------------------------------------------------------------------------------------------
// The simulator's window and the device
// ------------------------------------------------------------------------------------------------

TEST_F(Player, TheExecutablesNameTellsWhichWindowClassToLookFor) {
  struct Case {
    const char* executable;
    uintptr_t window;
  };
  const Case cases[] = {
      {"/opt/sim/fs98.exe", FS98_WINDOW},
      {"/opt/sim/abc2.exe", MSCFS_WINDOW},        // fourth character '2'
      {"/opt/sim/Cockpit.exe", MSCFS_WINDOW},     // first character 'C'
      {"/opt/sim/cockpit.exe", FS98_WINDOW},      // 'c' is not 'C'
      {"C:\\Sim\\xyz2.EXE", MSCFS_WINDOW},        // the drive letter is not the name
      {"C:\\Sim\\fs98.exe", FS98_WINDOW},
      {"/opt/sim.d/abc2", MSCFS_WINDOW},          // a dot in a folder is no extension
      {"/opt/sim/ab2", FS98_WINDOW},              // three characters: no fourth
      {"/opt/sim/ab.2x", FS98_WINDOW},            // the '2' is the extension's
      {"/opt/sim/C", MSCFS_WINDOW},
      {"", FS98_WINDOW},                          // no name at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    executable_set_name_for_test(c.executable);
    EXPECT_EQ(find_sim_window(), c.window);
  }
  // A deep install folder does not cut the name off the end of the path.
  const std::string deep = "/" + std::string(300, 'd') + "/abc2.exe";
  executable_set_name_for_test(deep.c_str());
  EXPECT_EQ(find_sim_window(), MSCFS_WINDOW) << "a 310-character path";
  window_unregister("FS98MAIN");
  executable_set_name_for_test("/opt/sim/fs98.exe");
  EXPECT_EQ(find_sim_window(), 0u);
}

TEST_F(Player, ADeviceIsMadeAndBoundOrNotMadeAtAll) {
  SoundDevice device = installed_device();
  EXPECT_NE(audio_device_serial(device), 0u);
  EXPECT_EQ(count_ops(TRACE_DEVICE_BIND), 1);

  // No simulator window: the device made for it is released, not dropped.
  SoundDevice unbound = reinterpret_cast<SoundDevice>(uintptr_t{77});
  EXPECT_EQ(sound_create_device(0, &unbound), 0u);
  EXPECT_EQ(unbound, nullptr);
  EXPECT_EQ(sound_available, 0);
  EXPECT_EQ(audio_live_objects().devices, 1u);

  // Device creation does not look at the flag; a failed creation sets it all the same.
  EXPECT_EQ(sound_create_device(FS98_WINDOW, &unbound), 1u);
  sound_available = 1;
  audio_fail_next(AUDIO_STEP_DEVICE_CREATE);
  EXPECT_EQ(sound_create_device(FS98_WINDOW, &unbound), 0u);
  EXPECT_EQ(unbound, nullptr);
  EXPECT_EQ(sound_available, 0);
}

// ------------------------------------------------------------------------------------------------
// Loading
// ------------------------------------------------------------------------------------------------

TEST_F(Player, EveryLayoutOfAWaveResourceLoadsAlike) {
  SoundDevice device = installed_device();
  SoundBuffer plain = nullptr;
  ASSERT_EQ(sound_load_wave(&device, &plain, 1, probe), 1103u);
  const std::string samples = buffer_bytes(plain);
  struct Case {
    const char* layout;
    uint16_t id;
  };
  const Case cases[] = {
      {"fmt, data", 1},
      {"LIST, fmt, data", 2},
      {"fmt, data, LIST", 3},
      {"odd LIST, 18-byte fmt, data", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    SoundBuffer buffer = nullptr;
    ASSERT_EQ(sound_load_wave(&device, &buffer, c.id, probe), 1103u);
    EXPECT_EQ(buffer_bytes(buffer), samples);
    const WaveFormat f = format_of(buffer);
    EXPECT_EQ(f.format_tag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samples_per_s, 11025u);
    EXPECT_EQ(f.bits_per_sample, 8);
    // A 16-byte "fmt " has no extra-size word: it reads as 0, not as the "da" of the next
    // chunk's id.
    EXPECT_EQ(f.extra_size, 0);
    uint32_t position = 1;
    ASSERT_EQ(audio_buffer_position(buffer, &position), AUDIO_OK);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(sound_is_playing(&buffer), 0u);
    // The trace knows the buffer by the resource it holds.
    EXPECT_EQ(trace_entries().back().buffer, audio_buffer_serial(buffer));
    EXPECT_EQ(trace_entries().back().resource, c.id);
  }
  SoundBuffer sixteen = nullptr;
  ASSERT_EQ(sound_load_wave(&device, &sixteen, 5, probe), 2206u);
  EXPECT_EQ(format_of(sixteen).bits_per_sample, 16);
  EXPECT_EQ(format_of(sixteen).samples_per_s, 22050u);
  EXPECT_EQ(sound_available, 1);
}

TEST_F(Player, EachFailingStepOfALoadSilencesTheModuleAndLeavesNoBuffer) {
  struct Case {
    const char* step;
    uint16_t id;
    std::function<void()> plan;
  };
  const Case cases[] = {
      {"no such id", MISSING_ID, [] {}},
      {"find", 1, [] { resource_fail_next(RESOURCE_STEP_FIND); }},
      {"load", 1, [] { resource_fail_next(RESOURCE_STEP_LOAD); }},
      {"lock", 1, [] { resource_fail_next(RESOURCE_STEP_LOCK); }},
      {"size", 1, [] { resource_fail_next(RESOURCE_STEP_SIZE); }},
      {"form AVI, not WAVE", 13, [] {}},
      {"no data chunk", 12, [] {}},
      {"data claims more than the resource holds", 10, [] {}},
      {"stereo: the buffer is refused", 11, [] {}},
      {"buffer creation", 1, [] { audio_fail_next(AUDIO_STEP_BUFFER_CREATE); }},
      {"buffer lock", 1, [] { audio_fail_next(AUDIO_STEP_BUFFER_LOCK); }},
      {"buffer unlock", 1, [] { audio_fail_next(AUDIO_STEP_BUFFER_UNLOCK); }},
      {"play position", 1, [] { audio_fail_next(AUDIO_STEP_BUFFER_POSITION); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SetUp();
    SoundDevice device = installed_device();
    c.plan();
    SoundBuffer buffer = reinterpret_cast<SoundBuffer>(uintptr_t{77});
    EXPECT_EQ(sound_load_wave(&device, &buffer, c.id, probe), 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(sound_available, 0);
    EXPECT_EQ(audio_live_objects().buffers, 0u);  // a buffer made on the way is released
    EXPECT_EQ(audio_live_objects().devices, 1u);
  }
}

// ------------------------------------------------------------------------------------------------
// Playing, status and volume
// ------------------------------------------------------------------------------------------------

TEST_F(Player, ASoundPlaysForItsLengthAtTheVolumeAsked) {
  SoundDevice device = installed_device();
  SoundBuffer callout = nullptr;
  ASSERT_EQ(sound_load_wave(&device, &callout, 1, probe), 1103u);
  EXPECT_EQ(sound_set_volume(&callout, -500), 1u);
  int32_t volume = 0;
  ASSERT_EQ(audio_buffer_volume(callout, &volume), AUDIO_OK);
  EXPECT_EQ(volume, -500);

  EXPECT_EQ(sound_is_playing(&callout), 0u);
  EXPECT_EQ(sound_play(&callout, 0), 1u);
  EXPECT_EQ(sound_is_playing(&callout), 1u);
  ASSERT_EQ(audio_clock_advance(0.09), AUDIO_OK);  // 1103 samples at 11025 Hz: 0.1 s
  EXPECT_EQ(sound_is_playing(&callout), 1u);
  ASSERT_EQ(audio_clock_advance(0.02), AUDIO_OK);
  EXPECT_EQ(sound_is_playing(&callout), 0u);
  EXPECT_EQ(count_ops(TRACE_END), 1);
  EXPECT_EQ(sound_available, 1);
}

TEST_F(Player, AFailedPlayStatusOrVolumeCallSilencesTheModuleAndReleasesItsBuffer) {
  struct Case {
    const char* call;
    std::function<uint32_t(SoundBuffer*)> run;
    std::function<void()> plan;
  };
  const Case cases[] = {
      {"play", [](SoundBuffer* b) { return sound_play(b, 0); },
       [] { audio_fail_next(AUDIO_STEP_BUFFER_PLAY); }},
      {"play with unknown flags", [](SoundBuffer* b) { return sound_play(b, 8); }, [] {}},
      {"status", [](SoundBuffer* b) { return sound_is_playing(b); },
       [] { audio_fail_next(AUDIO_STEP_BUFFER_STATUS); }},
      {"volume", [](SoundBuffer* b) { return sound_set_volume(b, -500); },
       [] { audio_fail_next(AUDIO_STEP_BUFFER_VOLUME); }},
      {"volume above 0", [](SoundBuffer* b) { return sound_set_volume(b, 100); }, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    SetUp();
    SoundDevice device = installed_device();
    SoundBuffer buffer = nullptr;
    ASSERT_NE(sound_load_wave(&device, &buffer, 1, probe), 0u);
    c.plan();
    EXPECT_EQ(c.run(&buffer), 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(sound_available, 0);
    EXPECT_EQ(audio_live_objects().buffers, 0u);
  }
}

// ------------------------------------------------------------------------------------------------
// The module-wide silence
// ------------------------------------------------------------------------------------------------

TEST_F(Player, AMissingWaveSilencesEverySoundOfTheModuleIncludingLoadedOnes) {
  // Two gauges: the first loaded its click, the second asks for a sound the module lacks.
  SoundDevice switch_device = installed_device();
  SoundBuffer click = nullptr;
  ASSERT_NE(sound_load_wave(&switch_device, &click, 1, probe), 0u);
  SoundDevice altimeter_device = installed_device();
  SoundBuffer callout = nullptr;
  EXPECT_EQ(sound_load_wave(&altimeter_device, &callout, MISSING_ID, probe), 0u);
  EXPECT_EQ(sound_available, 0);

  EXPECT_EQ(sound_play(&click, 0), 0u);
  uint32_t status = 1;
  ASSERT_EQ(audio_buffer_status(click, &status), AUDIO_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(sound_is_playing(&click), 0u);
  EXPECT_EQ(sound_set_volume(&click, -500), 0u);
  EXPECT_EQ(count_ops(TRACE_PLAY), 0);
  EXPECT_EQ(count_ops(TRACE_VOLUME), 0);

  // A later load does nothing and leaves its variable as it was; device creation still works.
  SoundBuffer untouched = click;
  EXPECT_EQ(sound_load_wave(&switch_device, &untouched, 1, probe), 0u);
  EXPECT_EQ(untouched, click);
  SoundDevice late = nullptr;
  EXPECT_EQ(sound_create_device(FS98_WINDOW, &late), 1u);
  EXPECT_EQ(sound_available, 0);

  // A variable that is none after the failure: play does nothing and reports 0.
  trace_clear();
  EXPECT_EQ(sound_play(&callout, 0), 0u);
  EXPECT_TRUE(trace_entries().empty());
}

TEST_F(Player, TakingGaugesDownReleasesEverythingEvenOnceTheModuleIsSilent) {
  SoundDevice device = installed_device();
  SoundBuffer click = nullptr;
  SoundBuffer chime = nullptr;
  ASSERT_NE(sound_load_wave(&device, &click, 1, probe), 0u);
  ASSERT_NE(sound_load_wave(&device, &chime, 5, probe), 0u);
  SoundDevice other = installed_device();
  SoundBuffer missing = nullptr;
  EXPECT_EQ(sound_load_wave(&other, &missing, MISSING_ID, probe), 0u);
  ASSERT_EQ(sound_available, 0);

  // NOTIFY_KILL of both gauges.
  sound_release_buffer(&click);
  sound_release_buffer(&chime);
  sound_release_device(&device);
  sound_release_buffer(&missing);  // none: nothing to do
  sound_release_device(&other);
  EXPECT_EQ(click, nullptr);
  EXPECT_EQ(chime, nullptr);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(audio_live_objects().devices, 0u);
  EXPECT_EQ(audio_live_objects().buffers, 0u);
  EXPECT_EQ(count_ops(TRACE_FAILURE), 0);  // every release found a live object

  // Releasing what is none does nothing at all.
  trace_clear();
  sound_release_buffer(&click);
  sound_release_device(&device);
  EXPECT_TRUE(trace_entries().empty());
}

// ------------------------------------------------------------------------------------------------
// The gauge libraries' recordings
// ------------------------------------------------------------------------------------------------

TEST_F(Player, EveryRecordingOfTheGaugeLibrariesLoadsInItsFormat) {
  struct Case {
    const char* library;
    uint16_t id;
    uint16_t bits;
    uint32_t rate_hz;
  };
  const Case cases[] = {
      {"Orvik_Instr", 80, 16, 22050},    // switch click
      {"Orvik_Instr", 90, 8, 11025},     // 2 500 ft
      {"Orvik_Instr", 100, 8, 11025},    // 1 000 ft
      {"Orvik_Instr", 110, 8, 11025},    // 500
      {"Orvik_Instr", 120, 8, 11025},    // 400
      {"Orvik_Instr", 130, 8, 11025},    // 300
      {"Orvik_Instr", 140, 8, 11025},    // 200
      {"Orvik_Instr", 150, 8, 11025},    // 100
      {"Orvik_Instr", 160, 8, 11025},    // 50
      {"Orvik_Instr", 170, 8, 11025},    // 40
      {"Orvik_Instr", 180, 8, 11025},    // 30
      {"Orvik_Instr", 190, 8, 11025},    // 20
      {"Orvik_Instr", 200, 8, 11025},    // 10
      {"Orvik_Instr", 210, 8, 11025},    // decision height
      {"Orvik_Instr", 2450, 8, 22050},   // parking brake
      {"Orvik_Engine", 430, 16, 22050},  // switch click
      {"Orvik_Engine", 490, 16, 11025},  // cabin-sign chime
      {"Orvik_Engine", 1000, 8, 22050},  // parking brake, loaded by nothing
  };
  SoundDevice device = installed_device();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + std::to_string(c.id));
    const uintptr_t module =
        load_base((std::filesystem::path(ORVIK_PLUGIN_DIR) / c.library).string() + ".so");
    SoundBuffer buffer = nullptr;
    EXPECT_NE(sound_load_wave(&device, &buffer, c.id, module), 0u) << audio_last_error();
    ASSERT_EQ(sound_available, 1);
    const WaveFormat f = format_of(buffer);
    EXPECT_EQ(f.bits_per_sample, c.bits);
    EXPECT_EQ(f.samples_per_s, c.rate_hz);
    EXPECT_EQ(f.channels, 1);
  }
}

}  // namespace
