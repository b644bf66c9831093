// Object trees: links by key, unlink, path resolution and lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/window.h"
#include "vm/vm_internal.h"
#include "flow_testutil.h"

namespace {
// Both helpers make an unlinked node with no record; name length comes from strlen.
ObjNode* Leaf(const char* name) { return Obj_NewNode(name, std::strlen(name), kObjKindLeaf, nullptr); }
ObjNode* Group(const char* name) { return Obj_NewNode(name, std::strlen(name), kObjKindGroup, nullptr); }

// Frees a test's tree (no record hooks) when the test ends.
struct TreeGuard {
  ObjNode* root;
  // Only nodes still linked under root are freed, so a test that unlinks nodes must free those
  // itself.
  ~TreeGuard() { Obj_FreeSubtree(-1, root); }
};

std::vector<ObjNode*> Children(ObjNode* p) {
  std::vector<ObjNode*> v;
  for (ObjNode* c = p->first; c; c = c->next) v.push_back(c);
  return v;
}

// The list is consistent both ways and its count matches.
void ExpectConsistent(ObjNode* p) {
  uint32_t n = 0;
  ObjNode* prev = nullptr;
  // Each child's prev must be the node visited before it and its parent must be p. Keys must never
  // decrease, the last child visited must be p->last, and the number visited must equal
  // childCount.
  for (ObjNode* c = p->first; c; c = c->next, ++n) {
    EXPECT_EQ(c->prev, prev);
    EXPECT_EQ(c->parent, p);
    if (prev) {
      EXPECT_LE(prev->key, c->key);
    }
    prev = c;
  }
  EXPECT_EQ(p->last, prev);
  EXPECT_EQ(p->childCount, n);
}
}  // namespace

TEST(ObjTreeLinks, KeysAscendAndEqualKeysKeepLinkOrder) {
  ObjNode* p = Group("p");
  TreeGuard guard{p};
  ObjNode* a = Leaf("a");
  ObjNode* b = Leaf("b");
  ObjNode* c = Leaf("c");
  ObjNode* d = Leaf("d");
  // Links with keys 5, 3, 5, 1 give the order d, b, a, c. Of the two key-5 nodes, a was linked
  // first, so it stays ahead of c.
  Obj_LinkChild(p, a, 5);
  Obj_LinkChild(p, b, 3);
  Obj_LinkChild(p, c, 5);
  Obj_LinkChild(p, d, 1);
  EXPECT_EQ(Children(p), (std::vector<ObjNode*>{d, b, a, c}));
  ExpectConsistent(p);
  // Positions count from 1: 0 and -7 both give the first child, and 5, one past the last child,
  // gives null.
  EXPECT_EQ(Obj_GetChild(p, 0), d);
  EXPECT_EQ(Obj_GetChild(p, 1), d);
  EXPECT_EQ(Obj_GetChild(p, -7), d);
  EXPECT_EQ(Obj_GetChild(p, 3), a);
  EXPECT_EQ(Obj_GetChild(p, 4), c);
  EXPECT_EQ(Obj_GetChild(p, 5), nullptr);
  // Relinking d with key 9 moves it from the front to the end.
  Obj_Relink(d, 9);
  EXPECT_EQ(Children(p), (std::vector<ObjNode*>{b, a, c, d}));
  ExpectConsistent(p);
}

