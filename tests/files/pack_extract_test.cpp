// Entry extraction, verification and repair.
#include <zlib.h>

#include <random>

#include "files/formats.h"
#include "files_test_util.h"
#include "support/child_run.h"

namespace {

// Builds n letters from a to g, using a generator seeded with `seed`, so the same seed always
// gives the same bytes; seven symbols compress well under zlib.
std::string Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(rng() % 7 + 'a');  // compressible
  return s;
}

// One pack "p.qpf" in a game folder, its index built.
struct OnePack {
  // The layout out of Pack_Build gives each entry's offsets, so a test can patch or damage `pack`
  // by position; that must happen before Write, which puts the bytes on disk and builds the index
  // over them.
  GameDir g;
  PackLayout lay;
  std::string pack;
  OnePack(const std::vector<PackEntryDesc>& entries, const PackOptions& o = {}) {
    pack = Pack_Build(entries, o, &lay);
  }
  void Write() {
    g.Write("p.qpf", pack);
    // A failing ASSERT here leaves only Write, not the calling test; the test goes on against
    // whatever index it has.
    ASSERT_EQ(BuildIndex(), 0);
  }
};

// The sizes straddle the 1024-byte blocks that the repair tests damage: 1023, 1024 and 1025 end
// just under, on and just past a block edge. Each size is packed both stored and compressed with
// the same seeded bytes. ErrCapture collects the message numbers reported while it lives, so an
// empty list means no load reported anything.
TEST(PackExtract, StoredAndZlibRoundTripAtBlockEdges) {
  std::vector<PackEntryDesc> entries;
  for (size_t n : {0, 1, 1023, 1024, 1025, 5000}) {
    entries.push_back({"s" + std::to_string(n), Noise(n, uint32_t(n)), false});
    entries.push_back({"z" + std::to_string(n), Noise(n, uint32_t(n)), true});
  }
  OnePack p(entries);
  p.Write();
  ErrCapture w;
  for (const auto& e : entries) EXPECT_EQ(LoadAll(e.name.c_str()), e.bytes) << e.name;
  EXPECT_TRUE(w.Numbers().empty());
}

