// dll_host.cpp — a small panel host for the gauge library DLLs, as a 32-bit Windows program.
//
//   dll_host.exe [--window-class NAME] [--updates N] [--sound] LIBRARY.dll ...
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

void run_library(const char* path, int updates, bool sound) {
  const char* slash = std::strrchr(path, '\\');
  const char* slash2 = std::strrchr(path, '/');
  if (slash2 != nullptr && (slash == nullptr || slash2 > slash)) slash = slash2;
  const char* dll = slash != nullptr ? slash + 1 : path;
  current = dll;

  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "LoadLibrary failed, error %lu", GetLastError());
    fail(text);
    return;
  }
  auto* import_table = reinterpret_cast<ImportTableRecord*>(GetProcAddress(module, "ImportTable"));
  auto* linkage = reinterpret_cast<LinkageHead*>(GetProcAddress(module, "Linkage"));
  if (import_table == nullptr || linkage == nullptr) {
    fail("Linkage or ImportTable is not exported");
    FreeLibrary(module);
    return;
  }
  if (import_table->fixed0 != 0x0F || import_table->services != nullptr)
    fail("ImportTable does not start 0x0F, 0");
  if (linkage->module_id != 0x13) fail("Linkage's module id is not 0x13");
  import_table->services = &services;

  Tally tally;
  const int failures_before = failures;
  if (linkage->init != nullptr)
    call<uint32_t>("the initialisation routine", reinterpret_cast<const void*>(linkage->init), {});
  auto* gauges = reinterpret_cast<GaugeHeader**>(reinterpret_cast<char*>(linkage) +
                                                 sizeof(LinkageHead));
  for (uint32_t i = 0; i < 512 && gauges[i] != nullptr; ++i) {
    current = std::string(dll) + " " + (gauges[i]->name != nullptr ? gauges[i]->name : "?");
    run_gauge(gauges[i], module, updates, tally);
  }
  current = dll;
  if (linkage->shutdown != nullptr)
    call<uint32_t>("the shutdown routine", reinterpret_cast<const void*>(linkage->shutdown), {});
  std::printf("%s: %u gauges, %u elements, %u element callbacks, %u notifications, "
              "%u routine calls, %u clicks (%u handlers), %u events, %u window requests%s\n",
              dll, tally.gauges, tally.elements, tally.element_calls, tally.notifications,
              tally.routine_calls, tally.clicks, tally.handler_calls, counts.events,
              counts.window_requests,
              failures == failures_before ? "; every call popped its own arguments" : "");
  counts = {};
  if (sound) play_sounds(module, dll);
  FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
  const char* window_class = "FS98MAIN";
  int updates = 3;
  bool sound = false;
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
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "usage: dll_host [--window-class NAME] [--updates N] [--sound] "
                           "LIBRARY.dll ...\n");
      return 2;
    } else {
      libraries.push_back(argv[i]);
    }
  }
  if (libraries.empty()) {
    std::fprintf(stderr, "dll_host: no library named\n");
    return 2;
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

  for (const char* library : libraries) run_library(library, updates, sound);
  if (failures != 0) {
    std::fprintf(stderr, "dll_host: %d failures\n", failures);
    return 1;
  }
  std::printf("dll_host: every library loaded, ran and unloaded\n");
  return 0;
}
