// The status-notifier item on libdbus: a private session-bus connection, the
// item object with its properties and click methods, and a thread that
// serves the connection while the icon is up.
#include "platform/ui/tray.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/os/text.h"
#include "platform/os/threads.h"

namespace {

// Well-known names of the status-notifier protocol. The watcher's name serves both as the bus name
// and as the interface that Register calls.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemIface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
// Each blocking call to the bus daemon or to the watcher (WatcherRuns, Register) waits at most
// this long. A watcher that does not answer therefore delays PlatTray_Show by about a second per
// call instead of blocking it.
constexpr int kCallTimeoutMs = 1000;

// The one tray state of the process. The bus thread reads it in OnMessage while callers of the
// PlatTray_ functions change it.
struct Tray {
  std::mutex lock;  // guards everything below but the thread's run flag
  DBusConnection* conn = nullptr;
  std::string busName;
  std::thread thread;
  // Atomic because Dispatch polls it without taking the lock. Close clears it and then joins the
  // thread.
  std::atomic<bool> run{false};
  std::vector<uint8_t> pixmap;  // ARGB, bytes in network order
  std::string tipUtf8;
  PlatTrayFn handler = nullptr;
};

// Allocated once and never deleted, so the bus thread can still reach the state while static
// objects are being destroyed.
Tray& T() {
  static Tray* t = new Tray;
  return *t;
}

// A session bus the engine may use: one named in the environment (never one
// launched on demand), and not switched off.
bool BusOffered() {
  // An unset or empty address, or one that starts with "disabled:", counts as no bus. Open then
  // gives up before it touches libdbus.
  const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return a && *a && std::strncmp(a, "disabled:", 9) != 0;
}

// Writes the a(iiay) pixmap list. It holds one struct of width, height and bytes when px has data,
// and stays an empty array when px is empty, as in the ToolTip. Both sides are kPlatTrayIconSide,
// so px must hold 16 * 16 * 4 = 1024 bytes, which is what PlatTray_Show builds.
void AppendPixmaps(DBusMessageIter* it, const std::vector<uint8_t>& px) {
  DBusMessageIter arr, st, bytes;
  dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &arr);
  if (!px.empty()) {
    dbus_int32_t side = kPlatTrayIconSide;
    dbus_message_iter_open_container(&arr, DBUS_TYPE_STRUCT, nullptr, &st);
    dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &side);
    dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &side);
    dbus_message_iter_open_container(&st, DBUS_TYPE_ARRAY, "y", &bytes);
    const uint8_t* data = px.data();
    // libdbus takes the address of the data pointer, hence the local copy of px.data().
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(px.size()));
    dbus_message_iter_close_container(&st, &bytes);
    dbus_message_iter_close_container(&arr, &st);
  }
  dbus_message_iter_close_container(it, &arr);
}

void AppendString(DBusMessageIter* it, const char* s) {
  dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s);
}

// One property as a variant; false for a name the item does not have.
bool AppendProperty(DBusMessageIter* it, const char* name, Tray& t) {
  // Each branch opens a variant with its own signature. The caller must be at a spot that expects
  // exactly one value: the body of a Get reply, or a dict entry just after its key.
  DBusMessageIter v, st;
  auto str = [&](const char* value) {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &v);
    AppendString(&v, value);
    dbus_message_iter_close_container(it, &v);
  };
  if (!std::strcmp(name, "Category")) str("ApplicationStatus");
  else if (!std::strcmp(name, "Id")) str("engine");
  else if (!std::strcmp(name, "Title")) str(t.tipUtf8.c_str());
  else if (!std::strcmp(name, "Status")) str("Active");
  else if (!std::strcmp(name, "IconName")) str(t.pixmap.empty() ? "application-x-executable" : "");
  else if (!std::strcmp(name, "IconPixmap")) {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "a(iiay)", &v);
    AppendPixmaps(&v, t.pixmap);
    dbus_message_iter_close_container(it, &v);
  } else if (!std::strcmp(name, "ToolTip")) {
    // The struct holds icon name, icon pixmap, title and description; only the title carries the
    // tip.
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &st);
    AppendString(&st, "");
    AppendPixmaps(&st, {});
    AppendString(&st, t.tipUtf8.c_str());
    AppendString(&st, "");
    dbus_message_iter_close_container(&v, &st);
    dbus_message_iter_close_container(it, &v);
  } else if (!std::strcmp(name, "ItemIsMenu")) {
    dbus_bool_t no = FALSE;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "b", &v);
    dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &no);
    dbus_message_iter_close_container(it, &v);
  } else {
    // Returns before anything is appended, so the Get path can drop the reply and answer with
    // UnknownProperty.
    return false;
  }
  return true;
}