// `raw` as one zlib stream of the given level and strategy.
std::string DeflateWith(const std::string& raw, int level, int strategy) {
  // Window bits 15 select the zlib wrapper (a two-byte header and an Adler-32 trailer) rather than
  // raw deflate or gzip.
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  // deflateBound is large enough for one Z_FINISH call to end the stream; the string is then cut
  // to total_out.
  std::string z(deflateBound(&s, uLong(raw.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  s.avail_in = uInt(raw.size());
  s.next_out = reinterpret_cast<Bytef*>(z.data());
  s.avail_out = uInt(z.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  z.resize(s.total_out);
  deflateEnd(&s);
  return z;
}

// zlib's uncompress of `z` into exactly `unpacked` bytes, a stream that
// ends early counted as damaged: the status every inflate of a pack entry
// must give, and the bytes into *out.
int ZlibStatus(const std::string& z, uint32_t unpacked, std::string* out) {
  out->assign(unpacked, '\0');
  uLongf n = unpacked;
  int r = uncompress(reinterpret_cast<Bytef*>(out->data()), &n,
                     reinterpret_cast<const Bytef*>(z.data()), uLong(z.size()));
  // uncompress reports Z_OK whenever the stream ends, even if it filled less than the buffer. For
  // example, with a buffer of n+1 bytes n comes back one short and the status becomes
  // Z_DATA_ERROR, as in the "buffer one long" case below.
  return r == Z_OK && n != unpacked ? Z_DATA_ERROR : r;
}

// The engine's inflate of `z` into `unpacked` bytes: its status, the bytes
// into *out.
int EngineStatus(const std::string& z, uint32_t unpacked, std::string* out) {
  // The output buffer is exactly `unpacked` bytes, the same as the one ZlibStatus fills, so both
  // see the same limit.
  out->assign(unpacked, '\0');
  return File_InflateZlib(reinterpret_cast<uint8_t*>(out->data()), unpacked,
                          reinterpret_cast<const uint8_t*>(z.data()), uint32_t(z.size()));
}

// Any byte value can appear, so unlike Noise this hardly compresses.
std::string Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// Sound streams of every shape inflate to their source, directly and as
// pack entries, with no message.
TEST(PackExtract, InflateGivesTheSourceBytesForEveryStreamShape) {
  std::string large;  // runs, text and noise: a stream of many blocks
  // Each of the 64 rounds adds 3000 equal letters, 9000 Noise bytes and 500 random bytes: 12500 a
  // round, 800000 in all.
  for (uint32_t i = 0; i < 64; ++i) large += std::string(3000, char('a' + i % 26)) + Noise(9000, i) + Random(500, i);
  const struct {
    const char* what;
    std::string raw;
    int level, strategy;
  } cases[] = {
      {"empty", "", 6, Z_DEFAULT_STRATEGY},
      {"one byte", "x", 6, Z_DEFAULT_STRATEGY},
      {"small text", Noise(700, 1), 6, Z_DEFAULT_STRATEGY},
      {"large, many blocks", large, 6, Z_DEFAULT_STRATEGY},
      {"large, fastest", large, 1, Z_DEFAULT_STRATEGY},
      {"large, smallest", large, 9, Z_DEFAULT_STRATEGY},
      {"incompressible", Random(300000, 2), 6, Z_DEFAULT_STRATEGY},
      {"stored blocks", Noise(200000, 3), 0, Z_DEFAULT_STRATEGY},
      {"fixed codes", Noise(100000, 4), 6, Z_FIXED},
      {"runs only", std::string(500000, 'q'), 6, Z_RLE},
      {"literals only", Noise(100000, 5), 6, Z_HUFFMAN_ONLY},
  };
  std::vector<PackEntryDesc> entries;
  for (const auto& c : cases) {
    const std::string z = DeflateWith(c.raw, c.level, c.strategy);
    std::string viaZlib, viaEngine;
    // This is an ASSERT because zlib itself must read the case back before the engine is judged
    // against it.
    ASSERT_EQ(ZlibStatus(z, uint32_t(c.raw.size()), &viaZlib), Z_OK) << c.what;
    EXPECT_EQ(EngineStatus(z, uint32_t(c.raw.size()), &viaEngine), Z_OK) << c.what;
    EXPECT_TRUE(viaEngine == c.raw && viaZlib == c.raw) << c.what;
    // The entries are named c0, c1 and so on, in table order, and each is marked as compressed.
    entries.push_back({"c" + std::to_string(entries.size()), c.raw, true});
  }
  OnePack p(entries);
  p.Write();
  ErrCapture w;
  for (const auto& e : entries) EXPECT_TRUE(LoadAll(e.name.c_str()) == e.bytes) << e.name;
  EXPECT_TRUE(w.Numbers().empty());
}

// Faulty streams get zlib's status (which picks the message: 900040 for a
// full buffer, a repair and then 104100 for damage), and where zlib reads
// them through anyway, zlib's bytes.
TEST(PackExtract, InflateGivesZlibsStatusForFaultyStreams) {
  const std::string raw = Noise(20000, 6);
  // The table below records zlib's own outcomes, its oddities included, and the engine must give
  // the same status in each case.
  const std::string z = Pack_Deflate(raw);
  const uint32_t n = uint32_t(raw.size());
  std::string dict = z;
  // The assert guards the header check, so FDICT is the only fault in this stream.
  dict[1] = char(0xBB);  // FDICT set, header check still a multiple of 31
  ASSERT_EQ((uint8_t(dict[0]) * 256 + uint8_t(dict[1])) % 31, 0);
  std::string badAdler = z;
  // The last byte belongs to the Adler-32 trailer, so the data inflates fully and only the check
  // fails.
  badAdler.back() ^= 1;
  const struct {
    const char* what;
    std::string stream;
    uint32_t unpacked;
    int status;
  } cases[] = {
      {"whole", z, n, Z_OK},
      {"bytes after the stream", z + "trailing", n, Z_OK},
      {"check value cut off", z.substr(0, z.size() - 4), n, Z_BUF_ERROR},
      {"check value half there", z.substr(0, z.size() - 2), n, Z_BUF_ERROR},
      {"cut in the middle", z.substr(0, z.size() / 2), n, Z_DATA_ERROR},
      {"no bytes", "", n, Z_DATA_ERROR},
      {"check value wrong", badAdler, n, Z_DATA_ERROR},
      {"buffer one short", z, n - 1, Z_BUF_ERROR},
      {"buffer one long", z, n + 1, Z_DATA_ERROR},
      {"preset dictionary asked", dict, n, Z_DATA_ERROR},
      {"header check wrong", std::string(1, char(z[0] ^ 0x10)) + z.substr(1), n, Z_DATA_ERROR},
      {"empty entry, stream of one byte", Pack_Deflate("x"), 0, Z_OK},
      {"empty entry, stream of two bytes", Pack_Deflate("xy"), 0, Z_DATA_ERROR},
      {"empty entry, empty stream", Pack_Deflate(""), 0, Z_OK},
      {"one-byte entry, empty stream", Pack_Deflate(""), 1, Z_DATA_ERROR},
  };
  for (const auto& c : cases) {
    std::string viaZlib, viaEngine;
    ASSERT_EQ(ZlibStatus(c.stream, c.unpacked, &viaZlib), c.status) << c.what;
    EXPECT_EQ(EngineStatus(c.stream, c.unpacked, &viaEngine), c.status) << c.what;
    // Bytes are compared only when zlib reads the stream through. On error, zlib's partial output
    // is not part of what the engine must match.
    if (c.status == Z_OK) { EXPECT_TRUE(viaEngine == viaZlib) << c.what; }
  }
  // Every flipped bit of a short stream's head and tail, every cut.
  const std::string shortRaw = Noise(3000, 8), shortZ = Pack_Deflate(shortRaw);
  int agreed = 0, tried = 0;
  auto same = [&](const std::string& s) {
    std::string a, b;
    int zs = ZlibStatus(s, uint32_t(shortRaw.size()), &a);
    int es = EngineStatus(s, uint32_t(shortRaw.size()), &b);
    // A case counts as agreed when the two statuses match and, for Z_OK, the bytes match as well.
    agreed += zs == es && (zs != Z_OK || a == b);
    tried++;
  };
  // The step is 1 through the first 96 bytes and the last 32, and 29 elsewhere. For a 300-byte
  // stream that visits 0–95, then 96, 125, …, 241, then every byte from 270.
  for (size_t at = 0; at < shortZ.size(); at += at < 96 || at + 32 >= shortZ.size() ? 1 : 29) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string s = shortZ;
      s[at] = char(s[at] ^ (1 << bit));
      same(s);
    }
  }
  // Every prefix is tried, from empty up to one byte short of the whole stream.
  for (size_t len = 0; len < shortZ.size(); ++len) same(shortZ.substr(0, len));
  EXPECT_EQ(agreed, tried);
}

// The same outcomes through a pack: a stream whose check value the stored
// size cuts off is a full buffer (900040, no repair); an empty entry whose
// stream gives one byte loads as empty.
TEST(PackExtract, ZlibEdgeStreamsKeepTheirOutcomeInAPack) {
  {
    OnePack p({{"e.bin", Noise(5000, 9), true}});
    // Stored size is four bytes less, so the entry's data stops before the Adler-32 trailer. The
    // output fills but the stream never ends, which is Z_BUF_ERROR, the "check value cut off"
    // case, and the load gives message 900040 with no repair.
    Pack_PatchU32(p.pack, p.lay.entries[0].StoredAt(), p.lay.entries[0].stored - 4);
    p.Write();
    ErrCapture w;
    EXPECT_EQ(LoadAll("e.bin"), "<load -2>");
    EXPECT_EQ(w.Numbers(), std::vector<int32_t>{900040});
  }
  {
    OnePack p({{"e.bin", "x", true}});
    // Unpacked size is 0 against a stream holding one byte, which zlib's status table marks Z_OK,
    // so the load succeeds and gives the empty string.
    Pack_PatchU32(p.pack, p.lay.entries[0].UnpackedAt(), 0);
    p.Write();
    ErrCapture w;
    EXPECT_EQ(LoadAll("e.bin"), "");
    EXPECT_TRUE(w.Numbers().empty());
  }
}

// Each damage pair is (block index, count of bytes) with 1024-byte blocks. `repaired` means the
// original bytes must come back with no message.
struct RepairCase {
  const char* what;
  bool compress;
  size_t size;
  std::vector<std::pair<uint32_t, uint32_t>> damage;  // block, count of bytes
  bool repaired;
};

// For 5000 stored bytes the blocks are 0–3 of 1024 each and block 4 of 904 bytes. For compressed
// entries the damage falls on the compressed bytes.
TEST(PackExtract, OneDamagedBlockIsRepairedTwoAreReported) {
  const RepairCase cases[] = {
      {"stored, one byte", false, 5000, {{1, 1}}, true},
      {"stored, whole block", false, 5000, {{2, 1024}}, true},
      {"stored, last short block", false, 5000, {{4, 3}}, true},
      {"stored, single short block", false, 700, {{0, 5}}, true},
      {"zlib, one byte", true, 20000, {{0, 1}}, true},
      {"stored, two blocks", false, 5000, {{0, 1}, {3, 1}}, false},
      {"zlib, two blocks", true, 20000, {{0, 2}, {1, 2}}, false},
  };
  for (const auto& c : cases) {
    std::string bytes = Noise(c.size, 7);
    OnePack p({{"e.bin", bytes, c.compress}});
    // This keeps the last damaged block inside the entry's stored bytes, so each damage lands
    // where it is meant to.
    ASSERT_GT(p.lay.entries[0].stored, 1024u * (c.damage.back().first)) << c.what;
    for (auto [block, count] : c.damage) Pack_DamageBlock(p.pack, p.lay.entries[0], block, 0, count);
    p.Write();
    ErrCapture w;
    std::string got = LoadAll("e.bin");
    if (c.repaired) {
      EXPECT_EQ(got, bytes) << c.what;
      EXPECT_TRUE(w.Numbers().empty()) << c.what;
    } else {
      EXPECT_EQ(got, "<load -2>") << c.what;
      EXPECT_EQ(w.Numbers(), std::vector<int32_t>{104100}) << c.what;
    }
  }
}

// Each case damages block 0, which alone would be repaired, then breaks or omits the repair
// record. The load must therefore fail with 104100 instead of repairing.
TEST(PackExtract, RepairRecordProblemsGive104100) {
  const struct {
    const char* what;
    bool compress;
    void (*patch)(std::string&, const PackEntryLayout&);
    bool followed = false;  // a second entry after this one, so that a record
                            // read too far still finds pack bytes to read
  } cases[] = {
      {"no record, stored", false, nullptr},
      {"no record, zlib", true, nullptr},
      {"parity size 512", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.recordAt, 512); }},
      {"parity size huge", true, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.recordAt, 0xFFFFFFFFu); }},
      {"block count wrong", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.BlockCountAt(), 9999999); }},
      // One block more than the 3000 bytes have: the repair must not run
      // past the data (the sanitized build sees a read or write beyond).
      {"block count one too many", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.BlockCountAt(), 4); }, true},
      {"block count short", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.BlockCountAt(), 1); }},
      {"record cut off", false, [](std::string& p, const PackEntryLayout& e) { p.resize(e.ParityAt() + 10); }},
  };
  for (const auto& c : cases) {
    PackOptions o;
    // The "no record" cases build the pack without a repair record; every other case has one and
    // then patches it.
    o.repair = c.patch != nullptr;
    std::vector<PackEntryDesc> entries{{"e.bin", Noise(3000, 3), c.compress}};
    if (c.followed) entries.push_back({"f.bin", Noise(3000, 4), c.compress});
    OnePack p(entries, o);
    // This damages block 0 of the first entry only.
    Pack_DamageBlock(p.pack, p.lay.entries[0], 0);
    if (c.patch) c.patch(p.pack, p.lay.entries[0]);
    p.Write();
    ErrCapture w;
    EXPECT_EQ(LoadAll("e.bin"), "<load -2>") << c.what;
    EXPECT_EQ(w.Numbers(), std::vector<int32_t>{104100}) << c.what;
  }
}

