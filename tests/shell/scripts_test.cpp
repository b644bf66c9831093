// The set-up and demo scripts as a player meets them on a machine that
// lacks what they need: they say what is missing before doing anything.
// Each case runs the script with bash and a PATH of its own (fake dpkg,
// apt-get, id and sudo that record what was asked of them).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

namespace sfs = std::filesystem;

struct ScriptRun {
  int code = -1;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Scripts : public ::testing::Test {
 protected:
  void SetUp() override {
    sfs::create_directories(bin());
    // The plain tools the scripts use, from the machine.
    for (const char* tool : {"dirname", "grep", "cat"}) {
      std::string found;
      for (const char* dir : {"/usr/bin/", "/bin/"})
        if (found.empty() && sfs::exists(std::string(dir) + tool)) found = std::string(dir) + tool;
      ASSERT_FALSE(found.empty()) << tool;
      sfs::create_symlink(found, bin() + "/" + tool);
    }
  }
  std::string bin() const { return dir_.path() + "/bin"; }
  // A fake command that notes its call in calls.txt, then runs `body`.
  void Fake(const std::string& name, const std::string& body) {
    const std::string path = bin() + "/" + name;
    std::ofstream(path) << "#!/bin/bash\necho \"" << name << " $*\" >> '" << dir_.path() << "/calls.txt'\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
  }
  // Nothing installed, apt-get that succeeds.
  void Debian() {
    Fake("dpkg-query", "exit 1");
    Fake("apt-get", "exit 0");
  }
  ScriptRun RunScript(const std::string& script, const std::string& args = "") {
    const std::string cmd = "env -i PATH='" + bin() + "' /bin/bash '" TEST_SOURCE_DIR "/scripts/" + script +
                            "' " + args + " > '" + dir_.path() + "/out.txt' 2> '" + dir_.path() + "/err.txt'";
    ScriptRun r;
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(dir_.path() + "/out.txt");
    r.err = ReadAll(dir_.path() + "/err.txt");
    return r;
  }
  std::string Calls() const { return ReadAll(dir_.path() + "/calls.txt"); }
  TempDir dir_;
};

TEST_F(Scripts, SetupWithoutAptSaysWhatItNeedsBeforeListing) {
  Fake("id", "echo 0");
  ScriptRun r = RunScript("setup");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "setup: needs Debian's dpkg and apt-get (Debian 12 or a system based on it); elsewhere install "
            "the packages named in scripts/packages.txt by hand\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Scripts, SetupWithoutRootOrSudoSaysSoBeforeListing) {
  Debian();
  Fake("id", "echo 1000");
  ScriptRun r = RunScript("setup");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("packages are missing and installing them needs root or sudo"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  EXPECT_EQ(r.out, "");  // no list of packages
  EXPECT_EQ(Calls().find("apt-get"), std::string::npos) << Calls();
}

// With sudo, or as root, the missing packages are installed through
// apt-get as before.
TEST_F(Scripts, SetupInstallsThroughSudoOrAsRoot) {
  for (const char* user : {"1000", "0"}) {
    Debian();
    Fake("id", std::string("echo ") + user);
    Fake("sudo", "exec \"$@\"");
    sfs::remove(dir_.path() + "/calls.txt");
    ScriptRun r = RunScript("setup");
    EXPECT_EQ(r.code, 0) << user << ": " << r.err;
    EXPECT_EQ(r.out.rfind("setup: installing ", 0), 0u) << user << ": " << r.out;
    const std::string calls = Calls();
    EXPECT_NE(calls.find("apt-get install"), std::string::npos) << user << ": " << calls;
    EXPECT_EQ(calls.find("sudo") != std::string::npos, std::string(user) != "0") << user << ": " << calls;
  }
}

// The demo's usage, without setting anything up: the fake dpkg and
// apt-get would note a set-up.
TEST_F(Scripts, DemoHelpPrintsTheUsageAndUnknownArgumentsAreRefused) {
  struct Row {
    const char* args;
    int code;
    bool usageOnOut, usageOnErr;
  } rows[] = {
      {"--help", 0, true, false},
      {"-h", 0, true, false},
      {"--bogus", 2, false, true},
      {"--help extra", 2, false, true},
      {"run", 2, false, true},
  };
  Debian();
  Fake("id", "echo 0");
  for (const Row& r : rows) {
    ScriptRun run = RunScript("demo", r.args);
    EXPECT_EQ(run.code, r.code) << r.args << ": " << run.err;
    EXPECT_EQ(run.out.rfind("usage: scripts/demo\n", 0) == 0, r.usageOnOut) << r.args << ": " << run.out;
    EXPECT_EQ(run.err.rfind("usage: scripts/demo\n", 0) == 0, r.usageOnErr) << r.args << ": " << run.err;
    EXPECT_EQ(Calls(), "") << r.args << ": the set-up ran";
  }
}

}  // namespace
