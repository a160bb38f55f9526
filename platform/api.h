// api.h — what the platform library exports. Every service a gauge library or the host calls is
// marked PLATFORM_API; everything else in the library stays hidden.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