TEST(ObjTreeLinks, UnlinkClearsLinksAndRepeatIsHarmless) {
  ObjNode* p = Group("p");
  TreeGuard guard{p};
  ObjNode* only = Leaf("only");
  Obj_LinkChild(p, only, 1);
  // Unlink returns the former parent. For a node that is already unlinked, or for null, it returns
  // null and changes nothing.
  EXPECT_EQ(Obj_Unlink(only), p);
  EXPECT_EQ(p->first, nullptr);
  EXPECT_EQ(p->last, nullptr);
  EXPECT_EQ(p->childCount, 0u);
  EXPECT_EQ(only->parent, nullptr);
  EXPECT_EQ(Obj_Unlink(only), nullptr);  // repeat: nothing changes
  EXPECT_EQ(p->childCount, 0u);
  // only is no longer under p, so the guard would not free it.
  Obj_FreeNode(only);

  ObjNode* a = Leaf("a");
  ObjNode* b = Leaf("b");
  ObjNode* c = Leaf("c");
  Obj_LinkChild(p, a, 1);
  Obj_LinkChild(p, b, 2);
  Obj_LinkChild(p, c, 3);
  EXPECT_EQ(Obj_Unlink(a), p);
  EXPECT_EQ(p->first, b);
  EXPECT_EQ(b->prev, nullptr);
  EXPECT_EQ(Obj_Unlink(a), nullptr);
  EXPECT_EQ(Obj_Unlink(c), p);
  EXPECT_EQ(p->last, b);
  EXPECT_EQ(Obj_Unlink(nullptr), nullptr);
  ExpectConsistent(p);
  EXPECT_EQ(p->childCount, 1u);
  Obj_FreeNode(a);
  Obj_FreeNode(c);
}

// result is 1 when the path ends in '/', 0 otherwise, and -1 when the path is refused; out is
// checked only when result is not negative.
struct ResolveCase {
  const char* cur;
  const char* path;
  bool allowSpace;
  int32_t result;
  const char* out;
};

TEST(ObjTreePaths, ResolveTable) {
  // A relative path is joined to cur with '/', and a leading ':' starts from the top. Worked:
  // "a/b/../c/" from W0 gives W0/a/c with result 1, while "../../x" stops at the top and gives x.
  const ResolveCase cases[] = {
      {"W0", "bg", false, 0, "W0/bg"},
      {"W0", "bg/", false, 1, "W0/bg"},
      {"W0", ":bg", false, 0, "bg"},
      {"W0", ":/bg", false, 0, "bg"},
      {"W0", "../x", false, 0, "x"},
      {"W0", "a/./b", false, 0, "W0/a/b"},
      {"W0", "a/b/../c/", false, 1, "W0/a/c"},
      {"W0", "../../x", false, 0, "x"},
      {"W0", "a/b/../../c", false, 0, "W0/c"},  // two in a row
      {"W0", ".", false, 0, "W0/."},       // a final '.' stays literal
      {"W0", "a/..", false, 0, "W0/a/.."},  // so does a final '..'
      {"W0", "/x", false, 0, "W0/x"},
      {"", "x", false, 0, "x"},
      {"", "g/x", false, 0, "g/x"},
      {"", ":", false, 0, ""},
      {"W0", "a b", false, -1, ""},
      {"W0", "a b/c", false, -1, ""},
      {"W0", "a b", true, 0, "W0/a b"},
      {"W0", "a b/c", true, 0, "W0/a b/c"},
      // Shift-JIS pairs are one character: a trail byte 0x2F or 0x20 is
      // neither a separator nor a space.
      {"W0", "\x81\x2F" "a", false, 0, "W0/\x81\x2F" "a"},
      {"W0", "\x81\x2F/", false, 1, "W0/\x81\x2F"},
      {"W0", "x/\x81\x20", false, 0, "W0/x/\x81\x20"},
      {"W0", "\x81\x2E/b", false, 0, "W0/\x81\x2E/b"},
      // A lead byte right before the end is one byte.
      {"W0", "ab\x81", false, 0, "W0/ab\x81"},
      {"W0", "a/\x81", false, 0, "W0/a/\x81"},
  };
  for (const ResolveCase& c : cases) {
    ErrCapture err;
    char out[kObjPathMax];
    // out is filled with 'Z' first, so a missing terminator would make EXPECT_STREQ fail.
    std::memset(out, 'Z', sizeof out);
    int32_t r = Obj_ResolvePath(out, c.path, c.cur, c.allowSpace);
    EXPECT_EQ(r, c.result) << c.cur << " | " << c.path;
    if (r >= 0) {
      EXPECT_STREQ(out, c.out) << c.cur << " | " << c.path;
    }
    // Error 100242 is reported exactly when the path is refused.
    EXPECT_EQ(err.Has(100242), r < 0) << c.path;
    g_RunFlags.quitRequested = 0;
  }
}

