// The names the pack index keeps: matched without regard to case or to '\'
// and '/', Shift-JIS trail bytes left alone, names of one hash told apart,
// update packs replacing rows of a shared hash, and the first fault of the
// walk reported when a duplicate and a bad pack meet.
#include <unordered_map>

#include "files_test_util.h"

namespace {

// Two different names of one MurmurHash2 value, found by trying names in
// order (the hash is fixed, so the pair is too).
std::pair<std::string, std::string> CollidingNames() {
  std::unordered_map<uint32_t, std::string> seen;
  for (uint32_t i = 0;; ++i) {
    std::string n = "c" + std::to_string(i) + ".txt";
    uint32_t h = Hash_Murmur2(n.data(), n.size());
    auto [it, fresh] = seen.emplace(h, n);
    if (!fresh) return {it->second, n};
  }
}

TEST(PackIndexNames, CaseSeparatorsAndTrailBytes) {
  GameDir g;
  // 0x83 0x41 and 0x83 0x61 are two katakana whose trail bytes look like
  // 'A' and 'a': folding them would merge two different names.
  const std::string kataA = "\x83\x41", kataB = "\x83\x61";
  g.Write("p.qpf", Pack_Build({{"Bg\\Title.PNG", "title", true},
                               {"SE/Click.Ogg", "click"},
                               {kataA + ".txt", "first"},
                               {kataB + ".txt", "second"}}));
  ASSERT_EQ(BuildIndex(), 0);
  const struct {
    const char* asked;
    int kind;
    const char* want;
  } cases[] = {
      {"bg\\title.png", kResolveExact, "title"}, {"BG/TITLE.PNG", kResolveExact, "title"},
      {"bg/Title", kResolveImage, "title"},      {"se\\click", kResolveSound, "click"},
      {"Se/CLICK.OGG", kResolveExact, "click"},  {"bg\\title.jpg", kResolveExact, nullptr},
      {"bg\\title.pn", kResolveExact, nullptr},  {"g\\title.png", kResolveExact, nullptr},
  };
  for (const auto& c : cases) {
    FileRef ref;
    char out[kFilePathMax];
    int r = File_Resolve(ref, out, c.asked, c.kind);
    ASSERT_EQ(r, c.want ? 0 : 1) << c.asked;
    if (!c.want) continue;
    EXPECT_EQ(ref.source, kFileSrcPack) << c.asked;
    ASSERT_EQ(File_Load(ref, out), 0) << c.asked;
    EXPECT_EQ(Bytes(ref), c.want) << c.asked;
    std::free(ref.data);
  }
  EXPECT_EQ(LoadAll((kataA + ".txt").c_str()), "first");
  EXPECT_EQ(LoadAll((kataB + ".txt").c_str()), "second");
  FileRef ref;
  char out[kFilePathMax];
  ASSERT_EQ(File_Resolve(ref, out, (kataA + ".TXT").c_str(), kResolveExact), 0);
  ASSERT_EQ(File_Load(ref, out), 0);
  EXPECT_EQ(Bytes(ref), "first");
  std::free(ref.data);
}

TEST(PackIndexNames, NamesOfOneHashAreToldApart) {
  auto [x, y] = CollidingNames();
  ASSERT_EQ(Hash_Murmur2(x.data(), x.size()), Hash_Murmur2(y.data(), y.size()));
  GameDir g;
  g.Write("base.qpf", Pack_Build({{x, "X"}, {"other.txt", "O"}, {y, "Y", true}}));
  ErrCapture w;
  ASSERT_EQ(BuildIndex(), 0);
  EXPECT_TRUE(w.Numbers().empty());
  EXPECT_EQ(LoadAll(x.c_str()), "X");
  EXPECT_EQ(LoadAll(y.c_str()), "Y");
  EXPECT_EQ(LoadAll("other.txt"), "O");
  // A third name of the same length and no entry is not taken for either.
  std::string z = x;
  z[1] = z[1] == '9' ? '8' : '9';
  EXPECT_EQ(LoadAll(z.c_str()), "<missing>");
}

TEST(PackIndexNames, UpdatePackReplacesOneOfTwoNamesOfAHash) {
  auto [x, y] = CollidingNames();
  for (bool replaceFirst : {true, false}) {
    GameDir g;
    g.Write("base.qpf", Pack_Build({{x, "X"}, {y, "Y"}}));
    g.Write("update2.qpf", Pack_Build({{replaceFirst ? x : y, "new"}}));
    ErrCapture w;
    ASSERT_EQ(BuildIndex(), 0);
    EXPECT_TRUE(w.Numbers().empty());
    EXPECT_EQ(LoadAll(x.c_str()), replaceFirst ? "new" : "X");
    EXPECT_EQ(LoadAll(y.c_str()), replaceFirst ? "Y" : "new");
    EXPECT_EQ(g_PackIndex.count, 3u);
    EXPECT_TRUE(std::is_sorted(g_PackIndex.hash.begin(), g_PackIndex.hash.end()));
  }
}

// Packs are read in name order; whichever fault comes first in that order
// is the one reported.
TEST(PackIndexNames, FirstFaultOfTheWalkIsReported) {
  PackLayout lay;
  // Its first row is good; the second's data lie past the pack's end.
  std::string bad = Pack_Build({{"q.txt", "q"}, {"r.txt", "r"}}, {}, &lay);
  Pack_PatchU64(bad, lay.entries[1].OffsetAt(), 1ull << 40);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> packs;
    int32_t error;
  } cases[] = {
      {"duplicate, then a bad pack",
       {{"a.qpf", Pack_Build({{"d.txt", "1"}})}, {"b.qpf", Pack_Build({{"D.TXT", "2"}})}, {"c.qpf", bad}},
       104150},
      {"bad pack, then a duplicate",
       {{"a.qpf", bad}, {"b.qpf", Pack_Build({{"q.txt", "1"}})}, {"c.qpf", Pack_Build({{"q.txt", "2"}})}},
       104010},
      {"duplicate inside the bad pack's good rows",
       {{"a.qpf", Pack_Build({{"q.txt", "1"}})}, {"b.qpf", bad}},
       104150},
  };
  for (const auto& c : cases) {
    GameDir g;
    for (const auto& [name, bytes] : c.packs) g.Write(name, bytes);
    ErrCapture w;
    EXPECT_EQ(BuildIndex(), -1) << c.what;
    EXPECT_EQ(w.Numbers(), std::vector<int32_t>{c.error}) << c.what;
    g_RunFlags.quitRequested = 0;
  }
}

