// raw_record.h — reading a built gauge library's records as the panel host does: bytes at
// fixed offsets, with memcpy, deliberately without the record structs of frame/gauge.h, so that
// a wrong field order, packing or width in those structs shows up as a wrong value. Meaningful
// in the 32-bit builds, the ones with the host's layout: i386 (the .so files) and win32 (the
// DLLs, run under Wine).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__i386__)

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The convention in which a host calls a library's callbacks and routines and is called back
// in its services: the simulator's on Windows (__stdcall), the C default on Linux. Written
// here, not taken from the library's own headers, so that a library built in another
// convention shows up.
#if defined(_WIN32)
#define RAW_HOST_CALL __stdcall
#else
#define RAW_HOST_CALL
#endif

namespace raw {

// ------------------------------------------------------------------------------------------------
// Opening a built gauge library by its name ("Orvik_Instr"): <plugins>/<name>.so with dlopen on
// Linux; on Windows <name>.dll with LoadLibrary from the plugins folder beside the test's own
// bin folder. Null on failure, with the reason in *error.
// ------------------------------------------------------------------------------------------------
inline void* open_library(const char* name, std::string* error) {
#if defined(_WIN32)
  char path[MAX_PATH + 64] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') --length;
  path[length] = '\0';
  const std::string file = std::string(path) + "..\\plugins\\" + name + ".dll";
  HMODULE module = LoadLibraryA(file.c_str());
  if (module == nullptr)
    *error = file + ": LoadLibrary failed, error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
#else
  const std::string file = std::string(ORVIK_PLUGIN_DIR "/") + name + ".so";
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) *error = dlerror();
  return library;
#endif
}

// A record the library exports by name, or null.
inline void* library_symbol(void* library, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

inline void close_library(void* library) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

using Bytes = const unsigned char*;

template <typename T>
T field(Bytes record, uint32_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

inline uint32_t u32(Bytes record, uint32_t offset) { return field<uint32_t>(record, offset); }
inline int32_t i32(Bytes record, uint32_t offset) { return field<int32_t>(record, offset); }
inline double f64(Bytes record, uint32_t offset) { return field<double>(record, offset); }

// The record an address word points at.
inline Bytes at(uint32_t address) { return reinterpret_cast<Bytes>(static_cast<uintptr_t>(address)); }

inline uint32_t address_of(Bytes record) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record));
}

// The words of a NULL-terminated address array.
inline std::vector<uint32_t> address_list(uint32_t address) {
  std::vector<uint32_t> items;
  if (address == 0) return items;
  for (uint32_t i = 0;; ++i) {
    const uint32_t item = u32(at(address), 4 * i);
    if (item == 0) return items;
    items.push_back(item);
  }
}

// Host words of a record, which the library's data leaves at 0.
inline void expect_zero_words(Bytes record, uint32_t offset, uint32_t count, const std::string& what) {
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(u32(record, offset + 4 * i), 0u)
        << what << " word at 0x" << std::hex << offset + 4 * i;
  }
}

// ------------------------------------------------------------------------------------------------
// Record offsets
// ------------------------------------------------------------------------------------------------

// Linkage
constexpr uint32_t LINKAGE_MODULE_ID = 0x00, LINKAGE_VERSION = 0x14, LINKAGE_GAUGES = 0x18;

// GaugeHeader
constexpr uint32_t GH_VERSION = 0x00, GH_NAME = 0x04, GH_ELEMENTS = 0x08, GH_ROUTINES = 0x0c,
                   GH_RESERVED = 0x28, GH_WIDTH = 0x2c, GH_HOST_A = 0x30, GH_MOUSE = 0x50,
                   GH_CALLBACK = 0x54, GH_USER = 0x58, GH_PARAMETERS = 0x5c, GH_HOST_B = 0x60;

// Element head
constexpr uint32_t EL_KIND = 0x00, EL_BITMAP = 0x04, EL_X = 0x08, EL_Y = 0x0c, EL_HOST_A = 0x10,
                   EL_OFFSET_X = 0x18, EL_OFFSET_Y = 0x1c, EL_GAUGE = 0x20, EL_HOST_B = 0x24,
                   EL_CHILDREN = 0x28, EL_FAILURES = 0x2c, EL_IMAGE_FLAGS = 0x30,
                   EL_SPECIAL = 0x34, EL_RESERVED = 0x38;

// SimVar inside an element: the token, and the value 12 bytes in.
constexpr uint32_t VAR_VALUE = 0x0c;

