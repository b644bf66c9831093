// Save files: buffers written into new files, appended to and rewritten, and
// items read back; corrupt files refused with their error number.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "files/save.h"
#include "support/save_writer.h"
#include "support/test_env.h"

namespace {

std::string ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
uint32_t U32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
// The payload goes into buffer dno - 1 as a variable item numbered dno, so buffer 2 becomes DNO 3.
void Fill(int dno, const std::string& payload) {
  ASSERT_EQ(Save_AppendItem(dno - 1, kSaveItemVar, int16_t(dno), 
                            reinterpret_cast<const uint8_t*>(payload.data()),
                            uint32_t(payload.size())),
            0);
}
// Reads record dno and inflates its stored bytes to the recorded unpacked length. On any failure
// it returns empty with a nonzero rc, so callers tell a missing record from an empty value by rc.
std::string ReadBack(const std::string& path, int dno, int* rc) {
  SaveItem it;
  *rc = Save_ReadItem(path, dno, &it);
  if (*rc) return {};
  std::vector<uint8_t> out;
  if (Save_Uncompress(it.stored.data(), uint32_t(it.stored.size()), it.unpacked, &out)) {
    *rc = -1;
    return {};
  }
  return std::string(out.begin(), out.end());
}

TEST(SaveFile, NewFileHoldsOneRecordAtTheFirstPlace) {
  TempDir dir;
  // The "sub" folder does not exist yet, and the write is expected to succeed anyway.
  std::string path = dir.path() + "/sub/a.sd";
  std::string payload = SaveWriter_IntVar({}, {42});
  Fill(3, payload);
  // The size is taken before the write, because a successful write frees the buffers.
  uint32_t itemLen = g_SaveBuffers[2].size;
  ASSERT_EQ(Save_WriteFile(path), 0);
  EXPECT_EQ(g_SaveBuffers[2].size, 0u);  // a successful write frees the buffers
  std::string f = ReadFile(path);
  // The header is "QVSD", then the version at 4, the record count at 8 and the table length 1024
  // at 12. Places for DNO 1..1024 sit at 12 + 4 * dno, so the table ends at 12 + 4 * 1025 = 4112,
  // where the first record begins with a four-byte DNO word before the item.
  ASSERT_EQ(f.size(), 4112u + 4 + itemLen);
  EXPECT_EQ(f.substr(0, 4), "QVSD");
  EXPECT_EQ(U32At(f, 4), 480u);
  EXPECT_EQ(U32At(f, 8), 1u);
  EXPECT_EQ(U32At(f, 12), 1024u);
  for (uint32_t dno = 1; dno <= 1024; ++dno)
    EXPECT_EQ(U32At(f, 12 + 4 * dno), dno == 3 ? 4112u : 0u) << dno;
  int rc = 0;
  EXPECT_EQ(ReadBack(path, 3, &rc), payload);
  EXPECT_EQ(rc, 0);
}

TEST(SaveFile, AppendThenRewriteKeepsEveryRecord) {
  TempDir dir;
  std::string path = dir.path() + "/b.sd";
  Fill(3, SaveWriter_IntVar({}, {1}));
  ASSERT_EQ(Save_WriteFile(path), 0);
  size_t before = ReadFile(path).size();
  Fill(5, SaveWriter_IntVar({}, {5}));
  Fill(7, SaveWriter_StrVar({2}, {"seven", "x"}));
  ASSERT_EQ(Save_WriteFile(path), 0);
  std::string f = ReadFile(path);
  // Offsets 12 + 12, 12 + 20 and 12 + 28 are the places of DNO 3, 5 and 7.
  EXPECT_EQ(U32At(f, 12 + 12), 4112u);          // DNO 3 untouched
  EXPECT_EQ(U32At(f, 12 + 20), uint32_t(before));  // DNO 5 appended at the end
  EXPECT_EQ(U32At(f, 8), 3u);
  EXPECT_EQ(U32At(f, U32At(f, 12 + 28)), 7u);   // the place points at the DNO
  // Rewriting DNO 3 with a longer value keeps 5 and 7.
  Fill(3, SaveWriter_IntVar({4}, {9, 8, 7, 6}));
  // Rewriting DNO 3 with a longer value must keep 5 and 7 readable and the record count at 3. DNO
  // 9 was never written and reports kSaveErrNoRecord.
  ASSERT_EQ(Save_WriteFile(path), 0);
  int rc = 0;
  EXPECT_EQ(ReadBack(path, 3, &rc), SaveWriter_IntVar({4}, {9, 8, 7, 6}));
  EXPECT_EQ(ReadBack(path, 5, &rc), SaveWriter_IntVar({}, {5}));
  EXPECT_EQ(ReadBack(path, 7, &rc), SaveWriter_StrVar({2}, {"seven", "x"}));
  EXPECT_EQ(U32At(ReadFile(path), 8), 3u);
  EXPECT_EQ(ReadBack(path, 9, &rc), "");
  EXPECT_EQ(rc, kSaveErrNoRecord);
}

TEST(SaveFile, EveryItemKindRoundTrips) {
  TempDir dir;
  std::string path = dir.path() + "/k.sd";
  std::string layer = SaveWriter_Layer(2, 2, std::string(16, '\x7f'));
  ASSERT_EQ(Save_AppendItem(0, kSaveItemLayer, 0,
                            reinterpret_cast<const uint8_t*>(layer.data()),
                            uint32_t(layer.size())),
            0);
  // Save_BeginGroup returns the handle that Save_EndGroup takes. The variable items appended in
  // between end up inside the group's record in buffer 1, which becomes DNO 2.
  uint32_t g = Save_BeginGroup(1);
  std::string a = SaveWriter_IntVar({}, {1}), b = SaveWriter_StrVar({}, {"s"});
  Save_AppendItem(1, kSaveItemVar, 4, reinterpret_cast<const uint8_t*>(a.data()), a.size());
  Save_AppendItem(1, kSaveItemVar, 9, reinterpret_cast<const uint8_t*>(b.data()), b.size());
  Save_EndGroup(1, g);
  ASSERT_EQ(Save_WriteFile(path), 0);
  int rc = 0;
  EXPECT_EQ(ReadBack(path, 1, &rc), layer);
  SaveItem grp;
  ASSERT_EQ(Save_ReadItem(path, 2, &grp), 0);
  ASSERT_EQ(grp.kind, kSaveItemGroup);
  size_t pos = 0, used = 0;
  std::vector<std::pair<int, std::string>> subs;
  SaveItem sub;
  // The group's stored bytes are items laid end to end. Save_ParseItem reports how many bytes each
  // one used, so pos steps from item to item.
  while (pos < grp.stored.size() &&
         Save_ParseItem(grp.stored.data() + pos, grp.stored.size() - pos, &sub, &used) == 0) {
    std::vector<uint8_t> out;
    ASSERT_EQ(Save_Uncompress(sub.stored.data(), sub.stored.size(), sub.unpacked, &out), 0);
    subs.push_back({sub.varNo, std::string(out.begin(), out.end())});
    pos += used;
  }
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0], std::make_pair(4, a));
  EXPECT_EQ(subs[1], std::make_pair(9, b));
  EXPECT_GE(grp.unpacked, a.size() + b.size());
}

