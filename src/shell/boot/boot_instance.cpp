// Start, instance and folder locks, the front request, and the restart.
#include <cstdio>
#include <memory>

#include "platform/display/display.h"
#include "platform/os/os.h"
#include "shell/shell_internal.h"

namespace {

// The three locks in their order; a released one is forgotten at once so
// the final release does not touch it again.
std::unique_ptr<InstanceLock> g_Locks[3];

// Every change of a lock goes through here: the main loop's wait watches the
// locks' sockets, and a closed socket's number may come back with a new one.
void SetLock(int n, std::unique_ptr<InstanceLock> lock) {
  g_Locks[n] = std::move(lock);
  Plat_ForgetWaitSet();
}

std::string FolderLockName() {
  std::string name = g_Process.exeDir;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Sjis_IsLead(uint8_t(name[i])) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (name[i] == '\\') name[i] = ':';
  }
  return name;
}

}  // namespace

bool Boot_TakeStartLock() {
  InstanceLock::Result r;
  std::unique_ptr<InstanceLock> lock = InstanceLock::Acquire(kStartLockName, &r);
  if (!lock) {
    // The copy still ends with 0; the line tells a person or a script why
    // nothing appeared.
    std::fputs(r == InstanceLock::Result::Held ? kStartBusyLine : "cannot take the start lock; this copy ends\n",
               stderr);
    return false;
  }
  SetLock(0, std::move(lock));
  return true;
}

int Boot_TakeInstanceLock() {
  InstanceLock::Result r;
  std::unique_ptr<InstanceLock> lock = InstanceLock::Acquire(g_Process.instanceName, &r);
  if (lock) {
    SetLock(1, std::move(lock));
    return 1;
  }
  if (r == InstanceLock::Result::Held) {
    Boot_ActivateRunningInstance(g_Process.instanceName);
    return 0;
  }
  return -1;
}

bool Boot_TakeFolderLock() {
  InstanceLock::Result r;
  const std::string name = FolderLockName();
  std::unique_ptr<InstanceLock> lock = InstanceLock::Acquire(name, &r);
  if (!lock) {
    // The running copy gave up its instance lock once it held this one: the
    // front request goes where it listens.
    if (r == InstanceLock::Result::Held) Boot_ActivateRunningInstance(name);
    return false;
  }
  SetLock(2, std::move(lock));
  Boot_ReleaseMutex(1);  // the folder lock stands in for the instance lock
  return true;
}

int Boot_ActivateRunningInstance(const std::string& instanceName) {
  Instance_SendFrontRequest(instanceName);
  return 0;
}

bool Boot_PollFrontRequest() {
  bool front = false;
  for (int i = 1; i < 3; ++i)
    if (g_Locks[i]) front |= g_Locks[i]->PollFrontRequest();
  return front;
}

int Boot_FrontRequestHandles(int out[2]) {
  int n = 0;
  for (int i = 1; i < 3; ++i)
    if (g_Locks[i]) out[n++] = g_Locks[i]->Handle();
  return n;
}

void Boot_ReleaseMutex(int n) {
  if (n >= 0 && n < 3 && g_Locks[n]) SetLock(n, nullptr);
}

void Boot_ReleaseMutexes() {
  for (int i = 0; i < 3; ++i) Boot_ReleaseMutex(i);
}

void Boot_Restart(const std::string& hostPath) {
  if (hostPath.empty()) return;
  Proc_Spawn({hostPath});  // a failure is not reported: the engine is ending
}
