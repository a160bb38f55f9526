// window.cpp — top-level window lookup and the running executable's file name, on Windows.
//
// The simulator registers its main window under its window class; the sound device binds to
// that window. Registering windows is the simulator's business here, not the platform's.
#include "platform/window.h"

#include <windows.h>

uintptr_t window_find(const char* class_name) {
  if (class_name == nullptr) return 0;
  return reinterpret_cast<uintptr_t>(FindWindowA(class_name, nullptr));
}

// The name of the module that started the process: the simulator's executable, not this DLL.
// A path longer than the caller's buffer is cut to capacity - 1 characters and a NUL, whatever
// the Windows version does with the last character.
uint32_t executable_file_name(char* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  const DWORD length = GetModuleFileNameA(nullptr, out, capacity);
  if (length == 0) {
    out[0] = '\0';
    return 0;
  }
  const uint32_t kept = length < capacity ? length : capacity - 1;
  out[kept] = '\0';
  return kept;
}
