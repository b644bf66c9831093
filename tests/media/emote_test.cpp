// The animated-character host against the recording library: loading, the
// player table, the pixel filter, commands 12 and 13, the state text and
// the device-reset sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "graphics/cg_op.h"
#include "media_fixture.h"

using namespace mediatest;
using Lines = std::vector<std::string>;

namespace {

const std::string kSep = "\x81\x92";  // the state text's separator

class EmoteHost : public MediaGame {
 protected:
  void SetUp() override {
    MediaGame::SetUp();
    Emote_LoadDriverFrom(FAKE_EMOTE_DIR);
    ASSERT_TRUE(Emote_Available());
    ASSERT_TRUE(fake.Open());
    Media_InstallHooks();
    ASSERT_EQ(0, Emote_InitDevice(nullptr));
    fake.Clear();
  }
  void TearDown() override {
    fake.Clear();
    MediaGame::TearDown();
  }
  // Loads a game whose script first makes the E-mote layer "ch.1".
  void LoadWithCharacter(const std::function<void(fx::Scene&)>& body) {
    fx::Scene& s = Main();
    s.Cmd("cg", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"file", fx::Text("chara.psb")}});
    body(s);
    Idle(s);
    ASSERT_TRUE(Load({{"chara.psb", std::string("PSB\0\x01\x02\x03\x04", 8)}}));
  }
  // The log lines from the first one starting with `from` on.
  Lines From(const std::string& from) {
    Lines all = fake.Lines();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind(from, 0) == 0) return Lines(all.begin() + long(i), all.end());
    return {};
  }

  FakeEmote fake;
};

TEST(EmoteLibrary, WithoutTheLibraryTheFeatureIsOffAndPsbStaysTwoByTwo) {
  Emote_UnloadLibrary();
  Emote_LoadDriverFrom("/nonexistent-folder");
  EXPECT_FALSE(Emote_Available());
  Media_InstallHooks();
  EXPECT_EQ(g_GfxHooks.psbLoader, nullptr);
  LayerImage rec;
  std::string data = "PSB";
  EXPECT_EQ(0, Load_PSB(&rec, reinterpret_cast<const uint8_t*>(data.data()), data.size(), "a.psb"));
  EXPECT_EQ(rec.width, 2u);
  EXPECT_EQ(rec.height, 2u);
  EXPECT_EQ(rec.emotePlayer, nullptr);
  EXPECT_EQ(1, Emote_InitDevice(nullptr));  // no library, no driver
  std::free(rec.pixels);
}

TEST(EmoteLibrary, ThePlayerLibraryIsUsedOnlyWhenTheProbeLoads) {
  // A folder with the player library but no probe: the feature stays off.
  std::string dir = ::testing::TempDir() + "/emote-no-probe";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + kEmotePlayerLibrary,
                             dir + "/" + kEmotePlayerLibrary,
                             std::filesystem::copy_options::overwrite_existing);
  Emote_LoadDriverFrom(dir);
  EXPECT_FALSE(Emote_Available());
  Emote_LoadDriverFrom(FAKE_EMOTE_DIR);
  EXPECT_TRUE(Emote_Available());
  Emote_UnloadLibrary();
}

TEST_F(EmoteHost, APsbLayerBecomesAPlayerFilteredAtItsLevel) {
  LoadWithCharacter([](fx::Scene&) {});
  Frames(1);
  LayerImage* rec = Layer("ch.1");
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->emotePlayer, nullptr);
  EXPECT_EQ(rec->kind, 2u);
  EXPECT_STREQ(rec->fileName, "chara.psb");
  EXPECT_EQ(g_EmoteObjects[0], rec);
  EXPECT_EQ(fake.Lines(), (Lines{"3 size=8", "119 driver=900 size=8", "205 h1"}));
  // The default level 128 leaves the pixel as it is.
  const uint8_t* px = fake.filtered();
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[2], 50);
}

