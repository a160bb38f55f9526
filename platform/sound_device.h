// sound_device.h — the sound device: a software mixer of PCM buffers, its output sinks and its
// clock.
//
// What a gauge library does with it, in the order it does it:
//
//   AudioDevice* device;    audio_device_create(&device);             // the default output
//   audio_device_bind(device, main_window, AUDIO_LEVEL_NORMAL);         // before any buffer
//   AudioBufferDesc desc = {AUDIO_BUFFER_DESC_SIZE, flags, bytes, 0, &format, {}};
//   AudioBuffer* buffer;    audio_buffer_create(device, &desc, &buffer);
//   audio_buffer_lock(buffer, 0, bytes, &p1, &n1, &p2, &n2, 0);  ...copy...  audio_buffer_unlock
//   audio_buffer_set_position(buffer, 0);
//   audio_buffer_play(buffer, 0);          // once; AUDIO_PLAY_LOOPING repeats until stopped
//   audio_buffer_status(buffer, &status);  // AUDIO_STATUS_PLAYING while samples remain
//   audio_buffer_release(buffer);   audio_device_release(device);
//
// Every call returns AUDIO_OK (0) or an AudioResult; audio_last_error() says what was wrong,
// naming the argument or field and its value. Handles are serial numbers, never reused: a
// released or made-up handle is refused with AUDIO_ERR_INVALID and never dereferenced.
// Releasing a device releases the buffers it still has.
//
// Buffers hold mono PCM, 8-bit unsigned or 16-bit signed little-endian, at any rate from
// AUDIO_RATE_MIN_HZ to AUDIO_RATE_MAX_HZ. The mixer resamples every playing buffer to
// AUDIO_OUTPUT_RATE_HZ by linear interpolation, scales it by its volume and adds it into one
// 16-bit mono output stream, clipped.
//
// Time does not pass by itself: the host advances the sound clock once per panel update with
// audio_update_tick (or by any span with audio_clock_advance), and the mixer produces exactly
// that much output, so what a buffer plays — and when its status stops saying "playing" — is
// the same on every run and every machine. The output goes to the sink the host chooses
// (audio_select_sink) or, before it chooses, to the one ORVIK_SOUND_SINK names:
//   none         nothing (the default)
//   wav:<path>   a 16-bit mono WAV file of the whole mixed output from the moment it is chosen;
//                its header is brought up to date after every write, so it is always a valid
//                file
//   live         the machine's sound output through ALSA, loaded at run time; where there is
//                none, one message on stderr and the output goes nowhere
//
// Every operation goes into the trace (platform/trace.h). Tests make any step fail with
// audio_fail_next.
#pragma once

#include <cstdint>

#include "platform/api.h"

struct AudioDevice;  // opaque handles
struct AudioBuffer;

inline constexpr uint32_t AUDIO_OUTPUT_RATE_HZ = 44100;  // the mixed output
inline constexpr uint32_t AUDIO_RATE_MIN_HZ = 1000;      // buffer sample rates accepted
inline constexpr uint32_t AUDIO_RATE_MAX_HZ = 192000;
inline constexpr uint32_t AUDIO_BUFFER_MAX_BYTES = 0x0FFFFFFF;
inline constexpr int32_t AUDIO_VOLUME_MIN = -10000;           // hundredths of a decibel: silence
inline constexpr int32_t AUDIO_VOLUME_MAX = 0;                // as recorded
inline constexpr double AUDIO_DEFAULT_UPDATE_S = 1.0 / 18.0;  // the panel's update period

enum AudioResult : int32_t {
  AUDIO_OK = 0,
  AUDIO_ERR_INVALID,     // a null, released or malformed argument
  AUDIO_ERR_NO_DRIVER,   // no device could be made on the output
  AUDIO_ERR_BAD_FORMAT,  // a wave format or buffer size this device cannot play
  AUDIO_ERR_NOT_BOUND,   // a buffer asked of a device not yet bound to a window
  AUDIO_ERR_NO_CONTROL,  // volume set on a buffer made without the volume control
  AUDIO_ERR_LOCKED,      // locked twice, or unlocked with other pointers than the lock gave
  AUDIO_RESULT_COUNT
};

// Why audio_device_bind refuses window 0: the sound player found no main window of the
// simulator to play into. Both platforms say it in these words (the stand-in in its trace, the
// Windows platform in the debug output).
inline constexpr const char AUDIO_NO_WINDOW_TEXT[] =
    "audio_device_bind: no main window of the simulator (window class FS98MAIN or MSCFSMAIN) "
    "to play into";

// Cooperative levels of audio_device_bind; this device mixes alike at every level.
enum : uint32_t {
  AUDIO_LEVEL_NORMAL = 1,
  AUDIO_LEVEL_PRIORITY = 2,
  AUDIO_LEVEL_EXCLUSIVE = 3,
  AUDIO_LEVEL_WRITE_PRIMARY = 4,
};

