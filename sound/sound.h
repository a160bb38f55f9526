// sound.h — the cockpit sound player: WAVE resources of a gauge library played through the
// platform's sound device.
//
// Each sounding gauge owns its sound objects: one device and one buffer per sound, in variables
// of its own that start as none (null).
//
//   NOTIFY_INSTALL   module = extra;
//                    sound_create_device(find_sim_window(), &click_device);
//                    sound_load_wave(&click_device, &click_buffer, 430, module);
//   on a click       sound_play(&click_buffer, 0);
//   NOTIFY_KILL      sound_release_buffer(&click_buffer);
//                    sound_release_device(&click_device);
//
// Each library that carries the player has its own `sound_available`, 1 while the library is
// loaded. The first operation that fails sets it to 0 for good: from then on every operation
// but sound_create_device does nothing and returns 0, for every gauge of the library, while
// the gauges go on drawing and reacting. The release operations are the exception: they still
// release what was made, so that taking the gauges down frees every device and buffer.
//
// Operations take the address of the caller's variable because they set it to none when they
// fail or release. Nothing is shown or logged on failure; the sound device's trace records
// what failed and why.
#pragma once

#include <cstdint>

struct AudioDevice;  // the platform's sound objects
struct AudioBuffer;

using SoundDevice = AudioDevice*;  // a gauge's sound device; none = nullptr
using SoundBuffer = AudioBuffer*;  // one sound of a gauge; none = nullptr

// 1 while this library's sounds work; 0 for good after the first failure.
extern int32_t sound_available;

// Samples of one sound the player can load: its staging buffer.
inline constexpr uint32_t SOUND_MAX_BYTES = 1u << 20;

// The simulator's main window, or 0 when it has none.
uintptr_t find_sim_window();

// Makes a device on the default output, bound to `window` at the normal level: 1 and *device
// set, or 0 and *device none. Works whatever sound_available says.
uint32_t sound_create_device(uintptr_t window, SoundDevice* device);

// Loads WAVE resource `id` of `module` (the NOTIFY_INSTALL extra word) into a new buffer of
// *device: the number of sample bytes loaded and *buffer set, or 0 (with *buffer none, or
// untouched when sound_available was already 0).
uint32_t sound_load_wave(SoundDevice* device, SoundBuffer* buffer, uint16_t id, uintptr_t module);

// Plays the buffer; flags 0 = once, 1 = repeat until stopped. 1, or 0.
uint32_t sound_play(SoundBuffer* buffer, uint32_t flags);

// 1 while the buffer is playing, else 0.
uint32_t sound_is_playing(SoundBuffer* buffer);

// Volume in hundredths of a decibel: 0 as recorded, negative quieter (down to -10000). 1, or 0.
uint32_t sound_set_volume(SoundBuffer* buffer, int32_t volume);

// Release the object and set the variable to none; a variable that is none stays so.
void sound_release_buffer(SoundBuffer* buffer);
void sound_release_device(SoundDevice* device);

// A sounding gauge may be installed more than once (in two panel windows) while its sound
// objects live in module variables. Each such gauge keeps a count of its installed copies
// beside its objects: only the first copy's NOTIFY_INSTALL makes them and only the last copy's
// NOTIFY_KILL releases them, so a second copy neither leaks the first one's objects nor
// silences the other when it is taken down.
//
//   NOTIFY_INSTALL   if (sound_first_user(&brake_users)) { create device; load buffers }
//   NOTIFY_KILL      if (sound_last_user(&brake_users))  { release buffers; release device }
inline bool sound_first_user(uint32_t* users) { return (*users)++ == 0; }
inline bool sound_last_user(uint32_t* users) { return *users != 0 && --*users == 0; }