TEST_F(EmoteHost, TheTableHolds128PlayersAndAFullTableMakesNoPlayer) {
  BoxLog boxes;
  std::vector<LayerImage> recs(kEmoteObjectMax + 1);
  const uint8_t data[4] = {1, 2, 3, 4};
  for (int i = 0; i < kEmoteObjectMax; ++i) ASSERT_EQ(0, Emote_CreatePlayer(&recs[size_t(i)], data, 4));
  fake.Clear();
  LayerImage& extra = recs[kEmoteObjectMax];
  EXPECT_EQ(1, Emote_CreatePlayer(&extra, data, 4));
  EXPECT_EQ(boxes.texts, (Lines{"EmotePlayer最大読込数をオーバーしました."}));
  // No player was made for it, so none is left outside the table.
  EXPECT_TRUE(fake.Lines().empty());
  EXPECT_EQ(extra.emotePlayer, nullptr);
  // Releasing one frees its slot for the next load.
  Emote_ReleaseObject(&recs[5]);
  EXPECT_EQ(recs[5].kind, 1u);
  EXPECT_EQ(g_EmoteObjects[5], nullptr);
  EXPECT_EQ(0, Emote_CreatePlayer(&extra, data, 4));
  EXPECT_EQ(g_EmoteObjects[5], &extra);
  Emote_ReleaseAll();
}

TEST_F(EmoteHost, CreationFailuresShowTheirBoxes) {
  BoxLog boxes;
  LayerImage rec;
  const uint8_t data[4] = {};
  ASSERT_EQ(0, Emote_CreatePlayer(&rec, data, 4));
  EXPECT_EQ(1, Emote_CreatePlayer(&rec, data, 4));
  LayerImage other;
  fake.failLoad(1);
  EXPECT_EQ(1, Emote_CreatePlayer(&other, data, 4));
  EXPECT_EQ(boxes.texts,
            (Lines{"EmotePlayerがすでに読み込まれています.", "EmotePlayer読み込みに失敗しました."}));
  fake.failLoad(0);
  Emote_ReleaseAll();
}

TEST_F(EmoteHost, AFailedLoadOfAPsbLayerTellsTheFileName) {
  BoxLog boxes;
  fake.failLoad(1);
  LoadWithCharacter([](fx::Scene&) {});
  Frames(1);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[1], "E-mote 読込に失敗しました. = chara.psb");
}

TEST(EmoteFilter, SaturationByTableOfCases) {
  struct Case {
    int32_t level;
    uint8_t in[4], out[4];
  } cases[] = {
      {128, {200, 100, 50, 7}, {200, 100, 50, 7}},   // unchanged
      {0, {200, 100, 50, 7}, {116, 116, 116, 7}},    // grey (m = 116)
      {64, {200, 100, 50, 7}, {158, 108, 83, 7}},    // half way to grey
      {255, {0, 0, 255, 9}, {0, 0, 255, 9}},         // pure red stays in range
      {192, {200, 100, 50, 1}, {242, 92, 17, 1}},    // k = 64: 200 + 42, 100 - 8, 50 - 33
      {255, {200, 100, 50, 1}, {254, 89, 7, 1}},     // k lowered to 83 so blue stays <= 255
  };
  for (const Case& c : cases) {
    g_EmoteSaturation = c.level;
    uint8_t px[8] = {c.in[0], c.in[1], c.in[2], c.in[3], 10, 20, 30, 40};
    Emote_SaturationFilter(px, 4);  // only the first pixel
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], c.out[i]) << "level " << c.level << " byte " << i;
    EXPECT_EQ(px[4], 10);
  }
  g_EmoteSaturation = 128;
}

