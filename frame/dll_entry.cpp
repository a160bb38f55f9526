// dll_entry.cpp — the entry point Windows calls when it loads a gauge library DLL into the
// simulator, attaches or detaches a thread, and unloads it.
//
// The library has nothing to set up or take down at any of these moments: its records are
// static data and its state starts as the data says. It reports success for every reason, so
// the load never fails here. (The C and C++ runtimes linked into the DLL do their own start-up
// before this is called.)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
