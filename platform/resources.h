// resources.h — module resources: the bitmaps and WAVE sounds a gauge library carries inside its
// own file, addressed by numeric id and type name.
//
// A module is named by its load base, the address the library is mapped at (what dladdr reports
// as dli_fbase for any symbol of the library; the host passes it to each gauge as the extra word
// of NOTIFY_INSTALL). Reading a sound is four steps, as on the host's own platform:
//
//   ResourceHandle found = resource_find(module, 2450, "WAVE");   // null: not found
//   const void* loaded = resource_load(module, found);            // null on failure
//   const void* bytes = resource_lock(loaded);                    // null on failure
//   uint32_t size = resource_size(module, found);                 // 0 on failure
//
// An id or type the module does not hold, a handle that is no loaded module, a resource handle
// of another module and a damaged resource directory are all "not found". Type names compare
// without regard to ASCII case. The bytes stay valid while the library stays loaded; nothing is
// allocated and nothing needs releasing.
//
// Tests make any step fail once with resource_fail_next, to drive the callers' failure paths.
#pragma once

#include <cstdint>

#include "platform/api.h"

struct ResourceEntry;  // one directory entry of a module's resources; opaque to callers
using ResourceHandle = const ResourceEntry*;

PLATFORM_API ResourceHandle resource_find(uintptr_t module, uint32_t id, const char* type);
PLATFORM_API const void* resource_load(uintptr_t module, ResourceHandle resource);
PLATFORM_API const void* resource_lock(const void* loaded);
PLATFORM_API uint32_t resource_size(uintptr_t module, ResourceHandle resource);

// One resource of a module, as resource_list reports it.
struct ResourceInfo {
  uint32_t id;
  const char* type;       // NUL-terminated, in the module's memory
  const void* bytes;      // what resource_lock would give
  uint32_t size;          // bytes
  ResourceHandle handle;  // what resource_find would give
};
using ResourceVisitor = void (*)(const ResourceInfo& resource, void* context);

// Calls `visit` for each resource of the module in directory order (ascending id); returns how
// many it visited, 0 for a handle that is no loaded module or a module without resources.
PLATFORM_API uint32_t resource_list(uintptr_t module, ResourceVisitor visit, void* context);

// ------------------------------------------------------------------------------------------------
// Fault injection for tests
// ------------------------------------------------------------------------------------------------
enum ResourceStep : uint32_t {
  RESOURCE_STEP_FIND = 0,  // resource_find
  RESOURCE_STEP_LOAD,      // resource_load
  RESOURCE_STEP_LOCK,      // resource_lock
  RESOURCE_STEP_SIZE,      // resource_size
  RESOURCE_STEP_COUNT
};

// The call of `step` that comes after `skip` further calls of it fails once, as if the resource
// were not there; later calls work again. Calling it again for the same step replaces the plan.
PLATFORM_API void resource_fail_next(ResourceStep step, uint32_t skip = 0);
// Forgets every planned failure.
PLATFORM_API void resource_fail_clear();
