// instance.cpp — an installed gauge's own copy of its records.
//
// The copy holds the header, every element at the full size of its kind, the element list and
// every children array (0-ended), and the mouse list up to its end-of-list row. Calibration
// tables, failure lists and highlight rows are read-only for the host's purposes (bar the
// calibration angles, which come out the same for every instance) and stay shared.
//
// The records come from a module, so each is checked before the host relies on it: a kind
// outside 0..6, a tree that loops or runs absurdly deep, a String too long to be a readout, a
// failure or mouse list with no end, a malformed mouse list. Each check throws a HostError
// naming the gauge and the element or row.
#include <cstring>
#include <set>
#include <string>

#include "host/internal.h"

namespace host::detail {
namespace {

constexpr std::size_t MAX_ELEMENTS = 4096;     // per gauge
constexpr int MAX_DEPTH = 64;
constexpr std::size_t MAX_CHILDREN = 1024;     // per children array
constexpr std::size_t MAX_FAILURE_ROWS = 256;  // per failure list
constexpr std::size_t MAX_MOUSE_ROWS = 4096;
constexpr uint32_t MAX_TEXT_LENGTH = 4096;     // characters of one String

std::size_t size_of_kind(uint32_t kind) {
  switch (kind) {
    case ELEMENT_STATIC: return sizeof(StaticElement);
    case ELEMENT_NEEDLE: return sizeof(NeedleElement);
    case ELEMENT_STRING: return sizeof(StringElement);
    case ELEMENT_SLIDER: return sizeof(SliderElement);
    case ELEMENT_ICON: return sizeof(IconElement);
    case ELEMENT_MOVING: return sizeof(MovingElement);
    case ELEMENT_SPRITE: return sizeof(SpriteElement);
    default: return 0;
  }
}

struct Copier {
  Gauge::Impl& g;
  std::set<const GaugeElement*> seen;
  std::size_t next_list = 0;  // the next children array in copy order, reused where it exists

  [[noreturn]] void fail(const std::string& what) const { throw HostError(g.where + ": " + what); }

  std::string element_name(std::size_t index) const {
    return "element " + std::to_string(index) + " (tree order)";
  }

  void check_failures(const GaugeElement& e, std::size_t index) const {
    if (e.failures == nullptr) return;
    for (std::size_t row = 0; row < MAX_FAILURE_ROWS; ++row) {
      if (e.failures[row].key == 0) return;
    }
    fail(element_name(index) + ": failure list has no end row (key 0) within " +
         std::to_string(MAX_FAILURE_ROWS) + " rows");
  }

