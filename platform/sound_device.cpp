// sound_device.cpp — devices, buffers, the mixer, the clock and the three sinks.
//
// Contents
//   1. Results, errors and planned failures
//   2. Objects and handles
//   3. Gain and samples
//   4. Sinks: none, WAV file, live (ALSA)
//   5. Mixer and clock
//   6. Devices
//   7. Buffers
//   8. Clock, sinks and tests: the host's side
#include "platform/fault_plan.h"
#include "platform/sound_device.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/trace.h"

// ================================================================================================
// 1. Results, errors and planned failures
// ================================================================================================
namespace {

// Indexed by result code in audio_result_name, so the order must follow the result enum. The
// assert below catches a missing or extra entry but not two entries that changed places.
constexpr const char* RESULT_NAMES[] = {
    "ok",
    "invalid argument",
    "no sound device",
    "unplayable format",
    "device not bound to a window",
    "no volume control",
    "lock mismatch",
};
static_assert(std::size(RESULT_NAMES) == AUDIO_RESULT_COUNT);

// Indexed by AudioStep when fail_planned builds its message. A new step needs its text at the same
// position here.
constexpr const char* STEP_NAMES[] = {
    "device create",   "device bind", "buffer create", "buffer lock",   "buffer unlock",
    "buffer position", "buffer play", "buffer status", "buffer volume",
};
static_assert(std::size(STEP_NAMES) == AUDIO_STEP_COUNT);

// The string is allocated once and never freed, so the pointer audio_last_error hands out stays
// usable during process exit. A later failure rewrites the string, which may move its characters.
std::string& last_error() {
  static auto* const made = new std::string;
  return *made;
}

// Shared by the whole interface: audio_fail_next plans a failure, audio_fail_clear drops the
// plans, and the device and buffer calls ask fails_now before they change any state.
FaultPlan<AUDIO_STEP_COUNT> planned_failures;

bool fails_now(AudioStep step) { return planned_failures.fails_now(step); }

// ================================================================================================
// 2. Objects and handles
//
// A handle is the object's serial number; devices and buffers share one counter, so a handle
// of one kind is never a live handle of the other.
// ================================================================================================

struct Device {
  uint32_t serial;     // its handle
  std::string module;  // library that made it
  uintptr_t window;    // 0 until bound
  uint32_t level;      // cooperative level of the binding
};

struct Buffer {
  uint32_t serial;                   // its handle
  uint32_t device;                   // serial of the device that made it
  std::string module;                // library that made it
  uint32_t resource;                 // WAVE id, 0 until named
  uint32_t flags;                    // AUDIO_BUFFER_*
  WaveFormat format;                 // as described at creation
  std::vector<unsigned char> bytes;  // the samples
  uint32_t frames;                   // whole sample frames in `bytes`
  uint64_t step;                     // source frames per output frame, 32.32 fixed point
  uint64_t phase;                    // play position in source frames, 32.32 fixed point
  bool playing;                      // mixed into the output
  bool looping;                      // wraps at its end instead of stopping
  int32_t volume;                    // hundredths of a decibel
  double gain;                       // linear factor of `volume`
  bool locked;                       // a lock is open; the span it gave follows
  void* lock_part1;
  uint32_t lock_bytes1;
  void* lock_part2;
  uint32_t lock_bytes2;
};

// Starts at 1 because 0 stands for "no object" in traces and is what serial_of gives for a null
// handle.
uint32_t next_serial = 1;

// Objects with destructors are made on first use and never destroyed: a host may release its
// gauges' sounds while the process ends, after static objects are gone. The WAV file and the
// trace file are complete after every write, so nothing is lost at exit.
std::map<uint32_t, Device>& devices() {  // by serial: the mixer and releases walk them in order
  static auto* const made = new std::map<uint32_t, Device>;
  return *made;
}

std::map<uint32_t, Buffer>& buffers() {
  static auto* const made = new std::map<uint32_t, Buffer>;
  return *made;
}

// How many buffers are playing: the mixer skips its work at once when none is and there is no
// sink. Every change of a buffer's `playing` goes through set_playing.
std::size_t playing_buffers = 0;

// Counts changes and not calls, so playing a buffer twice adds one and stopping an idle one
// subtracts nothing. A direct write to `playing` would leave the count wrong, and mix could then
// skip a sounding buffer.
void set_playing(Buffer& b, bool playing) {
  if (b.playing != playing) playing ? ++playing_buffers : --playing_buffers;
  b.playing = playing;
}

// Time is counted in whole output frames and turned into seconds on demand, so no rounding error
// builds up over a long run.
uint64_t clock_frames = 0;    // output frames mixed so far
uint64_t current_update = 1;  // the host's update running or coming next

double clock_now_s() { return static_cast<double>(clock_frames) / AUDIO_OUTPUT_RATE_HZ; }

// The handle is a number dressed as a pointer and must never be dereferenced. Calls turn it back
// with serial_of and look it up, so a released handle is simply not found.
template <typename Handle>
Handle* handle_of(uint32_t serial) {
  return reinterpret_cast<Handle*>(static_cast<uintptr_t>(serial));
}

template <typename Handle>
uint32_t serial_of(Handle* handle) {
  // A pointer value above 32 bits cannot be a serial. It becomes 0 instead of being cut down,
  // since its low half might match a live object.
  const auto value = reinterpret_cast<uintptr_t>(handle);
  return value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

// The pointer returned aims into a map node. It stays valid while other devices come and go, until
// this device itself is erased.
Device* find_device(AudioDevice* handle) {
  auto found = devices().find(serial_of(handle));
  return found == devices().end() ? nullptr : &found->second;
}

Buffer* find_buffer(AudioBuffer* handle) {
  auto found = buffers().find(serial_of(handle));
  return found == buffers().end() ? nullptr : &found->second;
}

// The library that holds `address`: its file name without directory and extension.
std::string module_at(const void* address) {
  // A null address, a failed lookup or an empty path falls back to the program's own name, so a
  // trace entry still names someone.
  Dl_info info{};
  std::string path;
  if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr)
    path = info.dli_fname;
  if (path.empty()) path = program_invocation_short_name;
  std::string name = path.substr(path.find_last_of('/') + 1);
  // Cuts at the first dot, so "/opt/x/libgauge.so.1" gives "libgauge". A name that begins with a
  // dot is kept whole, because cutting it would leave nothing.
  const auto dot = name.find('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void trace(TraceOp op, const std::string& module, uint32_t device, uint32_t buffer,
           uint32_t resource, int64_t value, std::string detail = {}) {
  // The stamp uses clock_frames as it stands. While a chunk is being mixed that is the chunk's
  // start, which is why mix_buffer builds its own entry for the end of a buffer.
  trace_add({current_update, clock_now_s(), op, module, resource, device, buffer, value,
             std::move(detail)});
}

void trace(TraceOp op, const Buffer& b, int64_t value, std::string detail = {}) {
  trace(op, b.module, b.device, b.serial, b.resource, value, std::move(detail));
}

// Records a failed call: the reason becomes audio_last_error() and a trace entry.
int32_t fail(int32_t result, std::string why, const std::string& module = {}, uint32_t device = 0,
             uint32_t buffer = 0, uint32_t resource = 0) {
  // The copy has to come first: the next statement moves `why` into the trace entry and leaves it
  // without its text.
  last_error() = why;
  trace(TRACE_FAILURE, module, device, buffer, resource, result, std::move(why));
  return result;
}

int32_t fail(int32_t result, const Buffer& b, const std::string& why) {
  return fail(result, why, b.module, b.device, b.serial, b.resource);
}

int32_t fail_planned(AudioStep step, int32_t result, const std::string& module, uint32_t device,
                     uint32_t buffer = 0, uint32_t resource = 0) {
  // The message carries the step's name and says the failure was planned, so a log does not
  // confuse it with a real refusal.
  return fail(result, std::string(STEP_NAMES[step]) + ": failure planned by a test", module, device,
              buffer, resource);
}

// The planned failure of an operation on buffer `b`.
int32_t fail_planned(AudioStep step, const Buffer& b) {
  return fail_planned(step, AUDIO_ERR_INVALID, b.module, b.device, b.serial, b.resource);
}

std::string buffer_text(uint32_t serial) { return "buffer " + std::to_string(serial); }

// ================================================================================================
// 3. Gain and samples
// ================================================================================================

// 10^(volume / 2000): e^x by Taylor series on x/64, squared six times. Plain IEEE arithmetic,
// so both builds compute the same factor to the last bit.
double volume_gain(int32_t volume) {
  // The lowest volume means silence. The formula would give 10^-5 for -10000, which is small but
  // not zero.
  if (volume <= AUDIO_VOLUME_MIN) return 0.0;
  // 2.302585... is the natural logarithm of 10. Dividing by 64 keeps x small, below 0.18 in size
  // over the accepted range, so twelve terms reach the precision of a double. For volume -2000, x
  // is about -0.03598.
  const double x = volume * (2.302585092994046 / 2000.0) / 64.0;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 12; ++k) {
    term = term * x / k;
    sum += term;
  }
  // Six squarings raise the sum to the 64th power and undo the division by 64. For volume -2000
  // the sum is about 0.96466 and ends up as 0.1, which is -20 dB.
  for (int i = 0; i < 6; ++i) sum *= sum;
  return sum;
}

// One sample frame as a 16-bit value: 8-bit samples are unsigned around 128.
double sample_at(const Buffer& b, uint32_t frame) {
  // Scales 8-bit samples to the 16-bit range: 128 becomes 0, 0 becomes -32768 and 255 becomes
  // 32512. `frame` must be below b.frames; the mixer keeps to this by holding the phase below the
  // buffer's end.
  if (b.format.bits_per_sample == 8) return (static_cast<int>(b.bytes[frame]) - 128) * 256.0;
  int16_t value;
  // The samples lie in a byte vector, so they are copied out instead of being read through an
  // int16_t pointer, which would break the aliasing rules.
  std::memcpy(&value, &b.bytes[frame * 2u], sizeof value);
  return value;
}

std::string format_text(const WaveFormat& f) {
  return std::to_string(f.bits_per_sample) + "-bit " + std::to_string(f.channels) + "-channel " +
         std::to_string(f.samples_per_s) + " Hz";
}

// ================================================================================================
// 4. Sinks
// ================================================================================================

void write_le32(std::FILE* file, uint32_t value) {
  // Splits the value by shifts, so the file gets little-endian fields whatever the host's byte
  // order.
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  std::fwrite(bytes, 1, sizeof bytes, file);
}

// A 16-bit mono WAV file at the output rate.
//   0 "RIFF" | 4 36 + data bytes | 8 "WAVE" | 12 "fmt " | 16 16 | 20 PCM format (16 bytes)
//   36 "data" | 40 data bytes | 44 samples
struct WavSink {
  // Null means closed, and write then does nothing.
  std::FILE* file = nullptr;
  std::string path;
  uint64_t data_bytes = 0;
  bool full = false;  // reached the 4 GiB limit of the format; later output is dropped