// The names GetAll reports. Each must be a name that AppendProperty accepts, or its dict entry
// would get a key and no value.
constexpr const char* kPropertyNames[] = {"Category", "Id",         "Title",   "Status",
                                          "IconName", "IconPixmap", "ToolTip", "ItemIsMenu"};

// Builds the replies to Get and GetAll while holding the tray lock, so pixmap and tip cannot
// change in the middle of a reply. OnMessage passes only these two calls here, so anything that is
// not Get is answered as GetAll. The interface argument is not compared with kItemIface.
DBusMessage* Properties(DBusMessage* msg, Tray& t) {
  DBusMessageIter it, dict, entry;
  DBusMessage* reply = nullptr;
  std::lock_guard<std::mutex> lock(t.lock);
  if (dbus_message_is_method_call(msg, DBUS_INTERFACE_PROPERTIES, "Get")) {
    const char *iface = nullptr, *name = nullptr;
    // A message whose arguments are not two strings gets an InvalidArgs error instead of a reply.
    if (!dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                               DBUS_TYPE_INVALID))
      return dbus_message_new_error(msg, DBUS_ERROR_INVALID_ARGS, "interface and name");
    reply = dbus_message_new_method_return(msg);
    dbus_message_iter_init_append(reply, &it);
    if (!AppendProperty(&it, name, t)) {
      dbus_message_unref(reply);
      return dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_PROPERTY, name);
    }
    return reply;
  }
  // GetAll returns all eight properties as an a{sv} dictionary.
  reply = dbus_message_new_method_return(msg);
  dbus_message_iter_init_append(reply, &it);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
  for (const char* name : kPropertyNames) {
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, name);
    AppendProperty(&entry, name, t);
    dbus_message_iter_close_container(&dict, &entry);
  }
  dbus_message_iter_close_container(&it, &dict);
  return reply;
}