  // Copies `original` and its subtree; returns the copy.
  GaugeElement* copy(const GaugeElement* original, int depth) {
    const std::size_t index = g.elements.size();
    if (index >= MAX_ELEMENTS) {
      fail("element tree has more than " + std::to_string(MAX_ELEMENTS) + " elements");
    }
    if (depth > MAX_DEPTH) fail("element tree is deeper than " + std::to_string(MAX_DEPTH));
    if (!seen.insert(original).second) {
      fail(element_name(index) + " is already in the tree (children arrays form a loop or share an "
           "element)");
    }
    const std::size_t size = size_of_kind(original->kind);
    if (size == 0) {
      fail(element_name(index) + ": kind " + std::to_string(original->kind) +
           " is no element kind (0 to 6)");
    }
    check_failures(*original, index);

    // Storage of a removed instance is reused at the same index: same gauge, same tree.
    if (index == g.storage.size()) {
      g.storage.push_back(std::make_unique<ElementCopy>());
      g.text.emplace_back();
      g.text_bytes.push_back(0);
    }
    ElementCopy* storage = g.storage[index].get();
    std::memset(static_cast<void*>(storage), 0, sizeof(ElementCopy));
    std::memcpy(static_cast<void*>(storage), original, size);
    GaugeElement* e = &storage->head;
    e->gauge = &g.header;
    g.elements.push_back(e);
    g.depth.push_back(depth);

    if (e->kind == ELEMENT_STRING) {
      auto* s = reinterpret_cast<StringElement*>(e);
      if (s->length > MAX_TEXT_LENGTH) {
        fail(element_name(index) + ": String length " + std::to_string(s->length) +
             " is more than a readout holds (" + std::to_string(MAX_TEXT_LENGTH) + ")");
      }
      const uint32_t bytes = s->length + 1;
      if (g.text[index] != nullptr && g.text_bytes[index] >= bytes) {
        std::memset(g.text[index].get(), 0, g.text_bytes[index]);
      } else {
        if (g.text[index] != nullptr) {
          // Kept for an address a module may hold, like the rest of a removed instance.
          Access::of(*g.module).retired_buffers.push_back(std::move(g.text[index]));
        }
        g.text[index] = std::make_unique<char[]>(bytes);  // zeroed
        g.text_bytes[index] = bytes;
      }
      s->text = g.text[index].get();
    }

    if (original->children != nullptr) {
      std::vector<const GaugeElement*> kids;
      for (std::size_t i = 0; original->children[i] != nullptr; ++i) {
        if (i >= MAX_CHILDREN) {
          fail(element_name(index) + ": children array has no 0 end within " +
               std::to_string(MAX_CHILDREN) + " entries");
        }
        kids.push_back(original->children[i]);
      }
      // Children arrays are numbered in the order their parents are copied; an array is
      // filled only after its children are copied, as they number their own arrays first.
      const std::size_t list_index = next_list++;
      if (list_index == g.child_lists.size()) g.child_lists.emplace_back();
      std::vector<GaugeElement*> list;
      for (const GaugeElement* kid : kids) list.push_back(copy(kid, depth + 1));
      list.push_back(nullptr);
      std::vector<GaugeElement*>& kept = g.child_lists[list_index];
      if (kept.capacity() >= list.size()) {
        kept.assign(list.begin(), list.end());  // in place: same address
      } else {
        kept = std::move(list);
      }
      e->children = kept.data();
    }
    return e;
  }

  void copy_mouse(const MouseRect* rows) {
    if (rows == nullptr) {  // no mouse areas: an empty list
      g.mouse.push_back(MouseRect{});
      return;
    }
    int depth = 0;
    for (std::size_t i = 0;; ++i) {
      if (i >= MAX_MOUSE_ROWS) {
        fail("mouse list has no end-of-list row within " + std::to_string(MAX_MOUSE_ROWS) +
             " rows");
      }
      const MouseRect& row = rows[i];
      const std::string at = "mouse row " + std::to_string(i);
      switch (row.kind) {
        case MOUSE_ROW_PARENT: ++depth; break;
        case MOUSE_ROW_END_PARENT:
          if (depth == 0) fail(at + ": end of parent with no parent open");
          --depth;
          break;
        case MOUSE_ROW_CHILD:
          if (depth == 0) fail(at + ": child area outside any parent");
          break;
        case MOUSE_ROW_END_LIST:
          if (depth != 0) fail(at + ": list ends with " + std::to_string(depth) + " parent(s) open");
          break;
        default:
          fail(at + ": kind " + std::to_string(row.kind) +
               " is no mouse row kind (0 end, 1 parent, 2 child, 3 end of parent)");
      }
      g.mouse.push_back(row);
      if (row.kind == MOUSE_ROW_END_LIST) return;
    }
  }
};

}  // namespace

void copy_gauge(Gauge::Impl& g, const GaugeHeader& original) {
  // The lists below keep their buffers when cleared, so a taken-over instance refills them in
  // place; element storage, children arrays and String buffers are reused by index.
  g.top.clear();
  g.first = nullptr;
  g.elements.clear();
  g.depth.clear();
  g.mouse.clear();
  Copier copier{g, {}};
  std::memcpy(static_cast<void*>(&g.header), &original, sizeof(GaugeHeader));
  g.header.parameters = nullptr;

  if (original.elements == nullptr) copier.fail("header has no element list");
  for (std::size_t i = 0; original.elements[i] != nullptr; ++i) {
    if (i >= MAX_CHILDREN) copier.fail("element list has no 0 end");
    g.top.push_back(copier.copy(original.elements[i], 0));
  }
  if (g.top.empty()) copier.fail("element list is empty (a gauge has its background element)");
  g.top.push_back(nullptr);
  g.header.elements = g.top.data();
  g.first = g.top[0];

  copier.copy_mouse(original.mouse);
  g.header.mouse = g.mouse.data();

  rest_frame(g);
}

}  // namespace host::detail
