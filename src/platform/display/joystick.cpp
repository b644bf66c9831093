/*
 * Keeps a fixed row of joystick slots, each holding an opened SDL device or a state that tests
 * set, all under one mutex. Devices are opened at init and when the event pump sees SDL's added
 * event, and closed on its removed event or by PlatJoy_CloseAll. Reads turn SDL's axes into 0 to
 * 65535 and its buttons into a bit mask, falling back to the first hat. An atomic count of open
 * devices lets the main thread's turn ask without the lock.
 */
#include "platform/display/joystick.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

// joy is set while a device is open and id holds its instance id, -1 when empty; a fake slot is
// read instead of joy and is passed over when a device is opened.
struct Slot {
  SDL_Joystick* joy = nullptr;
  SDL_JoystickID id = -1;
  bool fake = false;
  PlatJoyState fakeState;
};

std::mutex g_JoyLock;
std::array<Slot, kPlatJoySlots> g_Slots;
// Devices open in g_Slots (changed under g_JoyLock): the main thread's turn
// asks this without the lock.
std::atomic<int32_t> g_OpenDevices{0};

// Caller holds g_JoyLock. If every slot is taken the device stays closed; if SDL_JoystickOpen
// fails no other slot is tried.
void OpenDevice(int32_t deviceIndex) {
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (const Slot& s : g_Slots)
    if (s.joy && s.id == id) return;  // already open (init and the added event)
  for (Slot& s : g_Slots) {
    if (s.joy || s.fake) continue;
    s.joy = SDL_JoystickOpen(deviceIndex);
    if (!s.joy) return;
    s.id = SDL_JoystickInstanceID(s.joy);
    g_OpenDevices += 1;
    return;
  }
}

}  // namespace

// Without the joystick subsystem nothing is opened and only fake slots count.
int32_t PlatJoy_Init() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return PlatJoy_Count();
  {
    std::lock_guard<std::mutex> lock(g_JoyLock);
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) OpenDevice(i);
  }
  return PlatJoy_Count();
}

bool PlatJoy_AnyDeviceOpen() { return g_OpenDevices.load() > 0; }

// One past the highest slot in use, not how many are used: slots 0 and 3 give 4.
int32_t PlatJoy_Count() {
  std::lock_guard<std::mutex> lock(g_JoyLock);
  int32_t used = 0;
  for (int32_t i = 0; i < kPlatJoySlots; ++i)
    if (g_Slots[i].joy || g_Slots[i].fake) used = i + 1;
  return used;
}

bool PlatJoy_Read(int32_t slot, PlatJoyState* out) {
  if (slot < 0 || slot >= kPlatJoySlots || !out) return false;
  std::lock_guard<std::mutex> lock(g_JoyLock);
  Slot& s = g_Slots[static_cast<size_t>(slot)];
  if (s.fake) {
    *out = s.fakeState;
    return true;
  }
  if (!s.joy || !SDL_JoystickGetAttached(s.joy)) return false;
  PlatJoyState st;
  // SDL's axis range -32768 to 32767 is shifted to 0 to 65535, so centre 0 reads 32768.
  st.x = static_cast<uint32_t>(SDL_JoystickGetAxis(s.joy, 0) + 32768);
  st.y = static_cast<uint32_t>(SDL_JoystickGetAxis(s.joy, 1) + 32768);
  int buttons = SDL_JoystickNumButtons(s.joy);
  // Only the first 32 buttons fit the mask.
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(s.joy, b)) st.buttons |= 1u << b;
  // A hat counts as the stick where a pad has no analog axes.
  if (SDL_JoystickNumAxes(s.joy) < 2 && SDL_JoystickNumHats(s.joy) > 0) {
    uint8_t h = SDL_JoystickGetHat(s.joy, 0);
    // Left wins over right and up over down; a centred hat gives 32767 on each axis.
    st.x = (h & SDL_HAT_LEFT) ? 0 : (h & SDL_HAT_RIGHT) ? 65535 : 32767;
    st.y = (h & SDL_HAT_UP) ? 0 : (h & SDL_HAT_DOWN) ? 65535 : 32767;
  }
  *out = st;
  return true;
}

void PlatJoy_FakeAttach(int32_t slot, const PlatJoyState& state) {
  if (slot < 0 || slot >= kPlatJoySlots) return;
  std::lock_guard<std::mutex> lock(g_JoyLock);
  g_Slots[static_cast<size_t>(slot)].fake = true;
  g_Slots[static_cast<size_t>(slot)].fakeState = state;
}

// fakeState is left as it was; a later real device may be opened into this slot.
void PlatJoy_FakeDetach(int32_t slot) {
  if (slot < 0 || slot >= kPlatJoySlots) return;
  std::lock_guard<std::mutex> lock(g_JoyLock);
  g_Slots[static_cast<size_t>(slot)].fake = false;
}

void PlatJoy_OnAdded(int32_t deviceIndex) {
  std::lock_guard<std::mutex> lock(g_JoyLock);
  OpenDevice(deviceIndex);
}

// Matched by instance id, and every matching slot is closed.
void PlatJoy_OnRemoved(int32_t instanceId) {
  std::lock_guard<std::mutex> lock(g_JoyLock);
  for (Slot& s : g_Slots) {
    if (s.joy && s.id == instanceId) {
      SDL_JoystickClose(s.joy);
      s.joy = nullptr;
      s.id = -1;
      g_OpenDevices -= 1;
    }
  }
}

// Fake slots are left as they are.
void PlatJoy_CloseAll() {
  std::lock_guard<std::mutex> lock(g_JoyLock);
  for (Slot& s : g_Slots) {
    if (!s.joy) continue;
    SDL_JoystickClose(s.joy);
    s.joy = nullptr;
    s.id = -1;
  }
  g_OpenDevices = 0;
}
