// The sound device: devices bound to a window, buffers made from descriptions, locking, play
// and status over the update clock, volume, the mixed output as the WAV sink writes it, the
// other sinks, the trace, and planned failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound_device.h"
#include "platform/trace.h"

namespace {

// The length of one output frame in seconds. The tests advance the clock in multiples of it so
// that they can stop exactly one frame before a buffer ends.
constexpr double FRAME_S = 1.0 / AUDIO_OUTPUT_RATE_HZ;

// The process id keeps test processes that run side by side from sharing a file.
std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("orvik_sound_" + std::to_string(getpid()) + "_" + name);
}

// A mono PCM format whose derived fields agree with each other. For 16 bits at 22050 Hz the block
// alignment is 2 and the byte rate 44100.
WaveFormat pcm(uint16_t bits, uint32_t rate) {
  const auto align = static_cast<uint16_t>(bits / 8);
  return {WAVE_FORMAT_PCM, 1, rate, rate * align, align, bits, 0};
}

// The description keeps a pointer to the format passed in, so that format must outlive it. Passing
// a temporary, as in describe(pcm(8, 11025), 100), would leave the pointer dangling once the
// statement ends.
AudioBufferDesc describe(const WaveFormat& format, uint32_t bytes,
                         uint32_t flags = AUDIO_BUFFER_CTRL_VOLUME) {
  return {AUDIO_BUFFER_DESC_SIZE, flags, bytes, 0, &format, {}};
}

