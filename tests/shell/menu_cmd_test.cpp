// The menu-tree commands 63 (make or change an item), 65 (delete) and 66
// (query) run from fixture scenes on a headless main window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu_game.h"
#include "platform/os/text.h"
#include "shell/menu.h"

namespace {

using fx::Int;
using fx::Text;

// Three variable numbers, an integer, a double and a text variable, which the query tests use as
// targets of each type.
constexpr uint32_t kI = 1000, kD = 1001, kS = 1002;

// Each variable starts as some form of seven (7, 7.0, "seven"), so a query that writes nothing
// leaves that value in place and can be told apart from any value the command writes, including a
// zero.
void Vars(fx::Game& g) { g.IntVar(kI, {}, 7).DoubleVar(kD, {}, 7.0).TextVar(kS, {}, "seven"); }

using menugame::MenuGame;

// Every item-making or item-changing step goes through scene command "menu63", with its arguments
// in the order given.
void Item(fx::Scene& s, const std::vector<fx::Arg>& args) { s.Cmd("menu63", args); }

// The path is resolved against the menu tree's current path first; a path that cannot be resolved
// returns nullptr, just like an item that is not found. Leaves are looked up by default, so groups
// (paths ending in "/") need kObjFindGroup.
ObjNode* Node(const char* path, int mode = kObjFindLeaf) {
  char abs[kObjPathMax];
  if (Obj_ResolvePath(abs, path, g_TreeRoots[kTreeMenu].curPath, false) < 0) return nullptr;
  return Menu_FindNode(abs, mode);
}

// Turns a UTF-8 literal into the engine's text encoding, where each あ below takes two bytes, a
// lead byte and its second half.
std::string S(const char* utf8) { return Text_Utf8ToSjis(utf8); }

// Each case checks the first error number logged, and that "open" exists exactly when no error is
// logged. For example, "no text" with an order key of 1 logs 100260 and makes no item.
TEST(MenuItemCmd, NewItemNeedsTextAndKeyByTable) {
  struct Case {
    const char* what;
    std::vector<fx::Arg> args;
    int32_t error;
  } cases[] = {
      {"no text", {{"path", Text("open")}, {"order", Int(1)}}, 100260},
      {"no order key", {{"path", Text("open")}, {"text", Text("Open")}}, 100240},
      // -1 is the key's "not given": it cannot place a new item.
      {"order key -1", {{"path", Text("open")}, {"text", Text("Open")}, {"order", Int(-1)}}, 100240},
      {"subtracting below 1 from a new item gives 1",
       {{"path", Text("open")}, {"text", Text("Open")}, {"order", Int(2), fx::kOpSub}}, 0},
  };
  for (const Case& c : cases) {
    MenuGame g(Vars, [&](fx::Scene& s) { Item(s, c.args); });
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    EXPECT_EQ(g.log.First(), c.error) << c.what;
    EXPECT_EQ(Node("open") != nullptr, c.error == 0) << c.what;
  }
}

// Each case first makes "a" with key 5 and then applies one operator to it. Add 2 gives 7, divide
// by 2 gives 2, and subtract 10 would give -5 but is held at 1. Multiply by 0 is also held at 1,
// divide by 0 leaves 5, and setting 2^32+3 keeps only the low 32 bits, which is 3.
TEST(MenuItemCmd, OrderKeyOperatorsByTable) {
  struct Case {
    const char* what;
    uint8_t op;
    int64_t value;
    int64_t key;
  } cases[] = {
      {"set", fx::kOpSet, 9, 9},
      {"add", fx::kOpAdd, 2, 7},
      {"subtract stays at least 1", fx::kOpSub, 10, 1},
      {"multiply by 0 stays at least 1", fx::kOpMul, 0, 1},
      {"divide", fx::kOpDiv, 2, 2},
      {"divide by 0 keeps the key", fx::kOpDiv, 0, 5},
      {"a key wider than 32 bits wraps", fx::kOpSet, (int64_t(1) << 32) + 3, 3},
  };
  for (const Case& c : cases) {
    MenuGame g(Vars, [&](fx::Scene& s) {
      Item(s, {{"path", Text("a")}, {"text", Text("A")}, {"order", Int(5)}});
      Item(s, {{"path", Text("a")}, {"order", Int(c.value), c.op}});
    });
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    // No operator logs an error, not even division by zero.
    EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    ObjNode* n = Node("a");
    ASSERT_NE(n, nullptr) << c.what;
    EXPECT_EQ(n->key, c.key) << c.what;
  }
}

// A new item has no key yet, so subtracting 3 still lands on the floor of 1.
TEST(MenuItemCmd, NewItemOfOneSubtractedFromStaysOne) {
  MenuGame g(Vars, [](fx::Scene& s) {
    Item(s, {{"path", Text("a")}, {"text", Text("A")}, {"order", Int(3), fx::kOpSub}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  ASSERT_NE(Node("a"), nullptr);
  EXPECT_EQ(Node("a")->key, 1);
}

// Keys 3, 1 and 2 put the siblings in the order a, b, c. Raising a to 9 moves it behind c, which
// gives b, c, a. Giving b the order -1 keeps its key at 2 and its place.
TEST(MenuItemCmd, KeysOrderTheSiblingsAndMoveAnItem) {
  MenuGame g(Vars, [](fx::Scene& s) {
    Item(s, {{"path", Text("c")}, {"text", Text("C")}, {"order", Int(3)}});
    Item(s, {{"path", Text("a")}, {"text", Text("A")}, {"order", Int(1)}});
    Item(s, {{"path", Text("b")}, {"text", Text("B")}, {"order", Int(2)}});
    Item(s, {{"path", Text("a")}, {"order", Int(9)}});
    // -1 moves nothing.
    Item(s, {{"path", Text("b")}, {"order", Int(-1)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  // The empty path resolves to the menu tree's current group, whose children are the items made
  // above.
  ObjNode* m0 = Node("", kObjFindGroup);
  ASSERT_NE(m0, nullptr);
  std::string order;
  // Follows the sibling links from the first child, in the order they are kept, and joins the
  // one-letter names.
  for (ObjNode* n = m0->first; n; n = n->next) order += n->name;
  EXPECT_EQ(order, "bca");
  EXPECT_EQ(Node("b")->key, 2);
}

// A second menu63 on an existing item changes what it is given: "enable" 65535 reads back as -1
// (the same bits as a signed 16-bit number), and the id keeps bit 40, so it is stored with more
// than 32 bits.
TEST(MenuItemCmd, ValuesAndTextOfAnExistingItem) {
  MenuGame g(Vars, [](fx::Scene& s) {
    Item(s, {{"path", Text("a")}, {"text", Text("A")}, {"order", Int(1)}});
    Item(s, {{"path", Text("a")},
             {"text", Text("Again")},
             {"show", Int(0)},
             {"enable", Int(65535)},
             {"check", Int(1)},
             {"id", Int((int64_t(1) << 40) | 77)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  const MenuItemRec* r = Menu_Record(Node("a"));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->text, "Again");
  EXPECT_EQ(r->shown, 0);
  EXPECT_EQ(r->enabled, -1);
  EXPECT_EQ(r->checked, 1);
  EXPECT_EQ(r->id, (uint64_t(1) << 40) | 77);
}

// Item texts longer than the record's buffer are cut whole characters
// short of it: no lead byte is left without its second half.
TEST(MenuItemCmd, LongTextIsCutOnACharacterBoundary) {
  // "a" plus 200 two-byte characters makes 401 bytes. The 259 bytes kept are "a" and 129 whole
  // characters, so the cut falls after a second byte.
  std::string text = "a";
  for (int i = 0; i < 200; ++i) text += S("あ");
  MenuGame g(Vars, [&](fx::Scene& s) {
    Item(s, {{"path", Text("a")}, {"text", Text(text)}, {"order", Int(1)}});
    Item(s, {{"path", Text("b")}, {"text", Text("b")}, {"order", Int(1)}});
    Item(s, {{"path", Text("b")}, {"text", Text(text)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  // Covers both ways text gets in: given when the item is made ("a"), and replaced later on an
  // existing item ("b").
  for (const char* path : {"a", "b"}) {
    const MenuItemRec* r = Menu_Record(Node(path));
    ASSERT_NE(r, nullptr) << path;
    EXPECT_EQ(std::strlen(r->text), 259u) << path;
    EXPECT_EQ(std::string(r->text), text.substr(0, 259)) << path;
  }
}

// The trailing "/" makes "file/" a group, so "file/open" becomes its child. "nosuch/open" fails
// with 100230 because its group was never made.
TEST(MenuItemCmd, GroupsAndNestedItems) {
  MenuGame g(Vars, [](fx::Scene& s) {
    Item(s, {{"path", Text("file/")}, {"text", Text("File")}, {"order", Int(1)}});
    Item(s, {{"path", Text("file/open")}, {"text", Text("Open")}, {"order", Int(1)}});
    // The group on the way must exist.
    Item(s, {{"path", Text("nosuch/open")}, {"text", Text("Open")}, {"order", Int(1)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  ObjNode* file = Node("file/", kObjFindGroup);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->kind, kObjKindGroup);
  EXPECT_EQ(file->childCount, 1u);
  EXPECT_NE(Node("file/open"), nullptr);
  EXPECT_EQ(g.log.First(), 100230);
}

// Each case builds file/ (holding open) and quit, then deletes one path with menu65. Deleting a
// group takes its children with it, and a missing path logs nothing.
TEST(MenuDeleteCmd, ItemGroupAndMissingByTable) {
  struct Case {
    const char* what;
    const char* path;
    bool fileLeft, openLeft, quitLeft;
  } cases[] = {
      {"one item", "file/open", true, false, true},
      {"a group with what is below it", "file/", false, false, true},
      {"a missing item does nothing", "file/nosuch", true, true, true},
  };
  for (const Case& c : cases) {
    MenuGame g(Vars, [&](fx::Scene& s) {
      Item(s, {{"path", Text("file/")}, {"text", Text("File")}, {"order", Int(1)}});
      Item(s, {{"path", Text("file/open")}, {"text", Text("Open")}, {"order", Int(1)}});
      Item(s, {{"path", Text("quit")}, {"text", Text("Quit")}, {"order", Int(2)}});
      s.Cmd("menu65", {{"path", Text(c.path)}});
    });
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    EXPECT_EQ(Node("file/", kObjFindGroup) != nullptr, c.fileLeft) << c.what;
    EXPECT_EQ(Node("file/open") != nullptr, c.openLeft) << c.what;
    EXPECT_EQ(Node("quit") != nullptr, c.quitLeft) << c.what;
  }
}

// The item asked about: shown 1, enabled -3, order key 4, checked 1, a
// 64-bit id and the text "Open".
void MakeAsked(fx::Scene& s) {
  // The enable value -3 checks that negative values are kept, and the id 2^33+5 needs more than 32
  // bits.
  Item(s, {{"path", Text("open")},
           {"text", Text("Open")},
           {"order", Int(4)},
           {"enable", Int(-3)},
           {"check", Int(1)},
           {"id", Int((int64_t(1) << 33) + 5)}});
}

// menu66 answers a single asked field: the earliest one in the fixed order exists, show, enable,
// order, check, id, text, whatever order the arguments come in. For example,
// {"id","check","order"} writes the order key, 4. Asking only for text, with an integer target,
// writes nothing, so the 7 stays.
TEST(MenuQueryCmd, FirstGivenQueryIsAnsweredInItsOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> asked;
    int64_t want;  // 7: left alone
  } cases[] = {
      {"exists before all", {"id", "text", "order", "show", "enable", "check", "exists"}, 1},
      {"shown before enabled, key, checked, id", {"id", "check", "order", "enable", "show"}, 1},
      {"enabled before key", {"id", "check", "order", "enable"}, -3},
      {"key before checked", {"id", "check", "order"}, 4},
      {"checked before id", {"id", "check"}, 1},
      {"id", {"id", "text"}, (int64_t(1) << 33) + 5},
      {"text leaves a number alone", {"text"}, 7},
      {"nothing asked writes nothing", {}, 7},
  };
  for (const Case& c : cases) {
    MenuGame g(Vars, [&](fx::Scene& s) {
      MakeAsked(s);
      std::vector<fx::Arg> args = {{"target", fx::Var(kI)}, {"path", Text("open")}};
      // Each asked field name is added as an argument with the value 0.
      for (const char* a : c.asked) args.push_back({a, Int(0)});
      s.Cmd("menu66", args);
    });
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    EXPECT_EQ(Var_GetIntElement(kI, 0), c.want) << c.what;
  }
}

// Text goes into the text variable. "exists" asked with the double variable as target arrives
// there as 1.0.
TEST(MenuQueryCmd, TextGoesToAStringVariable) {
  MenuGame g(Vars, [](fx::Scene& s) {
    MakeAsked(s);
    s.Cmd("menu66", {{"target", fx::Var(kS)}, {"path", Text("open")}, {"text", Int(0)}});
    s.Cmd("menu66", {{"target", fx::Var(kD)}, {"path", Text("open")}, {"exists", Int(0)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_STREQ(Var_GetStringElement(kS, 0), "Open");
  EXPECT_EQ(Var_ReadFloatElement(kD, 0), 1.0);
}

// Asking "exists" with the text variable as target logs 101140; text into the same variable, in
// the test above, logs nothing.
TEST(MenuQueryCmd, ExistsIntoAStringVariableIsRefused) {
  MenuGame g(Vars, [](fx::Scene& s) {
    MakeAsked(s);
    s.Cmd("menu66", {{"target", fx::Var(kS)}, {"path", Text("open")}, {"exists", Int(0)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_EQ(g.log.First(), 101140);
}

// For a missing item, every asked field, including "exists", writes the zero of the target's type
// (0, 0.0, ""), replacing the sevens. The missing group on the way logs nothing here, unlike with
// menu63.
TEST(MenuQueryCmd, MissingItemWritesTheZeroOfEachType) {
  for (const char* asked : {"exists", "text", "id"}) {
    MenuGame g(Vars, [&](fx::Scene& s) {
      for (uint32_t v : {kI, kD, kS})
        s.Cmd("menu66", {{"target", fx::Var(v)}, {"path", Text("nosuch/item")}, {asked, Int(0)}});
    });
    ASSERT_TRUE(g.loaded) << asked;
    g.Run();
    EXPECT_TRUE(g.log.Empty()) << asked << ": " << g.log.First();
    EXPECT_EQ(Var_GetIntElement(kI, 0), 0) << asked;
    EXPECT_EQ(Var_ReadFloatElement(kD, 0), 0.0) << asked;
    EXPECT_STREQ(Var_GetStringElement(kS, 0), "") << asked;
  }
}

}  // namespace
