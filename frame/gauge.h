// gauge.h — the records that cross the boundary between a gauge library and the panel host.
//
// The panel host reads these records at fixed byte offsets, so their layout is the interface:
// 32-bit little-endian, 4-byte packing. In the i386 build every record below matches its
// OFFSET / SIZE table exactly (checked by static_assert at the end of this file). In the
// x86-64 build the address fields widen to 8 bytes and nothing else changes.
//
// Contents
//   1. Codes: notifications, element kinds, mouse flags, cursors, image flags
//   2. SimVar
//   3. Callback shapes
//   4. GaugeHeader
//   5. Element records: the head and the seven kinds
//   6. CalibrationPoint, FailureBinding, MouseRect
//   7. ImportTable, Linkage and the host service table
//   8. Layout checks
//
// "Host word" marks a word that the host owns; it is 0 in the module's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#pragma pack(push, 4)

struct GaugeHeader;
struct GaugeElement;

// ================================================================================================
// 1. Codes
// ================================================================================================

// Notification codes delivered to gauge callbacks; the modules ignore every other code.
enum : uint32_t {
  NOTIFY_INSTALL = 2,  // before the gauge's bitmaps load; extra word = module resource handle
  NOTIFY_UPDATE = 6,   // once per panel update
  NOTIFY_KILL = 12,    // gauge taken down
  NOTIFY_ATTACH = 14,  // gauge starts running
};

// Element kinds (GaugeElement::kind).
enum ElementKind : uint32_t {
  ELEMENT_STATIC = 0,
  ELEMENT_NEEDLE = 1,
  ELEMENT_STRING = 2,
  ELEMENT_SLIDER = 3,
  ELEMENT_ICON = 4,
  ELEMENT_MOVING = 5,
  ELEMENT_SPRITE = 6,
  ELEMENT_KIND_COUNT
};

// Mouse flag bits (MouseRect::mouse_flags and the flags a handler receives).
enum : uint32_t {
  MOUSE_CLICK = 0x20000000,   // set on every child row
  MOUSE_REPEAT = 0x00200000,  // acts again while held
  MOUSE_DRAG = 0x00800000,    // follows the pointer while held
};

// Cursor codes (MouseRect::cursor).
enum : int32_t {
  CURSOR_NONE = -1,     // parent rows
  CURSOR_UP = 1,        // upward / increase
  CURSOR_DOWN = 2,      // downward / decrease
  CURSOR_PUSH = 5,      // push button
};

// MouseRect::kind.
enum : uint32_t {
  MOUSE_ROW_END_LIST = 0,
  MOUSE_ROW_PARENT = 1,
  MOUSE_ROW_CHILD = 2,
  MOUSE_ROW_END_PARENT = 3,
};

// Image flag bits that occur in the data (never changed while the panel runs).
enum : uint32_t {
  IMAGE_0001 = 0x0001,  // on every element
  IMAGE_0002 = 0x0002,  // on every element
  IMAGE_0004 = 0x0004,  // lamps, annunciator pictures, text readouts
  IMAGE_0080 = 0x0080,  // every Needle, Moving and Sprite, some Sliders and Icons
  IMAGE_4000 = 0x4000,  // dial faces and most of what turns or slides over them
};

// ================================================================================================
// 2. SimVar — a simulator variable record, 28 bytes.
//
//   OFFSET SIZE FIELD
//   0x00   4    token       host's number of the simulator variable (0 = no variable)
//   0x04   8    host words  2 × u32
//   0x0c   8    value       f64, or a 32-bit integer in its first four bytes for integer tokens
//   0x14   8    previous    host-kept, never read by the modules
// ================================================================================================

union SimValue {
  double real;      // most tokens
  int32_t integer;  // integer tokens: the first four bytes
};

struct SimVar {
  uint32_t token;       // 0 = no variable
  uint32_t host[2];     // host words
  SimValue value;       // refreshed by host_read_var
  double previous;      // host-kept
};

// ================================================================================================
// 3. Callback shapes.
//
// GAUGE_CALL is the calling convention of every callback, routine and host service that crosses
// the boundary. Write it between the return type and the name of every such function:
//
//   double GAUGE_CALL airspeed_pointer_cb(GaugeElement* element);
//
// In the Windows build it is __stdcall, the Windows API convention, in which the simulator's
// panel host calls gauge callbacks and routines and in which its services are called: the
// callee pops its arguments, so a function built in another convention unbalances the host's
// stack. The Linux builds keep the platform's default C convention, that of the stand-in host.
// ================================================================================================

