// Sound: what the rest of the engine starts, wakes and stops of it. The
// records, the request ring, the thread's passes and the streaming live
// behind it in sound/sound_internal.h.
//
// Sound commands 87-89 reach the VM through the command schema; the sound
// thread runs the requests they post, under g_SoundLock.
#pragma once

struct PlatSoundDevice;

// The device, null while sound is off (written at start-up and shut-down;
// the movie player mixes its sound into it).
extern PlatSoundDevice* g_DirectSound;

// What the focus pause follows: the run-when-inactive option, the engine's
// inactive pause and window 0's active byte.
struct SndFocusInputs {
  bool runWhenInactive = true;
  bool inactivePaused = false;
  bool mainActive = true;
};
using SndFocusFn = SndFocusInputs (*)();
using SndWaitFn = void (*)();
using SndDecodeHookFn = void (*)();

// The sound's hooks, each null until installed: the shell installs the
// focus hook at start-up; the other two are the tests' seams.
struct SndHooks {
  // Asked by the thread each pass; null: always active.
  SndFocusFn sndFocusHook = nullptr;
  // Called for each turn of a script-side wait in place of the 1 ms sleep
  // (tests run a sound pass there). Null: sleep.
  SndWaitFn sndWaitHook = nullptr;
  // Called once per half decoded in a refill batch, with g_SoundLock left.
  SndDecodeHookFn sndDecodeHook = nullptr;
};
extern SndHooks g_SndHooks;

// Opens the device: 1, or 0 after the box that tells why (start-up).
int Snd_Init();
// The ring, the thread, then the keep-alive sound: 0, or -1.
int Snd_Start();
// Cuts the thread's sleep short (every post calls it, and whoever asks the
// thread to end: with nothing sounding it sleeps until then).
void Snd_WakeThread();
// Joins the ended thread (or leaves a stuck one running, detached), then
// closes the device.
void Snd_ReleaseDevice(bool threadEnded);

// Adds commands 87-89 to the command schema (sound_cmd.cpp).
void CmdSchema_RegisterSound();
// Installs the sound's system-variable getter (number 4) in the VM's hooks.
void Snd_InstallSysVars();
