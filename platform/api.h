// api.h — what the platform library exports. Every service a gauge library or the host calls is
// marked PLATFORM_API; everything else in the library stays hidden.
#pragma once

#if defined(_WIN32)
// In the Windows build the platform layer is a static library inside each DLL: nothing of it
// is exported.
#define PLATFORM_API
#else
#define PLATFORM_API __attribute__((visibility("default")))
#endif