#ifndef GAUGE_CALL
#if defined(_WIN32) && defined(__i386__)
#define GAUGE_CALL __stdcall
#elif defined(_WIN32)
#error "gauge libraries are built for 32-bit Windows only (i686)"
#else
#define GAUGE_CALL
#endif
#endif

struct MousePoint {
  int32_t x;  // relative to the child area's box
  int32_t y;
};

using ElementCallback = double(GAUGE_CALL*)(GaugeElement* element);
using MouseHandler = int32_t(GAUGE_CALL*)(MousePoint* point, uint32_t flags);
using GaugeCallback = void(GAUGE_CALL*)(GaugeHeader* header, uint32_t code, uintptr_t extra);
using GaugeRoutine = uint32_t(GAUGE_CALL*)(void);             // version-700 query/init/update/draw/kill
using GaugeRoutineArg = uint32_t(GAUGE_CALL*)(uint32_t arg);  // version-700 install/generate
using ModuleRoutine = void(GAUGE_CALL*)(void);                // module initialisation and shutdown

// ================================================================================================
// 4. GaugeHeader — 120 bytes.
//
//   OFFSET SIZE FIELD
//   0x00   4    version          800 (Orvik_Instr, Orvik_Engine) or 700 (Window_Buttons)
//   0x04   4    name             NUL-terminated gauge name of the panel configuration
//   0x08   4    elements         NULL-terminated array holding the one background element
//   0x0c   28   routines         query, install, init, update, generate, draw, kill (700 only)
//   0x28   4    reserved         0
//   0x2c   4    default width    millimetres on the panel
//   0x30   32   host words       8 × u32
//   0x50   4    mouse            the gauge's MouseRect list
//   0x54   4    callback         gauge callback or 0
//   0x58   4    user word        0
//   0x5c   4    parameters       0 in the file; host writes the instance's parameter string
//   0x60   24   host words       6 × u32
// ================================================================================================

struct MouseRect;

struct GaugeHeader {
  uint32_t version;
  const char* name;
  GaugeElement* const* elements;
  GaugeRoutine query;
  GaugeRoutineArg install;
  GaugeRoutine init;
  GaugeRoutine update;
  GaugeRoutineArg generate;
  GaugeRoutine draw;
  GaugeRoutine kill;
  uint32_t reserved;
  uint32_t default_width_mm;
  uint32_t host_a[8];
  MouseRect* mouse;
  GaugeCallback callback;
  uint32_t user;
  const char* parameters;
  uint32_t host_b[6];
};

// ================================================================================================
// 5. Elements
//
// The head — the first 60 bytes of every element:
//
//   OFFSET SIZE FIELD
//   0x00   4    kind             ElementKind
//   0x04   4    bitmap           bitmap resource id; -1 for String
//   0x08   8    position x, y    pixels of the background bitmap
//   0x10   8    host words       2 × u32
//   0x18   8    offset x, y      Needle: pivot in its bitmap; Sprite: centre of turn; else 0
//   0x20   4    gauge            the element's own GaugeHeader
//   0x24   4    host word
//   0x28   4    children         NULL-terminated array of element addresses, or 0
//   0x2c   4    failures         FailureBinding rows ended by key 0, or 0
//   0x30   4    image flags
//   0x34   4    special flags    0 but on one HSI needle (0x2)
//   0x38   4    reserved         0
// ================================================================================================

struct FailureBinding;
struct CalibrationPoint;

struct GaugeElement {
  uint32_t kind;
  int32_t bitmap;
  int32_t x;
  int32_t y;
  uint32_t host_a[2];
  int32_t offset_x;
  int32_t offset_y;
  GaugeHeader* gauge;
  uint32_t host_b;
  GaugeElement* const* children;
  FailureBinding* failures;
  uint32_t image_flags;
  uint32_t special_flags;
  uint32_t reserved;
};

// Kind 0, Static — 96 bytes: the head and 9 host words.
struct StaticElement {
  GaugeElement head;
  uint32_t host[9];
};