// Needle
constexpr uint32_t NEEDLE_VAR = 0x3c, NEEDLE_TABLE = 0x70, NEEDLE_COUNT = 0x74,
                   NEEDLE_CALLBACK = 0xe0;
// CalibrationPoint, 24 bytes
constexpr uint32_t CAL_SIZE = 24, CAL_X = 0x00, CAL_Y = 0x04, CAL_VALUE = 0x08, CAL_ANGLE = 0x10;

// Slider
constexpr uint32_t SLIDER_VAR_X = 0x3c, SLIDER_SCALE_X = 0x5c, SLIDER_VAR_Y = 0x68,
                   SLIDER_SCALE_Y = 0x88, SLIDER_CALLBACK_X = 0xa8, SLIDER_CALLBACK_Y = 0xac;

// Icon
constexpr uint32_t ICON_VAR = 0x3c, ICON_FACTOR = 0x64, ICON_COUNT = 0x70, ICON_CALLBACK = 0x84;

// Moving
constexpr uint32_t MOVING_VAR_X = 0x3c, MOVING_X_START = 0x5c, MOVING_X_END = 0x64,
                   MOVING_VAR_Y = 0x70, MOVING_Y_START = 0x90, MOVING_Y_END = 0x98,
                   MOVING_CALLBACK = 0xf8;

// String
constexpr uint32_t STRING_VAR1 = 0x3c, STRING_VAR2 = 0x58, STRING_VAR3 = 0x74, STRING_TEXT = 0xb8,
                   STRING_BOX_W = 0xc0, STRING_BOX_H = 0xc4, STRING_COLOUR = 0xd0,
                   STRING_BACKGROUND = 0xd4, STRING_HIGHLIGHT = 0xd8, STRING_FONT = 0xf8,
                   STRING_FONT_SIZE = 32, STRING_WEIGHT = 0x118, STRING_CHARSET = 0x11c,
                   STRING_FORMAT = 0x120, STRING_LENGTH = 0x124, STRING_HIGHLIGHT_ROWS = 0x12c,
                   STRING_CALLBACK = 0x138;

// Sprite
constexpr uint32_t SPRITE_VAR_X = 0x3c, SPRITE_SCALE_X = 0x5c, SPRITE_VAR_Y = 0x64,
                   SPRITE_SCALE_Y = 0x84, SPRITE_VAR_ANGLE = 0x8c, SPRITE_SCALE_ANGLE = 0xac,
                   SPRITE_TEXTURE_X = 0xb4, SPRITE_TEXTURE_Y = 0xb8, SPRITE_CALLBACK_X = 0x13c,
                   SPRITE_CALLBACK_Y = 0x140, SPRITE_CALLBACK_ANGLE = 0x144;

// FailureBinding, 8 bytes
constexpr uint32_t FB_SIZE = 8, FB_KEY = 0x00, FB_ACTION = 0x04;

// MouseRect, 44 bytes
constexpr uint32_t MR_SIZE = 44, MR_KIND = 0x00, MR_X = 0x04, MR_Y = 0x08, MR_W = 0x0c,
                   MR_H = 0x10, MR_CURSOR = 0x14, MR_HELP = 0x18, MR_FLAGS = 0x1c,
                   MR_EVENT = 0x20, MR_HANDLER = 0x24, MR_RESERVED = 0x28;

// Element sizes by kind
constexpr uint32_t STATIC_SIZE = 96, NEEDLE_SIZE = 236, STRING_SIZE = 324, SLIDER_SIZE = 192,
                   ICON_SIZE = 140, MOVING_SIZE = 268, SPRITE_SIZE = 352;

// Host service table slots, by byte offset
constexpr uint32_t SERVICE_SEND_EVENT = 0x90, SERVICE_READ_VAR = 0xa0, SERVICE_TABLE_SIZE = 0xbc;

// ImportTable
constexpr uint32_t IMPORT_FIXED0 = 0x00, IMPORT_SERVICES = 0x04, IMPORT_SIZE = 16;

// Linkage routines
constexpr uint32_t LINKAGE_INIT = 0x04, LINKAGE_SHUTDOWN = 0x08, LINKAGE_FIXED3 = 0x0c,
                   LINKAGE_FIXED4 = 0x10;


// ------------------------------------------------------------------------------------------------
// Reaching the records
// ------------------------------------------------------------------------------------------------

// A callback, handler or routine the host calls through the address word a record holds.
template <typename Fn>
Fn function_at(uint32_t word) {
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(word));
}