// The 16-bit samples of a WAV sink file, after checking that its header matches its length.
std::vector<int16_t> wav_samples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_GE(bytes.size(), 44u);
  // The expectation above does not stop the function, and an ASSERT cannot be used in a function
  // that returns a value. Without this return the reads below would run past a short file, and the
  // size minus 44 would wrap around.
  if (bytes.size() < 44) return {};
  // Copies the four bytes instead of casting the pointer, which avoids alignment trouble. The
  // value is read in the host's byte order, so the checks hold on a little-endian machine.
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes and the data size all 44 of the header. Checking
  // both against the real length catches a header that was not brought up to date after samples
  // were added.
  EXPECT_EQ(word(4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(word(24), AUDIO_OUTPUT_RATE_HZ);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(word(40), bytes.size() - 44);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// The sound device, the clock and the trace are reached through free functions and are shared by
// the whole process. The fixture therefore puts them into a known state before each test and again
// after it.
class Mixer : public testing::Test {
 protected:
  // The trace is cleared last, so nothing that the reset or the choice of sink may record comes
  // before a test's own entries. Several tests compare the trace from its first entry on.
  void SetUp() override {
    audio_reset();
    audio_select_sink("none");
    trace_clear();
  }
  // Choosing another sink ends the WAV file, so this comes before the files are removed. The null
  // library undoes the made-up name that one test sets.
  void TearDown() override {
    audio_reset();
    audio_select_sink("none");
    audio_set_live_library(nullptr);
    for (const auto& path : files) std::filesystem::remove(path);
  }

  // The window only has to be non-zero for the bind to be accepted. Failures are reported with
  // EXPECT because the helper returns a value.
  AudioDevice* bound_device() {
    AudioDevice* device = nullptr;
    EXPECT_EQ(audio_device_create(&device), AUDIO_OK);
    EXPECT_EQ(audio_device_bind(device, 0x1234, AUDIO_LEVEL_NORMAL), AUDIO_OK);
    return device;
  }

  // A buffer holding `bytes` as they would lie in a WAVE file's data chunk.
  AudioBuffer* buffer_of(AudioDevice* device, const WaveFormat& format, const void* bytes,
                         uint32_t size) {
    const AudioBufferDesc desc = describe(format, size);
    AudioBuffer* buffer = nullptr;
    EXPECT_EQ(audio_buffer_create(device, &desc, &buffer), AUDIO_OK) << audio_last_error();
    void* part1 = nullptr;
    uint32_t bytes1 = 0;
    // A lock of the whole buffer from offset 0 cannot wrap, so there is no second part and null
    // may be passed for it. The copy then uses the length that the lock gave back.
    EXPECT_EQ(audio_buffer_lock(buffer, 0, size, &part1, &bytes1, nullptr, nullptr, 0), AUDIO_OK);
    std::memcpy(part1, bytes, bytes1);
    EXPECT_EQ(audio_buffer_unlock(buffer, part1, bytes1, nullptr, 0), AUDIO_OK);
    return buffer;
  }

  AudioBuffer* buffer16(AudioDevice* device, uint32_t rate, const std::vector<int16_t>& samples) {
    return buffer_of(device, pcm(16, rate), samples.data(),
                     static_cast<uint32_t>(samples.size() * 2));
  }

  // 8-bit PCM is unsigned with silence at 128, so 200 is a level of +72 and not a large negative
  // one.
  AudioBuffer* buffer8(AudioDevice* device, uint32_t rate, const std::vector<uint8_t>& samples) {
    return buffer_of(device, pcm(8, rate), samples.data(), static_cast<uint32_t>(samples.size()));
  }

  std::filesystem::path wav_sink(const std::string& name) {
    // The path is noted before the sink is opened, so the file is removed afterwards even if a
    // later check in the test fails.
    files.push_back(scratch(name));
    EXPECT_EQ(audio_select_sink(("wav:" + files.back().string()).c_str()), AUDIO_OK);
    return files.back();
  }

  static uint32_t status_of(AudioBuffer* buffer) {
    // A starting value that no test expects. If the call returned OK without writing a status, it
    // would not pass for the 0 of a stopped buffer.
    uint32_t status = 0xdead;
    EXPECT_EQ(audio_buffer_status(buffer, &status), AUDIO_OK);
    return status;
  }

  static std::vector<TraceOp> traced_ops() {
    std::vector<TraceOp> ops;
    for (const TraceEntry& e : trace_entries()) ops.push_back(e.op);
    return ops;
  }

  std::vector<std::filesystem::path> files;
};

// ------------------------------------------------------------------------------------------------
// Devices and buffers
// ------------------------------------------------------------------------------------------------

TEST_F(Mixer, ADeviceMakesBuffersOnlyOnceBoundToAWindow) {
  AudioDevice* device = nullptr;
  ASSERT_EQ(audio_device_create(&device), AUDIO_OK);
  const WaveFormat format = pcm(8, 11025);
  const AudioBufferDesc desc = describe(format, 100);
  // Starts as a non-null pointer so that the null check below proves that a failed creation clears
  // the output.
  AudioBuffer* buffer = reinterpret_cast<AudioBuffer*>(1);
  EXPECT_EQ(audio_buffer_create(device, &desc, &buffer), AUDIO_ERR_NOT_BOUND);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(audio_device_bind(device, 0, AUDIO_LEVEL_NORMAL), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_device_bind(device, 0x1234, 7), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_device_bind(device, 0x1234, AUDIO_LEVEL_NORMAL), AUDIO_OK);
  EXPECT_EQ(audio_buffer_create(device, &desc, &buffer), AUDIO_OK);
  EXPECT_NE(audio_buffer_serial(buffer), 0u);

  // The three failures are the creation before the bind, the bind to window 0 and the bind with
  // level 7, in that order. Index 2, used below, is thus the bind to window 0. A refused bind
  // leaves the device usable, as the good bind after it shows.
  EXPECT_EQ(traced_ops(), (std::vector<TraceOp>{TRACE_DEVICE_CREATE, TRACE_FAILURE,
                                                TRACE_FAILURE, TRACE_FAILURE, TRACE_DEVICE_BIND,
                                                TRACE_BUFFER_CREATE}));
  const TraceEntry& created = trace_entries().back();
  EXPECT_EQ(created.module, "platform_sound");  // the executable that asked
  EXPECT_EQ(created.device, audio_device_serial(device));
  EXPECT_EQ(created.value, 100);
  EXPECT_EQ(created.detail, "8-bit 1-channel 11025 Hz");
  // Window 0 is what the sound player passes when it found no simulator main window: the trace
  // says so in the words the Windows platform writes to the debug output.
  EXPECT_EQ(trace_entries()[2].detail, AUDIO_NO_WINDOW_TEXT);
}

TEST_F(Mixer, BufferDescriptionsAreCheckedFieldByField) {
  AudioDevice* device = bound_device();
  struct Case {
    const char* name;
    // Changes one thing in a description and format that are otherwise valid, so that a refusal
    // can only come from that change.
    std::function<void(AudioBufferDesc&, WaveFormat&)> change;
    int32_t result;
    const char* names;  // a word the error must contain
  };
  const Case cases[] = {
      {"8-bit 11025 Hz", [](AudioBufferDesc&, WaveFormat&) {}, AUDIO_OK, ""},
      {"16-bit 22050 Hz", [](AudioBufferDesc&, WaveFormat& f) { f = pcm(16, 22050); }, AUDIO_OK,
       ""},
      {"16-bit 8000 Hz", [](AudioBufferDesc&, WaveFormat& f) { f = pcm(16, 8000); }, AUDIO_OK, ""},
      {"8-bit 48000 Hz", [](AudioBufferDesc&, WaveFormat& f) { f = pcm(8, 48000); }, AUDIO_OK, ""},
      {"the sound player's flags",
       [](AudioBufferDesc& d, WaveFormat&) { d.flags = 0x80E0; }, AUDIO_OK, ""},
      {"description size", [](AudioBufferDesc& d, WaveFormat&) { d.size = 40; },
       AUDIO_ERR_INVALID, "size 40"},
      {"unknown flag", [](AudioBufferDesc& d, WaveFormat&) { d.flags |= 0x10; },
       AUDIO_ERR_INVALID, "0x10"},
      {"reserved", [](AudioBufferDesc& d, WaveFormat&) { d.reserved = 1; }, AUDIO_ERR_INVALID,
       "reserved"},
      {"no format", [](AudioBufferDesc& d, WaveFormat&) { d.format = nullptr; },
       AUDIO_ERR_INVALID, "format"},
      {"not PCM", [](AudioBufferDesc&, WaveFormat& f) { f.format_tag = 3; },
       AUDIO_ERR_BAD_FORMAT, "tag 3"},
      {"stereo", [](AudioBufferDesc&, WaveFormat& f) { f.channels = 2; }, AUDIO_ERR_BAD_FORMAT,
       "2 channels"},
      {"12-bit", [](AudioBufferDesc&, WaveFormat& f) { f.bits_per_sample = 12; },
       AUDIO_ERR_BAD_FORMAT, "12 bits"},
      {"no bits (a cut-short format)", [](AudioBufferDesc&, WaveFormat& f) {
         // Only the bit count is cleared and the block alignment stays 1, so the message must name
         // the bits.
         f.bits_per_sample = 0;
       }, AUDIO_ERR_BAD_FORMAT, "0 bits"},
      {"rate too low", [](AudioBufferDesc&, WaveFormat& f) { f = pcm(8, 500); },
       AUDIO_ERR_BAD_FORMAT, "500 Hz"},
      {"rate too high", [](AudioBufferDesc&, WaveFormat& f) { f = pcm(8, 200000); },
       AUDIO_ERR_BAD_FORMAT, "200000 Hz"},
      {"block alignment", [](AudioBufferDesc&, WaveFormat& f) { f.block_align = 2; },
       AUDIO_ERR_BAD_FORMAT, "alignment 2"},
      {"no bytes", [](AudioBufferDesc& d, WaveFormat&) { d.buffer_bytes = 0; },
       AUDIO_ERR_BAD_FORMAT, "bytes 0"},
      {"half a 16-bit sample", [](AudioBufferDesc& d, WaveFormat& f) {
         // A whole 16-bit format comes first, so that only the length is wrong: 101 bytes hold 50
         // samples and half of another.
         f = pcm(16, 22050);
         d.buffer_bytes = 101;
       }, AUDIO_ERR_BAD_FORMAT, "bytes 101"},
      {"too many bytes", [](AudioBufferDesc& d, WaveFormat&) { d.buffer_bytes = 0x10000000; },
       AUDIO_ERR_BAD_FORMAT, "bytes 268435456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no change carries over. The description points at this very
    // object, which is why a lambda that assigns to the format also changes what the description
    // refers to.
    WaveFormat format = pcm(8, 11025);
    AudioBufferDesc desc = describe(format, 100);
    c.change(desc, format);
    AudioBuffer* buffer = nullptr;
    EXPECT_EQ(audio_buffer_create(device, &desc, &buffer), c.result) << audio_last_error();
    // The output pointer and the result have to agree: a buffer on success, null on each kind of
    // failure.
    EXPECT_EQ(buffer != nullptr, c.result == AUDIO_OK);
    if (c.result != AUDIO_OK) {
      EXPECT_NE(std::string(audio_last_error()).find(c.names), std::string::npos)
          << audio_last_error();
    }
  }
}

TEST_F(Mixer, LockHandsOutTheSpanAskedForAndWrapsPastTheEnd) {
  AudioDevice* device = bound_device();
  AudioBuffer* buffer = buffer8(device, 11025, {1, 2, 3, 4, 5, 6, 7, 8});
  void *part1, *part2;
  uint32_t bytes1, bytes2;

  // Four bytes from offset 6 of an 8-byte buffer: the first part is bytes 6 and 7, holding 7 and
  // 8, and the second part wraps to bytes 0 and 1, holding 1 and 2.
  ASSERT_EQ(audio_buffer_lock(buffer, 6, 4, &part1, &bytes1, &part2, &bytes2, 0), AUDIO_OK);
  EXPECT_EQ(bytes1, 2u);
  EXPECT_EQ(static_cast<uint8_t*>(part1)[0], 7);
  EXPECT_EQ(bytes2, 2u);
  EXPECT_EQ(static_cast<uint8_t*>(part2)[0], 1);
  // Separate pointers, so that the refused lock cannot overwrite the two that the unlock still
  // needs. The lengths are shared, which is why the unlocks below spell out 2.
  void *again1, *again2;
  EXPECT_EQ(audio_buffer_lock(buffer, 0, 1, &again1, &bytes1, &again2, &bytes2, 0),
            AUDIO_ERR_LOCKED);
  // The parts must come back in the order they were handed out. The refusal leaves the lock in
  // place, so the correct unlock on the next line still succeeds, and a second one finds nothing
  // locked.
  EXPECT_EQ(audio_buffer_unlock(buffer, part2, 2, part1, 2), AUDIO_ERR_LOCKED);
  EXPECT_EQ(audio_buffer_unlock(buffer, part1, 2, part2, 2), AUDIO_OK);
  EXPECT_EQ(audio_buffer_unlock(buffer, part1, 2, part2, 2), AUDIO_ERR_LOCKED);

  struct Case {
    const char* name;
    uint32_t offset, bytes;
    bool second_part;
    int32_t result;
  };
  // Valid offsets are 0 to 7, so 8 is refused even for one byte. The last case needs 2 bytes from
  // the start of the buffer but gives no pointer for them, and it is refused rather than cut to
  // the 2 that fit.
  const Case cases[] = {
      {"whole", 0, 8, false, AUDIO_OK},
      {"offset at the end", 8, 1, true, AUDIO_ERR_INVALID},
      {"more than the buffer", 0, 9, true, AUDIO_ERR_INVALID},
      {"nothing", 0, 0, true, AUDIO_ERR_INVALID},
      {"wrap with nowhere for the rest", 6, 4, false, AUDIO_ERR_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t result =
        c.second_part ? audio_buffer_lock(buffer, c.offset, c.bytes, &part1, &bytes1, &part2,
                                          &bytes2, 0)
                      : audio_buffer_lock(buffer, c.offset, c.bytes, &part1, &bytes1, nullptr,
                                          nullptr, 0);
    EXPECT_EQ(result, c.result);
    if (result == AUDIO_OK) {
      // Frees the buffer for the next case. The refused cases need nothing of the kind, as the
      // lock after the loop shows by succeeding.
      EXPECT_EQ(audio_buffer_unlock(buffer, part1, bytes1, nullptr, 0), AUDIO_OK);
    }
  }
  // With this flag the offset and length are ignored: 5 and 0 would otherwise ask for no bytes and
  // be refused. The part begins at the start of the buffer, so all 8 bytes fit and the second
  // pointer is set to null.
  ASSERT_EQ(audio_buffer_lock(buffer, 5, 0, &part1, &bytes1, &part2, &bytes2,
                              AUDIO_LOCK_ENTIRE_BUFFER),
            AUDIO_OK);
  EXPECT_EQ(bytes1, 8u);
  EXPECT_EQ(part2, nullptr);
}

TEST_F(Mixer, ReleasedAndMadeUpHandlesAreRefused) {
  AudioDevice* device = bound_device();
  AudioDevice* other = bound_device();
  AudioBuffer* first = buffer8(device, 11025, {128, 128});
  AudioBuffer* second = buffer8(device, 11025, {128, 128});
  AudioBuffer* kept = buffer8(other, 11025, {128, 128});
  // The count runs over all devices: two buffers on the first and one on the other.
  EXPECT_EQ(audio_live_objects().buffers, 3u);

  EXPECT_EQ(audio_buffer_release(first), AUDIO_OK);
  // A released handle is answered with an error, not with a crash, which means that it has to be
  // looked up before anything is read through it. The made-up address 0xdeadbeef below depends on
  // the same rule.
  EXPECT_EQ(audio_buffer_release(first), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_buffer_play(first, 0), AUDIO_ERR_INVALID);
  // A device takes its remaining buffers with it.
  EXPECT_EQ(audio_device_release(device), AUDIO_OK);
  EXPECT_EQ(audio_buffer_play(second, 0), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_device_release(device), AUDIO_ERR_INVALID);
  // What is left is the other device and its one buffer, which still plays.
  EXPECT_EQ(audio_live_objects().devices, 1u);
  EXPECT_EQ(audio_live_objects().buffers, 1u);
  EXPECT_EQ(audio_buffer_play(kept, 0), AUDIO_OK);

  // A buffer is no device, and numbers nobody was given are nothing.
  EXPECT_EQ(audio_device_bind(reinterpret_cast<AudioDevice*>(kept), 1, 1), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_buffer_play(reinterpret_cast<AudioBuffer*>(other), 0), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_buffer_play(reinterpret_cast<AudioBuffer*>(uintptr_t{0xdeadbeef}), 0),
            AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_buffer_play(nullptr, 0), AUDIO_ERR_INVALID);

  int released_with_device = 0;
  for (const TraceEntry& e : trace_entries())
    if (e.op == TRACE_BUFFER_RELEASE && e.detail == "with its device") ++released_with_device;
  // Only the second buffer counts. The first was released by hand before its device, and the third
  // belongs to a device that is still alive.
  EXPECT_EQ(released_with_device, 1);
}

// ------------------------------------------------------------------------------------------------
// Play, status and the clock
// ------------------------------------------------------------------------------------------------

TEST_F(Mixer, ABufferPlayedOncePlaysForAsLongAsItsSamplesLast) {
  AudioDevice* device = bound_device();
  // 1102 samples at 11025 Hz: 4408 output frames.
  AudioBuffer* buffer = buffer8(device, 11025, std::vector<uint8_t>(1102, 200));
  EXPECT_EQ(status_of(buffer), 0u);
  const double started_s = audio_clock_s();
  ASSERT_EQ(audio_buffer_play(buffer, 0), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), AUDIO_STATUS_PLAYING);

  // Stops one frame short of the end. Frame 4407 at 4 frames a sample is sample 1101.75, which
  // counts as 1101, and 8-bit mono has one byte a sample, so the byte position is also 1101.
  ASSERT_EQ(audio_clock_advance(4407 * FRAME_S), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), AUDIO_STATUS_PLAYING);
  uint32_t position = 0;
  ASSERT_EQ(audio_buffer_position(buffer, &position), AUDIO_OK);
  EXPECT_EQ(position, 1101u);

  // The last frame ends the buffer: it stops by itself and its position goes back to 0, ready for
  // another play.
  ASSERT_EQ(audio_clock_advance(FRAME_S), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), 0u);
  ASSERT_EQ(audio_buffer_position(buffer, &position), AUDIO_OK);
  EXPECT_EQ(position, 0u);

  const TraceEntry& ended = trace_entries().back();
  EXPECT_EQ(ended.op, TRACE_END);
  EXPECT_EQ(ended.buffer, audio_buffer_serial(buffer));
  // The entry carries the time at which the sound ran out, 4408 frames after the play. The
  // tolerance covers only rounding in the floating-point sums.
  EXPECT_NEAR(ended.time_s, started_s + 4408 * FRAME_S, 1e-9);

  // Played again, it starts over.
  ASSERT_EQ(audio_buffer_play(buffer, 0), AUDIO_OK);
  // Still playing after 4407 frames shows that the second play began at the first sample.
  ASSERT_EQ(audio_clock_advance(4407 * FRAME_S), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), AUDIO_STATUS_PLAYING);
}

