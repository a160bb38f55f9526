// window.cpp — the window-class registry and the executable's file name.
//
// Both live for the whole process: the host may unregister its window while the process ends,
// after this library's own static objects would have been destroyed, so the state is created
// on first use and never destroyed.
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct WindowClass {
  std::string name;  // lower case
  uintptr_t window;
};

std::vector<WindowClass>& window_classes() {
  static auto* classes = new std::vector<WindowClass>;
  return *classes;
}

std::optional<std::string>& executable_override() {
  static auto* name = new std::optional<std::string>;
  return *name;
}

std::string lower_case(const char* name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::vector<WindowClass>::iterator find_class(const std::string& name) {
  auto& classes = window_classes();
  return std::find_if(classes.begin(), classes.end(),
                      [&](const WindowClass& entry) { return entry.name == name; });
}

}  // namespace

uintptr_t window_find(const char* class_name) {
  if (class_name == nullptr) return 0;
  auto found = find_class(lower_case(class_name));
  return found == window_classes().end() ? 0 : found->window;
}

void window_register(const char* class_name, uintptr_t window) {
  if (class_name == nullptr) return;
  if (window == 0) return window_unregister(class_name);
  std::string name = lower_case(class_name);
  auto found = find_class(name);
  if (found != window_classes().end())
    found->window = window;
  else
    window_classes().push_back({std::move(name), window});
}

void window_unregister(const char* class_name) {
  if (class_name == nullptr) return;
  auto found = find_class(lower_case(class_name));
  if (found != window_classes().end()) window_classes().erase(found);
}

uint32_t executable_file_name(char* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  std::string name;
  if (executable_override()) {
    name = *executable_override();
  } else {
    std::error_code error;
    name = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) name.clear();
  }
  const uint32_t length =
      static_cast<uint32_t>(std::min<std::size_t>(name.size(), capacity - 1));
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
  return length;
}

void executable_set_name_for_test(const char* path_or_null) {
  if (path_or_null)
    executable_override() = path_or_null;
  else
    executable_override().reset();
}
