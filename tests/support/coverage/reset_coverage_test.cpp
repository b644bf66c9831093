// The tests' reset covers the engine's state: every mutable global that the
// engine library defines is copied back by support/fresh_state.cpp, or is on
// the commented list of coverage/state_not_kept.h (filled once, a lock, or
// owned by a release function the reset calls). A global added to the engine
// and to neither would carry one case's value into the next case of a
// program run as one process.
//
// The globals are read from the built library's symbol table (objdump -t):
// objects in .bss, .data and their thread-local kin, not the read-only
// .rodata and .data.rel.ro. Function-local statics (caches built on first
// use) and file-local state in anonymous namespaces, which no reset can
// name from outside, are left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "coverage/state_not_kept.h"
#include "files/save.h"
#include "graphics/layer/layer_image.h"
#include "platform/os/threads.h"
#include "support/fresh_state.h"
#include "vm/cmd.h"
#include "vm/vm_internal.h"

namespace {

// A symbol table line: "<addr> <flags> <section>\t<size> <name>". The
// name of a global the check looks at, or "" for anything else.
std::string MutableGlobal(const std::string& line) {
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || line.size() < 26) return "";
  std::istringstream head(line.substr(0, tab));
  std::string addr, word, section;
  head >> addr;
  bool object = false;
  while (head >> word) {
    if (word == "O") object = true;
    section = word;
  }
  if (!object) return "";
  auto starts = [](const std::string& s, const char* p) { return s.rfind(p, 0) == 0; };
  const bool writable = starts(section, ".bss") || starts(section, ".data") || starts(section, ".tbss") ||
                        starts(section, ".tdata");
  if (!writable || starts(section, ".data.rel.ro")) return "";
  const size_t space = line.find(' ', tab + 1);
  if (space == std::string::npos) return "";
  std::string name = line.substr(space + 1);
  if (starts(name, ".hidden ")) name.erase(0, 8);  // visibility, when not the default
  for (size_t at; (at = name.find("[abi:cxx11]")) != std::string::npos;) name.erase(at, 11);
  for (const char* skip : {"guard variable", "DW.ref.", "typeinfo", "vtable", "VTT", "construction vtable",
                           "std::", "__gnu", "(anonymous namespace)::"})
    if (starts(name, skip)) return "";
  if (name.find(")::") != std::string::npos) return "";  // a function's own static
  // Names the compiler or a sanitizer makes beside the engine's own: no C++
  // name holds a dot (`__odr_asan.g_X`, `x.constprop.0`), and names that start
  // with two underscores belong to the implementation.
  if (name.find('.') != std::string::npos || starts(name, "__")) return "";
  return name;
}

// name -> object file, of every mutable global the engine library defines.
std::map<std::string, std::string> EngineGlobals() {
  std::map<std::string, std::string> out;
  const std::string cmd = std::string("'") + OBJDUMP + "' -t -C '" + ENGINE_ARCHIVE + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  std::string object;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p.get())) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // "<archive>(<object>):\tfile format ..." (llvm) or "<object>:     file format ..." (binutils)
    const size_t fmt = line.find("file format");
    const size_t colon = fmt == std::string::npos ? fmt : line.rfind(':', fmt);
    if (colon != std::string::npos) {
      object = line.substr(0, colon);
      continue;
    }
    std::string name = MutableGlobal(line);
    if (!name.empty()) out.emplace(name, object);
  }
  return out;
}

// The globals the reset copies back, by the Keep lines of fresh_state.cpp:
// Keep(g_X) puts back the whole of g_X; Keep(g_X.y) only that field, so the
// rest of g_X needs its reason on the list as well.
struct KeptSets {
  std::set<std::string> whole, partly;
};

KeptSets KeptIn(const std::string& source) {
  KeptSets kept;
  static const std::regex keep(R"(\n\s*Keep\((\w+)(\.?))");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), keep); it != std::sregex_iterator(); ++it)
    ((*it)[2].length() ? kept.partly : kept.whole).insert((*it)[1]);
  return kept;
}

KeptSets KeptNames() {
  std::ifstream in(FRESH_STATE_SOURCE);
  std::stringstream text;
  text << in.rdbuf();
  return KeptIn(text.str());
}

TEST(ResetCoverage, EveryMutableGlobalIsKeptOrListed) {
  const auto globals = EngineGlobals();
  const auto kept = KeptNames();
  // Sanity: the symbol table was read and the list parsed. The reset keeps
  // most state a struct at a time, one per lifetime and concern, so a few
  // dozen Keep lines cover it.
  ASSERT_GT(globals.size(), 100u) << "objdump read nothing from " << ENGINE_ARCHIVE;
  ASSERT_GE(kept.whole.size(), 10u) << "no Keep lines in " << FRESH_STATE_SOURCE;
  std::set<std::string_view> listed;
  for (const coverage::NotKept& n : coverage::kNotKept) listed.insert(n.name);
  for (const auto& [name, object] : globals) {
    if (kept.partly.count(name)) {
      EXPECT_TRUE(listed.count(name))
          << name << " (" << object << ") is put back only field by field: Keep it whole in "
          << "tests/support/fresh_state.cpp, or list it with the reason the rest need not come back in "
          << "tests/support/coverage/state_not_kept.h";
      continue;
    }
    EXPECT_TRUE(kept.whole.count(name) || listed.count(name))
        << name << " (" << object << ") is engine state that the tests' reset does not put back: Keep it in "
        << "tests/support/fresh_state.cpp, or list it with its reason in tests/support/coverage/state_not_kept.h";
  }
}