// The handler registered for kItemPath, called on the bus thread from Dispatch. A call it does not
// know returns NOT_YET_HANDLED, so libdbus sends its standard unknown-method error.
DBusHandlerResult OnMessage(DBusConnection* conn, DBusMessage* msg, void*) {
  Tray& t = T();
  DBusMessage* reply = nullptr;
  if (dbus_message_is_method_call(msg, DBUS_INTERFACE_PROPERTIES, "Get") ||
      dbus_message_is_method_call(msg, DBUS_INTERFACE_PROPERTIES, "GetAll")) {
    reply = Properties(msg, t);
  } else if (dbus_message_is_method_call(msg, kItemIface, "Activate") ||
             dbus_message_is_method_call(msg, kItemIface, "ContextMenu") ||
             dbus_message_is_method_call(msg, kItemIface, "SecondaryActivate")) {
    dbus_int32_t x = 0, y = 0;
    // The result is ignored, so missing or malformed coordinates leave x and y at 0.
    dbus_message_get_args(msg, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                          DBUS_TYPE_INVALID);
    // The handler is copied under the lock and called after the lock is released, so it may call
    // PlatTray_Show or PlatTray_SetHandler without blocking on t.lock.
    PlatTrayFn fn;
    {
      std::lock_guard<std::mutex> lock(t.lock);
      fn = t.handler;
    }
    // Both ContextMenu and SecondaryActivate are reported as Menu.
    bool menu = !dbus_message_is_method_call(msg, kItemIface, "Activate");
    if (fn) fn(menu ? PlatTrayAction::Menu : PlatTrayAction::Activate, x, y);
    reply = dbus_message_new_method_return(msg);
  } else if (dbus_message_is_method_call(msg, kItemIface, "Scroll")) {
    // Scroll gets an empty reply and has no other effect.
    reply = dbus_message_new_method_return(msg);
  } else {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  if (reply) {
    dbus_connection_send(conn, reply, nullptr);
    dbus_message_unref(reply);
  }
  return DBUS_HANDLER_RESULT_HANDLED;
}

// Asks the bus daemon whether any connection owns the watcher's name. With no reply within the
// timeout, or an unreadable reply, has stays FALSE and the icon stays off.
bool WatcherRuns(DBusConnection* conn) {
  DBusMessage* m = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                DBUS_INTERFACE_DBUS, "NameHasOwner");
  const char* name = kWatcher;
  dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  DBusMessage* r = dbus_connection_send_with_reply_and_block(conn, m, kCallTimeoutMs, nullptr);
  dbus_message_unref(m);
  dbus_bool_t has = FALSE;
  if (r) {
    dbus_message_get_args(r, nullptr, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID);
    dbus_message_unref(r);
  }
  return has;
}

// Only a method return counts as registered; an error reply or a timeout fails.
bool Register(DBusConnection* conn, const std::string& busName) {
  DBusMessage* m =
      dbus_message_new_method_call(kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem");
  const char* name = busName.c_str();
  dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  DBusMessage* r = dbus_connection_send_with_reply_and_block(conn, m, kCallTimeoutMs, nullptr);
  dbus_message_unref(m);
  if (!r) return false;
  bool ok = dbus_message_get_type(r) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
  dbus_message_unref(r);
  return ok;
}

// The connection is taken out under the lock first, so Shown reports false and Signal stops
// sending at once. The thread is then stopped and joined before the connection is closed, so
// Dispatch never runs on a closed connection. A second call finds neither a connection nor a
// joinable thread and returns.
void Close(Tray& t) {
  DBusConnection* conn = nullptr;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    conn = t.conn;
    t.conn = nullptr;
  }
  t.run = false;
  if (t.thread.joinable()) t.thread.join();
  if (!conn) return;
  dbus_connection_close(conn);
  dbus_connection_unref(conn);
}

// The tray's thread: serves the bus connection `arg` until Close.
void Dispatch(void* arg) {
  auto* conn = static_cast<DBusConnection*>(arg);
  Tray& t = T();
  // Each turn blocks at most 50 ms, so Close waits about that long after clearing run. The call
  // also returns false once the connection is disconnected, which ends the thread.
  while (t.run && dbus_connection_read_write_dispatch(conn, 50)) {
  }
}