TEST_F(EmoteHost, Command12RunsItsStepsInOrder) {
  game.TextVar(1010, {2}).IntVar(1011, {3});
  LoadWithCharacter([](fx::Scene& s) {
    s.Let(fx::Elem(1010, {fx::Int(0)}), fx::Text("eye"));
    s.Let(fx::Elem(1010, {fx::Int(1)}), fx::Text("mouth"));
    s.Let(fx::Elem(1011, {fx::Int(0)}), fx::Int(2));
    s.Let(fx::Elem(1011, {fx::Int(1)}), fx::Int(3));
    s.Cmd("emote", {{"path", fx::Text("ch")}, {"num", fx::Int(1)},
                    {"motion", fx::Text("walk")}, {"apply", fx::Int(2)}, {"stop", fx::Int(1)},
                    {"time", fx::Int(1000)}, {"ratio", fx::Int(50)}, {"call253", fx::Int(1)},
                    {"flag", fx::Int(5)}, {"call212", fx::Int(3)}, {"a", fx::Int(512)},
                    {"b", fx::Int(-10)}, {"c", fx::Int(128)}, {"five", fx::Int(1)},
                    {"five0", fx::Int(7)}, {"names", fx::Var(1010)}, {"values", fx::Var(1011)},
                    {"count", fx::Int(5)}, {"state", fx::Text("smile" + kSep + "1500" + kSep)}});
  });
  Frames(1);
  EXPECT_EQ(From("245"), (Lines{
                             "245 h1 walk 3",
                             "248 h1 walk 0.000 60.000",
                             "248 h1 walk 0.500 60.000",
                             "247 h1 walk",
                             "253 h1",
                             "208 h1 1",
                             "212 h1 1",
                             "214 h1 1.000",
                             "218 h1 0.000",
                             "216 h1 0.500",
                             "235 h1 7.0 1.0 1.0 1.0 1.0",
                             "233 h1 eye 2.000 60.000",
                             "233 h1 mouth 3.000 60.000",
                             "233 h1 smile 1.500 0.000",
                         }));
  LayerImage* rec = Layer("ch.1");
  ASSERT_NE(rec, nullptr);
  EXPECT_FLOAT_EQ(rec->playerValues[0], 1.0f);
  EXPECT_FLOAT_EQ(rec->playerValues[1], 0.0f);
  EXPECT_FLOAT_EQ(rec->playerValues[2], 0.5f);
  EXPECT_STREQ(rec->emoteMotion3, "walk");
  EXPECT_FALSE(g_RunFlags.quitRequested);
}

TEST_F(EmoteHost, WithoutALayerOnlyTheStepsForEveryPlayerAct) {
  LayerImage second;
  const uint8_t data[2] = {};
  LoadWithCharacter([](fx::Scene& s) {
    // Names a motion and values but no layer: nothing may reach a layer.
    s.Cmd("emote", {{"motion", fx::Text("walk")}, {"apply", fx::Int(1)}, {"flag", fx::Int(0)},
                    {"a", fx::Int(64)}, {"five", fx::Int(0)}, {"call253", fx::Int(1)}});
  });
  ASSERT_EQ(0, Emote_CreatePlayer(&second, data, 2));  // h1, then the script's layer is h2
  Frames(1);
  EXPECT_EQ(From("208"), (Lines{"208 h1 0", "208 h2 0", "214 h1 0.250", "214 h2 0.250"}));
  EXPECT_FALSE(g_RunFlags.quitRequested);
  Emote_ReleaseObject(&second);
}

TEST_F(EmoteHost, AMissingLayerEndsTheCommandQuietly) {
  LoadWithCharacter([](fx::Scene& s) {
    s.Cmd("emote", {{"path", fx::Text("nobody")}, {"flag", fx::Int(1)}});
  });
  Frames(1);
  EXPECT_TRUE(From("208").empty());
  EXPECT_FALSE(g_RunFlags.quitRequested);
}

