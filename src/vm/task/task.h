// Tasks, the task runner and flow control.
//
// A task is a leaf of the task tree with a TaskRec behind it. Vm_RunTasks
// visits the tree once per pass, highest order key first, and runs each
// runnable task's instructions until a handler yields (non-zero low byte).
// Everything here runs on the frame thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/objtree.h"
#include "vm/scene.h"
#include "vm/vm_limits.h"

// ---- Limits -------------------------------------------------------------
// Frames are indexed by depth (IF, LOOP) or by frame number (calls, 1..64);
// a call at the deepest allowed depth touches frame 64, so the arrays hold 66.
constexpr int kTaskFrameSlots = 66;
constexpr int kTaskStartValues = 16;
constexpr int kVmMaxPassesPerFrame = 65536;  // a script asking for passes forever
// Internal error: a program counter outside its scene (a jump, call or return
// target, or a task running past its last instruction).
constexpr int32_t kErrPcOutOfScene = 900060;

// ---- Frames -------------------------------------------------------------
struct IfFrame {
  uint8_t loopDepth;  // LOOP depth when the IF was entered
  uint32_t ifPc;      // pc of the IF instruction
  uint32_t endPc;     // pc of the block end
};

struct LoopFrame {
  uint8_t ifDepth;  // IF depth when the LOOP was entered
  uint32_t bodyPc;  // first body instruction
  uint32_t exitPc;  // the loop end instruction
  int64_t counter;  // round, from 1
  int64_t count;    // rounds; -1 endless
};

// Value groups of a call frame, in this order: passed int, double, text,
// returned int, double, text. Byte 0 of a group is its count, bytes 1..16
// the given flags of values 1..16.
enum CallGroup : int { kGroupPassInt, kGroupPassDbl, kGroupPassStr, kGroupRetInt, kGroupRetDbl, kGroupRetStr };

// The code at call depth n finds its passed values, and after a return its
// returned values, in call frame n+1; a call made at depth d keeps its
// return information in frame d+1. Values are numbered 1..16 (index 0 is
// never written and reads 0 / "").
struct CallFrame {
  uint8_t ifBase;    // IF depth at the call
  uint8_t loopBase;  // LOOP depth at the call
  uint32_t retPc;
  uint16_t retScene;
  uint32_t line;  // source line of the calling instruction
  int64_t passInt[kCallValueCount + 1];
  double passDbl[kCallValueCount + 1];
  std::string passStr[kCallValueCount + 1];
  int64_t retInt[kCallValueCount + 1];
  double retDbl[kCallValueCount + 1];
  std::string retStr[kCallValueCount + 1];
  uint8_t groups[6][kCallValueCount + 1];
};

// ---- The task record ------------------------------------------------------
struct TaskRec {
  int64_t passStamp;  // g_VmRun.vmPassCounter when it last ran
  uint8_t isSystem;   // 1 only for "SYSTEM"
  uint8_t msgFlag;    // typing a message: no commands run while set
  uint32_t msgWord[2];
  uint8_t runA, runB;  // runnable while (runA & runB) != 0
  uint32_t frameWait;  // passes still to wait
  uint64_t deadlineMs; // Clock_Ms64 value at which the wait ends; 0 none
  uint32_t pc;         // next instruction
  SceneCode code;     // the current scene's arrays (Task_EnterScene)
  uint16_t scene;
  uint8_t hasScene;  // code is valid
  int8_t ifDepth;
  int8_t callDepth;
  int8_t loopDepth;
  IfFrame* ifFrames[kTaskFrameSlots];
  CallFrame* callFrames[kTaskFrameSlots];  // by frame number, 1..64
  LoopFrame* loopFrames[kTaskFrameSlots];
  int64_t startInt[kTaskStartValues + 1];  // 1..16, set by command 93
  double startDbl[kTaskStartValues + 1];
  std::string startStr[kTaskStartValues + 1];
};

// ---- Runner state -----------------------------------------------------------
// The running task, its node and the index of the instruction being run.
// Written by Vm_RunTasks; read by the argument fetcher and error reports.
struct CurTask {
  TaskRec* task;
  ObjNode* node;
  uint32_t instr;
};
// The inactive pause g_InactivePause.inactivePaused and the run-when-inactive option
// g_InactivePause.runWhenInactive are declared in base/engine_state.h; the handler array
// is g_InactivePause.runWhenInactive | !g_InactivePause.inactivePaused.
// g_EngineOptions.debugMode (the configuration's debug byte) is the
// start-up's (base/engine_state.h).

// What a run changes: the runner's place, the pass counters and debug mode's
// counters. VmRun{} is the state a new process starts with.
struct VmRun {
  CurTask curTask{};
  uint64_t vmPassCounter = 0;  // frame driver adds 1 per pass
  uint32_t vmPassAgain = 0;    // set by a command to ask for another pass
  uint8_t vmLastResult = 0;    // low byte of the last handler result
  uint64_t debugCmdCount = 0;
  // Corners of the screen the mouse was seen in (bits 1, 2, 4, 8), debug mode.
  uint8_t debugCornerMask = 0;
};
extern VmRun g_VmRun;

// Message typing step of a task (text subsystem). While null the runner only
// skips tasks whose message flag is set.
using MsgStepFn = void (*)(TaskRec* task);
// Waits out the inactive pause from inside the step gate (engine shell).
// Returns non-zero when the task's turn must end (quit or app closed). While
// null the step gate only steps.
using VmPauseWaitFn = int32_t (*)();
// Asks the player a yes/no question over the main window (engine shell);
// 1 for yes. While null the answer is no.
using VmAskYesNoFn = int (*)(const char* textSjis);
// The runner's hooks, installed once at start-up by the folders above; each
// is null until then.
struct VmHooks {
  MsgStepFn msgStepTaskHook = nullptr;
  VmPauseWaitFn vmPauseWaitHook = nullptr;
  VmAskYesNoFn vmAskYesNoHook = nullptr;
};
extern VmHooks g_VmHooks;

// ---- What the frame driver and the other folders call ----------------------
// One frame's script work: passes over the task root while a command asks for
// another, stopping at g_RunFlags.quitRequested.
void Vm_RunFramePasses();
// Connects the error place hook to the current task (scene file, line).
void Vm_InstallErrPlace();
// Name of a command for error texts ("" before the command table is read).
const char* Flow_CmdName(int cmd);
// The rest of the runner, the tasks and the flow commands: vm/vm_internal.h.