  // The RIFF size field holds 36 plus the data bytes and must fit in 32 bits, so the data may
  // reach 4294967295 - 36 = 4294967259 bytes.
  static constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFull - 36;

  bool open(const std::string& where, std::string* why) {
    // Mode "wb" empties a file already at this path. Selecting the same WAV sink again therefore
    // starts a new recording.
    file = std::fopen(where.c_str(), "wb");
    if (file == nullptr) {
      *why = "cannot write the WAV sink " + where + ": " + std::strerror(errno);
      return false;
    }
    path = where;
    // One 16-bit channel takes two bytes per frame, hence a byte rate of twice the sample rate and
    // a block alignment of 2. Only the first 16 bytes of the struct are written, to match the
    // chunk size of 16 put before them.
    const WaveFormat format = {
        WAVE_FORMAT_PCM, 1, AUDIO_OUTPUT_RATE_HZ, AUDIO_OUTPUT_RATE_HZ * 2, 2, 16, 0};
    std::fwrite("RIFF", 1, 4, file);
    write_le32(file, 36);
    std::fwrite("WAVEfmt ", 1, 8, file);
    write_le32(file, 16);
    std::fwrite(&format, 1, 16, file);
    std::fwrite("data", 1, 4, file);
    // With a data size of 0 here and 36 at offset 4, the header already describes a valid empty
    // recording. Each write then replaces both sizes.
    write_le32(file, 0);
    std::fflush(file);
    return true;
  }

