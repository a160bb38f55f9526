// dll_host.cpp — a small panel host for the gauge library DLLs, as a 32-bit Windows program.
//
//   dll_host.exe [--window-class NAME] [--updates N] [--sound] LIBRARY.dll ...
//   dll_host.exe --list LIBRARY.dll ...
//   dll_host.exe --click-sound GAUGE --wave ID LIBRARY.dll
//
// It does with each DLL what the simulator's panel host does: LoadLibrary, Linkage and
// ImportTable by GetProcAddress, its own service table written into ImportTable word 1, the
// module's initialisation routine, and for every gauge of the gauge table: the parameter string,
// NOTIFY_INSTALL with the DLL's module handle, the version-700 routines, NOTIFY_ATTACH, N panel
// updates (variables refreshed through the host's read service, every element callback called,
// NOTIFY_UPDATE), a click on every mouse area (events sent by the host, handlers called), then
// NOTIFY_KILL, the shutdown routine and FreeLibrary. Every call into a DLL goes through
// checked_call, which measures the stack: a function that does not pop its own arguments, as
// the Windows API convention has the callee do, is reported by name.
//
// The simulator's main window is a hidden top-level window of the class NAME (default
// "FS98MAIN"). With --sound, every "WAVE" resource of each DLL is loaded through the sound
// player into DirectSound buffers on a device bound to that window, the first is played to its
// end, and all are released: the player and the platform layer are the ones linked into the
// DLLs, here given the DLL's module handle.
//
// --list prints the gauge table of each DLL, one "gauge <library>!<name>" line per gauge, read
// from its exported Linkage record, and installs nothing.
//
// --click-sound installs one gauge alone and clicks its mouse areas, with the test's recording
// DirectSound (fake_dsound.h) beside the program in place of the system's: the DLL's own sound
// player and platform layer must make a device bound to the main window, a buffer of the size
// and wave format of WAVE resource ID holding its samples, and play it on the click; taking the
// gauge down must release the buffer and the device.
//
// Whatever a DLL writes to the debug output (OutputDebugString) is printed as a line
// "debug output: <text>", so a test sees what a user's debug viewer would.
//
// Prints one summary per DLL; exit status 0 when everything worked, 1 when something failed
// (the message names the DLL, gauge and call), 2 for a bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/gauge.h"
#include "platform/resources.h"
#include "sound/sound.h"
#include "tests/win32/fake_dsound.h"

extern "C" uint32_t checked_call(const void* fn, const uint32_t* args, uint32_t count,
                                 void* result, uint32_t returns_double);

namespace {

// ================================================================================================
// Failures and the convention check
// ================================================================================================

int failures = 0;
std::string current;  // "<dll> <gauge>", for messages

void fail(const char* what) {
  ++failures;
  std::fprintf(stderr, "dll_host: %s: %s\n", current.c_str(), what);
}

uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Calls a function of the DLL with argument words; a function that leaves its arguments on the
// stack is not in the simulator's convention.
template <typename Result>
Result call(const char* what, const void* fn, std::initializer_list<uint32_t> args) {
  uint32_t words[4] = {};
  uint32_t n = 0;
  for (uint32_t a : args) words[n++] = a;
  union {
    double real;
    uint64_t raw;
  } result = {};
  const uint32_t left =
      checked_call(fn, words, n, &result, std::is_same_v<Result, double> ? 1u : 0u);
  if (left != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "%s left %u bytes of arguments on the stack: not __stdcall",
                  what, left);
    fail(text);
  }
  if constexpr (std::is_same_v<Result, double>) {
    return result.real;
  } else {
    return static_cast<Result>(result.raw);
  }
}

// ================================================================================================
// The host's services: counted; variables read as 1.0
// ================================================================================================

struct Counts {
  uint32_t element_services = 0;
  uint32_t events = 0;
  uint32_t window_requests = 0;
  uint32_t variable_reads = 0;
};
Counts counts;

