// resources.cpp — module resources read from the resources note of a loaded gauge library.
//
// The module handle is a load base. The loader's list of loaded objects (dl_iterate_phdr) gives
// each object's program headers and load bias; the object whose first mapped page is the handle
// is the module, and its PT_NOTE segments hold the resources note (platform/resources_note.h).
// A handle that matches no loaded object finds nothing, so a stale or made-up handle is never
// read from.
#include "platform/fault_plan.h"
#include "platform/resources.h"

#include <link.h>
#include <unistd.h>

#include "platform/resources_note.h"

namespace {

using resource_note::Directory;

// ------------------------------------------------------------------------------------------------
// Planned failures
// ------------------------------------------------------------------------------------------------
FaultPlan<RESOURCE_STEP_COUNT> planned_failures;

bool fails_now(ResourceStep step) { return planned_failures.fails_now(step); }

// ------------------------------------------------------------------------------------------------
// Finding a module's directory
// ------------------------------------------------------------------------------------------------
struct ModuleSearch {
  uintptr_t base;       // the handle asked for
  Directory directory;  // its resources; count 0 when it has none or no object has that base
};

int visit_object(dl_phdr_info* info, size_t, void* context) {
  auto* search = static_cast<ModuleSearch*>(context);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const ElfW(Phdr)* first_load = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD &&
        (first_load == nullptr || info->dlpi_phdr[i].p_vaddr < first_load->p_vaddr))
      first_load = &info->dlpi_phdr[i];
  if (first_load == nullptr) return 0;
  const uintptr_t base = (info->dlpi_addr + first_load->p_vaddr) & ~(page - 1);
  if (base != search->base) return 0;

  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
    if (resource_note::find_directory(bytes, segment.p_memsz, segment.p_align,
                                      &search->directory) == resource_note::NOTE_FOUND)
      break;
  }
  return 1;
}

// The resources of the loaded module at `module`; count 0 if there is none or none usable.
Directory module_directory(uintptr_t module) {
  ModuleSearch search{module, {}};
  if (module != 0) dl_iterate_phdr(visit_object, &search);
  return search.directory;
}

// The entry `resource` if it is a usable entry of this directory, else null.
const ResourceEntry* checked_entry(const Directory& directory, ResourceHandle resource) {
  if (resource == nullptr || directory.count == 0) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(directory.entries());
  const uintptr_t at = reinterpret_cast<uintptr_t>(resource);
  if (at < first || (at - first) % sizeof(ResourceEntry) != 0 ||
      (at - first) / sizeof(ResourceEntry) >= directory.count)
    return nullptr;
  return resource_note::check_entry(directory, *resource) == resource_note::ENTRY_OK ? resource
                                                                                      : nullptr;
}

}  // namespace

// ================================================================================================
// Services
// ================================================================================================

ResourceHandle resource_find(uintptr_t module, uint32_t id, const char* type) {
  if (fails_now(RESOURCE_STEP_FIND) || type == nullptr) return nullptr;
  const Directory directory = module_directory(module);
  for (uint32_t i = 0; i < directory.count; ++i) {
    const ResourceEntry& entry = directory.entries()[i];
    if (entry.id == id && resource_note::check_entry(directory, entry) == resource_note::ENTRY_OK &&
        resource_note::type_matches(entry, type))
      return &entry;
  }
  return nullptr;
}

const void* resource_load(uintptr_t module, ResourceHandle resource) {
  if (fails_now(RESOURCE_STEP_LOAD)) return nullptr;
  const Directory directory = module_directory(module);
  const ResourceEntry* entry = checked_entry(directory, resource);
  return entry ? directory.descriptor + entry->offset : nullptr;
}

// The loaded bytes stay where the library maps them: locking hands back the same address.
const void* resource_lock(const void* loaded) {
  if (fails_now(RESOURCE_STEP_LOCK)) return nullptr;
  return loaded;
}

uint32_t resource_size(uintptr_t module, ResourceHandle resource) {
  if (fails_now(RESOURCE_STEP_SIZE)) return 0;
  const ResourceEntry* entry = checked_entry(module_directory(module), resource);
  return entry ? entry->size : 0;
}

uint32_t resource_list(uintptr_t module, ResourceVisitor visit, void* context) {
  const Directory directory = module_directory(module);
  uint32_t visited = 0;
  for (uint32_t i = 0; i < directory.count; ++i) {
    const ResourceEntry& entry = directory.entries()[i];
    if (resource_note::check_entry(directory, entry) != resource_note::ENTRY_OK) continue;
    ++visited;
    if (visit != nullptr)
      visit({entry.id, entry.type, directory.descriptor + entry.offset, entry.size, &entry},
            context);
  }
  return visited;
}

void resource_fail_next(ResourceStep step, uint32_t skip) {
  planned_failures.fail_next(step, skip);
}

void resource_fail_clear() {
  planned_failures.clear();
}