  void write(const int16_t* samples, uint32_t count) {
    if (file == nullptr || full) return;
    // A block that would cross the limit is dropped whole. `full` then makes later calls return at
    // once, so the message is printed once per opened file.
    if (data_bytes + 2ull * count > MAX_DATA_BYTES) {
      full = true;
      std::fprintf(stderr,
                   "orvik sound: the WAV sink %s is full (4 GiB); later sound is not "
                   "written\n",
                   path.c_str());
      return;
    }
    std::fwrite(samples, sizeof *samples, count, file);
    data_bytes += 2ull * count;
    // Both size fields are rewritten after each block, then the position returns to the end for
    // the next append. After a first block of 2450 samples the data size is 4900 and the RIFF size
    // 4936. Without the final seek, the next samples would overwrite those just written.
    std::fseek(file, 4, SEEK_SET);
    write_le32(file, static_cast<uint32_t>(36 + data_bytes));
    std::fseek(file, 40, SEEK_SET);
    write_le32(file, static_cast<uint32_t>(data_bytes));
    std::fseek(file, 0, SEEK_END);
    std::fflush(file);
  }

  // Resets the count and the flag so that the same object can be opened again on another file.
  void close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    data_bytes = 0;
    full = false;
  }
};

// The few ALSA calls the live sink makes, looked up in the library at run time, so that no
// build needs the ALSA headers and a machine without the library still runs.
extern "C" void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

// The pointers are filled by LiveSink::open and lead into the loaded library, so none may be
// called after the library is unloaded. The signatures must match the ALSA functions by hand,
// since no header checks them.
struct AlsaApi {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  int (*pcm_open)(void** pcm, const char* name, int stream, int mode);
  int (*pcm_set_params)(void* pcm, int format, int access, unsigned channels, unsigned rate,
                        int soft_resample, unsigned latency_us);
  long (*pcm_writei)(void* pcm, const void* frames, unsigned long count);
  int (*pcm_recover)(void* pcm, int error, int silent);
  int (*pcm_drain)(void* pcm);
  int (*pcm_close)(void* pcm);
  const char* (*error_text)(int error);
  int (*set_error_handler)(ErrorHandler handler);
};

// These repeat the values of ALSA's own enums, which are part of its binary interface and cannot
// be included without its headers.
constexpr int ALSA_STREAM_PLAYBACK = 0;
constexpr int ALSA_FORMAT_S16_LE = 2;
constexpr int ALSA_ACCESS_RW_INTERLEAVED = 3;
// In microseconds, so a tenth of a second of sound may be queued in the device.
constexpr unsigned ALSA_LATENCY_US = 100000;

struct LiveSink {
  void* library = nullptr;
  AlsaApi api{};
  void* pcm = nullptr;

  bool open(const std::string& soname, std::string* why) {
    // RTLD_NOW makes unresolved symbols fail here instead of during a later call, and RTLD_LOCAL
    // keeps the library's names from being used to resolve other libraries' symbols.
    library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      // Fetched once and kept, because reading dlerror also clears it. It may be null, so the
      // message has to work without a reason.
      const char* reason = dlerror();
      *why = "cannot load " + soname + (reason ? std::string(": ") + reason : std::string());
      return false;
    }
    // Pairs each pointer in `api` with the symbol it comes from, so one loop can look up and check
    // them all. A function added to AlsaApi needs a line here, or its pointer stays null.
    const struct {
      void** slot;
      const char* name;
    } symbols[] = {
        {reinterpret_cast<void**>(&api.pcm_open), "snd_pcm_open"},
        {reinterpret_cast<void**>(&api.pcm_set_params), "snd_pcm_set_params"},
        {reinterpret_cast<void**>(&api.pcm_writei), "snd_pcm_writei"},
        {reinterpret_cast<void**>(&api.pcm_recover), "snd_pcm_recover"},
        {reinterpret_cast<void**>(&api.pcm_drain), "snd_pcm_drain"},
        {reinterpret_cast<void**>(&api.pcm_close), "snd_pcm_close"},
        {reinterpret_cast<void**>(&api.error_text), "snd_strerror"},
        {reinterpret_cast<void**>(&api.set_error_handler), "snd_lib_error_set_handler"},
    };
    for (const auto& symbol : symbols) {
      *symbol.slot = dlsym(library, symbol.name);
      if (*symbol.slot == nullptr) {
        *why = soname + " has no " + symbol.name;
        // No device is open yet, so close skips the PCM calls and just unloads the library. A
        // partly filled `api` is therefore never called.
        close();
        return false;
      }
    }
    // ALSA would print its own lines for a machine without a card; the one message is ours.
    api.set_error_handler(alsa_quiet);
    int error = api.pcm_open(&pcm, "default", ALSA_STREAM_PLAYBACK, 0);
    if (error >= 0)
      error = api.pcm_set_params(pcm, ALSA_FORMAT_S16_LE, ALSA_ACCESS_RW_INTERLEAVED, 1,
                                 AUDIO_OUTPUT_RATE_HZ, 1, ALSA_LATENCY_US);
    // Covers a failed open and refused parameters alike. The error text is fetched before close,
    // because error_text lives in the library that close unloads.
    if (error < 0) {
      *why = std::string("no ALSA output device: ") + api.error_text(error);
      close();
      return false;
    }
    return true;
  }

  // Blocks while the device's buffer is full, so a host that runs faster than the sound
  // plays is held to the pace of the output.
  void write(const int16_t* samples, uint32_t count) {
    if (pcm == nullptr) return;
    while (count > 0) {
      // Counts are in frames, which equal samples here because the stream is mono. The call may
      // take fewer than asked, so the loop advances by what was accepted.
      long written = api.pcm_writei(pcm, samples, count);
      // After an underrun or a suspend, pcm_recover prepares the stream again and returns 0. The
      // loop then advances by nothing and offers the same samples once more. Other errors come
      // back negative and end the write.
      if (written < 0) written = api.pcm_recover(pcm, static_cast<int>(written), 1);
      if (written < 0) return;  // the device went away: drop this output
      samples += written;
      count -= static_cast<uint32_t>(written);
    }
  }

  void close() {
    if (pcm != nullptr) {
      // Draining waits until the queued sound has been played, so closing may block for about the
      // device's latency. The library is unloaded last, since the two calls here run inside it.
      api.pcm_drain(pcm);
      api.pcm_close(pcm);
    }
    pcm = nullptr;
    if (library != nullptr) dlclose(library);
    library = nullptr;
  }
};