uint32_t GAUGE_CALL elements_service(GaugeElement*) { return ++counts.element_services; }
uint32_t GAUGE_CALL elements_service_arg(GaugeElement*, uint32_t) {
  return ++counts.element_services;
}
uint32_t GAUGE_CALL window_service(uint32_t) { return ++counts.window_requests; }
uint32_t GAUGE_CALL send_event_service(uint32_t, uint32_t) { return ++counts.events; }
uint32_t GAUGE_CALL read_var_service(SimVar* var) {
  if (var == nullptr) return 0;
  ++counts.variable_reads;
  var->value.real = 1.0;
  return 1;
}

template <typename Service>
HostService slot(Service fn) {
  return reinterpret_cast<HostService>(fn);
}

HostServiceTable make_services() {
  HostServiceTable table = {};
  table.slot[SLOT_ELEMENTS_QUERY] = slot<ElementsService>(elements_service);
  table.slot[SLOT_ELEMENTS_INSTALL] = slot<ElementsServiceArg>(elements_service_arg);
  table.slot[SLOT_ELEMENTS_INIT] = slot<ElementsService>(elements_service);
  table.slot[SLOT_ELEMENTS_UPDATE] = slot<ElementsService>(elements_service);
  table.slot[SLOT_ELEMENTS_GENERATE] = slot<ElementsServiceArg>(elements_service_arg);
  table.slot[SLOT_ELEMENTS_DRAW] = slot<ElementsService>(elements_service);
  table.slot[SLOT_ELEMENTS_KILL] = slot<ElementsService>(elements_service);
  table.slot[SLOT_WINDOW_TOGGLE] = slot<WindowService>(window_service);
  table.slot[SLOT_SEND_EVENT] = slot<SendEventService>(send_event_service);
  table.slot[SLOT_READ_VAR] = slot<ReadVarService>(read_var_service);
  table.slot[SLOT_WINDOW_CLOSE] = slot<WindowService>(window_service);
  table.slot[SLOT_WINDOW_OPEN] = slot<WindowService>(window_service);
  return table;
}

const HostServiceTable services = make_services();

// ================================================================================================
// Elements
// ================================================================================================

struct Tally {
  uint32_t gauges = 0;
  uint32_t elements = 0;
  uint32_t element_calls = 0;
  uint32_t notifications = 0;
  uint32_t routine_calls = 0;
  uint32_t clicks = 0;
  uint32_t handler_calls = 0;
};

// Text buffers the host supplies to String elements, each with guard bytes after its
// length + 1 bytes.
constexpr uint32_t TEXT_GUARD = 16;
std::vector<std::vector<char>> text_buffers;

void refresh(SimVar& var) {
  if (var.token != 0) read_var_service(&var);
}

double call_element(ElementCallback fn, GaugeElement* element, Tally& tally) {
  if (fn == nullptr) return 0;
  ++tally.element_calls;
  return call<double>("an element callback", reinterpret_cast<const void*>(fn), {word(element)});
}