// The gauge headers of the library's table, in table order.
inline std::vector<uint32_t> gauge_headers(Bytes linkage) {
  return address_list(address_of(linkage + LINKAGE_GAUGES));
}

inline const char* gauge_name(uint32_t header) {
  return reinterpret_cast<const char*>(at(u32(at(header), GH_NAME)));
}

// The names of the table's gauges, in table order.
inline std::vector<std::string> gauge_names(Bytes linkage) {
  std::vector<std::string> names;
  for (uint32_t header : gauge_headers(linkage)) names.emplace_back(gauge_name(header));
  return names;
}

// The header of the gauge of that name in the table, or null. Writable: a test plays the host,
// which writes the parameter word.
inline unsigned char* find_gauge(Bytes linkage, const char* name) {
  for (uint32_t header : gauge_headers(linkage)) {
    if (std::strcmp(gauge_name(header), name) == 0) return const_cast<unsigned char*>(at(header));
  }
  return nullptr;
}

// What a gauge's element lists must look like on the way down: anything, exactly one element
// (the background) in the header's list, or exactly one element in every list (a chain).
enum class Lists { any, one_background, chain };

inline void add_elements(uint32_t list, Lists lists, std::vector<unsigned char*>& tree) {
  const std::vector<uint32_t> items = address_list(list);
  if (lists == Lists::chain && !items.empty()) {
    EXPECT_EQ(items.size(), 1u) << "element list after element " << tree.size();
  }
  for (uint32_t item : items) {
    tree.push_back(const_cast<unsigned char*>(at(item)));
    add_elements(u32(at(item), EL_CHILDREN), lists, tree);
  }
}

// The gauge's elements in tree order: an element, then its children in list order. Writable,
// as the host writes the variables' values into them.
inline std::vector<unsigned char*> element_tree(Bytes header, Lists lists = Lists::any) {
  std::vector<unsigned char*> tree;
  if (lists == Lists::one_background) {
    EXPECT_EQ(address_list(u32(header, GH_ELEMENTS)).size(), 1u) << "the header's element list";
  }
  add_elements(u32(header, GH_ELEMENTS), lists, tree);
  return tree;
}

// Hands the library a service table, as a host does before any other call.
inline void install_services(unsigned char* import_table, const uint32_t* services) {
  const uint32_t table = address_of(reinterpret_cast<Bytes>(services));
  std::memcpy(import_table + IMPORT_SERVICES, &table, sizeof table);
}

// ------------------------------------------------------------------------------------------------
// The library, opened once for a whole suite: Linkage and ImportTable looked up by name.
// `Library` names a static character array ("Orvik_Instr").
// ------------------------------------------------------------------------------------------------

template <const char* Library>
class LibraryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    library = open_library(Library, &error);
    ASSERT_NE(library, nullptr) << error;
    linkage = static_cast<Bytes>(library_symbol(library, "Linkage"));
    ASSERT_NE(linkage, nullptr);
    import_table = static_cast<unsigned char*>(library_symbol(library, "ImportTable"));
    ASSERT_NE(import_table, nullptr);
  }
  static void TearDownTestSuite() {
    if (import_table != nullptr) std::memset(import_table + IMPORT_SERVICES, 0, 4);
    if (library != nullptr) close_library(library);
    library = nullptr;
    linkage = nullptr;
    import_table = nullptr;
  }

  static unsigned char* header_of(const char* name) { return find_gauge(linkage, name); }

  static inline void* library = nullptr;
  static inline Bytes linkage = nullptr;
  static inline unsigned char* import_table = nullptr;
};

// ------------------------------------------------------------------------------------------------
// Checks every gauge's records share
// ------------------------------------------------------------------------------------------------

// A header of version 800 with the gauge's width and, or not, its gauge callback; the words the
// host owns, the parameter and user words and the version-700 routines all 0.
inline void expect_header(Bytes header, uint32_t width_mm, bool has_callback) {
  EXPECT_EQ(u32(header, GH_VERSION), 800u);
  EXPECT_EQ(u32(header, GH_WIDTH), width_mm);
  EXPECT_EQ(u32(header, GH_CALLBACK) != 0, has_callback) << "gauge callback";
  EXPECT_EQ(u32(header, GH_PARAMETERS), 0u);
  EXPECT_EQ(u32(header, GH_USER), 0u);
  EXPECT_EQ(u32(header, GH_RESERVED), 0u);
  expect_zero_words(header, GH_ROUTINES, 7, "version-700 routine");
  expect_zero_words(header, GH_HOST_A, 8, "header host");
  expect_zero_words(header, GH_HOST_B, 6, "header host");
}