// Each patch pairs one message number with one File_Load result. Either way ref.data must stay
// null, and the error must ask the run to quit.
TEST(PackExtract, BadEntryFieldsAreReportedWithoutCrashOrHugeAllocations) {
  const struct {
    const char* what;
    bool compress;
    void (*patch)(std::string&, const PackEntryLayout&);
    int32_t error;
    int result;
  } cases[] = {
      {"compression 2", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU8(p, e.CompressionAt(), 2); }, 901040, -3},
      {"stored size differs from unpacked", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.UnpackedAt(), e.unpacked + 1); }, 104100, -2},
      {"unpacked too small for zlib", true, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.UnpackedAt(), e.unpacked - 1); }, 900040, -2},
      {"unpacked larger than zlib gives", true, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.UnpackedAt(), e.unpacked + 10); }, 104100, -2},
      {"unpacked absurd for zlib", true, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.UnpackedAt(), 0xFFFFFFFFu); }, 104100, -2},
      {"stored bytes that are not zlib", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU8(p, e.CompressionAt(), 1); }, 104100, -2},
      {"hash wrong, no damage", false, [](std::string& p, const PackEntryLayout& e) { Pack_PatchU32(p, e.HashAt(), 1234); }, 104100, -2},
  };
  for (const auto& c : cases) {
    OnePack p({{"e.bin", Noise(3000, 5), c.compress}});
    c.patch(p.pack, p.lay.entries[0]);
    p.Write();
    ErrCapture w;
    FileRef ref;
    ASSERT_EQ(File_Lookup(ref, "e.bin", true), kFileSrcPack) << c.what;
    EXPECT_EQ(File_Load(ref, "e.bin"), c.result) << c.what;
    EXPECT_EQ(ref.data, nullptr) << c.what;
    EXPECT_EQ(w.Numbers(), std::vector<int32_t>{c.error}) << c.what;
    // quitRequested is checked after every case, so each listed fault must set it.
    EXPECT_EQ(g_RunFlags.quitRequested.load(), 1) << c.what;
  }
}