void update_element(GaugeElement* element, Tally& tally, int depth) {
  if (element == nullptr) return;
  if (depth > 16) {
    fail("the element tree is deeper than 16");
    return;
  }
  ++tally.elements;
  switch (element->kind) {
    case ELEMENT_STATIC:
      break;
    case ELEMENT_NEEDLE: {
      auto* e = reinterpret_cast<NeedleElement*>(element);
      refresh(e->var);
      call_element(e->callback, element, tally);
      break;
    }
    case ELEMENT_STRING: {
      auto* e = reinterpret_cast<StringElement*>(element);
      for (SimVar& var : e->var) refresh(var);
      if (e->text == nullptr) {
        text_buffers.emplace_back(e->length + 1 + TEXT_GUARD, '\x5a');
        e->text = text_buffers.back().data();
      }
      call_element(e->callback, element, tally);
      const char* text = e->text;
      if (std::memchr(text, '\0', e->length + 1) == nullptr) fail("a String wrote no NUL");
      for (uint32_t i = e->length + 1; i < e->length + 1 + TEXT_GUARD; ++i) {
        if (text[i] != '\x5a') {
          fail("a String wrote past its length + 1 bytes");
          break;
        }
      }
      break;
    }
    case ELEMENT_SLIDER: {
      auto* e = reinterpret_cast<SliderElement*>(element);
      refresh(e->var_x);
      refresh(e->var_y);
      call_element(e->callback_x, element, tally);
      call_element(e->callback_y, element, tally);
      break;
    }
    case ELEMENT_ICON: {
      auto* e = reinterpret_cast<IconElement*>(element);
      refresh(e->var);
      call_element(e->callback, element, tally);
      break;
    }
    case ELEMENT_MOVING: {
      auto* e = reinterpret_cast<MovingElement*>(element);
      refresh(e->var_x);
      refresh(e->var_y);
      call_element(e->callback, element, tally);
      break;
    }
    case ELEMENT_SPRITE: {
      auto* e = reinterpret_cast<SpriteElement*>(element);
      refresh(e->var_x);
      refresh(e->var_y);
      refresh(e->var_angle);
      call_element(e->callback_x, element, tally);
      call_element(e->callback_y, element, tally);
      call_element(e->callback_angle, element, tally);
      break;
    }
    default:
      fail("an element of an unknown kind");
      return;
  }
  if (element->children != nullptr) {
    for (GaugeElement* const* child = element->children; *child != nullptr; ++child)
      update_element(*child, tally, depth + 1);
  }
}

// ================================================================================================
// Gauges
// ================================================================================================

void notify(GaugeHeader* header, uint32_t code, uintptr_t extra, Tally& tally) {
  if (header->callback == nullptr) return;
  ++tally.notifications;
  call<uint32_t>("the gauge callback", reinterpret_cast<const void*>(header->callback),
                 {word(header), code, static_cast<uint32_t>(extra)});
}

uint32_t routine(GaugeRoutine fn, const char* what, Tally& tally) {
  if (fn == nullptr) return 0;
  ++tally.routine_calls;
  return call<uint32_t>(what, reinterpret_cast<const void*>(fn), {});
}

uint32_t routine(GaugeRoutineArg fn, const char* what, uint32_t arg, Tally& tally) {
  if (fn == nullptr) return 0;
  ++tally.routine_calls;
  return call<uint32_t>(what, reinterpret_cast<const void*>(fn), {arg});
}

// A click in every child area of the gauge's mouse list: the host sends an area's event, or
// calls its handler with a point inside the area and the area's flags.
void click_every_area(GaugeHeader* header, Tally& tally) {
  if (header->mouse == nullptr) {
    fail("the gauge has no mouse list");
    return;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    const MouseRect& row = header->mouse[i];
    if (row.kind == MOUSE_ROW_END_LIST) return;
    if (row.kind != MOUSE_ROW_CHILD) continue;
    ++tally.clicks;
    if (row.event_id != 0) send_event_service(row.event_id, 0);
    if (row.handler != nullptr) {
      ++tally.handler_calls;
      MousePoint point = {row.w / 2, row.h / 2};
      const int32_t result = call<int32_t>("a mouse handler",
                                           reinterpret_cast<const void*>(row.handler),
                                           {word(&point), row.mouse_flags});
      if (result != 0) fail("a mouse handler returned other than 0");
    }
  }
  fail("the mouse list has no end row within 256 rows");
}