// Connects, claims the item's name and hands it to the watcher; false (and
// nothing left open) when any step fails.
bool Open(Tray& t) {
  if (!BusOffered()) return false;
  // Makes libdbus lock its own state, because the bus thread and callers of Signal both use the
  // connection.
  dbus_threads_init_default();
  // Opened by the address the environment names now: the library's own
  // session-bus lookup keeps the first address it ever read.
  DBusConnection* conn = dbus_connection_open_private(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  if (!conn) return false;
  // A private connection has to say Hello itself before it gets a unique name and may request
  // names.
  if (!dbus_bus_register(conn, nullptr)) {
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
    return false;
  }
  // Without this, libdbus would end the process when the session bus goes away.
  dbus_connection_set_exit_on_disconnect(conn, FALSE);
  // The serial makes each Open claim a new name. For pid 4242 the names are "...-4242-1" and then
  // "...-4242-2" after a Remove and a Show, so a reopened icon does not ask for the name its
  // previous connection held.
  static int s_serial = 0;
  char name[96];
  std::snprintf(name, sizeof name, "org.kde.StatusNotifierItem-%d-%d", int(getpid()), ++s_serial);
  static const DBusObjectPathVTable kVTable = {nullptr, OnMessage, nullptr, nullptr, nullptr,
                                               nullptr};
  // Checked in order: with no watcher, no name is claimed. DO_NOT_QUEUE makes the request fail at
  // once instead of waiting behind another owner.
  bool ok = WatcherRuns(conn) &&
            dbus_bus_request_name(conn, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER &&
            dbus_connection_register_object_path(conn, kItemPath, &kVTable, nullptr);
  if (!ok) {
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
    return false;
  }
  {
    // Stored before the thread starts, so that Close, when called on failure below, finds the
    // connection and closes it.
    std::lock_guard<std::mutex> lock(t.lock);
    t.conn = conn;
    t.busName = name;
  }
  // Set before the thread starts, or Dispatch would stop at its first test.
  t.run = true;
  // Without a thread to serve it the icon stays off, as without a host.
  if (!Plat_StartThread(&t.thread, Dispatch, conn) || !Register(conn, name)) {
    // Clears run, joins the thread if it started, and closes and frees the connection, leaving
    // nothing open.
    Close(t);
    return false;
  }
  return true;
}

// Queues the signal; the tray's thread writes it out in its next turn
// (within its 50 ms wait). No flush here: a flush waits for the connection's
// I/O, which that thread takes again at once after each wait, so on a quiet
// machine the flush can wait for ever.
void Signal(Tray& t, const char* name) {
  // Holding the lock keeps Close from freeing the connection while the message is being queued.
  std::lock_guard<std::mutex> lock(t.lock);
  if (!t.conn) return;
  DBusMessage* m = dbus_message_new_signal(kItemPath, kItemIface, name);
  if (!m) return;
  dbus_connection_send(t.conn, m, nullptr);
  dbus_message_unref(m);
}

}  // namespace

// Read by OnMessage on the bus thread, so it is written under the same lock.
void PlatTray_SetHandler(PlatTrayFn fn) {
  std::lock_guard<std::mutex> lock(T().lock);
  T().handler = fn;
}

bool PlatTray_Show(const uint32_t* bgra, const std::string& tipSjis) {
  Tray& t = T();
  {
    std::lock_guard<std::mutex> lock(t.lock);
    // Cleared first: with bgra null the pixmap stays empty, which AppendProperty reports as a
    // themed IconName.
    t.pixmap.clear();
    try {
      t.tipUtf8 = Text_SjisToUtf8(tipSjis);
      if (bgra) {
        t.pixmap.reserve(size_t(kPlatTrayIconSide) * kPlatTrayIconSide * 4);
        for (int i = 0; i < kPlatTrayIconSide * kPlatTrayIconSide; ++i) {
          // Each BGRA pixel is read as one 32-bit value and its bytes are written from highest to
          // lowest, giving the network-order ARGB layout that Tray::pixmap holds. For example,
          // 0xFF102030 becomes FF 10 20 30.
          uint32_t p = bgra[i];
          for (int sh : {24, 16, 8, 0}) t.pixmap.push_back(uint8_t(p >> sh));
        }
      }
    } catch (const std::bad_alloc&) {
      return false;  // no memory for the icon: nothing new is shown
    }
  }
  // The first show connects and registers. Later shows only send change signals, so the host can
  // read the new properties.
  if (!PlatTray_Shown()) return Open(t);
  Signal(t, "NewIcon");
  Signal(t, "NewToolTip");
  Signal(t, "NewTitle");
  return true;
}

void PlatTray_Remove() { Close(T()); }

// True once Open has stored the connection, which happens before Register is called and until
// Close takes it out.
bool PlatTray_Shown() {
  std::lock_guard<std::mutex> lock(T().lock);
  return T().conn != nullptr;
}