// Kind 1, Needle — 236 bytes.
//   0x3c variable SimVar | 0x58 host 6×u32 | 0x70 calibration | 0x74 point count
//   0x78 host 26×u32 | 0xe0 callback | 0xe4 host 2×u32
struct NeedleElement {
  GaugeElement head;
  SimVar var;
  uint32_t host_a[6];
  CalibrationPoint* calibration;
  uint32_t point_count;
  uint32_t host_b[26];
  ElementCallback callback;
  uint32_t host_c[2];
};

// Kind 2, String — 324 bytes.
//   0x3c var 1 | 0x58 var 2 | 0x74 var 3 | 0x90 host 10×u32 | 0xb8 text | 0xbc host
//   0xc0 box width | 0xc4 box height | 0xc8 host 2×u32 | 0xd0 text colour | 0xd4 background
//   0xd8 highlight colour | 0xdc host 7×u32 | 0xf8 font face[32] | 0x118 font weight
//   0x11c character set | 0x120 text format | 0x124 length | 0x128 host | 0x12c highlight rows
//   0x130 host 2×u32 | 0x138 callback | 0x13c host 2×u32
// Colours are 0x00BBGGRR. The host supplies the text buffer, at least length + 1 bytes.
struct StringElement {
  GaugeElement head;
  SimVar var[3];
  uint32_t host_a[10];
  char* text;
  uint32_t host_b;
  int32_t box_width;
  int32_t box_height;
  uint32_t host_c[2];
  uint32_t text_colour;
  uint32_t background_colour;
  uint32_t highlight_colour;
  uint32_t host_d[7];
  char font_face[32];
  uint32_t font_weight;
  uint32_t charset;
  uint32_t text_format;
  uint32_t length;
  uint32_t host_e;
  const int32_t* highlight_rows;  // rows of three i32 ended by an all-zero row, or 0
  uint32_t host_f[2];
  ElementCallback callback;
  uint32_t host_g[2];
};

// Text format bits of a String (Windows text-drawing flags).
enum : uint32_t {
  TEXT_CENTRE = 0x01,       // centred across
  TEXT_VCENTRE = 0x04,      // centred down
  TEXT_SINGLE_LINE = 0x20,  // one line
};

// Kind 3, Slider — 192 bytes.
//   0x3c var x | 0x58 host | 0x5c scale x f64 | 0x64 host | 0x68 var y | 0x84 host
//   0x88 scale y f64 | 0x90 host 6×u32 | 0xa8 callback x | 0xac callback y | 0xb0 host 4×u32
struct SliderElement {
  GaugeElement head;
  SimVar var_x;
  uint32_t host_a;
  double scale_x;  // pixels per unit of the x value
  uint32_t host_b;
  SimVar var_y;
  uint32_t host_c;
  double scale_y;  // pixels per unit of the y value
  uint32_t host_d[6];
  ElementCallback callback_x;
  ElementCallback callback_y;
  uint32_t host_e[4];
};

// Kind 4, Icon — 140 bytes.
//   0x3c var | 0x58 host 3×u32 | 0x64 factor f64 | 0x6c host | 0x70 bitmap count
//   0x74 host 4×u32 | 0x84 callback | 0x88 host
struct IconElement {
  GaugeElement head;
  SimVar var;
  uint32_t host_a[3];
  double factor;  // 1.0 but on the Altimeter's flag (0.0)
  uint32_t host_b;
  uint32_t bitmap_count;  // owns bitmaps id .. id + count - 1
  uint32_t host_c[4];
  ElementCallback callback;
  uint32_t host_d;
};

// Kind 5, Moving — 268 bytes.
//   0x3c var x | 0x58 host | 0x5c x start f64 | 0x64 x end f64 | 0x6c host | 0x70 var y
//   0x8c host | 0x90 y start f64 | 0x98 y end f64 | 0xa0 host 22×u32 | 0xf8 callback (y)
//   0xfc host 4×u32
struct MovingElement {
  GaugeElement head;
  SimVar var_x;
  uint32_t host_a;
  double x_start;
  double x_end;
  uint32_t host_b;
  SimVar var_y;
  uint32_t host_c;
  double y_start;
  double y_end;
  uint32_t host_d[22];
  ElementCallback callback;  // gives the y value
  uint32_t host_e[4];
};