void run_gauge(GaugeHeader* header, HMODULE module, int updates, Tally& tally) {
  ++tally.gauges;
  static const char no_parameters[] = "";
  header->parameters = no_parameters;
  notify(header, NOTIFY_INSTALL, reinterpret_cast<uintptr_t>(module), tally);
  if (header->version == 700) {
    routine(header->query, "the query routine", tally);
    routine(header->install, "the install routine", 0, tally);
    routine(header->init, "the initialise routine", tally);
  }
  notify(header, NOTIFY_ATTACH, 0, tally);
  for (int u = 0; u < updates; ++u) {
    const uint32_t elements_before = tally.elements;
    if (header->elements == nullptr || header->elements[0] == nullptr) {
      fail("the gauge has no element list");
      break;
    }
    update_element(header->elements[0], tally, 0);
    if (u > 0) tally.elements = elements_before;  // count each element once
    notify(header, NOTIFY_UPDATE, 0, tally);
    if (header->version == 700) {
      routine(header->update, "the update routine", tally);
      routine(header->generate, "the generate routine", 0, tally);
      routine(header->draw, "the draw routine", tally);
    }
  }
  click_every_area(header, tally);
  notify(header, NOTIFY_KILL, 0, tally);
  if (header->version == 700) routine(header->kill, "the kill routine", tally);
}

// ================================================================================================
// Sound: every WAVE resource of the DLL through the player, the first played to its end
// ================================================================================================

struct WaveIds {
  std::vector<uint16_t> ids;
};

void collect_wave(const ResourceInfo& resource, void* context) {
  if (std::strcmp(resource.type, "WAVE") == 0)
    static_cast<WaveIds*>(context)->ids.push_back(static_cast<uint16_t>(resource.id));
}

void play_sounds(HMODULE module, const char* dll) {
  WaveIds waves;
  resource_list(reinterpret_cast<uintptr_t>(module), collect_wave, &waves);
  if (waves.ids.empty()) {
    std::printf("%s: no WAVE resources\n", dll);
    return;
  }
  const uintptr_t window = find_sim_window();
  if (window == 0) {
    fail("find_sim_window found no simulator window for this executable's name");
    return;
  }
  SoundDevice device = nullptr;
  if (sound_create_device(window, &device) == 0) {
    fail("sound_create_device failed (DirectSound)");
    return;
  }
  std::vector<SoundBuffer> buffers(waves.ids.size(), nullptr);
  uint32_t bytes = 0;
  for (size_t i = 0; i < waves.ids.size(); ++i) {
    const uint32_t loaded =
        sound_load_wave(&device, &buffers[i], waves.ids[i], reinterpret_cast<uintptr_t>(module));
    if (loaded == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "sound_load_wave of WAVE %u failed", waves.ids[i]);
      fail(text);
      break;
    }
    bytes += loaded;
  }
  DWORD played_ms = 0;
  if (sound_available != 0) {
    if (sound_set_volume(&buffers[0], -500) == 0) fail("sound_set_volume failed");
    if (sound_play(&buffers[0], 0) == 0) fail("sound_play failed");
    if (sound_is_playing(&buffers[0]) != 1) fail("the sound does not play after sound_play");
    const DWORD start = GetTickCount();
    while (sound_is_playing(&buffers[0]) == 1 && GetTickCount() - start < 10000) Sleep(10);
    played_ms = GetTickCount() - start;
    if (sound_is_playing(&buffers[0]) == 1) fail("the sound still plays after 10 s");
  }
  for (SoundBuffer& buffer : buffers) sound_release_buffer(&buffer);
  sound_release_device(&device);
  std::printf("%s: %u WAVE resources loaded through DirectSound (%u sample bytes); "
              "WAVE %u played once, %lu ms\n",
              dll, static_cast<unsigned>(waves.ids.size()), bytes, waves.ids[0],
              static_cast<unsigned long>(played_ms));
}

// ================================================================================================
// One DLL
// ================================================================================================

const char* file_name(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return name;
}

struct Library {
  HMODULE module = nullptr;
  LinkageHead* linkage = nullptr;
  GaugeHeader** gauges = nullptr;
  std::string name;  // "Orvik_Engine", the file name without ".dll"
};