// The cap on a zlib entry's unpacked size, seen under an address-space
// limit of 1 GiB in a child process: without it the 4 GiB block would be
// asked for (and, where memory is overcommitted, granted).
TEST(PackExtract, AbsurdZlibSizeIsRefusedBeforeAllocating) {
  OnePack p({{"e.bin", Noise(3000, 5), true}});
  // 0xFFFFFFFF claims about 4 GiB of unpacked data for a stream that holds 3000 bytes.
  Pack_PatchU32(p.pack, p.lay.entries[0].UnpackedAt(), 0xFFFFFFFFu);
  p.Write();
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "e.bin", true), kFileSrcPack);
  // The child's exit code encodes the outcome: 0 on success, 2 for other messages, 10 + |result|
  // for another result. For example, a load that returned -3 exits 13.
  int code = fx::RunInChild(
      [&] {
        ErrCapture w;
        int r = File_Load(ref, "e.bin");
        if (r != -2) return 10 + (r < 0 ? -r : r);
        return w.Numbers() == std::vector<int32_t>{104100} ? 0 : 2;
      },
      uint64_t(1) << 30, 30000);
  EXPECT_EQ(code, 0) << "10 + |result| when the load went otherwise, 2 for other messages";
}

TEST(PackExtract, PackGoneAtLoadIs901040) {
  // The lookup succeeds while the pack exists; deleting it before the load means the load's own
  // open fails, giving -3 and 901040.
  OnePack p(std::vector<PackEntryDesc>{{"e.bin", "data"}});
  p.Write();
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "e.bin", true), kFileSrcPack);
  std::filesystem::remove(p.g.path() + "/p.qpf");
  ErrCapture w;
  EXPECT_EQ(File_Load(ref, "e.bin"), -3);
  EXPECT_EQ(w.Numbers(), std::vector<int32_t>{901040});
}