enum class SinkKind { none, wav, live };

// `kind` tells the mixer which sink to write to, and at most one is open, since open_sink closes
// both first. The library name and the two flags survive close, so a change of sink neither
// repeats the warning nor reads the environment again.
struct Output {
  SinkKind kind = SinkKind::none;
  WavSink wav;
  LiveSink live;
  std::string live_library = "libasound.so.2";
  bool live_warned = false;       // the one message about a missing live output is out
  bool environment_read = false;  // ORVIK_SOUND_SINK has been looked at
  std::string name = "none";

  void close() {
    wav.close();
    live.close();
    kind = SinkKind::none;
    name = "none";
  }
};

Output& output() {
  static Output* const made = new Output;
  return *made;
}

// Opens `sink`; on failure the output goes nowhere and `why` says so.
int32_t open_sink(const std::string& sink, std::string* why) {
  // The old sink goes first, even if the new one then fails, so a failure leaves the output at
  // "none" and not at the previous sink. It also finishes an open WAV file before the same path
  // may be opened again.
  output().close();
  if (sink == "none") return AUDIO_OK;
  if (sink == "live") {
    if (!output().live.open(output().live_library, why)) {
      // Only the printed message is limited to one. Each failed attempt still returns
      // AUDIO_ERR_NO_DRIVER and fills `why`.
      if (!output().live_warned)
        std::fprintf(stderr,
                     "orvik sound: no live sound output (%s); the panel's sound goes "
                     "nowhere\n",
                     why->c_str());
      output().live_warned = true;
      return AUDIO_ERR_NO_DRIVER;
    }
    output().kind = SinkKind::live;
    output().name = "live";
    return AUDIO_OK;
  }
  // The size test demands a path after the prefix: "wav:out.wav" opens "out.wav", while a bare
  // "wav:" falls through to the error below.
  if (sink.rfind("wav:", 0) == 0 && sink.size() > 4) {
    if (!output().wav.open(sink.substr(4), why)) return AUDIO_ERR_INVALID;
    output().kind = SinkKind::wav;
    output().name = sink;
    return AUDIO_OK;
  }
  *why = "sink '" + sink + "' is not none, wav:<path> or live";
  return AUDIO_ERR_INVALID;
}

// Records the name in force after the attempt, so a selection that failed shows up as "none".
void trace_sink() { trace(TRACE_SINK, {}, 0, 0, 0, 0, output().name); }

// Before the host chooses a sink, ORVIK_SOUND_SINK chooses it.
void read_environment() {
  if (output().environment_read) return;
  // Set before the attempt, so a sink that cannot be opened is tried once and not again on every
  // tick.
  output().environment_read = true;
  const char* sink = std::getenv("ORVIK_SOUND_SINK");
  if (sink == nullptr || *sink == '\0') return;
  std::string why;
  const int32_t result = open_sink(sink, &why);
  // For "live", open_sink has already printed its own message, and a second one would say the
  // same.
  if (result != AUDIO_OK && std::string(sink) != "live")
    std::fprintf(stderr,
                 "orvik sound: ORVIK_SOUND_SINK=%s: %s; the panel's sound goes "
                 "nowhere\n",
                 sink, why.c_str());
  trace_sink();
}

// ================================================================================================
// 5. Mixer and clock
// ================================================================================================

constexpr uint32_t MIX_CHUNK_FRAMES = 4096;
constexpr uint64_t MAX_ADVANCE_S = 24 * 3600;
// Sums are kept as doubles so that several loud buffers may exceed the 16-bit range for a while.
// Clipping happens once, after all of them are added.
double mix_sum[MIX_CHUNK_FRAMES];
int16_t mix_out[MIX_CHUNK_FRAMES];
uint64_t update_frames = 2450;  // AUDIO_DEFAULT_UPDATE_S at the output rate
// Carried from one advance to the next, so that many short spans add up to the right number of
// frames.
double pending_frames = 0;      // fraction of a frame audio_clock_advance still owes

// Adds `count` frames of a playing buffer into mix_sum. A buffer played once stops as its last
// sample is used, with its position back at 0; a looping one wraps to its start.
void mix_buffer(Buffer& b, uint32_t count) {
  // The phase must be below this on entry, and each pass restores that by wrapping or stopping.
  // That is what keeps the unchecked reads in sample_at inside the buffer.
  const uint64_t end = uint64_t{b.frames} << 32;
  for (uint32_t i = 0; i < count; ++i) {
    // The upper half of the phase picks the frame and the lower half says how far it lies towards
    // the next. At phase 1.5 the result is halfway between samples 1 and 2.
    const auto frame = static_cast<uint32_t>(b.phase >> 32);
    const double fraction = static_cast<double>(b.phase & 0xFFFFFFFFu) / 4294967296.0;
    const double here = sample_at(b, frame);
    // The last frame has no successor. A buffer played once holds its last value there, while a
    // looping one blends into its first sample, so the seam is interpolated like any other pair.
    double next = here;
    if (frame + 1 < b.frames)
      next = sample_at(b, frame + 1);
    else if (b.looping)
      next = sample_at(b, 0);
    mix_sum[i] += (here + (next - here) * fraction) * b.gain;
    b.phase += b.step;
    if (b.phase < end) continue;
    if (b.looping) {
      // A remainder and not one subtraction, because a step can exceed the whole buffer: a
      // one-frame buffer at 192000 Hz advances more than four frames per output frame. The part
      // past the end is kept, so 101.25 in a 100-frame loop becomes 1.25 and the pitch does not
      // drift.
      b.phase %= end;
      continue;
    }
    // From here on the buffer adds nothing, so the rest of the chunk holds what other buffers put
    // there. It stays in the map and can be played again from the start.
    set_playing(b, false);
    b.phase = 0;
    // clock_frames still stands at the start of the chunk, so the end time adds the i + 1 frames
    // mixed so far. The trace thus gives the exact frame and not the chunk boundary.
    trace_add({current_update,
               static_cast<double>(clock_frames + i + 1) / AUDIO_OUTPUT_RATE_HZ,
               TRACE_END,
               b.module,
               b.resource,
               b.device,
               b.serial,
               0,
               {}});
    return;
  }
}

