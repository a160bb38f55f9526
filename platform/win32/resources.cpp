// resources.cpp — module resources on Windows: the DLL's own resources, found, loaded, locked
// and measured by the system's resource functions.
//
// The module handle is the DLL's HMODULE, which the simulator passes to each gauge as the extra
// word of NOTIFY_INSTALL. Bitmaps are the standard BITMAP type; sounds are of the named type
// "WAVE". Nothing is allocated and nothing needs releasing: the bytes are part of the loaded DLL.
#include "platform/resources.h"

#include <windows.h>

namespace {

bool same_ascii_letters(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? char(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? char(*b - 'a' + 'A') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

HMODULE module_of(uintptr_t module) { return reinterpret_cast<HMODULE>(module); }
HRSRC resource_of(ResourceHandle resource) {
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(resource));
}

}  // namespace

// Module 0 would be the executable's own resources: no gauge library is there, so it is
// "not found" like any other handle that is no loaded module.
ResourceHandle resource_find(uintptr_t module, uint32_t id, const char* type) {
  if (module == 0 || type == nullptr || id == 0 || id > 0xFFFF) return nullptr;
  LPCSTR type_name = same_ascii_letters(type, "BITMAP") ? RT_BITMAP : type;
  HRSRC found = FindResourceA(module_of(module), MAKEINTRESOURCEA(id), type_name);
  return reinterpret_cast<ResourceHandle>(found);
}

const void* resource_load(uintptr_t module, ResourceHandle resource) {
  if (module == 0 || resource == nullptr) return nullptr;
  return LoadResource(module_of(module), resource_of(resource));
}

const void* resource_lock(const void* loaded) {
  if (loaded == nullptr) return nullptr;
  return LockResource(const_cast<void*>(loaded));
}

uint32_t resource_size(uintptr_t module, ResourceHandle resource) {
  if (module == 0 || resource == nullptr) return 0;
  return SizeofResource(module_of(module), resource_of(resource));
}