TEST(SaveFile, LastBufferAndPlacesOutsideTheTable) {
  TempDir dir;
  std::string path = dir.path() + "/l.sd";
  Fill(1024, SaveWriter_IntVar({}, {1024}));
  ASSERT_EQ(Save_WriteFile(path), 0);
  int rc = 0;
  // Buffer 1023 is DNO 1024, the last place in the table. 1025 and 0 lie outside 1..1024 and give
  // kSaveErrNoRecord.
  EXPECT_EQ(ReadBack(path, 1024, &rc), SaveWriter_IntVar({}, {1024}));
  EXPECT_EQ(ReadBack(path, 1025, &rc), "");
  EXPECT_EQ(rc, kSaveErrNoRecord);
  EXPECT_EQ(ReadBack(path, 0, &rc), "");
  EXPECT_EQ(rc, kSaveErrNoRecord);
  Save_FreeBuffers(1024);  // out of range: nothing happens
  Save_FreeBuffers(-1);
}

TEST(SaveFile, NamesAreCheckedAndCompleted) {
  std::string out;
  EXPECT_EQ(Save_BuildName("Slot1", &out), 0);
  // Names are lower-cased and get ".sd" unless they already end in it in any case. 32 characters
  // pass; 33 give kSaveErrNameLong; '/' gives kSaveErrBackslash.
  EXPECT_EQ(out, "slot1.sd");
  EXPECT_EQ(Save_BuildName("x.SD", &out), 0);
  EXPECT_EQ(out, "x.sd");
  EXPECT_EQ(Save_BuildName(std::string(32, 'a'), &out), 0);
  EXPECT_EQ(Save_BuildName(std::string(33, 'a'), &out), kSaveErrNameLong);
  EXPECT_EQ(Save_BuildName("a/b", &out), kSaveErrBackslash);
  // 表 and ソ end in 0x5C: part of the character, not a separator.
  EXPECT_EQ(Save_BuildName("\x95\x5c" "\x83\x5c" "A", &out), 0);
  // Lower-casing skips the two-byte characters and only turns the final A into a.
  EXPECT_EQ(out, "\x95\x5c" "\x83\x5c" "a.sd");
  EXPECT_EQ(Save_BuildName("\x95\x5c\\x", &out), kSaveErrBackslash);
  // A lead byte before a byte that cannot end a character stands alone:
  // the separator after it is still one.
  for (const char* name : {"\x81/x", "a\xE0/b", "\x9F\x7F/x"})
    EXPECT_EQ(Save_BuildName(name, &out), kSaveErrBackslash) << name;
  // 0x40 can end a character, so 0x81 0x40 is one character and the name passes.
  EXPECT_EQ(Save_BuildName("\x81\x40x", &out), 0);  // a full-width blank and x
}