TEST_F(EmoteHost, AnApplyStopsThePreviousMotionFirst) {
  LoadWithCharacter([](fx::Scene& s) {
    s.Cmd("emote", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"motion", fx::Text("a")},
                    {"apply", fx::Int(1)}});
    s.Cmd("emote", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"motion", fx::Text("b")},
                    {"apply", fx::Int(1)}});
  });
  Frames(1);
  EXPECT_EQ(From("245"), (Lines{"245 h1 a 1", "247 h1 a", "245 h1 b 1"}));
  EXPECT_STREQ(Layer("ch.1")->emoteMotion1, "b");
}

TEST_F(EmoteHost, Command13AnswersItsQuestions) {
  game.IntVar(1020, {4}).TextVar(1021);
  LoadWithCharacter([](fx::Scene& s) {
    auto ask = [&](const char* what, int index, bool named) {
      std::vector<fx::Arg> args = {{"path", fx::Text("ch")}, {"num", fx::Int(1)},
                                   {"target", fx::Elem(1020, {fx::Int(index)})}, {what, fx::Int(1)}};
      if (named) args.push_back({"name", fx::Text("smile")});
      s.Cmd("emotevalue", args);
    };
    ask("playing", 0, false);
    ask("motion", 1, true);
    ask("query", 2, true);
    ask("query", 3, false);
    s.Cmd("emotevalue", {{"path", fx::Text("ch")}, {"num", fx::Int(1)},
                         {"target", fx::Var(1021)}, {"timelines", fx::Int(1)}});
  });
  fake.answer(252, 1);
  fake.answer(246, 1);
  fake.answer(244, 7);
  fake.addTimeline("blink", 1.5f);
  fake.addTimeline("表情", 0.25f);
  Frames(1);
  EXPECT_EQ(Var_GetIntElement(1020, 0), 1);
  EXPECT_EQ(Var_GetIntElement(1020, 1), 1);
  EXPECT_EQ(Var_GetIntElement(1020, 2), 1);
  EXPECT_EQ(Var_GetIntElement(1020, 3), 0);  // 244 without a name is not asked
  EXPECT_EQ(Var_GetStringElement(1021, 0),
            "blink" + kSep + "1500" + kSep + Text_Utf8ToSjis("表情") + kSep + "250" + kSep);
  EXPECT_EQ(From("246"), (Lines{"246 h1 smile", "244 h1 smile", "228 h1", "229 h1 0",
                                "234 h1 blink", "229 h1 1", "234 h1 表情"}));
}

TEST_F(EmoteHost, TimelinesThatDoNotFitAreLeftOutWhole) {
  LayerImage rec;
  const uint8_t data[1] = {};
  ASSERT_EQ(0, Emote_CreatePlayer(&rec, data, 1));
  std::string longName(300, 'x');
  for (int i = 0; i < 20; ++i) fake.addTimeline((longName + std::to_string(i)).c_str(), 1.0f);
  char buf[kEmoteStateBytes];
  size_t n = Emote_ReadTimelines(&rec, buf, sizeof buf);
  EXPECT_LT(n, sizeof buf);
  EXPECT_EQ(n, std::strlen(buf));
  // Every pair is whole: the text ends with a separator after a value.
  ASSERT_GE(n, 2u);
  EXPECT_EQ(std::string(buf + n - 2, 2), kSep);
  Emote_ReleaseObject(&rec);
}

TEST_F(EmoteHost, LongMotionNamesAreCutToTheirBuffer) {
  LayerImage rec;
  const uint8_t data[1] = {};
  ASSERT_EQ(0, Emote_CreatePlayer(&rec, data, 1));
  std::string name(2000, 'm');
  Emote_ApplyMotion(&rec, name.c_str());
  ASSERT_NE(rec.emoteMotion1, nullptr);
  EXPECT_EQ(std::strlen(rec.emoteMotion1), kEmoteNameBytes - 1);
  Emote_DropLayer(&rec);
}