// Mixes the next `frames` output frames into the sink and moves the clock on.
void mix(uint64_t frames) {
  // Nothing playing and nowhere to write: time passes and nothing else happens.
  if (output().kind == SinkKind::none && playing_buffers == 0) {
    // Safe to jump over the whole span because no phase would move. If a buffer is playing, the
    // loop below runs even without a sink, since the buffer must still advance and end on time.
    clock_frames += frames;
    return;
  }
  while (frames > 0) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(frames, MIX_CHUNK_FRAMES));
    // mix_buffer adds to what is there, so the sums of the previous chunk must be cleared first.
    std::fill_n(mix_sum, count, 0.0);
    // Walks the buffers by serial. Floating-point addition depends on order, so a fixed order
    // helps repeated runs give the same samples. Ending a buffer does not erase it, so the
    // iteration stays valid.
    for (auto& [serial, b] : buffers())
      if (b.playing) mix_buffer(b, count);
    if (output().kind != SinkKind::none) {
      for (uint32_t i = 0; i < count; ++i) {
        // Rounds to the nearest integer, halves upwards, then limits to 16 bits: 40000 becomes
        // 32767 instead of wrapping to a negative value.
        const double clipped = std::clamp(std::floor(mix_sum[i] + 0.5), -32768.0, 32767.0);
        mix_out[i] = static_cast<int16_t>(clipped);
      }
      if (output().kind == SinkKind::wav) output().wav.write(mix_out, count);
      if (output().kind == SinkKind::live) output().live.write(mix_out, count);
    }
    // Moves on only after the chunk is mixed, because the end times traced in mix_buffer count
    // from its start.
    clock_frames += count;
    frames -= count;
  }
}

// ================================================================================================
// 6. Devices
// ================================================================================================

void release_buffer(Buffer& b, const char* why) {
  // Traced first, while the buffer's fields still exist. The serial is copied because erasing
  // destroys the object `b` refers to, so nothing may touch `b` after that.
  trace(TRACE_BUFFER_RELEASE, b, 0, why);
  const uint32_t serial = b.serial;
  // Takes a sounding buffer out of the playing count. Erasing it directly would leave the count
  // too high, and mix would never take its short path again.
  set_playing(b, false);
  buffers().erase(serial);
}

void release_device(Device& d) {
  for (auto it = buffers().begin(); it != buffers().end();) {
    // The iterator steps on before the release, which erases the element it was on. Erasing from a
    // map leaves the other iterators valid.
    Buffer& b = (it++)->second;
    if (b.device == d.serial) release_buffer(b, "with its device");
  }
  // Comes after the buffers' releases, so the trace shows each buffer going before its device.
  trace(TRACE_DEVICE_RELEASE, d.module, d.serial, 0, 0, 0);
  const uint32_t serial = d.serial;
  devices().erase(serial);
}

}  // namespace

int32_t audio_device_create(AudioDevice** device) {
  // Applies the environment's sink before anything is made. A sink that cannot be opened does not
  // fail the call: the device works the same and the sound goes nowhere.
  read_environment();
  // The return address lies in the caller's code, which identifies the library that made the call.
  // It has to be taken in this function itself; in a helper it would point back into this file.
  const std::string module = module_at(__builtin_return_address(0));
  if (device == nullptr) return fail(AUDIO_ERR_INVALID, "audio_device_create: no handle", module);
  *device = nullptr;
  if (fails_now(AUDIO_STEP_DEVICE_CREATE))
    return fail_planned(AUDIO_STEP_DEVICE_CREATE, AUDIO_ERR_NO_DRIVER, module, 0);
  const uint32_t serial = next_serial++;
  // Window 0 marks the device as unbound, and audio_buffer_create refuses it until
  // audio_device_bind has stored a window.
  devices()[serial] = {serial, module, 0, 0};
  trace(TRACE_DEVICE_CREATE, module, serial, 0, 0, 0);
  *device = handle_of<AudioDevice>(serial);
  return AUDIO_OK;
}

int32_t audio_device_bind(AudioDevice* device, uintptr_t window, uint32_t level) {
  Device* d = find_device(device);
  if (d == nullptr) return fail(AUDIO_ERR_INVALID, "audio_device_bind: no such device");
  if (fails_now(AUDIO_STEP_DEVICE_BIND))
    return fail_planned(AUDIO_STEP_DEVICE_BIND, AUDIO_ERR_INVALID, d->module, d->serial);
  if (window == 0)
    return fail(AUDIO_ERR_INVALID, AUDIO_NO_WINDOW_TEXT, d->module, d->serial);
  if (level < AUDIO_LEVEL_NORMAL || level > AUDIO_LEVEL_WRITE_PRIMARY)
    return fail(AUDIO_ERR_INVALID,
                "audio_device_bind: cooperative level " + std::to_string(level) + " (1 to 4)",
                d->module, d->serial);
  // Written after every check has passed, so a refused binding leaves an earlier one in force.
  // Binding again replaces both values.
  d->window = window;
  d->level = level;
  trace(TRACE_DEVICE_BIND, d->module, d->serial, 0, 0, level);
  return AUDIO_OK;
}

int32_t audio_device_release(AudioDevice* device) {
  Device* d = find_device(device);
  if (d == nullptr) return fail(AUDIO_ERR_INVALID, "audio_device_release: no such device");
  // Takes the device's buffers along, so their handles stop being found as well. A caller that
  // releases one of them afterwards gets AUDIO_ERR_INVALID.
  release_device(*d);
  return AUDIO_OK;
}

