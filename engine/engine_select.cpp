// engine_select.cpp — re-targeting an engine instrument to the engine its parameter string
// names.
//
// The simulator numbers its per-engine variables and events in blocks: engine 2's block
// follows engine 1's at a fixed distance (the stride), engine 3's at twice the stride, engine
// 4's at three times. A token or event id inside a block moves by (engine − 1) × stride; one
// outside every block (token 0 and event id 0 among them) stays as it is.
#include "engine/engine_select.h"

#include <cstddef>

#include "frame/keyword.h"

namespace {

struct Block {
  uint32_t first;
  uint32_t last;  // inclusive
  uint32_t stride;
};

// Engine variable blocks: tokens first .. last of engine 1.
constexpr Block VARIABLE_BLOCKS[] = {
    // first last  stride
    {127, 161, 35},
    {390, 428, 39},  // 401 starter switch position
    {558, 567, 10},  // 561 oil temperature, 563 starter annunciator source
    {608, 608, 1},
    {624, 642, 19},  // 624 gas generator speed, 629 torque, 631 T5, 638 fuel flow
    {700, 707, 8},   // 701 propeller speed
    {732, 733, 2},   // 732 left hydraulic / brake pressure (734, the right one, is in no block)
    {761, 762, 2},   // 761 volts, 762 amperes
    {801, 801, 1},
};

// Engine event blocks: each holds `stride` consecutive ids from its first.
constexpr Block event_block(uint32_t first, uint32_t stride) {
  return {first, first + stride - 1, stride};
}

constexpr Block EVENT_BLOCKS[] = {
    event_block(0x10002, 1),
    event_block(0x1011c, 1),
    event_block(0x1017f, 1),
    event_block(0x10183, 1),
    event_block(0x10187, 6),
    event_block(0x101ab, 5),
    event_block(0x101bf, 5),
    event_block(0x101d3, 5),
    event_block(0x10221, 3),
    event_block(0x1024e, 2),
    event_block(0x102fc, 1),  // starter switch
    event_block(0x10309, 1),
    event_block(0x10319, 2),
    event_block(0x10324, 1),
    event_block(0x10329, 1),
    event_block(0x1032d, 1),
    event_block(0x10337, 1),
    event_block(0x1033b, 1),
};

template <std::size_t N>
consteval bool blocks_apart(const Block (&blocks)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (blocks[i].first > blocks[i].last || blocks[i].stride == 0) return false;
    if (i > 0 && blocks[i].first <= blocks[i - 1].last) return false;
  }
  return true;
}
static_assert(blocks_apart(VARIABLE_BLOCKS), "variable blocks overlap or are out of order");
static_assert(blocks_apart(EVENT_BLOCKS), "event blocks overlap or are out of order");

template <std::size_t N>
uint32_t stride_of(uint32_t id, const Block (&blocks)[N]) {
  for (const Block& block : blocks) {
    if (id >= block.first && id <= block.last) return block.stride;
  }
  return 0;
}

// Engine 1 to 4 as the parameter string names it: the first of the keywords "1" … "4" found
// (before any comment character) decides; none found, or no string, is engine 1.
uint32_t selected_engine(const GaugeHeader* gauge) {
  if (gauge == nullptr || gauge->parameters == nullptr) return 1;
  const char* const keywords[] = {"1", "2", "3", "4"};
  for (uint32_t engine = 1; engine <= 4; ++engine) {
    if (find_keyword(gauge->parameters, keywords[engine - 1]) != nullptr) return engine;
  }
  return 1;
}

template <std::size_t N>
uint32_t retarget(uint32_t id, const GaugeHeader* gauge, const Block (&blocks)[N]) {
  return id + (selected_engine(gauge) - 1) * stride_of(id, blocks);
}

void retarget_var(SimVar& var, const GaugeHeader* gauge) { var.token = engine_token(var.token, gauge); }

// The element's own source variables by its kind, then its children's.
void retarget_element(GaugeElement* element, const GaugeHeader* gauge) {
  switch (element->kind) {
    case ELEMENT_NEEDLE:
      retarget_var(reinterpret_cast<NeedleElement*>(element)->var, gauge);
      break;
    case ELEMENT_STRING:
      for (SimVar& var : reinterpret_cast<StringElement*>(element)->var) retarget_var(var, gauge);
      break;
    case ELEMENT_SLIDER: {
      auto* slider = reinterpret_cast<SliderElement*>(element);
      retarget_var(slider->var_x, gauge);
      retarget_var(slider->var_y, gauge);
      break;
    }
    case ELEMENT_ICON:
      retarget_var(reinterpret_cast<IconElement*>(element)->var, gauge);
      break;
    case ELEMENT_MOVING: {
      auto* moving = reinterpret_cast<MovingElement*>(element);
      retarget_var(moving->var_x, gauge);
      retarget_var(moving->var_y, gauge);
      break;
    }
    case ELEMENT_SPRITE: {
      auto* sprite = reinterpret_cast<SpriteElement*>(element);
      retarget_var(sprite->var_x, gauge);
      retarget_var(sprite->var_y, gauge);
      retarget_var(sprite->var_angle, gauge);
      break;
    }
    default:  // Static: no variable
      break;
  }
  if (element->children == nullptr) return;
  for (GaugeElement* const* child = element->children; *child != nullptr; ++child) {
    retarget_element(*child, gauge);
  }
}

}  // namespace

uint32_t engine_token(uint32_t token, const GaugeHeader* gauge) {
  return retarget(token, gauge, VARIABLE_BLOCKS);
}

uint32_t engine_event(uint32_t event_id, const GaugeHeader* gauge) {
  return retarget(event_id, gauge, EVENT_BLOCKS);
}

// Once, at installation, in the instance's own copy of its records: every child mouse area's
// event and every element's source variables become the selected engine's.
void GAUGE_CALL engine_select_cb(GaugeHeader* gauge, uint32_t code, uintptr_t) {
  if (code != NOTIFY_INSTALL || gauge == nullptr) return;
  if (gauge->mouse != nullptr) {
    for (MouseRect* row = gauge->mouse; row->kind != MOUSE_ROW_END_LIST; ++row) {
      if (row->kind == MOUSE_ROW_CHILD) row->event_id = engine_event(row->event_id, gauge);
    }
  }
  if (gauge->elements == nullptr) return;
  for (GaugeElement* const* element = gauge->elements; *element != nullptr; ++element) {
    retarget_element(*element, gauge);
  }
}