bool open_library(const char* path, Library& library) {
  current = file_name(path);
  library.name = current.substr(0, current.rfind('.'));
  library.module = LoadLibraryA(path);
  if (library.module == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "LoadLibrary failed, error %lu", GetLastError());
    fail(text);
    return false;
  }
  auto* import_table =
      reinterpret_cast<ImportTableRecord*>(GetProcAddress(library.module, "ImportTable"));
  library.linkage = reinterpret_cast<LinkageHead*>(GetProcAddress(library.module, "Linkage"));
  if (import_table == nullptr || library.linkage == nullptr) {
    fail("Linkage or ImportTable is not exported");
    FreeLibrary(library.module);
    return false;
  }
  if (import_table->fixed0 != 0x0F || import_table->services != nullptr)
    fail("ImportTable does not start 0x0F, 0");
  if (library.linkage->module_id != 0x13) fail("Linkage's module id is not 0x13");
  import_table->services = &services;
  library.gauges = reinterpret_cast<GaugeHeader**>(reinterpret_cast<char*>(library.linkage) +
                                                   sizeof(LinkageHead));
  return true;
}

void run_library(const char* path, int updates, bool sound) {
  Library library;
  if (!open_library(path, library)) return;
  const std::string dll = current;
  LinkageHead* linkage = library.linkage;
  HMODULE module = library.module;

  Tally tally;
  const int failures_before = failures;
  if (linkage->init != nullptr)
    call<uint32_t>("the initialisation routine", reinterpret_cast<const void*>(linkage->init), {});
  GaugeHeader** gauges = library.gauges;
  for (uint32_t i = 0; i < 512 && gauges[i] != nullptr; ++i) {
    current = dll + " " + (gauges[i]->name != nullptr ? gauges[i]->name : "?");
    run_gauge(gauges[i], module, updates, tally);
  }
  current = dll;
  if (linkage->shutdown != nullptr)
    call<uint32_t>("the shutdown routine", reinterpret_cast<const void*>(linkage->shutdown), {});
  std::printf("%s: %u gauges, %u elements, %u element callbacks, %u notifications, "
              "%u routine calls, %u clicks (%u handlers), %u events, %u window requests%s\n",
              dll.c_str(), tally.gauges, tally.elements, tally.element_calls, tally.notifications,
              tally.routine_calls, tally.clicks, tally.handler_calls, counts.events,
              counts.window_requests,
              failures == failures_before ? "; every call popped its own arguments" : "");
  counts = {};
  if (sound) play_sounds(module, dll.c_str());
  FreeLibrary(module);
}

// ================================================================================================
// The gauge table, and one sounding gauge clicked through the recording DirectSound
// ================================================================================================

void list_gauges(const char* path) {
  Library library;
  if (!open_library(path, library)) return;
  for (uint32_t i = 0; i < 512 && library.gauges[i] != nullptr; ++i)
    std::printf("gauge %s!%s\n", library.name.c_str(),
                library.gauges[i]->name != nullptr ? library.gauges[i]->name : "");
  FreeLibrary(library.module);
}

// The "fmt " and "data" chunks of a WAVE resource of the DLL.
struct Wave {
  const WAVEFORMATEX* format = nullptr;
  const unsigned char* data = nullptr;
  uint32_t data_bytes = 0;
};

bool find_wave(HMODULE module, uint16_t id, Wave& wave) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "WAVE");
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* bytes = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
  const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
  if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  for (DWORD at = 12; at + 8 <= size;) {
    uint32_t chunk = 0;
    std::memcpy(&chunk, bytes + at + 4, 4);
    if (chunk > size - at - 8) return false;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0)
      wave.format = reinterpret_cast<const WAVEFORMATEX*>(bytes + at + 8);
    if (std::memcmp(bytes + at, "data", 4) == 0) {
      wave.data = bytes + at + 8;
      wave.data_bytes = chunk;
    }
    at += 8 + chunk + (chunk & 1);
  }
  return wave.format != nullptr && wave.data != nullptr;
}

uint32_t fnv1a(const unsigned char* bytes, uint32_t count) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