TEST(ObjTreePaths, LongPathsAreRefusedNotOverrun) {
  std::string cur(200, 'c');
  std::string path(40, 'p');
  char out[kObjPathMax];
  // 200 bytes of cur, '/', and 40 bytes of path make 241 bytes, which fit. With 60 bytes of path
  // the total is 261, which is refused.
  EXPECT_EQ(Obj_ResolvePath(out, path.c_str(), cur.c_str(), false), 0);  // 241 bytes fit
  path.assign(60, 'p');
  {
    ErrCapture err;
    EXPECT_EQ(Obj_ResolvePath(out, path.c_str(), cur.c_str(), false), -1);
    EXPECT_TRUE(err.Has(100242));
  }
  // This path is refused even though its '..' would fold it down to "b". The refusal also sets
  // quitRequested.
  std::string longAbs = ":" + std::string(300, 'a') + "/../b";
  ErrCapture err;
  EXPECT_EQ(Obj_ResolvePath(out, longAbs.c_str(), "", false), -1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

class ObjTreeFind : public testing::Test {
 protected:
  // root holds aLeaf (key 1) ahead of group a (key 2), both named "a". Group a holds Sub, and Sub
  // holds x.
  void SetUp() override {
    root = Group("");
    a = Group("a");
    Obj_LinkChild(root, a, 2);
    aLeaf = Leaf("a");
    Obj_LinkChild(root, aLeaf, 1);
    sub = Group("Sub");
    Obj_LinkChild(a, sub, 0);
    x = Leaf("x");
    Obj_LinkChild(sub, x, 0);
  }
  void TearDown() override { Obj_FreeSubtree(-1, root); }
  ObjNode *root, *a, *aLeaf, *sub, *x;
};

TEST_F(ObjTreeFind, GroupBitTellsGroupAndLeafApart) {
  // The find flag picks the leaf or the group among same-named children. kObjFindEither takes
  // whichever comes first in key order.
  EXPECT_EQ(Obj_FindByPath(root, "a", kObjFindLeaf), aLeaf);
  EXPECT_EQ(Obj_FindByPath(root, "a", kObjFindGroup), a);
  EXPECT_EQ(Obj_FindByPath(root, "a", kObjFindEither), aLeaf);  // first in key order
  // With key 3, aLeaf moves behind group a, so kObjFindEither now returns the group.
  Obj_Relink(aLeaf, 3);
  EXPECT_EQ(Obj_FindByPath(root, "a", kObjFindEither), a);
  EXPECT_EQ(Obj_FindByPath(root, "a/sub/x", kObjFindLeaf), x);
  EXPECT_EQ(Obj_FindByPath(root, "a/sub/y", kObjFindLeaf), nullptr);  // silent miss
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  // A path whose last component does not exist gives the group that would hold it, here sub. An
  // empty path gives root itself.
  EXPECT_EQ(Obj_FindGroupByPath("a/sub/y", root), sub);
  EXPECT_EQ(Obj_FindGroupByPath("", root), root);
  EXPECT_EQ(Obj_FindChild(root, "a", 1), a);
}

TEST_F(ObjTreeFind, NamesMatchWithoutCase) {
  EXPECT_EQ(Obj_FindByPath(root, "A/SUB/X", kObjFindLeaf), x);
  EXPECT_EQ(Obj_FindByPath(root, "a/sub/x", kObjFindLeaf), x);
  // The hash ignores letter case. Passing true as the third argument ORs kObjHashGroupBit into the
  // same hash.
  EXPECT_EQ(Obj_NameHash("SYSTEM", 6, false), Obj_NameHash("system", 6, false));
  EXPECT_EQ(Obj_NameHash("ab", 2, true), Obj_NameHash("ab", 2, false) | kObjHashGroupBit);
  // Shift-JIS trail bytes are not letters: 0x81 0x41 and 0x81 0x61 differ.
  EXPECT_FALSE(Obj_NameEqual("\x81\x41", 2, "\x81\x61", 2));
  EXPECT_TRUE(Obj_NameEqual("aB\x81\x41", 4, "Ab\x81\x41", 4));
}

TEST_F(ObjTreeFind, MissingGroupIsAnErrorUnlessQuiet) {
  {
    ErrCapture err;
    // The group named first in the path is missing, and with kObjFindQuiet nothing is reported.
    EXPECT_EQ(Obj_FindByPath(root, "nope/x", kObjFindLeaf | kObjFindQuiet), nullptr);
    EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
    EXPECT_FALSE(err.Has(100230));
  }
  ErrCapture err;
  // Without the quiet flag, a missing middle group reports 100230 and sets quitRequested.
  EXPECT_EQ(Obj_FindByPath(root, "a/nope/x", kObjFindLeaf), nullptr);
  EXPECT_TRUE(err.Has(100230));
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

namespace {
// g_Released counts calls to the release hook and is never reset, so the count checked below
// assumes nothing else has called the hook before.
int g_Released = 0;
void CountRelease(ObjNode*) { ++g_Released; }
// The root maker sets the layer tree's current path to W0 and links a W0 group with key 0 under
// that tree's root.
int32_t MakeLayerRoot(ObjTreeRoot& t) {
  std::strcpy(t.curPath, "W0");
  ObjNode* w0 = Obj_NewNode("W0", 2, kObjKindGroup, nullptr);
  Obj_LinkChild(t.root, w0, 0);
  return 0;
}
}  // namespace

TEST_F(ObjTreeFind, FreeSubtreeReleasesEveryRecord) {
  Obj_SetReleaseHook(kTreeLayer, CountRelease);
  Obj_FreeSubtree(kTreeLayer, a);
  // Freeing group a releases a, Sub and x, three calls in all, and leaves only aLeaf under root.
  EXPECT_EQ(g_Released, 3);
  EXPECT_EQ(Children(root), (std::vector<ObjNode*>{aLeaf}));
}

TEST(ObjTreeRoots, SystemRootsAndRegisteredMakers) {
  // The maker is registered before the roots are created, so the layer tree is built with W0.
  Obj_RegisterRootMaker(kTreeLayer, MakeLayerRoot);
  ASSERT_EQ(Obj_CreateSystemRoots(), 0);
  for (const ObjTreeRoot& t : g_TreeRoots) ASSERT_NE(t.root, nullptr);
  EXPECT_STREQ(g_TreeRoots[kTreeLayer].curPath, "W0");
  EXPECT_NE(Obj_FindByPath(g_TreeRoots[kTreeLayer].root, "w0", kObjFindGroup), nullptr);

  ObjNode* troot = g_TreeRoots[kTreeTask].root;
  EXPECT_STREQ(g_TreeRoots[kTreeTask].curPath, "");
  // The task root gets two children, both with key 100: a nameless group and the SYSTEM leaf. The
  // group comes first because it was linked first.
  ASSERT_EQ(troot->childCount, 2u);
  ObjNode* group = troot->first;
  ObjNode* sys = troot->last;
  EXPECT_EQ(group->kind, kObjKindGroup);
  EXPECT_EQ(group->nameLen, 0u);
  EXPECT_EQ(group->key, 100);
  EXPECT_STREQ(sys->name, "SYSTEM");
  EXPECT_EQ(sys->key, 100);
  auto* t = static_cast<TaskRec*>(sys->record);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->isSystem, 1);
  EXPECT_EQ(t->runA & t->runB, 1);
  EXPECT_EQ(Task_SystemNode(), sys);
  // Script names arrive lower-cased and still reach the system task.
  EXPECT_EQ(Obj_FindByPath(troot, "system", kObjFindLeaf), sys);
  // A second call returns 0 and the task root still has 2 children.
  EXPECT_EQ(Obj_CreateSystemRoots(), 0);  // a second call changes nothing
  EXPECT_EQ(troot->childCount, 2u);
}
