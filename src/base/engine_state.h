// Engine-wide run state that every subsystem reads: the quit and shut-down
// flags, the executable's paths, the appended data block, the one lock, the
// threads' running states, the play timers and the pacing values that
// script commands set.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/atomic_value.h"

// Why the process ends, as its exit status (README, "Exit status"). Any
// thread may record a failure; the first one recorded stays, so the status
// names the cause and not what followed from it. A normal end (the script's
// end, the player's quit, a quit signal, a second start handed to the
// running copy) records nothing.
enum class ExitStatus : uint8_t {
  Normal = 0,
  Error = 1,        // a numbered error with the quit flag ended the engine
  NoGame = 2,       // no game beside the engine (no pack holding qvbin, no compiler)
  NoDisplay = 3,    // no display could be opened
  StartFailed = 4,  // another failed start: program folder, instance lock, window, sound required
};

// The run's stop, restart and exit: read by the frame driver, the task
// runner and every thread loop, so each is an atomic byte.
struct RunFlags {
  // Stop byte. Written by every error report (its quit flag) and by
  // App_RequestQuit.
  AtomicValue<uint8_t> quitRequested{0};
  // Sticky shut-down flag: set by every report with a nonzero quit flag (and
  // by the orderly quit) and never cleared, unlike quitRequested, which a
  // later report with quit flag 0 clears for the script VM.
  AtomicValue<uint8_t> shutdownRequested{0};
  // An ExitStatus: the first failure recorded stays.
  AtomicValue<uint8_t> exitStatus{0};
  AtomicValue<uint8_t> restartRequested{0};  // a script asked for a restart
  AtomicValue<uint8_t> appRunning{0};        // the message loop runs while set
};
extern RunFlags g_RunFlags;
void App_SetExitStatus(ExitStatus status);  // keeps an earlier failure
void App_ClearExitStatus();                 // back to Normal (a requested stop, tests)
int App_ExitCode();

// ---- The process: its paths, arguments and start -------------------------
constexpr int kArgsKept = 8;  // command-line arguments kept

// Command line: `count` arguments kept (at most 8) and nine strings, the
// program path and arguments 1 to 8; slots past the last are empty.
struct ArgTable {
  int32_t count = 0;
  std::string args[kArgsKept + 1];
};

// Written by the boot (paths, arguments) and the start-up (the data folder,
// the start time) on the main thread before any other thread starts; read
// by every subsystem after.
struct ProcessInfo {
  // Paths of the executable. The engine forms are Shift-JIS, lower-cased
  // with '\' separators (identity, names built by the engine); the host
  // forms keep the original case for every file operation.
  std::string modulePath;      // "\home\...\game\tavren" lower-cased, '/' as '\'
  std::string exeDir;          // folder of modulePath with a trailing '\'
  std::string instanceName;    // modulePath with every '\' as ':'
  std::string modulePathHost;  // the path the engine was started by when a game lies beside it,
                               // else /proc/self/exe; as it is
  std::string exeDirHost;      // its folder, no trailing '/'
  // The process's own argument vector, handed over by Boot_Main, and the
  // command line as Cfg_ReadCommandLine keeps it.
  int processArgc = 0;
  char** processArgv = nullptr;
  ArgTable args;
  // Folder of the game's data, Shift-JIS with a trailing '\': a copy of
  // exeDir (packaged data; the compiler link would set it otherwise).
  std::string dataDir;
  // 1 when the temporary-file probe in the data folder failed (read by the
  // system variables).
  uint8_t dataDirNotWritable = 0;
  // Local time of the start: year, month, day, day of week, hour, minute,
  // second, milliseconds (system variable 0, index 8..15).
  int32_t startLocalTime[8] = {};
};
extern ProcessInfo g_Process;

// The executable's size as built and its appended data block, as
// Boot_CheckAppendedData finds them before anything reads them (the block's
// fields stay zero without one).
constexpr char kAppendedMagic[4] = {'Q', 'V', 'E', 'R'};
constexpr uint32_t kAppendedHeaderSize = 16;
struct AppendedBlock {
  uint8_t hasAppendedData = 0;
  uint32_t builtSize = 0;           // size of the executable as built
  uint8_t screenSaverMode = 0;      // the block carries a preview: a screen saver
  uint64_t appendedPackOffset = 0;  // pack data offset given by the block
  uint32_t previewSize = 0;         // preview bitmap bytes, 0 for none
};
extern AppendedBlock g_AppendedBlock;

// The engine's one lock: the sound tree and records, the sound request
// ring, the running-state bytes of the sound and frame threads, the dropped
// files. Lives for the whole process.
extern std::mutex g_SoundLock;


// ---- Options the start-up takes from the engine configuration ------------
// Written by the start-up before the frame and sound threads start, read by
// every subsystem after.
struct EngineOptions {
  // Sound output: 0 off, 1 on, 2 required.
  uint8_t soundMode = 0;
  // The frame-thread option.
  uint8_t frameThreadMode = 0;
  // Joysticks answered at start-up (the joystick-enabled byte).
  uint8_t joystickEnabled = 0;
  // The debug option: 1 counts the commands run (the task runner) and offers
  // "open in the editor" in the error dialog.
  uint8_t debugMode = 0;
};
extern EngineOptions g_EngineOptions;

// The local time now in the eight fields of g_Process.startLocalTime (day of
// week 0 = Sunday).
void Sys_LocalTime(int32_t out[8]);

// Running state of the threads: 255 never started, 0 running, 1 ended.
// Written under g_SoundLock; atomic so that a bounded wait may read it.
constexpr uint8_t kThreadNeverStarted = 255, kThreadRunning = 0, kThreadEnded = 1;
struct ThreadStates {
  AtomicValue<uint8_t> soundThreadState{kThreadNeverStarted};
  AtomicValue<uint8_t> frameThreadState{kThreadNeverStarted};
};
extern ThreadStates g_ThreadStates;

// ---- The frame's clock as scripts set it (play_timers.cpp) ---------------
struct PlayTimer {
  uint8_t running = 1;
  uint32_t stamp = 0;   // time at which it was stopped
  uint32_t offset = 0;  // subtracted from the time to give the play time
};
constexpr int kPlayTimerCount = 4;

// The pacing values (command 29) and the four play timers. Set by the
// start-up before the frame thread starts, then touched by the frame alone:
// the scripts' commands, the system variables and the shell's inactive pause.
struct FrameClock {
  uint32_t frameRate = 60;   // frames per second
  uint32_t frameSkipOn = 1;  // frame-skip option
  std::array<PlayTimer, kPlayTimerCount> playTimers;
};
extern FrameClock g_FrameClock;

void Timer_StartAll(uint32_t now);            // every offset = now (start-up)
uint32_t Timer_Read(int index, uint32_t now); // (now or stamp) - offset
void Timer_Stop(int index, uint32_t now);
void Timer_Start(int index, uint32_t now);

// ---- The inactive pause bytes (play_timers.cpp) ---------------------------
// Written by the frame (the pause, the settings command) and read by the
// sound thread's focus pause as well.
struct InactivePause {
  AtomicValue<uint8_t> inactivePaused{0};   // the engine's inactive pause is on
  AtomicValue<uint8_t> runWhenInactive{1};  // running while inactive is allowed (1 at start)
};
extern InactivePause g_InactivePause;