// The recording DirectSound's log, when the dsound.dll loaded in this process is that one.
FakeDsoundLogFn recording_dsound() {
  HMODULE dsound = GetModuleHandleA("dsound.dll");
  FARPROC found = dsound != nullptr ? GetProcAddress(dsound, "fake_dsound_log") : nullptr;
  FakeDsoundLogFn log = nullptr;
  static_assert(sizeof found == sizeof log);
  std::memcpy(&log, &found, sizeof log);
  return log;
}

void click_sound(const char* path, const char* gauge_name, uint16_t wave_id) {
  Library library;
  if (!open_library(path, library)) return;
  // The DLL's import of DSOUND.dll is resolved now: it must be the recording one.
  const FakeDsoundLogFn recording = recording_dsound();
  if (recording == nullptr) {
    fail("the DirectSound the DLL reached is not the test's recording one (is dsound.dll beside "
         "the program, with WINEDLLOVERRIDES=dsound=n?)");
    FreeLibrary(library.module);
    return;
  }
  Wave wave;
  if (!find_wave(library.module, wave_id, wave)) {
    fail("the DLL has no readable WAVE resource of that id");
    FreeLibrary(library.module);
    return;
  }
  GaugeHeader* header = nullptr;
  for (uint32_t i = 0; i < 512 && library.gauges[i] != nullptr; ++i)
    if (library.gauges[i]->name != nullptr && std::strcmp(library.gauges[i]->name, gauge_name) == 0)
      header = library.gauges[i];
  current = library.name + " " + gauge_name;
  if (header == nullptr) {
    fail("no such gauge in the gauge table");
    FreeLibrary(library.module);
    return;
  }

  Tally tally;
  static const char no_parameters[] = "";
  header->parameters = no_parameters;
  uint32_t count = 0;
  notify(header, NOTIFY_INSTALL, reinterpret_cast<uintptr_t>(library.module), tally);
  notify(header, NOTIFY_ATTACH, 0, tally);
  update_element(header->elements[0], tally, 0);
  notify(header, NOTIFY_UPDATE, 0, tally);
  const FakeDsoundCall* calls = recording(&count);
  const uint32_t installed = count;

  // Installed: a device bound to the main window, and the buffer of the WAVE with its samples.
  const uint32_t main_window =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(find_sim_window()));
  bool created = false, bound = false;
  uint32_t buffer = 0;
  for (uint32_t i = 0; i < installed; ++i) {
    const FakeDsoundCall& c = calls[i];
    if (c.op == FAKE_DS_CREATE && c.result == 0) created = true;
    if (c.op == FAKE_DS_COOPERATIVE_LEVEL && c.window == main_window && c.value == 1 /* DSSCL_NORMAL */)
      bound = true;
    if (c.op == FAKE_DS_CREATE_BUFFER && c.value == wave.data_bytes &&
        c.format_tag == wave.format->wFormatTag && c.channels == wave.format->nChannels &&
        c.samples_per_s == wave.format->nSamplesPerSec &&
        c.bits_per_sample == wave.format->wBitsPerSample &&
        c.block_align == wave.format->nBlockAlign)
      buffer = c.buffer;
    if (c.op == FAKE_DS_UNLOCK && c.buffer == buffer && buffer != 0 &&
        c.checksum != fnv1a(wave.data, wave.data_bytes))
      fail("the buffer does not hold the WAVE's samples");
  }
  if (!created) fail("installing the gauge made no DirectSound device");
  if (!bound) fail("the device was not bound to the main window at the normal level");
  if (buffer == 0) fail("no buffer of the WAVE's size and format was made");

  click_every_area(header, tally);
  calls = recording(&count);
  bool played = false;
  for (uint32_t i = installed; i < count; ++i)
    if (calls[i].op == FAKE_DS_PLAY && calls[i].buffer == buffer && buffer != 0) played = true;
  if (!played) fail("the click did not play the WAVE's buffer");

  notify(header, NOTIFY_KILL, 0, tally);
  calls = recording(&count);
  bool buffer_released = false, device_released = false;
  for (uint32_t i = installed; i < count; ++i) {
    if (calls[i].op == FAKE_DS_RELEASE_BUFFER && calls[i].buffer == buffer) buffer_released = true;
    if (calls[i].op == FAKE_DS_RELEASE_DEVICE) device_released = true;
  }
  if (!buffer_released || !device_released)
    fail("taking the gauge down did not release its buffer and device");
  if (played && buffer_released && device_released)
    std::printf("%s: the click played WAVE %u through DirectSound: buffer %u, %u bytes, "
                "format %u, %u channel, %lu Hz, %u-bit; buffer and device released\n",
                current.c_str(), wave_id, buffer, wave.data_bytes, wave.format->wFormatTag,
                wave.format->nChannels, static_cast<unsigned long>(wave.format->nSamplesPerSec),
                wave.format->wBitsPerSample);
  FreeLibrary(library.module);
}