TEST(ResetCoverage, TheListNamesOnlyGlobalsTheEngineDefines) {
  const auto globals = EngineGlobals();
  const auto kept = KeptNames();
  ASSERT_FALSE(globals.empty());
  std::set<std::string_view> seen;
  for (const coverage::NotKept& n : coverage::kNotKept) {
    EXPECT_TRUE(globals.count(std::string(n.name))) << n.name << " is listed but no longer defined";
    EXPECT_FALSE(kept.whole.count(std::string(n.name))) << n.name << " is both kept and listed";
    EXPECT_TRUE(seen.insert(n.name).second) << n.name << " is listed twice";
    EXPECT_FALSE(n.why.empty()) << n.name << " has no reason";
  }
  for (const auto* set : {&kept.whole, &kept.partly})
    for (const std::string& k : *set) EXPECT_TRUE(globals.count(k)) << k << " is kept but not a global of the engine";
}

// The parser over lines as objdump writes them.
TEST(ResetCoverage, ReadsOnlyWritableObjects) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"0000000000000000 g     O .bss.g_Quit\t0000000000000004 g_Quit", "g_Quit"},
      {"0000000000000000 g     O .data.g_Rate\t0000000000000004 g_Rate", "g_Rate"},
      {"0000000000000000 g     O .tbss.g_Tls\t0000000000000004 g_Tls", "g_Tls"},
      {"0000000000000000 g     O .bss._ZN2ns1xE\t0000000000000004 ns::x", "ns::x"},
      {"0000000000000000 g     O .bss.g_Dir\t0000000000000020 g_Dir[abi:cxx11]", "g_Dir"},
      {"0000000000000000 l     O .bss._ZL1s\t0000000000000004 s", "s"},
      {"0000000000000000 g     O .rodata.kTable\t0000000000000100 kTable", ""},
      {"0000000000000000 g     O .data.rel.ro.kRows\t0000000000000100 kRows", ""},
      {"0000000000000000 g     F .text.Foo\t0000000000000010 Foo()", ""},
      {"0000000000000000 l     O .bss._ZZ3FoovE1c\t0000000000000004 Foo()::c", ""},
      {"0000000000000000 l     O .bss._ZN12_GLOBAL__N_11gE\t0000000000000004 (anonymous namespace)::g", ""},
      {"0000000000000000 u     O .bss._ZGVZ3FoovE1c\t0000000000000008 guard variable for Foo()::c", ""},
      {"0000000000000000  w    O .data.DW.ref.x\t0000000000000008 .hidden DW.ref.__gxx_personality_v0", ""},
      {"0000000000000000 g     O .bss.g_Hid\t0000000000000004 .hidden g_Hid", "g_Hid"},
      {"0000000000000000 g     O .bss.__odr_asan.g_Ui\t0000000000000001 __odr_asan.g_Ui", ""},
      {"0000000000000000 l     O .data\t0000000000000040 ___asan_gen_.12", ""},
      {"0000000000000000 l     O .bss\t0000000000000008 __sancov_gen_.3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MutableGlobal(c.line), c.name) << c.line;
}

// The Keep lines as the reset writes them: a global whole, a field of one,
// a trailing comment; a call that only mentions a name is no Keep line.
TEST(ResetCoverage, ReadsWholeAndFieldKeeps) {
  const KeptSets kept = KeptIn(
      "\n  Keep(g_Run);"
      "\n  Keep(g_Device.capsChecked);"
      "\n  Keep(g_Flags);  // written while a game runs"
      "\n  Restorers().push_back(Keep);"
      "\n  KeepAll(g_Other);");
  EXPECT_EQ(kept.whole, (std::set<std::string>{"g_Run", "g_Flags"}));
  EXPECT_EQ(kept.partly, (std::set<std::string>{"g_Device"}));
}

// Values a case changes come back before the next case.
TEST(FreshState, PutsBackTheSaveBuffersAndHooks) {
  ASSERT_EQ(0, Save_AppendItem(3, kSaveItemVar, 1, reinterpret_cast<const uint8_t*>("abcd"), 4));
  ASSERT_NE(0u, g_SaveBuffers[3].size);
  const PlatThreadStartFn start = g_PlatThreadStart;
  const uint32_t count = g_SysVarCountValue;
  g_PlatThreadStart = nullptr;
  g_SysVarCountValue = count + 7;
  g_GfxRun.lastImageLoadTime += 5;
  const uint8_t flag9 = g_CmdFlags[9];
  g_CmdFlags[9] = uint8_t(!flag9);  // what command 15 does while a game runs
  Fixture_FreshEngineState();
  EXPECT_EQ(nullptr, g_SaveBuffers[3].data);
  EXPECT_EQ(0u, g_SaveBuffers[3].size);
  EXPECT_EQ(start, g_PlatThreadStart);
  EXPECT_EQ(count, g_SysVarCountValue);
  EXPECT_EQ(0u, g_GfxRun.lastImageLoadTime);
  EXPECT_EQ(flag9, g_CmdFlags[9]);
}

}  // namespace