uint32_t audio_device_serial(AudioDevice* device) {
  return find_device(device) ? serial_of(device) : 0;
}

// ================================================================================================
// 7. Buffers
// ================================================================================================

int32_t audio_buffer_create(AudioDevice* device, const AudioBufferDesc* desc,
                            AudioBuffer** buffer) {
  // The buffer is credited to the library that asks for it, which need not be the one that made
  // the device.
  const std::string module = module_at(__builtin_return_address(0));
  // Cleared before any check, so a caller that ignores the result holds null and not a stale
  // handle.
  if (buffer != nullptr) *buffer = nullptr;
  Device* d = find_device(device);
  if (d == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_create: no such device", module);
  auto refuse = [&](int32_t result, const std::string& why) {
    return fail(result, "audio_buffer_create: " + why, module, d->serial);
  };
  if (buffer == nullptr || desc == nullptr)
    return refuse(AUDIO_ERR_INVALID,
                  "no handle or no "
                  "description");
  if (fails_now(AUDIO_STEP_BUFFER_CREATE))
    return fail_planned(AUDIO_STEP_BUFFER_CREATE, AUDIO_ERR_INVALID, module, d->serial);
  if (d->window == 0) return refuse(AUDIO_ERR_NOT_BOUND, "the device is not bound to a window");
  if (desc->size != AUDIO_BUFFER_DESC_SIZE)
    return refuse(AUDIO_ERR_INVALID,
                  "description size " + std::to_string(desc->size) + " (must be 36)");
  if ((desc->flags & ~AUDIO_BUFFER_KNOWN_FLAGS) != 0) {
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%x", desc->flags & ~AUDIO_BUFFER_KNOWN_FLAGS);
    return refuse(AUDIO_ERR_INVALID, std::string("flags ") + bits + " are not offered");
  }
  if (desc->reserved != 0) return refuse(AUDIO_ERR_INVALID, "reserved field not 0");
  if (desc->format == nullptr) return refuse(AUDIO_ERR_INVALID, "no wave format");

  const WaveFormat& f = *desc->format;
  if (f.format_tag != WAVE_FORMAT_PCM)
    return refuse(AUDIO_ERR_BAD_FORMAT,
                  "format tag " + std::to_string(f.format_tag) + " (only PCM, 1)");
  if (f.channels != 1)
    return refuse(AUDIO_ERR_BAD_FORMAT, std::to_string(f.channels) + " channels (only mono)");
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16)
    return refuse(AUDIO_ERR_BAD_FORMAT,
                  std::to_string(f.bits_per_sample) + " bits per sample (8 or 16)");
  if (f.samples_per_s < AUDIO_RATE_MIN_HZ || f.samples_per_s > AUDIO_RATE_MAX_HZ)
    return refuse(AUDIO_ERR_BAD_FORMAT,
                  "sample rate " + std::to_string(f.samples_per_s) + " Hz (1000 to 192000)");
  // Channels and sample width are settled above, so this leaves an alignment of exactly 1 or 2.
  // The remainder and the division by it further down rely on that and cannot divide by zero.
  if (f.block_align != f.bits_per_sample / 8)
    return refuse(AUDIO_ERR_BAD_FORMAT, "block alignment " + std::to_string(f.block_align) +
                                            " for " + std::to_string(f.bits_per_sample) +
                                            "-bit mono");
  if (desc->buffer_bytes == 0 || desc->buffer_bytes > AUDIO_BUFFER_MAX_BYTES ||
      desc->buffer_bytes % f.block_align != 0)
    return refuse(AUDIO_ERR_BAD_FORMAT, "buffer bytes " + std::to_string(desc->buffer_bytes) +
                                            " (a whole number of samples, at most 0x0FFFFFFF)");

  const uint32_t serial = next_serial++;
  Buffer& b = buffers()[serial];
  // The order follows the fields of Buffer. The step is the rate ratio in 32.32 form: at a 44100
  // Hz output, a 22050 Hz sound gets 0x80000000, half a source frame per output frame. Gain 1.0
  // goes with volume 0, and the two must agree from the start.
  b = {serial,
       d->serial,
       module,
       0,
       desc->flags,
       f,
       std::vector<unsigned char>(desc->buffer_bytes),
       desc->buffer_bytes / f.block_align,
       (uint64_t{f.samples_per_s} << 32) / AUDIO_OUTPUT_RATE_HZ,
       0,
       false,
       false,
       0,
       1.0,
       false,
       nullptr,
       0,
       nullptr,
       0};
  trace(TRACE_BUFFER_CREATE, b, desc->buffer_bytes, format_text(f));
  *buffer = handle_of<AudioBuffer>(serial);
  return AUDIO_OK;
}

int32_t audio_buffer_name(AudioBuffer* buffer, uint32_t resource_id) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_name: no such buffer");
  // A label for traces and failure entries; the mixer does not use it. Entries made before this
  // call carry 0.
  b->resource = resource_id;
  trace(TRACE_BUFFER_NAME, *b, resource_id);
  return AUDIO_OK;
}