struct CorruptCase {
  const char* what;
  int expect;
  SaveFileDesc desc;
  // expect is the error that both the read and the later write must return.
  size_t cut;  // bytes kept (0: all)
};

// A valid file with one record, DNO 2, holding variable 1.
SaveFileDesc Good() {
  SaveFileDesc s;
  SaveItemDesc it;
  it.varNo = 1;
  it.payload = SaveWriter_IntVar({}, {7});
  s.records.push_back({2, {it}});
  return s;
}

// Each case edits or cuts a valid file. The read must fail with its number, the stored buffer must
// never be reserved beyond the file's size, and a write replacing DNO 2 must fail the same way and
// leave the bytes unchanged. A cut at 3 stops inside the four-byte magic, 2000 stops inside the
// table, and 4112 + 10 stops inside the record.
TEST(SaveFile, CorruptFilesAreRefusedAndLeftAlone) {
  std::vector<CorruptCase> cases;
  auto add = [&](const char* w, int e, auto edit, size_t cut = 0) {
    SaveFileDesc s = Good();
    edit(s);
    cases.push_back({w, e, s, cut});
  };
  add("magic", kSaveErrMagic, [](SaveFileDesc& s) { s.magic = "QVSX"; });
  add("version", kSaveErrVersion, [](SaveFileDesc& s) { s.version = 479; });
  add("short header", kSaveErrMagic, [](SaveFileDesc&) {}, 3);
  add("table cut", kSaveErrCorrupt, [](SaveFileDesc&) {}, 2000);
  add("offset past end", kSaveErrCorrupt,
      [](SaveFileDesc& s) { s.tableOverrides.push_back({2, 0x7FFFFFF0u}); });
  // Offset 16 is DNO 1's own place, which lies inside the table before 4112.
  add("offset inside table", kSaveErrCorrupt,
      [](SaveFileDesc& s) { s.tableOverrides.push_back({2, 16}); });
  // Place 5 points at DNO 2's record, whose DNO word says 2.
  add("dno mismatch", kSaveErrCorrupt,
      [](SaveFileDesc& s) { s.tableOverrides.push_back({5, 4112}); });
  add("stored past end", kSaveErrCorrupt,
      [](SaveFileDesc& s) { s.records[0].items[0].storedOverride = 0xFFFFFFF0; });
  add("record cut", kSaveErrCorrupt, [](SaveFileDesc&) {}, 4112 + 10);
  // Places 2 and 3 name each other's records: each record lies inside the
  // file and holds a sound item, only its own DNO word tells.
  add("places swapped", kSaveErrCorrupt, [](SaveFileDesc& s) {
    s.records.push_back({3, {s.records[0].items[0]}});
    // Builds the file once to learn where DNO 3's record lands before swapping the two places.
    uint32_t third = U32At(SaveWriter_File(s), 12 + 4 * 3);
    s.tableOverrides.push_back({2, third});
    s.tableOverrides.push_back({3, 4112});
  });
  for (const CorruptCase& c : cases) {
    TempDir dir;
    std::string bytes = SaveWriter_File(c.desc);
    if (c.cut) bytes.resize(c.cut);
    dir.Write("c.sd", bytes);
    std::string path = dir.path() + "/c.sd";
    SaveItem it;
    int rc = Save_ReadItem(path, 2, &it);
    // Here DNO 2 itself is sound, so DNO 5 is read instead. The write replacing DNO 2 is still
    // expected to fail because of place 5.
    if (std::string(c.what) == "dno mismatch") rc = Save_ReadItem(path, 5, &it);
    EXPECT_EQ(rc, c.expect) << c.what;
    // Nothing is allocated for a size that the file cannot back.
    EXPECT_LE(it.stored.capacity(), bytes.size()) << c.what;
    Fill(2, "new");  // a write that would replace DNO 2
    EXPECT_EQ(Save_WriteFile(path), c.expect) << c.what;
    EXPECT_TRUE(ReadFile(path) == bytes) << c.what;  // untouched
    Save_FreeBuffers(-1);
  }
}