TEST_F(Mixer, PlayOnAPlayingBufferGoesOnFromWhereItIs) {
  AudioDevice* device = bound_device();
  AudioBuffer* buffer = buffer16(device, 44100, std::vector<int16_t>(1000, 100));
  ASSERT_EQ(audio_buffer_play(buffer, 0), AUDIO_OK);
  ASSERT_EQ(audio_clock_advance(600 * FRAME_S), AUDIO_OK);
  // Playing again does not rewind. After 600 frames of 2-byte samples the position is still 1200,
  // and 400 frames remain; a restart would have left 1000.
  ASSERT_EQ(audio_buffer_play(buffer, 0), AUDIO_OK);
  uint32_t position = 0;
  ASSERT_EQ(audio_buffer_position(buffer, &position), AUDIO_OK);
  EXPECT_EQ(position, 1200u);
  // 399 of the remaining 400 frames, so the single frame after them is the one that ends the
  // buffer.
  ASSERT_EQ(audio_clock_advance(399 * FRAME_S), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), AUDIO_STATUS_PLAYING);
  ASSERT_EQ(audio_clock_advance(FRAME_S), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), 0u);
}

TEST_F(Mixer, ALoopingBufferPlaysUntilStoppedAndStopKeepsThePosition) {
  AudioDevice* device = bound_device();
  AudioBuffer* buffer = buffer16(device, 22050, std::vector<int16_t>(100, 100));  // 200 frames
  ASSERT_EQ(audio_buffer_play(buffer, AUDIO_PLAY_LOOPING), AUDIO_OK);
  ASSERT_EQ(audio_clock_advance(1050 * FRAME_S), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING);
  ASSERT_EQ(audio_buffer_stop(buffer), AUDIO_OK);
  EXPECT_EQ(status_of(buffer), 0u);
  uint32_t position = 0;
  ASSERT_EQ(audio_buffer_position(buffer, &position), AUDIO_OK);
  EXPECT_EQ(position, 50u);  // 1050 frames = 5 loops and 25 samples of 2 bytes
  // Flag bits other than looping are refused.
  EXPECT_EQ(audio_buffer_play(buffer, 2), AUDIO_ERR_INVALID);

  EXPECT_EQ(audio_buffer_set_position(buffer, 10), AUDIO_OK);
  ASSERT_EQ(audio_buffer_position(buffer, &position), AUDIO_OK);
  EXPECT_EQ(position, 10u);
  // The buffer is 200 bytes long, so 200 is the first position outside it.
  EXPECT_EQ(audio_buffer_set_position(buffer, 200), AUDIO_ERR_INVALID);
}