// Kind 6, Sprite — 352 bytes.
//   0x3c var x | 0x58 host | 0x5c scale x | 0x64 var y | 0x80 host | 0x84 scale y
//   0x8c var angle | 0xa8 host | 0xac scale angle | 0xb4 texture scale x f32
//   0xb8 texture scale y f32 | 0xbc host 32×u32 | 0x13c callback x | 0x140 callback y
//   0x144 callback angle | 0x148 host 6×u32
// A positive turn is counter-clockwise (the opposite of a Needle without a table).
struct SpriteElement {
  GaugeElement head;
  SimVar var_x;
  uint32_t host_a;
  double scale_x;
  SimVar var_y;
  uint32_t host_b;
  double scale_y;
  SimVar var_angle;
  uint32_t host_c;
  double scale_angle;
  float texture_scale_x;
  float texture_scale_y;
  uint32_t host_d[32];
  ElementCallback callback_x;
  ElementCallback callback_y;
  ElementCallback callback_angle;
  uint32_t host_e[6];
};

// ================================================================================================
// 6. Tables
// ================================================================================================

// CalibrationPoint — 24 bytes: the dial point (x, y) at which the needle points for the value.
// The angle is 0 in the data; the host fills it at install (degrees clockwise from +x, each
// later point the earlier angle plus the clockwise turn in [0, 360)).
struct CalibrationPoint {
  int32_t x;
  int32_t y;
  double value;
  double angle;
};

// FailureBinding — 8 bytes; a list ends with a row whose key is 0.
struct FailureBinding {
  uint32_t key;     // simulated failure
  uint32_t action;  // what the host does with the element while the failure is active
};

// MouseRect — 44 bytes: one row of a gauge's mouse list.
//
//   OFFSET SIZE FIELD
//   0x00   4    kind          MOUSE_ROW_*
//   0x04   16   box           x, y, w, h; parent: relative to the gauge (0,0,0,0 = whole
//                             gauge); child: relative to the enclosing parent's box
//   0x14   4    cursor        CURSOR_*
//   0x18   4    help id       parent rows: tooltip number, 0 = none
//   0x1c   4    mouse flags   child rows: events that reach the row
//   0x20   4    event id      child rows: simulator event to send, or 0
//   0x24   4    handler       child rows: the module's mouse handler, or 0
//   0x28   4    reserved      0
struct MouseRect {
  uint32_t kind;
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
  int32_t cursor;
  uint32_t help_id;
  uint32_t mouse_flags;
  uint32_t event_id;
  MouseHandler handler;
  uint32_t reserved;
};

// ================================================================================================
// 7. Exported records and the host service table
// ================================================================================================

// The host's services, an array of pointer-sized slots: a service's byte offset in the
// 32-bit table divided by 4 is its slot index.
using HostService = void(GAUGE_CALL*)(void);

enum HostServiceSlot : uint32_t {
  SLOT_ELEMENTS_QUERY = 0x60 / 4,     // uint32_t (GaugeElement* first)
  SLOT_ELEMENTS_INSTALL = 0x64 / 4,   // uint32_t (GaugeElement* first, uint32_t arg)
  SLOT_ELEMENTS_INIT = 0x68 / 4,      // uint32_t (GaugeElement* first)
  SLOT_ELEMENTS_UPDATE = 0x6c / 4,    // uint32_t (GaugeElement* first)
  SLOT_ELEMENTS_GENERATE = 0x70 / 4,  // uint32_t (GaugeElement* first, uint32_t arg)
  SLOT_ELEMENTS_DRAW = 0x74 / 4,      // uint32_t (GaugeElement* first)
  SLOT_ELEMENTS_KILL = 0x7c / 4,      // uint32_t (GaugeElement* first)
  SLOT_WINDOW_TOGGLE = 0x8c / 4,      // uint32_t (uint32_t window)
  SLOT_SEND_EVENT = 0x90 / 4,         // uint32_t (uint32_t id, uint32_t parameter)
  SLOT_READ_VAR = 0xa0 / 4,           // uint32_t (SimVar* var)
  SLOT_WINDOW_CLOSE = 0xb4 / 4,       // uint32_t (uint32_t window)
  SLOT_WINDOW_OPEN = 0xb8 / 4,        // uint32_t (uint32_t window)
  HOST_SERVICE_SLOTS
};

