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

// ------------------------------------------------------------------------------------------------
// Listing: the module's bitmaps and sounds in ascending id (a bitmap before a sound of the same
// id). Resources of other types are not the gauges' and are left out.
// ------------------------------------------------------------------------------------------------
namespace {

constexpr uint32_t LIST_MAX = 4096;  // more resources than any gauge library carries

struct Listing {
  uintptr_t module;
  const char* type;       // "BITMAP" or "WAVE"
  ResourceInfo* entries;  // room for LIST_MAX
  uint32_t count;
};

BOOL CALLBACK list_one(HMODULE, LPCSTR, LPSTR name, LONG_PTR context) {
  auto& listing = *reinterpret_cast<Listing*>(context);
  if (!IS_INTRESOURCE(name) || listing.count == LIST_MAX) return TRUE;
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
  const ResourceHandle handle = resource_find(listing.module, id, listing.type);
  if (handle == nullptr) return TRUE;
  listing.entries[listing.count++] = {
      .id = id,
      .type = listing.type,
      .bytes = resource_lock(resource_load(listing.module, handle)),
      .size = resource_size(listing.module, handle),
      .handle = handle,
  };
  return TRUE;
}

ResourceInfo list_entries[LIST_MAX];

}  // namespace

uint32_t resource_list(uintptr_t module, ResourceVisitor visit, void* context) {
  if (module == 0 || visit == nullptr) return 0;
  Listing listing = {module, "BITMAP", list_entries, 0};
  EnumResourceNamesA(module_of(module), RT_BITMAP, list_one, reinterpret_cast<LONG_PTR>(&listing));
  listing.type = "WAVE";
  EnumResourceNamesA(module_of(module), "WAVE", list_one, reinterpret_cast<LONG_PTR>(&listing));
  // Insertion sort by id, bitmaps first among equal ids: the lists are short.
  for (uint32_t i = 1; i < listing.count; ++i) {
    const ResourceInfo entry = list_entries[i];
    uint32_t j = i;
    for (; j > 0 && list_entries[j - 1].id > entry.id; --j) list_entries[j] = list_entries[j - 1];
    list_entries[j] = entry;
  }
  for (uint32_t i = 0; i < listing.count; ++i) visit(list_entries[i], context);
  return listing.count;
}
