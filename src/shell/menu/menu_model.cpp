// The menu model: item records of the menu tree and the three menu sets
// built from it, each a flat table of menus whose slot 0 is the top menu.
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/base.h"
#include "platform/ui/ui.h"
#include "platform/os/os.h"
#include "shell/menu.h"
#include "shell/window.h"
#include "vm/objtree.h"

MenuSets g_MenuSets;

namespace {

// Frees the item record of a node from the menu tree and clears the pointer, so the node holds no
// pointer to freed memory.
void ReleaseMenuNode(ObjNode* node) {
  Menu_FreeRecord(static_cast<MenuItemRec*>(node->record));
  node->record = nullptr;
}

// Made at static initialisation: the file is linked with the menu commands.
const ObjRootRegistrar kMenuRoots(kTreeMenu, Menu_MakeSystemRoot);

PlatMenu* NewMenu() { return new (std::nothrow) PlatMenu; }

}  // namespace

// Gives null for a null node as well as for a node without a record.
MenuItemRec* Menu_Record(const ObjNode* node) {
  return node ? static_cast<MenuItemRec*>(node->record) : nullptr;
}

// Does nothing when the record or its text buffer is missing. A null text leaves an empty string.
// Otherwise the length that Sjis_FitLength gives against kMenuTextBytes is copied and a terminator
// is written after it. memmove lets the text come from the record's own buffer.
void Menu_SetItemText(MenuItemRec* rec, const char* text) {
  if (!rec || !rec->text) return;
  size_t n = text ? Sjis_FitLength(text, std::strlen(text), kMenuTextBytes) : 0;
  if (n) std::memmove(rec->text, text, n);
  rec->text[n] = 0;
}

// On either failed allocation both parts are released (deleting or freeing null does nothing),
// error 100010 is shown and null is returned. The zeroed buffer then takes the text through
// Menu_SetItemText.
MenuItemRec* Obj_NewRecord24(const char* text) {
  MenuItemRec* rec = new (std::nothrow) MenuItemRec;
  char* buf = static_cast<char*>(Mem_AllocZeroed(kMenuTextBytes));
  if (!rec || !buf) {
    delete rec;
    std::free(buf);
    Err_Show(100010, 1);
    return nullptr;
  }
  rec->text = buf;
  Menu_SetItemText(rec, text);
  return rec;
}

void Menu_FreeRecord(MenuItemRec* rec) {
  if (!rec) return;
  std::free(rec->text);
  delete rec;
}

// Runs through kMenuRoots. It installs the release hook that frees the records of menu nodes,
// gives the root an empty record, sets the current path to "M0" and links one group node "M0"
// under the root. Returns 1 when an allocation fails, 0 otherwise.
int32_t Menu_MakeSystemRoot(ObjTreeRoot& tree) {
  Obj_SetReleaseHook(kTreeMenu, ReleaseMenuNode);
  MenuItemRec* rootRec = Obj_NewRecord24("");
  if (!rootRec) return 1;
  tree.root->record = rootRec;
  std::strcpy(tree.curPath, "M0");
  MenuItemRec* rec = Obj_NewRecord24("M0");
  if (!rec) return 1;
  ObjNode* m0 = Obj_NewNode("M0", 2, kObjKindGroup, rec);
  if (!m0) {
    Menu_FreeRecord(rec);
    return 1;
  }
  Obj_LinkChild(tree.root, m0, 0);
  return 0;
}

// Deletes and nulls every slot of the set, so the next build starts from empty slots. A set out of
// range is ignored.
void Menu_DestroySet(int set) {
  if (set < 0 || set >= kMenuSetCount) return;
  for (PlatMenu*& m : g_MenuSets.menus[set]) {
    delete m;
    m = nullptr;
  }
}