using ElementsService = uint32_t(GAUGE_CALL*)(GaugeElement* first);
using ElementsServiceArg = uint32_t(GAUGE_CALL*)(GaugeElement* first, uint32_t arg);
using WindowService = uint32_t(GAUGE_CALL*)(uint32_t window);
using SendEventService = uint32_t(GAUGE_CALL*)(uint32_t id, uint32_t parameter);
using ReadVarService = uint32_t(GAUGE_CALL*)(SimVar* var);

struct HostServiceTable {
  HostService slot[HOST_SERVICE_SLOTS];
};

// ImportTable — four words; the host writes its service table's address into word 1 before
// any other call.
//   0x00 0x0F | 0x04 service table | 0x08 0 | 0x0c 0
struct ImportTableRecord {
  uint32_t fixed0;  // 0x0F
  const HostServiceTable* services;
  uint32_t fixed2;  // 0
  uint32_t fixed3;  // 0
};

// Linkage — the module's description: six words, then the gauge table (addresses of the
// module's GaugeHeader records in table order, ended by a 0 word).
//   0x00 module id 0x13 | 0x04 init | 0x08 shutdown | 0x0c 0 | 0x10 0 | 0x14 version word
//   0x18 gauge table
struct LinkageHead {
  uint32_t module_id;
  ModuleRoutine init;
  ModuleRoutine shutdown;
  uint32_t fixed3;
  uint32_t fixed4;
  uint32_t version;
};

template <std::size_t N>
struct LinkageRecord {
  LinkageHead head;
  GaugeHeader* gauges[N + 1];
};

#pragma pack(pop)

// ================================================================================================
// 8. Layout checks
// ================================================================================================