// ------------------------------------------------------------------------------------------------
// Wave format — 18 bytes, the layout of the "fmt " chunk of a WAVE file.
//
//   OFFSET SIZE FIELD
//   0      2    format tag          1 = PCM
//   2      2    channels            1
//   4      4    samples per second
//   8      4    average bytes per second   rate × block alignment
//   12     2    block alignment     bytes per sample frame
//   14     2    bits per sample     8 or 16
//   16     2    extra size          bytes of format-specific data that follow; 0 for PCM
// ------------------------------------------------------------------------------------------------
#pragma pack(push, 2)
struct WaveFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_s;
  uint32_t avg_bytes_per_s;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// ------------------------------------------------------------------------------------------------
// Buffer description — 36 bytes in the host's 32-bit layout (the size field always says 36;
// the format address widens to 8 bytes in the x86-64 build).
//
//   OFFSET SIZE FIELD
//   0      4    size            AUDIO_BUFFER_DESC_SIZE
//   4      4    flags           AUDIO_BUFFER_* bits
//   8      4    buffer bytes    the sample bytes the buffer holds
//   12     4    reserved        0
//   16     4    format          the WaveFormat of the samples
//   20     16   3-D algorithm   zero
// ------------------------------------------------------------------------------------------------
struct AudioBufferDesc {
  uint32_t size;
  uint32_t flags;
  uint32_t buffer_bytes;
  uint32_t reserved;
  const WaveFormat* format;
  uint8_t algorithm_3d[16];
};
inline constexpr uint32_t AUDIO_BUFFER_DESC_SIZE = 36;

enum : uint32_t {
  AUDIO_BUFFER_STATIC = 0x00002,          // samples written once and played many times
  AUDIO_BUFFER_CTRL_FREQUENCY = 0x00020,  // accepted; the rate stays the format's
  AUDIO_BUFFER_CTRL_PAN = 0x00040,        // accepted; the output is mono
  AUDIO_BUFFER_CTRL_VOLUME = 0x00080,     // audio_buffer_set_volume allowed
  AUDIO_BUFFER_STICKY_FOCUS = 0x04000,    // heard while another window has the focus
  AUDIO_BUFFER_GLOBAL_FOCUS = 0x08000,    // heard whatever window has the focus
  AUDIO_BUFFER_KNOWN_FLAGS = 0x0C0E2,
};

enum : uint32_t {
  AUDIO_LOCK_ENTIRE_BUFFER = 0x2,  // audio_buffer_lock: the whole buffer, bytes ignored
};

enum : uint32_t {
  AUDIO_PLAY_LOOPING = 0x1,  // audio_buffer_play: repeat until stopped
};

enum : uint32_t {
  AUDIO_STATUS_PLAYING = 0x1,  // audio_buffer_status bits
  AUDIO_STATUS_LOOPING = 0x4,
};

// ------------------------------------------------------------------------------------------------
// Devices and buffers
// ------------------------------------------------------------------------------------------------

// A device on the default output. *device is null on failure.
PLATFORM_API int32_t audio_device_create(AudioDevice** device);
// Binds the device to a window (not 0) at a cooperative level; buffers may then be made.
PLATFORM_API int32_t audio_device_bind(AudioDevice* device, uintptr_t window, uint32_t level);
// Releases the device and every buffer it still has.
PLATFORM_API int32_t audio_device_release(AudioDevice* device);

// A stopped, zero-filled buffer at position 0. *buffer is null on failure.
PLATFORM_API int32_t audio_buffer_create(AudioDevice* device, const AudioBufferDesc* desc,
                                         AudioBuffer** buffer);
// Names the WAVE resource a buffer holds, for the trace.
PLATFORM_API int32_t audio_buffer_name(AudioBuffer* buffer, uint32_t resource_id);

// Gives the caller `bytes` bytes of the buffer from `offset`: the first part in (*part1,
// *bytes1), and when the span runs past the end, the rest from the start in (*part2, *bytes2)
// (part2 and bytes2 may be null when no wrap is asked for). One lock at a time.
PLATFORM_API int32_t audio_buffer_lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes,
                                       void** part1, uint32_t* bytes1, void** part2,
                                       uint32_t* bytes2, uint32_t flags);
// Ends the lock; the pointers and sizes are the ones the lock gave.
PLATFORM_API int32_t audio_buffer_unlock(AudioBuffer* buffer, void* part1, uint32_t bytes1,
                                         void* part2, uint32_t bytes2);

