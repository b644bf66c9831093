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

// What the focus pause follows, asked by the thread each pass: the
// run-when-inactive option, the engine's inactive pause and window 0's
// active byte. Installed by the shell at start-up; null: always active.
struct SndFocusInputs {
  bool runWhenInactive = true;
  bool inactivePaused = false;
  bool mainActive = true;
};
using SndFocusFn = SndFocusInputs (*)();
extern SndFocusFn g_SndFocusHook;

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
