// Folder listings under the current folder: a tree of listed folders, each
// a sorted entry list with a hash index of its case-folded names, kept right
// by an inotify watch per listed folder (read by one background thread) and
// by the engine's own notes of what it changed.
//
// inotify rather than the folder's modification time: a packaged game looks
// every name up loose before it looks in its packs, so nearly every lookup
// misses a listing; a modification-time check on each miss would cost a
// system call per lookup, and it cannot see a removal on a hit at all.
#include "platform/os/dir_cache.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/os/text.h"
#include "platform/os/threads.h"

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR;

struct Node;

struct Entry {
  std::string name;    // as on disk (UTF-8)
  std::string folded;  // ASCII letters lower-cased
  FsKind kind = FsKind::Missing;
  std::unique_ptr<Node> child;  // the folder's own listing, once walked into
};

// One group of entries whose names fold alike, in a listing's folded-name
// index (open addressing, linear probing, a power-of-two table at most half
// full; count 0 marks an empty slot).
struct FoldSlot {
  uint32_t hash = 0;
  uint32_t first = 0;  // the group's first entry
  uint32_t count = 0;  // entries in the group
};

// FNV-1a over the bytes: cheap for the short names of a game's files, and
// computed while a name is folded.
constexpr uint32_t kFnvBasis = 2166136261u;
inline uint32_t FnvStep(uint32_t h, char ch) { return (h ^ uint8_t(ch)) * 16777619u; }

struct Node {
  std::string hostDir;          // "" for the current folder, else "a/b"
  std::vector<Entry> entries;   // sorted by folded name, then by name
  std::vector<FoldSlot> byFold;  // the folded-name index of entries
  int wd = -1;
  bool listed = false;  // false: listed again before the next use
  uint64_t gen = 0;     // the cache's generation when listed
};

struct Cache {
  std::mutex lock;
  std::condition_variable released;
  std::unique_ptr<Node> root;  // null while not armed
  std::string rootCanon;       // the current folder's real path when armed
  std::unordered_multimap<int, Node*> byWd;
  int fd = -1;
  bool watching = false;  // the watch thread runs
  bool held = false;
  uint64_t gen = 1;  // raised to make every listing stale at once
  uint64_t listings = 0;
};

// Never freed: the detached watch thread may still take the lock while the
// process's static objects are destroyed.
Cache& C() {
  static Cache* c = new Cache;
  return *c;
}

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return out;
}

// Forgets the watches of `n` and of every folder below it (the caller then
// destroys them). A watch no other listing shares is removed.
void Unwatch(Cache& c, Node* n) {
  for (Entry& e : n->entries)
    if (e.child) Unwatch(c, e.child.get());
  if (n->wd < 0) return;
  auto [a, b] = c.byWd.equal_range(n->wd);
  bool shared = false;
  for (auto it = a; it != b;) {
    if (it->second == n) {
      it = c.byWd.erase(it);
    } else {
      shared = true;
      ++it;
    }
  }
  if (!shared) inotify_rm_watch(c.fd, n->wd);
  n->wd = -1;
}

void DropChildren(Cache& c, Node* n) {
  for (Entry& e : n->entries) {
    if (!e.child) continue;
    Unwatch(c, e.child.get());
    e.child.reset();
  }
}

FsKind KindOf(const std::string& dir, const dirent* d) {
  switch (d->d_type) {
    case DT_REG: return FsKind::File;
    case DT_DIR: return FsKind::Dir;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return FsKind::Other;
  }
  std::string full = (dir.empty() ? std::string() : dir + "/") + d->d_name;
  struct stat st;
  if (stat(full.c_str(), &st) != 0) return FsKind::Missing;
  if (S_ISREG(st.st_mode)) return FsKind::File;
  if (S_ISDIR(st.st_mode)) return FsKind::Dir;
  return FsKind::Other;
}

// Fills the folded-name index of a listing from its sorted entries, one
// slot for each run of names that fold alike.
void Index(Node* n) {
  const std::vector<Entry>& es = n->entries;
  size_t size = 8;
  while (size < 2 * es.size()) size *= 2;
  n->byFold.assign(size, FoldSlot());
  for (uint32_t i = 0; i < es.size();) {
    uint32_t j = i + 1;
    while (j < es.size() && es[j].folded == es[i].folded) ++j;
    uint32_t h = kFnvBasis;
    for (char ch : es[i].folded) h = FnvStep(h, ch);
    size_t at = h & (size - 1);
    while (n->byFold[at].count) at = (at + 1) & (size - 1);
    n->byFold[at] = FoldSlot{h, i, j - i};
    i = j;
  }
}