int32_t audio_buffer_lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1,
                          uint32_t* bytes1, void** part2, uint32_t* bytes2, uint32_t flags) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_lock: no such buffer");
  const std::string what = "audio_buffer_lock: " + buffer_text(b->serial) + ": ";
  if (part1 == nullptr || bytes1 == nullptr)
    return fail(AUDIO_ERR_INVALID, *b, what + "nowhere to put the locked span");
  if (fails_now(AUDIO_STEP_BUFFER_LOCK))
    return fail_planned(AUDIO_STEP_BUFFER_LOCK, *b);
  if (b->locked) return fail(AUDIO_ERR_LOCKED, *b, what + "already locked");
  const auto size = static_cast<uint32_t>(b->bytes.size());
  if ((flags & ~AUDIO_LOCK_ENTIRE_BUFFER) != 0)
    return fail(AUDIO_ERR_INVALID, *b, what + "unknown lock flags " + std::to_string(flags));
  // The flag overrides the caller's offset and byte count, so these may hold anything, even values
  // the range check would refuse.
  if ((flags & AUDIO_LOCK_ENTIRE_BUFFER) != 0) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes == 0 || bytes > size)
    return fail(AUDIO_ERR_INVALID, *b,
                what + std::to_string(bytes) + " bytes from offset " + std::to_string(offset) +
                    " of a " + std::to_string(size) + "-byte buffer");
  // The buffer is treated as a ring. Locking 300 bytes from offset 900 of 1000 gives 100 bytes at
  // the end, then 200 from the start.
  const uint32_t first = std::min(bytes, size - offset);
  const uint32_t rest = bytes - first;
  if (rest > 0 && (part2 == nullptr || bytes2 == nullptr))
    return fail(AUDIO_ERR_INVALID, *b, what + "the span wraps but there is no second part");
  *part1 = b->bytes.data() + offset;
  *bytes1 = first;
  if (part2 != nullptr) *part2 = rest > 0 ? b->bytes.data() : nullptr;
  if (bytes2 != nullptr) *bytes2 = rest;
  // Keeps what was handed out so that unlock can compare. The pointers lead straight into the
  // samples, which are never resized, so they hold until the buffer is released. A lock does not
  // pause playback, and the mixer reads whatever has been written so far.
  b->locked = true;
  b->lock_part1 = *part1;
  b->lock_bytes1 = first;
  b->lock_part2 = rest > 0 ? b->bytes.data() : nullptr;
  b->lock_bytes2 = rest;
  return AUDIO_OK;
}

int32_t audio_buffer_unlock(AudioBuffer* buffer, void* part1, uint32_t bytes1, void* part2,
                            uint32_t bytes2) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_unlock: no such buffer");
  const std::string what = "audio_buffer_unlock: " + buffer_text(b->serial) + ": ";
  if (fails_now(AUDIO_STEP_BUFFER_UNLOCK))
    return fail_planned(AUDIO_STEP_BUFFER_UNLOCK, *b);
  if (!b->locked) return fail(AUDIO_ERR_LOCKED, *b, what + "not locked");
  // Smaller byte counts are accepted, as a caller may have filled less than it locked. The second
  // pointer is not compared when its count is 0. After a mismatch the lock stays open, so the
  // caller can try again with the right values.
  if (part1 != b->lock_part1 || bytes1 > b->lock_bytes1 ||
      (part2 != b->lock_part2 && bytes2 != 0) || bytes2 > b->lock_bytes2)
    return fail(AUDIO_ERR_LOCKED, *b, what + "pointers or sizes other than the lock gave");
  b->locked = false;
  return AUDIO_OK;
}

int32_t audio_buffer_set_position(AudioBuffer* buffer, uint32_t position) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_set_position: no such buffer");
  if (fails_now(AUDIO_STEP_BUFFER_POSITION))
    return fail_planned(AUDIO_STEP_BUFFER_POSITION, *b);
  // The position is in bytes and must lie inside the buffer. The size itself is refused, since a
  // phase at the end would make the mixer read past the samples.
  if (position >= b->bytes.size())
    return fail(AUDIO_ERR_INVALID, *b,
                "audio_buffer_set_position: " + buffer_text(b->serial) + ": position " +
                    std::to_string(position) + " past its " + std::to_string(b->bytes.size()) +
                    " bytes");
  // Rounds down to a whole frame and clears the fraction: byte 7 of a 16-bit buffer gives frame 3.
  // The trace below keeps the caller's 7.
  b->phase = uint64_t{position / b->format.block_align} << 32;
  trace(TRACE_POSITION, *b, position);
  return AUDIO_OK;
}

int32_t audio_buffer_position(AudioBuffer* buffer, uint32_t* position) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr || position == nullptr)
    return fail(AUDIO_ERR_INVALID, "audio_buffer_position: no such buffer or no result");
  *position = static_cast<uint32_t>(b->phase >> 32) * b->format.block_align;
  return AUDIO_OK;
}

int32_t audio_buffer_play(AudioBuffer* buffer, uint32_t flags) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_play: no such buffer");
  if (fails_now(AUDIO_STEP_BUFFER_PLAY))
    return fail_planned(AUDIO_STEP_BUFFER_PLAY, *b);
  if ((flags & ~AUDIO_PLAY_LOOPING) != 0)
    return fail(AUDIO_ERR_INVALID, *b,
                "audio_buffer_play: " + buffer_text(b->serial) + ": unknown play flags " +
                    std::to_string(flags));
  // Starts from the current position and does not rewind, so play after stop resumes. On a buffer
  // already playing, the call changes nothing but the looping mode.
  set_playing(*b, true);
  b->looping = (flags & AUDIO_PLAY_LOOPING) != 0;
  trace(TRACE_PLAY, *b, flags);
  return AUDIO_OK;
}

int32_t audio_buffer_stop(AudioBuffer* buffer) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_stop: no such buffer");
  // The position is left where it is, unlike at a natural end, which puts it back to 0.
  set_playing(*b, false);
  trace(TRACE_STOP, *b, 0);
  return AUDIO_OK;
}

int32_t audio_buffer_status(AudioBuffer* buffer, uint32_t* status) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr || status == nullptr)
    return fail(AUDIO_ERR_INVALID, "audio_buffer_status: no such buffer or no result");
  if (fails_now(AUDIO_STEP_BUFFER_STATUS))
    return fail_planned(AUDIO_STEP_BUFFER_STATUS, *b);
  *status = (b->playing ? AUDIO_STATUS_PLAYING : 0u) |
            (b->playing && b->looping ? AUDIO_STATUS_LOOPING : 0u);
  return AUDIO_OK;
}