TEST(SaveFile, OverlappingRecordsRefuseTheRewrite) {
  TempDir dir;
  SaveFileDesc s = Good();
  s.records.push_back({3, {s.records[0].items[0]}});
  std::string bytes = SaveWriter_File(s);
  // Place 3 points into the middle of record 2: the DNO check fails there.
  bytes.replace(12 + 12, 4, std::string("\x12\x10\x00\x00", 4));
  dir.Write("o.sd", bytes);
  Fill(2, "x");
  EXPECT_EQ(Save_WriteFile(dir.path() + "/o.sd"), kSaveErrCorrupt);
}

TEST(SaveFile, StreamsThatInflateShortOrLongFail) {
  std::string payload(1000, 'q');
  SaveItemDesc it;
  it.payload = payload;
  std::string item = SaveWriter_Item(it);
  // The test skips the item's first 12 bytes to reach the compressed stream.
  const uint8_t* z = reinterpret_cast<const uint8_t*>(item.data()) + 12;
  uint32_t zl = uint32_t(item.size() - 12);
  std::vector<uint8_t> out;
  // The stream is accepted only when it inflates to exactly the given length, here 1000 bytes.
  EXPECT_EQ(Save_Uncompress(z, zl, 1000, &out), 0);
  EXPECT_NE(Save_Uncompress(z, zl, 999, &out), 0);   // long
  EXPECT_NE(Save_Uncompress(z, zl, 1001, &out), 0);  // short
  EXPECT_NE(Save_Uncompress(z, zl - 1, 1000, &out), 0);  // cut stream
  EXPECT_NE(Save_Uncompress(z, zl, 0xFFFFFFFFu, &out), 0);  // refused before allocating
  std::string junk = "not zlib at all";
  EXPECT_NE(Save_Uncompress(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), 10,
                            &out),
            0);
}

}  // namespace