// Fills the menu in slot g_MenuSets.counter from the children of node (indices 1 to childCount)
// and advances the counter. A group with children gets a new submenu in the next free slot, and
// the recursive call fills that slot. Slots therefore follow a depth-first order. Example: the top
// menu is slot 0 and its first group is slot 1. A group inside that one is slot 2, and the second
// group of the top menu comes after all of these. Returns -1 when the table is full or an
// allocation fails. Menus made before the failure stay in the table until Menu_DestroySet.
int Menu_AddItems(int set, ObjNode* node) {
  MenuSets& s = g_MenuSets;
  int slot = s.counter;
  if (slot < 0 || slot >= kMenuSetMenus || !s.menus[set][slot]) return -1;
  s.counter += 1;
  PlatMenu* menu = s.menus[set][slot];
  for (uint32_t i = 1; node && i <= node->childCount; ++i) {
    ObjNode* child = Obj_GetChild(node, i);
    const MenuItemRec* rec = Menu_Record(child);
    // Children that are missing, have no record or are not shown add no item.
    if (!child || !rec || !rec->shown) continue;
    PlatMenuItem item;
    item.id = uint32_t(rec->id);
    item.grayed = rec->enabled == 0;
    // Only a value of exactly 1 checks the item, and only 0 grays it.
    item.checked = rec->checked == 1;
    // An empty text is a separator even for a group: it never opens.
    if (!rec->text || !rec->text[0]) {
      item.separator = true;
      item.grayed = true;
      menu->items.push_back(item);
      continue;
    }
    item.text = rec->text;
    bool opens = child->kind == kObjKindGroup && child->childCount > 0;
    if (!opens) {
      menu->items.push_back(item);
      continue;
    }
    if (s.counter >= kMenuSetMenus) return -1;
    PlatMenu* sub = NewMenu();
    if (!sub) return -1;
    s.menus[set][s.counter] = sub;
    item.submenu = sub;
    menu->items.push_back(item);
    if (Menu_AddItems(set, child) != 0) return -1;
  }
  return 0;
}

int Menu_BuildMenuBar(const char* menuPath, WindowRec* rec) {
  // An empty or null path removes the bar and detaches the window's menu.
  if (!menuPath || !menuPath[0]) {
    Menu_DestroySet(kMenuSetBar);
    g_MenuSets.counter = 0;
    Menu_Attach(rec, nullptr);
    return 0;
  }
  ObjNode* node = Obj_FindByPath(g_TreeRoots[kTreeMenu].root, menuPath, kObjFindEither);
  // An unknown path leaves the current bar as it is and reports a script error.
  if (!node) {
    Err_ScriptF(101250, 1, "window", menuPath);
    return -1;
  }
  Menu_DestroySet(kMenuSetBar);
  PlatMenu* top = NewMenu();
  g_MenuSets.menus[kMenuSetBar][0] = top;
  g_MenuSets.counter = 0;
  // A bar that could not be built whole is left unattached; the window
  // command goes on.
  if (top && Menu_AddItems(kMenuSetBar, node) == 0) Menu_Attach(rec, top);
  return 0;
}

// Slot 0 holds a single item whose submenu is slot 1. Setting the counter to 1 makes Menu_AddItems
// fill slot 1 with the node's items, which Menu_PopupMenu later hands out.
int Menu_BuildPopupSet(int set, ObjNode* node) {
  Menu_DestroySet(set);
  PlatMenu* top = NewMenu();
  PlatMenu* sub = NewMenu();
  g_MenuSets.menus[set][0] = top;
  g_MenuSets.menus[set][1] = sub;
  if (!top || !sub) return -1;
  PlatMenuItem item;
  item.text = "MENUSET";
  item.id = kMenuPopupTopId;
  item.submenu = sub;
  top->items.push_back(item);
  g_MenuSets.counter = 1;
  return Menu_AddItems(set, node);
}

// Gives the submenu of the first item of slot 0, the menu that Menu_BuildPopupSet filled. Gives
// null for a set out of range, an empty set or a top menu without items.
const PlatMenu* Menu_PopupMenu(int set) {
  if (set < 0 || set >= kMenuSetCount) return nullptr;
  const PlatMenu* top = g_MenuSets.menus[set][0];
  if (!top || top->items.empty()) return nullptr;
  return top->items[0].submenu;
}