// Every row keeps its own name, type and entry place through the sort.
TEST(PackIndexNames, EveryRowOfManyPacksIsFound) {
  GameDir g;
  for (int p = 0; p < 3; ++p) {
    std::vector<PackEntryDesc> e;
    for (int i = 0; i < 700; ++i) {
      std::string n = "d" + std::to_string(p) + "\\f" + std::to_string(i) + (i % 2 ? ".png" : ".dat");
      e.push_back({n, n, i % 3 == 0, i % 2 ? -1 : i % 50});
    }
    g.Write("p" + std::to_string(p) + ".qpf", Pack_Build(e));
  }
  ASSERT_EQ(BuildIndex(), 0);
  ASSERT_EQ(g_PackIndex.count, 2100u);
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 700; ++i) {
      std::string n = "d" + std::to_string(p) + "\\f" + std::to_string(i) + (i % 2 ? ".png" : ".dat");
      FileRef ref;
      ASSERT_EQ(File_FindInIndex(ref, n.c_str()), kFileSrcPack) << n;
      EXPECT_EQ(ref.type, i % 2 ? kFileTypePng : i % 50) << n;
      ASSERT_EQ(File_Load(ref, n.c_str()), 0) << n;
      EXPECT_EQ(Bytes(ref), n);
      std::free(ref.data);
    }
  }
}

}  // namespace