TEST(PackExtract, PackShrunkAfterIndexingIsReported) {
  OnePack p({{"e.bin", Noise(4000, 1)}});
  p.Write();
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "e.bin", true), kFileSrcPack);
  // The pack on disk now ends 100 bytes into the entry's data, although the index still holds the
  // sizes from before.
  p.g.Write("p.qpf", p.pack.substr(0, p.lay.entries[0].dataAt + 100));
  ErrCapture w;
  EXPECT_LT(File_Load(ref, "e.bin"), 0);
  EXPECT_EQ(w.Numbers(), std::vector<int32_t>{104010});
}

// File_VerifyAndRepair returns 0 when the bytes match the hash, 1 after mending one damaged block,
// and -1 when two blocks are damaged.
TEST(PackExtract, VerifyAndRepairResults) {
  std::string bytes = Noise(2500, 9);
  OnePack p({{"e.bin", bytes}});
  p.Write();
  const PackEntryLayout& e = p.lay.entries[0];
  uint32_t hash = Hash_Murmur2(bytes.data(), bytes.size());
  PackFile pf;
  // 0 selects the first pack of the index.
  ASSERT_EQ(Pack_Open(pf, 0), 0);
  std::string data = bytes;
  auto* d = reinterpret_cast<uint8_t*>(data.data());
  EXPECT_EQ(File_VerifyAndRepair(pf, d, uint32_t(data.size()), hash), 0);
  // 2500 bytes make blocks of 1024, 1024 and 452, so byte 2400 lies in the short third block.
  data[2400] ^= 1;  // last, short block
  // Before each call that has damage to mend, the source is positioned at the entry's repair
  // record.
  ASSERT_TRUE(File_SeekInSource(pf, e.recordAt));
  EXPECT_EQ(File_VerifyAndRepair(pf, d, uint32_t(data.size()), hash), 1);
  EXPECT_EQ(data, bytes);
  data[10] ^= 1;
  // Bytes 10 and 1500 lie in blocks 0 and 1, two damaged blocks, which is beyond repair.
  data[1500] ^= 1;
  ASSERT_TRUE(File_SeekInSource(pf, e.recordAt));
  EXPECT_EQ(File_VerifyAndRepair(pf, d, uint32_t(data.size()), hash), -1);
}