// Watches and lists the folder of `n`; false when it cannot be watched or
// read (its names are then looked up on the file system directly). The
// watch comes first, so a change made while the folder is read marks it.
bool List(Cache& c, Node* n) {
  const char* path = n->hostDir.empty() ? "." : n->hostDir.c_str();
  int wd = inotify_add_watch(c.fd, path, kWatchMask);
  if (wd < 0) return false;
  if (wd != n->wd) {
    // Another folder now has this name: nothing listed below the old one
    // belongs to it.
    DropChildren(c, n);
    Unwatch(c, n);
    n->wd = wd;
    c.byWd.emplace(wd, n);
  }
  DIR* d = opendir(path);
  if (!d) return false;
  std::vector<Entry> fresh;
  while (const dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    Entry x;
    x.name = std::string(name);
    x.folded = Fold(name);
    x.kind = KindOf(n->hostDir, e);
    fresh.push_back(std::move(x));
  }
  closedir(d);
  std::sort(fresh.begin(), fresh.end(), [](const Entry& a, const Entry& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
  });
  // Folders listed before keep their listings (they have watches of their own).
  for (Entry& old : n->entries) {
    if (!old.child) continue;
    auto it = std::lower_bound(fresh.begin(), fresh.end(), old, [](const Entry& a, const Entry& b) {
      return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
    if (it != fresh.end() && it->name == old.name && it->kind == FsKind::Dir) {
      it->child = std::move(old.child);
    } else {
      Unwatch(c, old.child.get());
      old.child.reset();
    }
  }
  n->entries = std::move(fresh);
  Index(n);
  n->listed = true;
  n->gen = c.gen;
  c.listings++;
  return true;
}

// The child listing of a folder entry, made on first use.
Node* ChildOf(const Node* parent, Entry& e) {
  if (!e.child) {
    e.child = std::make_unique<Node>();
    e.child->hostDir = parent->hostDir.empty() ? e.name : parent->hostDir + "/" + e.name;
  }
  return e.child.get();
}

// The entry `utf8` names in `n`: an exact match first, else the first that
// matches without case (entries are sorted, so the choice is stable).
Entry* FindIn(Node* n, std::string_view utf8) {
  // Folded on the stack: a name of a folder entry is at most 255 bytes.
  char buf[256];
  std::string heap;
  char* folded = buf;
  if (utf8.size() > sizeof buf) {
    heap.resize(utf8.size());
    folded = heap.data();
  }
  uint32_t h = kFnvBasis;
  for (size_t i = 0; i < utf8.size(); ++i) {
    char ch = utf8[i];
    folded[i] = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
    h = FnvStep(h, folded[i]);
  }
  std::string_view key(folded, utf8.size());
  if (n->byFold.empty()) return nullptr;
  size_t mask = n->byFold.size() - 1;
  for (size_t at = h & mask;; at = (at + 1) & mask) {
    const FoldSlot& slot = n->byFold[at];
    if (!slot.count) return nullptr;
    if (slot.hash != h || n->entries[slot.first].folded != key) continue;
    for (uint32_t i = slot.first; slot.count > 1 && i < slot.first + slot.count; ++i)
      if (n->entries[i].name == utf8) return &n->entries[i];
    return &n->entries[slot.first];
  }
}

// Reads every waiting event and marks the listings they concern. Under the lock.
void Drain(Cache& c) {
  alignas(inotify_event) char buf[16384];
  for (;;) {
    ssize_t got = read(c.fd, buf, sizeof buf);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += ssize_t(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        c.gen++;
        continue;
      }
      std::vector<Node*> hit;
      auto [a, b] = c.byWd.equal_range(ev->wd);
      for (auto it = a; it != b; ++it) hit.push_back(it->second);
      for (Node* n : hit) {
        // A listing dropped by an earlier one of these (a folder linked
        // inside itself) is gone.
        bool alive = false;
        auto [x, y] = c.byWd.equal_range(ev->wd);
        for (auto it = x; it != y; ++it) alive |= it->second == n;
        if (!alive) continue;
        n->listed = false;
        if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          DropChildren(c, n);
        } else if ((ev->mask & IN_ISDIR) && ev->len) {
          // A folder of that name went or came: what was listed below the
          // old one is not the new one's.
          std::string_view name = ev->name;
          for (Entry& e : n->entries) {
            if (e.child && e.name == name) {
              Unwatch(c, e.child.get());
              e.child.reset();
            }
          }
        }
      }
      if (ev->mask & IN_IGNORED) {
        // The kernel dropped the watch; the next listing adds a new one.
        auto [x, y] = c.byWd.equal_range(ev->wd);
        for (auto it = x; it != y; ++it) it->second->wd = -1;
        c.byWd.erase(ev->wd);
      }
    }
  }
}