#define ORVIK_PLAIN_RECORD(T)                          \
  static_assert(std::is_standard_layout_v<T>, #T);     \
  static_assert(std::is_trivially_copyable_v<T>, #T)

ORVIK_PLAIN_RECORD(SimVar);
ORVIK_PLAIN_RECORD(GaugeHeader);
ORVIK_PLAIN_RECORD(GaugeElement);
ORVIK_PLAIN_RECORD(StaticElement);
ORVIK_PLAIN_RECORD(NeedleElement);
ORVIK_PLAIN_RECORD(StringElement);
ORVIK_PLAIN_RECORD(SliderElement);
ORVIK_PLAIN_RECORD(IconElement);
ORVIK_PLAIN_RECORD(MovingElement);
ORVIK_PLAIN_RECORD(SpriteElement);
ORVIK_PLAIN_RECORD(CalibrationPoint);
ORVIK_PLAIN_RECORD(FailureBinding);
ORVIK_PLAIN_RECORD(MouseRect);
ORVIK_PLAIN_RECORD(ImportTableRecord);
ORVIK_PLAIN_RECORD(LinkageHead);
#undef ORVIK_PLAIN_RECORD

static_assert(sizeof(SimVar) == 28 && offsetof(SimVar, value) == 0x0c &&
              offsetof(SimVar, previous) == 0x14);
static_assert(sizeof(CalibrationPoint) == 24 && offsetof(CalibrationPoint, value) == 8 &&
              offsetof(CalibrationPoint, angle) == 16);
static_assert(sizeof(FailureBinding) == 8);

#if defined(__i386__)
#define ORVIK_AT(T, field, off) static_assert(offsetof(T, field) == (off), #T "." #field)

ORVIK_AT(GaugeHeader, version, 0x00);
ORVIK_AT(GaugeHeader, name, 0x04);
ORVIK_AT(GaugeHeader, elements, 0x08);
ORVIK_AT(GaugeHeader, query, 0x0c);
ORVIK_AT(GaugeHeader, install, 0x10);
ORVIK_AT(GaugeHeader, init, 0x14);
ORVIK_AT(GaugeHeader, update, 0x18);
ORVIK_AT(GaugeHeader, generate, 0x1c);
ORVIK_AT(GaugeHeader, draw, 0x20);
ORVIK_AT(GaugeHeader, kill, 0x24);
ORVIK_AT(GaugeHeader, reserved, 0x28);
ORVIK_AT(GaugeHeader, default_width_mm, 0x2c);
ORVIK_AT(GaugeHeader, host_a, 0x30);
ORVIK_AT(GaugeHeader, mouse, 0x50);
ORVIK_AT(GaugeHeader, callback, 0x54);
ORVIK_AT(GaugeHeader, user, 0x58);
ORVIK_AT(GaugeHeader, parameters, 0x5c);
ORVIK_AT(GaugeHeader, host_b, 0x60);
static_assert(sizeof(GaugeHeader) == 120);

ORVIK_AT(SimVar, token, 0x00);
ORVIK_AT(SimVar, host, 0x04);

ORVIK_AT(GaugeElement, kind, 0x00);
ORVIK_AT(GaugeElement, bitmap, 0x04);
ORVIK_AT(GaugeElement, x, 0x08);
ORVIK_AT(GaugeElement, y, 0x0c);
ORVIK_AT(GaugeElement, host_a, 0x10);
ORVIK_AT(GaugeElement, offset_x, 0x18);
ORVIK_AT(GaugeElement, offset_y, 0x1c);
ORVIK_AT(GaugeElement, gauge, 0x20);
ORVIK_AT(GaugeElement, host_b, 0x24);
ORVIK_AT(GaugeElement, children, 0x28);
ORVIK_AT(GaugeElement, failures, 0x2c);
ORVIK_AT(GaugeElement, image_flags, 0x30);
ORVIK_AT(GaugeElement, special_flags, 0x34);
ORVIK_AT(GaugeElement, reserved, 0x38);
static_assert(sizeof(GaugeElement) == 60);

ORVIK_AT(StaticElement, host, 0x3c);
static_assert(sizeof(StaticElement) == 96);

ORVIK_AT(NeedleElement, var, 0x3c);
ORVIK_AT(NeedleElement, host_a, 0x58);
ORVIK_AT(NeedleElement, calibration, 0x70);
ORVIK_AT(NeedleElement, point_count, 0x74);
ORVIK_AT(NeedleElement, host_b, 0x78);
ORVIK_AT(NeedleElement, callback, 0xe0);
ORVIK_AT(NeedleElement, host_c, 0xe4);
static_assert(sizeof(NeedleElement) == 236);

ORVIK_AT(StringElement, var, 0x3c);
ORVIK_AT(StringElement, host_a, 0x90);
ORVIK_AT(StringElement, text, 0xb8);
ORVIK_AT(StringElement, host_b, 0xbc);
ORVIK_AT(StringElement, box_width, 0xc0);
ORVIK_AT(StringElement, box_height, 0xc4);
ORVIK_AT(StringElement, host_c, 0xc8);
ORVIK_AT(StringElement, text_colour, 0xd0);
ORVIK_AT(StringElement, background_colour, 0xd4);
ORVIK_AT(StringElement, highlight_colour, 0xd8);
ORVIK_AT(StringElement, host_d, 0xdc);
ORVIK_AT(StringElement, font_face, 0xf8);
ORVIK_AT(StringElement, font_weight, 0x118);
ORVIK_AT(StringElement, charset, 0x11c);
ORVIK_AT(StringElement, text_format, 0x120);
ORVIK_AT(StringElement, length, 0x124);
ORVIK_AT(StringElement, host_e, 0x128);
ORVIK_AT(StringElement, highlight_rows, 0x12c);
ORVIK_AT(StringElement, host_f, 0x130);
ORVIK_AT(StringElement, callback, 0x138);
ORVIK_AT(StringElement, host_g, 0x13c);
static_assert(sizeof(StringElement) == 324);

ORVIK_AT(SliderElement, var_x, 0x3c);
ORVIK_AT(SliderElement, host_a, 0x58);
ORVIK_AT(SliderElement, scale_x, 0x5c);
ORVIK_AT(SliderElement, host_b, 0x64);
ORVIK_AT(SliderElement, var_y, 0x68);
ORVIK_AT(SliderElement, host_c, 0x84);
ORVIK_AT(SliderElement, scale_y, 0x88);
ORVIK_AT(SliderElement, host_d, 0x90);
ORVIK_AT(SliderElement, callback_x, 0xa8);
ORVIK_AT(SliderElement, callback_y, 0xac);
ORVIK_AT(SliderElement, host_e, 0xb0);
static_assert(sizeof(SliderElement) == 192);

ORVIK_AT(IconElement, var, 0x3c);
ORVIK_AT(IconElement, host_a, 0x58);
ORVIK_AT(IconElement, factor, 0x64);
ORVIK_AT(IconElement, host_b, 0x6c);
ORVIK_AT(IconElement, bitmap_count, 0x70);
ORVIK_AT(IconElement, host_c, 0x74);
ORVIK_AT(IconElement, callback, 0x84);
ORVIK_AT(IconElement, host_d, 0x88);
static_assert(sizeof(IconElement) == 140);

ORVIK_AT(MovingElement, var_x, 0x3c);
ORVIK_AT(MovingElement, host_a, 0x58);
ORVIK_AT(MovingElement, x_start, 0x5c);
ORVIK_AT(MovingElement, x_end, 0x64);
ORVIK_AT(MovingElement, host_b, 0x6c);
ORVIK_AT(MovingElement, var_y, 0x70);
ORVIK_AT(MovingElement, host_c, 0x8c);
ORVIK_AT(MovingElement, y_start, 0x90);
ORVIK_AT(MovingElement, y_end, 0x98);
ORVIK_AT(MovingElement, host_d, 0xa0);
ORVIK_AT(MovingElement, callback, 0xf8);
ORVIK_AT(MovingElement, host_e, 0xfc);
static_assert(sizeof(MovingElement) == 268);

ORVIK_AT(SpriteElement, var_x, 0x3c);
ORVIK_AT(SpriteElement, host_a, 0x58);
ORVIK_AT(SpriteElement, scale_x, 0x5c);
ORVIK_AT(SpriteElement, var_y, 0x64);
ORVIK_AT(SpriteElement, host_b, 0x80);
ORVIK_AT(SpriteElement, scale_y, 0x84);
ORVIK_AT(SpriteElement, var_angle, 0x8c);
ORVIK_AT(SpriteElement, host_c, 0xa8);
ORVIK_AT(SpriteElement, scale_angle, 0xac);
ORVIK_AT(SpriteElement, texture_scale_x, 0xb4);
ORVIK_AT(SpriteElement, texture_scale_y, 0xb8);
ORVIK_AT(SpriteElement, host_d, 0xbc);
ORVIK_AT(SpriteElement, callback_x, 0x13c);
ORVIK_AT(SpriteElement, callback_y, 0x140);
ORVIK_AT(SpriteElement, callback_angle, 0x144);
ORVIK_AT(SpriteElement, host_e, 0x148);
static_assert(sizeof(SpriteElement) == 352);

ORVIK_AT(CalibrationPoint, x, 0x00);
ORVIK_AT(CalibrationPoint, y, 0x04);
ORVIK_AT(FailureBinding, key, 0x00);
ORVIK_AT(FailureBinding, action, 0x04);

ORVIK_AT(MouseRect, kind, 0x00);
ORVIK_AT(MouseRect, x, 0x04);
ORVIK_AT(MouseRect, y, 0x08);
ORVIK_AT(MouseRect, w, 0x0c);
ORVIK_AT(MouseRect, h, 0x10);
ORVIK_AT(MouseRect, cursor, 0x14);
ORVIK_AT(MouseRect, help_id, 0x18);
ORVIK_AT(MouseRect, mouse_flags, 0x1c);
ORVIK_AT(MouseRect, event_id, 0x20);
ORVIK_AT(MouseRect, handler, 0x24);
ORVIK_AT(MouseRect, reserved, 0x28);
static_assert(sizeof(MouseRect) == 44);

ORVIK_AT(ImportTableRecord, fixed0, 0x00);
ORVIK_AT(ImportTableRecord, services, 0x04);
ORVIK_AT(ImportTableRecord, fixed2, 0x08);
ORVIK_AT(ImportTableRecord, fixed3, 0x0c);
static_assert(sizeof(ImportTableRecord) == 16);

ORVIK_AT(LinkageHead, module_id, 0x00);
ORVIK_AT(LinkageHead, init, 0x04);
ORVIK_AT(LinkageHead, shutdown, 0x08);
ORVIK_AT(LinkageHead, fixed3, 0x0c);
ORVIK_AT(LinkageHead, fixed4, 0x10);
ORVIK_AT(LinkageHead, version, 0x14);
static_assert(sizeof(LinkageHead) == 24);
static_assert(offsetof(LinkageRecord<1>, gauges) == 0x18);

static_assert(sizeof(HostServiceTable) == 4 * HOST_SERVICE_SLOTS);
static_assert(SLOT_ELEMENTS_QUERY == 24 && SLOT_WINDOW_OPEN == 46);
#undef ORVIK_AT
#endif