int32_t audio_buffer_set_volume(AudioBuffer* buffer, int32_t volume) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_set_volume: no such buffer");
  const std::string what = "audio_buffer_set_volume: " + buffer_text(b->serial) + ": ";
  if (fails_now(AUDIO_STEP_BUFFER_VOLUME))
    return fail_planned(AUDIO_STEP_BUFFER_VOLUME, *b);
  // The control must be asked for at creation, through the descriptor's flags; it cannot be added
  // later.
  if ((b->flags & AUDIO_BUFFER_CTRL_VOLUME) == 0)
    return fail(AUDIO_ERR_NO_CONTROL, *b, what + "made without the volume control");
  if (volume < AUDIO_VOLUME_MIN || volume > AUDIO_VOLUME_MAX)
    return fail(
        AUDIO_ERR_INVALID, *b,
        what + "volume " + std::to_string(volume) + " (-10000 to 0 hundredths of a decibel)");
  b->volume = volume;
  // Worked out here once, so the mixer just multiplies for each frame. Volume and gain must change
  // together, and the new gain is heard from the next mixed frame.
  b->gain = volume_gain(volume);
  trace(TRACE_VOLUME, *b, volume);
  return AUDIO_OK;
}

int32_t audio_buffer_volume(AudioBuffer* buffer, int32_t* volume) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr || volume == nullptr)
    return fail(AUDIO_ERR_INVALID, "audio_buffer_volume: no such buffer or no result");
  *volume = b->volume;
  return AUDIO_OK;
}

int32_t audio_buffer_format(AudioBuffer* buffer, WaveFormat* format) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr || format == nullptr)
    return fail(AUDIO_ERR_INVALID, "audio_buffer_format: no such buffer or no result");
  *format = b->format;
  return AUDIO_OK;
}

int32_t audio_buffer_release(AudioBuffer* buffer) {
  Buffer* b = find_buffer(buffer);
  if (b == nullptr) return fail(AUDIO_ERR_INVALID, "audio_buffer_release: no such buffer");
  release_buffer(*b, "");
  return AUDIO_OK;
}

uint32_t audio_buffer_serial(AudioBuffer* buffer) {
  return find_buffer(buffer) ? serial_of(buffer) : 0;
}

// The pointer leads into the shared string and may go stale at the next failed call, so a caller
// that wants to keep the text has to copy it.
const char* audio_last_error() { return last_error().c_str(); }

const char* audio_result_name(int32_t result) {
  // The code is signed, so both ends are checked before it is used as an index.
  return result >= 0 && result < AUDIO_RESULT_COUNT ? RESULT_NAMES[result] : "unknown result";
}

// ================================================================================================
// 8. Clock, sinks and tests
// ================================================================================================

void audio_update_tick(uint64_t update) {
  read_environment();
  // The order matters: the number is set before mixing, so sounds that end in this span are traced
  // under `update`. It then moves on, so calls made before the next tick count towards the coming
  // update.
  current_update = update;
  mix(update_frames);  // what ends in this span ends during the update that just ran
  current_update = update + 1;
}

// Only the numbering starts over; the clock, the buffers and the sink carry on.
void audio_update_restart() { current_update = 1; }

void audio_set_update_period(double seconds) {
  // Written as a negated range so that NaN is refused too, because comparisons with it are false.
  // A refusal keeps the old period.
  if (!(seconds > 0 && seconds <= 10)) {
    last_error() =
        "audio_set_update_period: " + std::to_string(seconds) + " s (more than 0, at most 10)";
    return;
  }
  // Rounded to whole frames, as each tick mixes a fixed number. At 44100 Hz, 1/18 s gives exactly
  // 2450.
  update_frames = static_cast<uint64_t>(std::llround(seconds * AUDIO_OUTPUT_RATE_HZ));
}

int32_t audio_clock_advance(double seconds) {
  read_environment();
  // The negated form also catches NaN, which would otherwise stay in pending_frames for good.
  if (!(seconds >= 0 && seconds <= static_cast<double>(MAX_ADVANCE_S)))
    return fail(AUDIO_ERR_INVALID,
                "audio_clock_advance: " + std::to_string(seconds) + " s (0 to 86400)");
  // A span of whole frames given in seconds (n / 44100) may land a hair below n.
  pending_frames += seconds * AUDIO_OUTPUT_RATE_HZ;
  // The small allowance counts 99.9999999 as 100 frames. The remainder may then be slightly
  // negative, and the next call makes up for it. For a span of 100.5 frames, 100 are mixed now and
  // 0.5 is owed; a second such span mixes 101.
  const double whole = std::floor(pending_frames + 1e-6);
  pending_frames -= whole;
  mix(static_cast<uint64_t>(whole));
  return AUDIO_OK;
}

double audio_clock_s() { return clock_now_s(); }
uint64_t audio_clock_frames() { return clock_frames; }
uint64_t audio_current_update() { return current_update; }

int32_t audio_select_sink(const char* sink) {
  // Set even when `sink` is null. That call fails and leaves the current sink alone, but the
  // environment is no longer consulted.
  output().environment_read = true;  // the host's choice wins over the environment
  if (sink == nullptr) return fail(AUDIO_ERR_INVALID, "audio_select_sink: no sink");
  std::string why;
  const int32_t result = open_sink(sink, &why);
  // Traced before the result is looked at, because a failed selection has changed the sink as
  // well: the old one is closed.
  trace_sink();
  if (result != AUDIO_OK) {
    last_error() = "audio_select_sink: " + why;
    return result;
  }
  return AUDIO_OK;
}

const char* audio_sink() {
  read_environment();
  return output().name.c_str();
}

void audio_set_live_library(const char* soname) {
  // Takes effect when "live" is next opened; a live sink already open keeps its library. Null
  // brings back the default name.
  output().live_library = soname != nullptr ? soname : "libasound.so.2";
}

void audio_fail_next(AudioStep step, uint32_t skip) {
  planned_failures.fail_next(step, skip);
}

void audio_fail_clear() {
  planned_failures.clear();
}

AudioLiveCount audio_live_objects() {
  return {static_cast<uint32_t>(devices().size()), static_cast<uint32_t>(buffers().size())};
}

// Releases the first entry again and again, since each release erases it and no iterator has to
// survive. The serial counter, the clock and the sink are kept, so handles from before the reset
// do not match objects made after it.
void audio_reset() {
  while (!devices().empty()) release_device(devices().begin()->second);
  while (!buffers().empty()) release_buffer(buffers().begin()->second, "");
  audio_fail_clear();
}