void WatchLoop(void*) {
  Cache& c = C();
  for (;;) {
    pollfd p{c.fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::unique_lock<std::mutex> g(c.lock);
    c.released.wait(g, [&] { return !c.held; });
    Drain(c);
  }
}

// The inotify instance and its thread, once; false when either is refused.
bool StartWatch(Cache& c) {
  if (c.watching) return true;
  if (c.fd < 0) c.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (c.fd < 0) return false;
  c.watching = Plat_StartDetachedThread(WatchLoop, nullptr);
  return c.watching;
}

void DropAll(Cache& c) {
  if (c.root) {
    Unwatch(c, c.root.get());
    c.root.reset();
  }
  c.gen++;
}

// Splits a host path into its components ('/' separated, empty ones and
// "." skipped); false when one is "..".
bool HostComponents(std::string_view p, std::vector<std::string_view>* out) {
  size_t from = 0;
  while (from <= p.size()) {
    size_t cut = p.find('/', from);
    if (cut == std::string_view::npos) cut = p.size();
    std::string_view part = p.substr(from, cut - from);
    from = cut + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    out->push_back(part);
  }
  return true;
}

// Marks the listing of the folder that holds the last component, or the
// deepest listed folder on the way when a folder of the path is not in it
// (it was just made); a listing of the entry itself is dropped.
void MarkPath(Cache& c, const std::vector<std::string_view>& parts) {
  Node* n = c.root.get();
  if (!n) return;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!n->listed) return;  // listed again before any use anyway
    Entry* e = nullptr;
    for (Entry& x : n->entries)
      if (x.name == parts[i]) e = &x;
    if (i + 1 == parts.size() || !e || !e->child) {
      n->listed = false;
      if (e && e->child && i + 1 == parts.size()) {
        Unwatch(c, e->child.get());
        e->child.reset();
      }
      return;
    }
    n = e->child.get();
  }
  n->listed = false;  // the path names the current folder itself
}

}  // namespace

int DirCache_Find(std::string_view name, std::string* hostPath, FsKind* kind) {
  Cache& c = C();
  if (kind) *kind = FsKind::Missing;
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return kDirCacheUnanswered;
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.root) return kDirCacheUnanswered;
  if (hostPath) hostPath->clear();
  Node* n = c.root.get();
  bool exists = true;
  FsKind last = FsKind::Dir;
  std::string converted;
  size_t i = 0;
  while (i <= name.size()) {
    size_t start = i;
    uint8_t high = 0;  // bit 7 set when the component is not plain ASCII
    while (i < name.size() && name[i] != '\\' && name[i] != '/') {
      high |= uint8_t(name[i]);
      i += Sjis_IsLead(uint8_t(name[i])) && i + 1 < name.size() ? 2 : 1;
    }
    std::string_view part = name.substr(start, i - start);
    ++i;
    if (part.empty() || part == ".") continue;
    if (part == "..") return kDirCacheUnanswered;
    std::string_view utf8 = part;
    if (high & 0x80) {
      converted = Text_SjisToUtf8(part);
      utf8 = converted;
    }
    Entry* e = nullptr;
    if (exists && n) {
      if (!n->listed || n->gen != c.gen) {
        if (!List(c, n)) return kDirCacheUnanswered;
      }
      e = FindIn(n, utf8);
    }
    if (hostPath) {
      if (!hostPath->empty()) *hostPath += '/';
      *hostPath += e ? std::string_view(e->name) : utf8;
    }
    if (!e) {
      exists = false;
      continue;
    }
    last = e->kind;
    n = e->kind == FsKind::Dir ? ChildOf(n, *e) : nullptr;
  }
  if (hostPath) {
    if (hostPath->empty()) *hostPath = ".";
    char end = name.empty() ? 0 : name.back();
    if ((end == '\\' || end == '/') && hostPath->back() != '/') *hostPath += '/';
  }
  if (kind && exists) *kind = last;
  return exists ? 1 : 0;
}

void DirCache_Arm() {
  Cache& c = C();
  std::unique_ptr<char, decltype(&std::free)> real(realpath(".", nullptr), std::free);
  std::lock_guard<std::mutex> g(c.lock);
  DropAll(c);
  if (!real || !StartWatch(c)) return;
  c.rootCanon = real.get();
  c.root = std::make_unique<Node>();
}

void DirCache_Disarm() {
  Cache& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  DropAll(c);
}

bool DirCache_Armed() {
  Cache& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.root != nullptr;
}

void DirCache_NoteChanged(const std::string& hostPath) {
  Cache& c = C();
  std::string p = hostPath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // The path as the engine named it, and its folder's real path (which
  // also reaches the game's tree through an absolute name or "..").
  std::string dir = p.find('/') == std::string::npos ? "." : p.substr(0, p.find_last_of('/'));
  if (dir.empty()) dir = "/";
  std::string leaf = p.substr(p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/') + 1);
  std::unique_ptr<char, decltype(&std::free)> real(realpath(dir.c_str(), nullptr), std::free);
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.root) return;
  std::vector<std::string_view> parts;
  if (!p.empty() && p[0] != '/' && HostComponents(p, &parts)) MarkPath(c, parts);
  if (!real) {
    c.gen++;  // the folder cannot be placed: list everything again
    return;
  }
  std::string canon = std::string(real.get()) + "/" + leaf;
  const std::string& root = c.rootCanon;
  if (canon.size() > root.size() && canon.compare(0, root.size(), root) == 0 &&
      (root == "/" || canon[root.size()] == '/')) {
    parts.clear();
    if (HostComponents(std::string_view(canon).substr(root.size()), &parts)) MarkPath(c, parts);
  }
}

void DirCache_HoldEvents(bool hold) {
  Cache& c = C();
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.held = hold;
  }
  c.released.notify_all();
}

uint64_t DirCache_ListingsMade() {
  Cache& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.listings;
}