// Moves the play position to `position` bytes (rounded down to a whole sample frame).
PLATFORM_API int32_t audio_buffer_set_position(AudioBuffer* buffer, uint32_t position);
// The play position in bytes.
PLATFORM_API int32_t audio_buffer_position(AudioBuffer* buffer, uint32_t* position);
// Starts playing from the play position; a buffer already playing goes on from where it is and
// only takes the new looping flag. Played once, a buffer stops at the end of its samples and
// its position returns to 0.
PLATFORM_API int32_t audio_buffer_play(AudioBuffer* buffer, uint32_t flags);
// Stops; the position stays where it is.
PLATFORM_API int32_t audio_buffer_stop(AudioBuffer* buffer);
PLATFORM_API int32_t audio_buffer_status(AudioBuffer* buffer, uint32_t* status);
// Volume in hundredths of a decibel, AUDIO_VOLUME_MIN (silence) to AUDIO_VOLUME_MAX.
PLATFORM_API int32_t audio_buffer_set_volume(AudioBuffer* buffer, int32_t volume);
PLATFORM_API int32_t audio_buffer_volume(AudioBuffer* buffer, int32_t* volume);
// The wave format the buffer was made with.
PLATFORM_API int32_t audio_buffer_format(AudioBuffer* buffer, WaveFormat* format);
PLATFORM_API int32_t audio_buffer_release(AudioBuffer* buffer);

// The serial number of a live handle (as in the trace), 0 for any other.
PLATFORM_API uint32_t audio_device_serial(AudioDevice* device);
PLATFORM_API uint32_t audio_buffer_serial(AudioBuffer* buffer);

// What the last failed call found wrong; "" when none has failed.
PLATFORM_API const char* audio_last_error();
PLATFORM_API const char* audio_result_name(int32_t result);

// ------------------------------------------------------------------------------------------------
// Clock and sinks (the host's side)
// ------------------------------------------------------------------------------------------------

// The host calls this at the end of each panel update with the update's number (1 for the
// first): the clock advances by one update period, mixing what the update's gauges started,
// and later trace entries carry update + 1. So a sound started during the host's 412th update
// is traced with update 412 at clock time 411 periods after the host started.
PLATFORM_API void audio_update_tick(uint64_t update);
// A new host starts counting: trace entries carry update 1 until its first tick.
PLATFORM_API void audio_update_restart();
PLATFORM_API void audio_set_update_period(double seconds);  // default AUDIO_DEFAULT_UPDATE_S
// Advances the clock by `seconds` (not negative, finite), mixing that much output.
PLATFORM_API int32_t audio_clock_advance(double seconds);
// Seconds of output mixed since the platform started.
PLATFORM_API double audio_clock_s();
// Output frames mixed since the platform started (AUDIO_OUTPUT_RATE_HZ per second).
PLATFORM_API uint64_t audio_clock_frames();
// The update number the trace stamps entries with now: the update running, or the one that
// comes next when the host is between updates.
PLATFORM_API uint64_t audio_current_update();

// Sends the mixed output from now on to "none", "wav:<path>" or "live". A sink that cannot be
// opened leaves the output going nowhere and says why (audio_last_error; "live" also prints
// one message on stderr, the first time). Choosing a sink ends the WAV file before it.
PLATFORM_API int32_t audio_select_sink(const char* sink);
// The sink in use: "none", "wav:<path>" or "live".
PLATFORM_API const char* audio_sink();
// The library "live" loads; tests point it at a name that does not exist.
PLATFORM_API void audio_set_live_library(const char* soname);

// ------------------------------------------------------------------------------------------------
// Tests
// ------------------------------------------------------------------------------------------------
enum AudioStep : uint32_t {
  AUDIO_STEP_DEVICE_CREATE = 0,
  AUDIO_STEP_DEVICE_BIND,
  AUDIO_STEP_BUFFER_CREATE,
  AUDIO_STEP_BUFFER_LOCK,
  AUDIO_STEP_BUFFER_UNLOCK,
  AUDIO_STEP_BUFFER_POSITION,
  AUDIO_STEP_BUFFER_PLAY,
  AUDIO_STEP_BUFFER_STATUS,
  AUDIO_STEP_BUFFER_VOLUME,
  AUDIO_STEP_COUNT
};

// The call of `step` that comes after `skip` further calls of it fails once (with
// AUDIO_ERR_NO_DRIVER for device creation, AUDIO_ERR_INVALID otherwise); calling it again for
// the same step replaces the plan.
PLATFORM_API void audio_fail_next(AudioStep step, uint32_t skip = 0);
PLATFORM_API void audio_fail_clear();

struct AudioLiveCount {
  uint32_t devices;
  uint32_t buffers;
};
// Devices and buffers not yet released.
PLATFORM_API AudioLiveCount audio_live_objects();
// Releases every device and buffer (traced as releases) and forgets planned failures.
PLATFORM_API void audio_reset();