TEST_F(EmoteHost, ADeviceResetRestoresVariablesAndMotions) {
  LoadWithCharacter([](fx::Scene& s) {
    s.Cmd("emote", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"motion", fx::Text("idle")},
                    {"apply", fx::Int(1)}});
    s.Cmd("emote", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"motion", fx::Text("wave")},
                    {"apply", fx::Int(2)}, {"ratio", fx::Int(25)}});
  });
  Frames(1);
  LayerImage* rec = Layer("ch.1");
  ASSERT_NE(rec, nullptr);
  fake.Clear();
  fake.answer(246, 1);  // both motions still known to the player
  fake.addTimeline("smile", 0.5f);
  Emote_SaveStates();
  Emote_ReleaseForReset();
  EXPECT_EQ(rec->emotePlayer, nullptr);
  EXPECT_EQ(g_EmoteEntry.driver, nullptr);
  ASSERT_EQ(0, Emote_InitDevice(nullptr));
  ASSERT_EQ(0, Img_LoadFile(rec, rec->fileName));  // the renderer's reload
  Emote_RestoreAll();
  EXPECT_EQ(rec->emoteState, nullptr);
  EXPECT_EQ(fake.Lines(), (Lines{
                              "228 h1", "229 h1 0", "234 h1 smile",  // save
                              "246 h1 idle", "246 h1 wave",
                              "202 h1", "102 driver=900",             // release
                              "2 device=0",                           // new driver
                              "3 size=8", "119 driver=900 size=8", "205 h1",  // reload
                              "233 h1 smile 0.500 0.000",             // restore
                              "247 h1 idle", "245 h1 idle 1",
                              "251 h1 wave 0.000",
                              "245 h1 wave 3", "248 h1 wave 0.000 0.000", "248 h1 wave 0.250 0.000",
                          }));
  EXPECT_STREQ(rec->emoteMotion3, "wave");
  EXPECT_FLOAT_EQ(rec->emoteRatio3, 0.25f);
}

TEST_F(EmoteHost, DeletingTheLayerReleasesItsPlayer) {
  LoadWithCharacter([](fx::Scene& s) {
    s.Cmd("emote", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"motion", fx::Text("idle")},
                    {"apply", fx::Int(1)}});
    s.Cmd("cgdel", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}});
  });
  Frames(1);
  EXPECT_EQ(g_EmoteObjects[0], nullptr);
  Lines tail = From("202");
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail[0], "202 h1");
}

}  // namespace

namespace {

TEST_F(EmoteHost, APlayerMovedToAnotherLayerIsReleasedWithThatLayer) {
  LayerImage a, b;
  const uint8_t data[1] = {};
  ASSERT_EQ(0, Emote_CreatePlayer(&a, data, 1));
  Emote_ApplyMotion(&a, "idle");
  // What the layer effects do when they move a picture with its player.
  b.emotePlayer = a.emotePlayer;
  b.kind = 2;
  a.emotePlayer = nullptr;
  a.kind = 0;
  ASSERT_NE(g_GfxHooks.cgOpHooks.moveEmote, nullptr);
  g_GfxHooks.cgOpHooks.moveEmote(&a, &b);
  EXPECT_EQ(g_EmoteObjects[0], &b);
  EXPECT_STREQ(b.emoteMotion1, "idle");
  EXPECT_EQ(a.emoteMotion1, nullptr);
  fake.Clear();
  Emote_DropLayer(&a);
  EXPECT_TRUE(fake.Lines().empty());
  Emote_DropLayer(&b);
  EXPECT_EQ(fake.Lines(), (Lines{"202 h1"}));
  EXPECT_EQ(g_EmoteObjects[0], nullptr);
}

}  // namespace