// Lines a DLL sends to the debug output arrive as DBG_PRINTEXCEPTION_C; printed and continued.
LONG CALLBACK print_debug_output(EXCEPTION_POINTERS* info) {
  constexpr DWORD DBG_PRINT = 0x40010006;
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (r->ExceptionCode != DBG_PRINT || r->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const auto* text = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
  std::string line = text != nullptr ? std::string(text, strnlen(text, 1024)) : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::printf("debug output: %s\n", line.c_str());
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

int main(int argc, char** argv) {
  const char* window_class = "FS98MAIN";
  int updates = 3;
  bool sound = false;
  bool list = false;
  const char* click_gauge = nullptr;
  int wave_id = 0;
  std::vector<const char*> libraries;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--window-class" && i + 1 < argc) {
      window_class = argv[++i];
    } else if (arg == "--updates" && i + 1 < argc) {
      updates = std::atoi(argv[++i]);
      if (updates < 1) {
        std::fprintf(stderr, "dll_host: --updates: '%s' is not a positive number\n", argv[i]);
        return 2;
      }
    } else if (arg == "--sound") {
      sound = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--click-sound" && i + 1 < argc) {
      click_gauge = argv[++i];
    } else if (arg == "--wave" && i + 1 < argc) {
      wave_id = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "usage: dll_host [--window-class NAME] [--updates N] [--sound] "
                           "LIBRARY.dll ...\n"
                           "       dll_host --list LIBRARY.dll ...\n"
                           "       dll_host --click-sound GAUGE --wave ID LIBRARY.dll\n");
      return 2;
    } else {
      libraries.push_back(argv[i]);
    }
  }
  if (libraries.empty()) {
    std::fprintf(stderr, "dll_host: no library named\n");
    return 2;
  }
  if (click_gauge != nullptr && (wave_id <= 0 || wave_id > 0xFFFF || libraries.size() != 1)) {
    std::fprintf(stderr, "dll_host: --click-sound takes --wave ID (1 to 65535) and one library\n");
    return 2;
  }
  AddVectoredExceptionHandler(1, print_debug_output);
  if (list) {
    for (const char* library : libraries) list_gauges(library);
    return failures != 0 ? 1 : 0;
  }

  // The simulator's main window: hidden, top-level, of the class the gauges look for.
  WNDCLASSA window = {};
  window.lpfnWndProc = DefWindowProcA;
  window.hInstance = GetModuleHandleA(nullptr);
  window.lpszClassName = window_class;
  if (RegisterClassA(&window) == 0 ||
      CreateWindowExA(0, window_class, "Orvik DLL host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                      nullptr, nullptr, window.hInstance, nullptr) == nullptr) {
    std::fprintf(stderr, "dll_host: cannot make a window of class %s, error %lu\n", window_class,
                 GetLastError());
    return 1;
  }

  if (click_gauge != nullptr)
    click_sound(libraries[0], click_gauge, static_cast<uint16_t>(wave_id));
  else
    for (const char* library : libraries) run_library(library, updates, sound);
  if (failures != 0) {
    std::fprintf(stderr, "dll_host: %d failures\n", failures);
    return 1;
  }
  std::printf("dll_host: every library loaded, ran and unloaded\n");
  return 0;
}