TEST_F(Mixer, TheClockAdvancesOnlyByFiniteNonNegativeSpans) {
  const uint64_t before = audio_clock_frames();
  // 86401 seconds is finite and positive but refused all the same, so a single advance has an
  // upper bound too. It keeps huge values such as 1e300 away from the conversion to whole frames.
  for (double bad : {-1.0, std::nan(""), 1e300, 86401.0})
    EXPECT_EQ(audio_clock_advance(bad), AUDIO_ERR_INVALID) << bad;
  // A refused advance does not move the clock at all.
  EXPECT_EQ(audio_clock_frames(), before);
  audio_update_tick(1);
  // 44100 frames a second divided by 18 updates a second is 2450.
  EXPECT_EQ(audio_clock_frames(), before + 2450);  // one 18 Hz update
  audio_update_restart();
}

// ------------------------------------------------------------------------------------------------
// The mixed output
// ------------------------------------------------------------------------------------------------

TEST_F(Mixer, TheWavSinkHoldsTheSumOfThePlayingBuffersResampledAndClipped) {
  // Chosen before the clock first moves, so the file holds every frame from the first advance on.
  const auto path = wav_sink("mix.wav");
  AudioDevice* device = bound_device();
  AudioBuffer* at_output_rate = buffer16(device, 44100, {1000, -2000, 3000, 32000});
  // 8-bit at half the output rate: +10 and -20 steps of 256, a midpoint between them.
  AudioBuffer* half_rate = buffer8(device, 22050, {138, 108});
  AudioBuffer* loud = buffer16(device, 44100, {30000, -30000});
  AudioBuffer* loud_too = buffer16(device, 44100, {30000, -30000});
  AudioBuffer* quieter = buffer16(device, 44100, {10000, 10000});
  // Volume is in hundredths of a decibel, so -600 is -6 dB, a factor of 10^(-0.3) or about 0.501.
  ASSERT_EQ(audio_buffer_set_volume(quieter, -600), AUDIO_OK);
  AudioBuffer* silenced = buffer16(device, 44100, {10000});
  ASSERT_EQ(audio_buffer_set_volume(silenced, AUDIO_VOLUME_MIN), AUDIO_OK);

  ASSERT_EQ(audio_clock_advance(2 * FRAME_S), AUDIO_OK);  // silence before anything plays
  for (AudioBuffer* b : {at_output_rate, half_rate}) ASSERT_EQ(audio_buffer_play(b, 0), 0);
  // Both buffers last 4 frames: four samples at the output rate, or two at half of it. The other 2
  // frames of this advance are silence.
  ASSERT_EQ(audio_clock_advance(6 * FRAME_S), AUDIO_OK);
  for (AudioBuffer* b : {loud, loud_too}) ASSERT_EQ(audio_buffer_play(b, 0), 0);
  // The sums are 60000 and -60000, which must be held at the limits of 16 bits. Wrapped around
  // instead, they would come out as -5536 and 5536.
  ASSERT_EQ(audio_clock_advance(2 * FRAME_S), AUDIO_OK);
  // The silenced buffer plays together with the quieter one. The result is exactly the quieter
  // one's level, so the silenced buffer adds nothing, not even a rounding step.
  for (AudioBuffer* b : {quieter, silenced}) ASSERT_EQ(audio_buffer_play(b, 0), 0);
  ASSERT_EQ(audio_clock_advance(2 * FRAME_S), AUDIO_OK);

  const int16_t q = static_cast<int16_t>(std::lround(10000 * std::pow(10.0, -600 / 2000.0)));
  EXPECT_EQ(q, 5012);
  // The 8-bit buffer gives (138 - 128) * 256 = 2560 and (108 - 128) * 256 = -5120. Between them
  // lies the midpoint -1280, and the last sample is held for its second frame because none follows
  // it: 2560, -1280, -5120, -5120. These are added to the four samples of the other buffer.
  EXPECT_EQ(wav_samples(path), (std::vector<int16_t>{
                                   0, 0,                                   // nothing playing
                                   1000 + 2560, -2000 - 1280, 3000 - 5120, 32000 - 5120, 0, 0,
                                   32767, -32768,                          // clipped
                                   q, q,                                   // -6 dB
                               }));
}