// The head every element starts with. `failure_key` 0: no failure binding.
struct Head {
  uint32_t kind;
  int32_t bitmap;
  int32_t x, y;
  int32_t pivot_x, pivot_y;
  uint32_t image_flags;
  uint32_t failure_key, failure_action;
  uint32_t special = 0;
};

// The element's head, pointing back at its gauge's header, with at most one failure binding.
inline void expect_head(Bytes element, Bytes header, const Head& want) {
  EXPECT_EQ(u32(element, EL_KIND), want.kind);
  EXPECT_EQ(i32(element, EL_BITMAP), want.bitmap);
  EXPECT_EQ(i32(element, EL_X), want.x);
  EXPECT_EQ(i32(element, EL_Y), want.y);
  EXPECT_EQ(i32(element, EL_OFFSET_X), want.pivot_x);
  EXPECT_EQ(i32(element, EL_OFFSET_Y), want.pivot_y);
  EXPECT_EQ(u32(element, EL_GAUGE), address_of(header));
  EXPECT_EQ(u32(element, EL_IMAGE_FLAGS), want.image_flags);
  EXPECT_EQ(u32(element, EL_SPECIAL), want.special);
  EXPECT_EQ(u32(element, EL_RESERVED), 0u);
  expect_zero_words(element, EL_HOST_A, 2, "head host");
  expect_zero_words(element, EL_HOST_B, 1, "head host");

  const uint32_t failures = u32(element, EL_FAILURES);
  if (want.failure_key == 0) {
    EXPECT_EQ(failures, 0u);
  } else {
    ASSERT_NE(failures, 0u);
    EXPECT_EQ(u32(at(failures), FB_KEY), want.failure_key);
    EXPECT_EQ(u32(at(failures), FB_ACTION), want.failure_action);
    EXPECT_EQ(u32(at(failures), FB_SIZE + FB_KEY), 0u) << "end row after one binding";
  }
}

// One point of a Needle's calibration table.
struct Cal {
  int32_t x, y;
  double value;
};

// The Needle's table of `want.size()` points; the angle of each is the host's to fill.
inline void expect_calibration(Bytes table, const std::vector<Cal>& want) {
  ASSERT_NE(table, nullptr);
  for (std::size_t p = 0; p < want.size(); ++p) {
    Bytes point = table + CAL_SIZE * p;
    EXPECT_EQ(i32(point, CAL_X), want[p].x) << "point " << p;
    EXPECT_EQ(i32(point, CAL_Y), want[p].y) << "point " << p;
    EXPECT_EQ(f64(point, CAL_VALUE), want[p].value) << "point " << p;
    EXPECT_EQ(f64(point, CAL_ANGLE), 0.0) << "point " << p << ": the host fills it";
  }
}

// A mouse row: 1 a parent, 2 a child, 3 the end of a parent's children, 0 the end of the list.
struct MouseRow {
  uint32_t kind;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t cursor = 0;
  uint32_t help = 0;
  uint32_t flags = 0;
  uint32_t event = 0;
  bool handler = false;
};

// The gauge's mouse list: `rows`, then the end-of-list row.
inline void expect_mouse_list(Bytes header, const std::vector<MouseRow>& rows,
                              const std::string& gauge) {
  Bytes mouse = at(u32(header, GH_MOUSE));
  ASSERT_NE(mouse, nullptr);
  for (std::size_t r = 0; r <= rows.size(); ++r) {
    Bytes row = mouse + MR_SIZE * r;
    SCOPED_TRACE(gauge + " mouse row " + std::to_string(r));
    const MouseRow want = r < rows.size() ? rows[r] : MouseRow{0};
    EXPECT_EQ(u32(row, MR_KIND), want.kind);
    if (want.kind == 1 || want.kind == 2) {
      EXPECT_EQ(i32(row, MR_X), want.x);
      EXPECT_EQ(i32(row, MR_Y), want.y);
      EXPECT_EQ(i32(row, MR_W), want.w);
      EXPECT_EQ(i32(row, MR_H), want.h);
      EXPECT_EQ(i32(row, MR_CURSOR), want.cursor);
    }
    EXPECT_EQ(u32(row, MR_HELP), want.help);
    EXPECT_EQ(u32(row, MR_FLAGS), want.flags);
    EXPECT_EQ(u32(row, MR_EVENT), want.event);
    EXPECT_EQ(u32(row, MR_HANDLER) != 0, want.handler);
    EXPECT_EQ(u32(row, MR_RESERVED), 0u);
  }
}

}  // namespace raw

#endif