namespace {

// Rows of commands 12 and 13 on the character layer "ch.1", each with the
// library's log from its first line starting with `from`: the freeing of
// slot 8 = 0, the ends of blend motions, and the motion question without a
// name.
struct CallCase {
  const char* name;
  std::vector<std::pair<const char*, std::vector<fx::Arg>>> cmds;  // layer args added
  const char* from;
  Lines want;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class EmoteCalls : public EmoteHost, public ::testing::WithParamInterface<CallCase> {};

TEST_P(EmoteCalls, ReachTheLibraryInOrder) {
  const CallCase& c = GetParam();
  game.IntVar(1020, {2});
  LoadWithCharacter([&](fx::Scene& s) {
    for (const auto& cmd : c.cmds) {
      std::vector<fx::Arg> args = {{"path", fx::Text("ch")}, {"num", fx::Int(1)}};
      args.insert(args.end(), cmd.second.begin(), cmd.second.end());
      s.Cmd(cmd.first, args);
    }
  });
  Frames(1);
  EXPECT_EQ(From(c.from), c.want);
  EXPECT_FALSE(g_RunFlags.quitRequested);
}

fx::Arg A(const char* name, int64_t v) { return {name, fx::Int(v)}; }
fx::Arg Motion(const char* name) { return {"motion", fx::Text(name)}; }

INSTANTIATE_TEST_SUITE_P(
    Rows, EmoteCalls,
    ::testing::Values(
        // Slot 8 = 0 frees the player's data through entry 236 (the layer
        // keeps its handle).
        CallCase{"FiveZeroFreesThePlayer", {{"emote", {A("five", 0)}}}, "236", {"236 h1"}},
        CallCase{"FiveZeroAfterAFlag", {{"emote", {A("flag", 1), A("five", 0)}}}, "208",
                 {"208 h1 1", "236 h1"}},
        // A second blend motion first ends the one still playing, at once,
        // before the new one starts.
        CallCase{"ASecondBlendEndsTheFirst",
                 {{"emote", {Motion("a"), A("apply", 2), A("time", 500)}},
                  {"emote", {Motion("b"), A("apply", 2), A("ratio", 40)}}},
                 "245",
                 {"245 h1 a 3", "248 h1 a 0.000 30.000", "248 h1 a 1.000 30.000",
                  "251 h1 a 0.000", "245 h1 b 3", "248 h1 b 0.000 0.000",
                  "248 h1 b 0.400 0.000"}},
        // A blend motion after a stopped one starts without a stop.
        CallCase{"ABlendAfterAStopStartsAtOnce",
                 {{"emote", {Motion("a"), A("apply", 2)}},
                  {"emote", {Motion("a"), A("stop", 2)}},
                  {"emote", {Motion("b"), A("apply", 2)}}},
                 "251",
                 {"251 h1 a 0.000", "245 h1 b 3", "248 h1 b 0.000 0.000",
                  "248 h1 b 1.000 0.000"}},
        // Slot 17 = 2 stops over the time of slot 18 (entry 251), 1 at once
        // (entry 247).
        CallCase{"StopTwoIsTimed",
                 {{"emote", {Motion("a"), A("apply", 2)}},
                  {"emote", {Motion("a"), A("stop", 2), A("time", 250)}}},
                 "248 h1 a 1.000",
                 {"248 h1 a 1.000 0.000", "251 h1 a 15.000"}},
        CallCase{"StopOneIsAtOnce",
                 {{"emote", {Motion("a"), A("apply", 1)}},
                  {"emote", {Motion("a"), A("stop", 1), A("time", 250)}}},
                 "245",
                 {"245 h1 a 1", "247 h1 a"}},
        // Command 13 slot 5 without a name asks about any motion: "".
        CallCase{"MotionQueryWithoutANameAsksAboutAny",
                 {{"emotevalue", {{"target", fx::Elem(1020, {fx::Int(0)})}, A("motion", 1)}}},
                 "246",
                 {"246 h1 "}},
        CallCase{"MotionQueryWithAName",
                 {{"emotevalue",
                   {{"target", fx::Elem(1020, {fx::Int(0)})}, A("motion", 1),
                    {"name", fx::Text("wave")}}}},
                 "246",
                 {"246 h1 wave"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The layer's GPU level (command 1 slot 27) is the saturation the pixel
// filter gets while the player's file loads.
struct LevelCase {
  int level;
  uint8_t b, g, r;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level " << c.level; }

class EmoteLevel : public EmoteHost, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(EmoteLevel, ReachesTheFilterAtLoad) {
  const LevelCase& c = GetParam();
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("ch")}, {"num", fx::Int(1)}, {"glevel", fx::Int(c.level)},
               {"file", fx::Text("chara.psb")}});
  Idle(s);
  ASSERT_TRUE(Load({{"chara.psb", std::string("PSB\0\x01\x02\x03\x04", 8)}}));
  Frames(1);
  ASSERT_NE(Layer("ch.1"), nullptr);
  ASSERT_EQ(From("3 "), (Lines{"3 size=8", "119 driver=900 size=8", "205 h1"}));
  const uint8_t* px = fake.filtered();  // B 200, G 100, R 50 before the filter
  EXPECT_EQ(px[0], c.b);
  EXPECT_EQ(px[1], c.g);
  EXPECT_EQ(px[2], c.r);
  EXPECT_EQ(px[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Levels, EmoteLevel,
                         ::testing::Values(LevelCase{0, 116, 116, 116}, LevelCase{64, 158, 108, 83},
                                           LevelCase{128, 200, 100, 50},
                                           LevelCase{192, 242, 92, 17}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level);
                         });

// A copy of the stand-in library in a folder of its own, beside the probe,
// with the exported name of entry `ordinal` spoiled ("emote_236" becomes
// "emote_23x"), so the copy lacks that entry and has every other; 0 spoils
// nothing.
std::string LibraryLacking(int ordinal) {
  const std::string dir = ::testing::TempDir() + "/emote-lacking-" + std::to_string(ordinal);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + kEmoteProbeLibrary,
                             dir + "/" + kEmoteProbeLibrary,
                             std::filesystem::copy_options::overwrite_existing);
  std::ifstream in(std::string(FAKE_EMOTE_DIR) + "/" + kEmotePlayerLibrary, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string symbol = std::string(kEmoteSymbolPrefix) + std::to_string(ordinal);
  const std::string needle = symbol + '\0';
  int spoiled = 0;
  for (size_t at = bytes.find(needle); ordinal && at != std::string::npos;
       at = bytes.find(needle, at + 1)) {
    bytes[at + symbol.size() - 1] = 'x';
    ++spoiled;
  }
  EXPECT_EQ(ordinal != 0, spoiled > 0) << symbol;
  std::ofstream(dir + "/" + kEmotePlayerLibrary, std::ios::binary) << bytes;
  return dir;
}

// The host never calls through a missing entry: a library lacking any of
// the entries it calls is not used and the feature stays off.
TEST(EmoteLibrary, ALibraryLackingAnEntryTheHostCallsIsRefused) {
  const int called[] = {2,   3,   102, 119, 121, 202, 205, 208, 212, 214, 216,
                        218, 220, 222, 224, 226, 228, 229, 233, 234, 235, 236,
                        244, 245, 246, 247, 248, 251, 252, 253, 254, 255, 256};
  for (int n : called) {
    Emote_LoadDriverFrom(LibraryLacking(n));
    EXPECT_FALSE(Emote_Available()) << "lacking entry " << n;
    EXPECT_EQ(g_EmoteEntry.module, nullptr) << "lacking entry " << n;
    for (int e = 0; e <= kEmoteEntryMaxOrdinal; ++e)
      ASSERT_EQ(g_EmoteEntry.entry[e], nullptr) << "lacking " << n << ", entry " << e << " kept";
  }
  // An entry the host never calls may be missing (the stand-in has no
  // entry 1 or 101): the same copy with every entry is used.
  Emote_LoadDriverFrom(LibraryLacking(0));
  EXPECT_TRUE(Emote_Available());
  Emote_UnloadLibrary();
}

}  // namespace