TEST_F(Mixer, TheWavSinkIsAValidFileAfterEveryUpdate) {
  const auto path = wav_sink("updates.wav");
  for (uint64_t update = 1; update <= 3; ++update) {
    audio_update_tick(update);
    // The file is read while the sink is still open, so each update has to leave both the samples
    // and the sizes in the header complete on disk.
    EXPECT_EQ(wav_samples(path).size(), 2450 * update);
  }
  audio_update_restart();
  // Another sink ends the file where it is.
  ASSERT_EQ(audio_select_sink("none"), AUDIO_OK);
  audio_update_tick(4);
  audio_update_restart();
  // The fourth update ran with no file attached, so the length stays at three updates, or 7350
  // samples.
  EXPECT_EQ(wav_samples(path).size(), 2450u * 3);
}

TEST_F(Mixer, SinksThatCannotOpenLeaveTheOutputGoingNowhere) {
  struct Case {
    const char* sink;
    int32_t result;
    // Part of the error text, which must name either the accepted forms or the path that failed.
    const char* why;
  };
  const Case cases[] = {
      {"speaker", AUDIO_ERR_INVALID, "is not none, wav:<path> or live"},
      {"wav:", AUDIO_ERR_INVALID, "is not none"},
      {"wav:/nonexistent-folder/out.wav", AUDIO_ERR_INVALID, "/nonexistent-folder/out.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sink);
    EXPECT_EQ(audio_select_sink(c.sink), c.result);
    // A failed choice reports "none" as the sink, not the name that was asked for.
    EXPECT_STREQ(audio_sink(), "none");
    EXPECT_NE(std::string(audio_last_error()).find(c.why), std::string::npos)
        << audio_last_error();
  }
  EXPECT_EQ(audio_select_sink(nullptr), AUDIO_ERR_INVALID);

  // No sound output on this machine: one message, however often it is asked for.
  audio_set_live_library("libasound-not-here.so.2");
  testing::internal::CaptureStderr();
  EXPECT_EQ(audio_select_sink("live"), AUDIO_ERR_NO_DRIVER);
  EXPECT_EQ(audio_select_sink("live"), AUDIO_ERR_NO_DRIVER);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(audio_sink(), "none");
  EXPECT_NE(said.find("no live sound output"), std::string::npos) << said;
  EXPECT_NE(said.find("libasound-not-here.so.2"), std::string::npos) << said;
  // The first newline is also the last character, so exactly one line was printed for the two
  // attempts.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  // Devices still work; their output goes nowhere.
  AudioDevice* device = bound_device();
  EXPECT_NE(audio_device_serial(device), 0u);
}

// ------------------------------------------------------------------------------------------------
// Trace and planned failures
// ------------------------------------------------------------------------------------------------

TEST_F(Mixer, TraceEntriesCarryTheUpdateTheyHappenedInAndTheClock) {
  // Starts the update count afresh, so the entries recorded before the first tick belong to update
  // 1, whatever ran earlier in the process.
  audio_update_restart();
  const double start_s = audio_clock_s();
  AudioDevice* device = bound_device();
  AudioBuffer* buffer = buffer8(device, 11025, {200, 200});
  ASSERT_EQ(audio_buffer_name(buffer, 150), AUDIO_OK);
  audio_update_tick(1);
  audio_update_tick(2);
  // Entries belong to the update that is in progress. Ticks 1 and 2 are finished, so what happens
  // now counts as update 3, while the clock reads 2/18 s after the start.
  ASSERT_EQ(audio_buffer_play(buffer, 0), AUDIO_OK);  // during update 3
  ASSERT_EQ(audio_buffer_set_volume(buffer, -500), AUDIO_OK);
  audio_update_tick(3);
  audio_update_restart();

  const std::vector<TraceEntry>& trace = trace_entries();
  // The number and order matter because the checks use fixed indexes: the play is entry 4, the
  // volume change entry 5 and the end entry 6.
  ASSERT_EQ(trace.size(), 7u);
  EXPECT_EQ(trace[0].update, 1u);  // before the first update
  const TraceEntry& play = trace[4];
  EXPECT_EQ(play.op, TRACE_PLAY);
  EXPECT_EQ(play.update, 3u);
  EXPECT_NEAR(play.time_s, start_s + 2 * AUDIO_DEFAULT_UPDATE_S, 1e-9);
  EXPECT_EQ(play.resource, 150u);
  EXPECT_EQ(trace[6].op, TRACE_END);
  EXPECT_EQ(trace[6].update, 3u);
  // Two samples at 11025 Hz last 8 output frames, far less than the 2450 of an update, so the end
  // falls within update 3. Its time is that of the exact frame, not of the tick that found it.
  EXPECT_NEAR(trace[6].time_s, play.time_s + 8 * FRAME_S, 1e-9);

  char expected[160];
  // The serial numbers and the time are taken from the entries, because they depend on what was
  // created and played before. The wording and order of the line are fixed here.
  std::snprintf(expected, sizeof expected,
                "update 3 t=%.6f platform_sound volume device %u buffer %u resource 150 value -500",
                play.time_s, trace[5].device, trace[5].buffer);
  EXPECT_EQ(trace_line(trace[5]), expected);
}

TEST_F(Mixer, TestsCanMakeAnyStepFailOnce) {
  AudioDevice* device = nullptr;
  // A planned failure is used up by the call it hits, so the same creation succeeds the second
  // time.
  audio_fail_next(AUDIO_STEP_DEVICE_CREATE);
  EXPECT_EQ(audio_device_create(&device), AUDIO_ERR_NO_DRIVER);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(trace_entries().back().op, TRACE_FAILURE);
  EXPECT_NE(trace_entries().back().detail.find("planned by a test"), std::string::npos);
  EXPECT_EQ(audio_device_create(&device), AUDIO_OK);

  // The second argument is the number of calls to let through first: with 1, the first bind works,
  // the second fails and the third works again.
  audio_fail_next(AUDIO_STEP_DEVICE_BIND, 1);  // the second bind fails
  EXPECT_EQ(audio_device_bind(device, 1, AUDIO_LEVEL_NORMAL), AUDIO_OK);
  EXPECT_EQ(audio_device_bind(device, 1, AUDIO_LEVEL_NORMAL), AUDIO_ERR_INVALID);
  EXPECT_EQ(audio_device_bind(device, 1, AUDIO_LEVEL_NORMAL), AUDIO_OK);

  AudioBuffer* buffer = buffer8(device, 11025, {1, 2});
  // The lambdas capture by reference and make a valid call each time, so the one failure comes
  // from the plan alone.
  const struct {
    AudioStep step;
    std::function<int32_t()> call;
  } steps[] = {
      {AUDIO_STEP_BUFFER_PLAY, [&] { return audio_buffer_play(buffer, 0); }},
      {AUDIO_STEP_BUFFER_STATUS, [&] {
         uint32_t status;
         return audio_buffer_status(buffer, &status);
       }},
      {AUDIO_STEP_BUFFER_VOLUME, [&] { return audio_buffer_set_volume(buffer, -100); }},
      {AUDIO_STEP_BUFFER_POSITION, [&] { return audio_buffer_set_position(buffer, 0); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    audio_fail_next(s.step);
    EXPECT_EQ(s.call(), AUDIO_ERR_INVALID);
    // The same call works at once afterwards, so the failure neither repeats nor leaves the buffer
    // unusable.
    EXPECT_EQ(s.call(), AUDIO_OK);
  }
  audio_fail_next(AUDIO_STEP_BUFFER_CREATE);
  // Drops the planned failure before it is used. Without this the creation on the next line would
  // be the call it hits.
  audio_fail_clear();
  EXPECT_NE(buffer8(device, 11025, {1}), nullptr);
}

TEST_F(Mixer, VolumeNeedsTheVolumeControlAndStaysInItsRange) {
  AudioDevice* device = bound_device();
  const WaveFormat format = pcm(8, 11025);
  // Passing the flags explicitly replaces the default volume control, so this buffer is created
  // without it.
  const AudioBufferDesc plain = describe(format, 10, AUDIO_BUFFER_GLOBAL_FOCUS);
  AudioBuffer* fixed = nullptr;
  ASSERT_EQ(audio_buffer_create(device, &plain, &fixed), AUDIO_OK);
  EXPECT_EQ(audio_buffer_set_volume(fixed, -100), AUDIO_ERR_NO_CONTROL);

  AudioBuffer* buffer = buffer8(device, 11025, {1, 2});
  // One step outside each end of the range, and the smallest 32-bit integer, whose sign cannot be
  // flipped without overflow.
  for (int32_t bad : {1, -10001, INT32_MIN})
    EXPECT_EQ(audio_buffer_set_volume(buffer, bad), AUDIO_ERR_INVALID) << bad;
  // Starts at a value outside the range, so the 0 below must have been written by the call. It is
  // the volume of a new buffer, and it also shows that the three refused settings changed nothing.
  int32_t volume = 1;
  ASSERT_EQ(audio_buffer_volume(buffer, &volume), AUDIO_OK);
  EXPECT_EQ(volume, 0);
  // The lower limit itself is accepted and reads back unchanged.
  ASSERT_EQ(audio_buffer_set_volume(buffer, -10000), AUDIO_OK);
  ASSERT_EQ(audio_buffer_volume(buffer, &volume), AUDIO_OK);
  EXPECT_EQ(volume, -10000);
}

}  // namespace
