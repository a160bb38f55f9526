// window.h — top-level window lookup by class name, and the running executable's file name.
//
// The sound device binds to the simulator's main window, which the gauges find by its window
// class. Here the panel host registers its main window under the class it stands in for, and
// window_find looks it up. Class names compare without regard to ASCII case, as window classes
// do on the host's own platform.
#pragma once

#include <cstdint>

#include "platform/api.h"

// The window registered under `class_name`, or 0 when there is none (or the name is null).
PLATFORM_API uintptr_t window_find(const char* class_name);
// Registers `window` as the top-level window of `class_name`, replacing an earlier one; a
// window of 0 unregisters the class.
PLATFORM_API void window_register(const char* class_name, uintptr_t window);
PLATFORM_API void window_unregister(const char* class_name);

// Writes the running executable's file name (full path) into `out`: at most capacity - 1
// characters and a NUL. Returns the number of characters written before the NUL; 0 when
// capacity is 0 (nothing written) or the name cannot be read (an empty string written).
PLATFORM_API uint32_t executable_file_name(char* out, uint32_t capacity);
// Tests pose as another executable: `path` replaces the name from now on; null goes back to the
// real one (/proc/self/exe).
PLATFORM_API void executable_set_name_for_test(const char* path_or_null);