// The game as the engine gets it: through a pack holding the engine
// configuration, and through the compiler store, read back byte for byte.
TEST(PackExtract, GameAsPackAndAsStoreReadsBack) {
  const std::map<std::string, std::string> game = {
      {"qvbin\\qvcfg.qbn", Noise(200, 1)}, {"qvbin\\qve.qbn", Noise(3000, 2)},
      {"qvbin\\qvt00000.qbn", Noise(9000, 3)}, {"bg\\title.png", Noise(70000, 4)},
  };
  {
    GameDir g;
    std::vector<PackEntryDesc> descs;
    bool z = false;
    // The assignment flips z before each use, so entries alternate compressed and stored in map
    // order, the first compressed.
    for (const auto& [n, b] : game) descs.push_back({n, b, z = !z});
    g.Write("data.qpf", Pack_Build(descs));
    ASSERT_EQ(BuildIndex(), 0);
    // Building the index over data.qpf sets dataPackaged to 1.
    EXPECT_EQ(g_FileLookup.dataPackaged, 1);
    for (const auto& [n, b] : game) {
      FileRef ref;
      ASSERT_EQ(File_LoadNeeded(ref, n.c_str()), 0) << n;
      EXPECT_EQ(Bytes(ref), b) << n;
      std::free(ref.data);
    }
  }
  // The GameDir scope has ended and its directory is restored. Clearing the store and the pack
  // state here means the second pass reads only through the store.
  File_StoreClear();
  Pack_Reset();
  ASSERT_TRUE(Fixture_UseStore(game));
  for (const auto& [n, b] : game) {
    FileRef ref;
    ASSERT_EQ(File_LoadNeeded(ref, n.c_str()), 0) << n;
    EXPECT_EQ(Bytes(ref), b) << n;
    std::free(ref.data);
  }
}

}  // namespace
