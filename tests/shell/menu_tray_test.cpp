// Command 98 and the notification-area icon, headless and without a session
// bus (the test runner switches it off): the icon's layer check, its tip,
// showing and removing, and the tray menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "menu_game.h"
#include "platform/ui/msgbox.h"
#include "platform/os/text.h"
#include "platform/ui/tray.h"
#include "shell/menu.h"

namespace {

using fx::Int;
using fx::Text;

// Names "i16/" and "i20/" so the base destructor frees both layers after every case; the session
// bus is switched off in the constructor body, after the base constructor has run.
struct TrayGame : menugame::MenuGame {
  explicit TrayGame(const std::function<void(fx::Scene&)>& body)
      : MenuGame([](fx::Game&) {}, body, {"i16/", "i20/"}) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
};

void Icon(fx::Scene& s, const std::vector<fx::Arg>& args) { s.Cmd("icon98", args); }

// Every layer goes in at order 1; the 20 x 10 size is the one that fails the icon's size check
// below.
void Layer(fx::Scene& s, const std::string& path, int64_t w, int64_t h) {
  s.Cmd("cg", {{"path", Text(path)}, {"w", Int(w)}, {"h", Int(h)}, {"order", Int(1)}});
}

// The icon is added in every case. Only the 16 x 16 layer fills layerIcon, with 16 * 16 = 256
// pixels. A 20 x 10 layer shows the size box and leaves layerIcon empty. No layer at all neither
// shows a box nor fills it.
TEST(TrayCmd, IconLayerMustBe16By16ByTable) {
  const std::string sizeBox = Text_Utf8ToSjis("ICON ERR.\r\nレイヤサイズが 16x16 ではありません。");
  struct Case {
    const char* what;
    std::vector<fx::Arg> args;
    bool box, layerIcon;
  } cases[] = {
      {"a 16 x 16 layer", {{"show", Int(1)}, {"layer", Text("i16/")}}, false, true},
      {"a 20 x 10 layer", {{"show", Int(1)}, {"layer", Text("i20/")}}, true, false},
      {"no layer", {{"show", Int(1)}}, false, false},
  };
  for (const Case& c : cases) {
    // A fresh game for each case: the last one's destructor reset g_TrayState, and this one's
    // boxes start empty.
    TrayGame g([&](fx::Scene& s) {
      Layer(s, "i16/", 16, 16);
      Layer(s, "i20/", 20, 10);
      Icon(s, c.args);
    });
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    EXPECT_EQ(g_TrayState.added, 1) << c.what;
    EXPECT_EQ(g_TrayState.layerIcon.size(), c.layerIcon ? 256u : 0u) << c.what;
    ASSERT_EQ(g.boxes.size(), c.box ? 1u : 0u) << c.what;
    if (c.box) {
      EXPECT_EQ(g.boxes[0], sizeBox) << c.what;
    }
  }
}

// A layer path that does not resolve stops the command before show or tip apply, so neither the
// icon nor the tip is set.
TEST(TrayCmd, MissingLayerEndsTheCommandFirst) {
  TrayGame g([](fx::Scene& s) {
    Icon(s, {{"show", Int(1)}, {"tip", Text("tip")}, {"layer", Text("nosuch")}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_EQ(g_TrayState.added, 0);
  EXPECT_EQ(g_TrayState.tip, "");
}

TEST(TrayCmd, RemovedIconComesBackWithTheKeptTip) {
  TrayGame g([](fx::Scene& s) {
    Icon(s, {{"show", Int(1)}, {"tip", Text("Game")}});
    s.Cmd("wait", {{"frames", Int(1)}});
    Icon(s, {{"show", Int(0)}});
    s.Cmd("wait", {{"frames", Int(1)}});
    Icon(s, {{"show", Int(1)}});
  });
  ASSERT_TRUE(g.loaded);
  // Each Run goes on to the next one-frame wait, so the three checks see the icon shown, removed
  // and shown again; the last show passes no tip, yet "Game" is back.
  g.Run();
  EXPECT_EQ(g_TrayState.added, 1);
  EXPECT_EQ(g_TrayState.tip, "Game");
  g.Run();
  EXPECT_EQ(g_TrayState.added, 0);
  g.Run();
  EXPECT_EQ(g_TrayState.added, 1);
  EXPECT_EQ(g_TrayState.tip, "Game");
}

// The tip field holds 63 bytes: a longer tip is cut whole characters short.
TEST(TrayCmd, LongTipIsCutOnACharacterBoundary) {
  std::string tip;
  // Forty "あ" are 80 Shift JIS bytes at 2 each; a cut at 63 would split the 32nd character, so 31
  // whole ones, 62 bytes, stay.
  for (int i = 0; i < 40; ++i) tip += Text_Utf8ToSjis("あ");
  TrayGame g([&](fx::Scene& s) { Icon(s, {{"tip", Text(tip)}}); });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_EQ(g_TrayState.tip, tip.substr(0, 62));
  // With single-byte characters, the cut falls exactly at 63.
  Tray_SetTip(std::string(100, 'x').c_str());
  EXPECT_EQ(g_TrayState.tip, std::string(63, 'x'));
}

TEST(TrayCmd, WithoutASessionBusTheIconIsOffQuietly) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  std::vector<uint32_t> px(kPlatTrayIconSide * kPlatTrayIconSide, 0xFF00FF00u);
  EXPECT_FALSE(PlatTray_Show(px.data(), "tip"));
  EXPECT_FALSE(PlatTray_Shown());
  PlatTray_Remove();
  // Unset rather than disabled: the second show covers the case where no address is given at all.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(PlatTray_Show(nullptr, "tip")) << "never a bus launched on demand";
  EXPECT_FALSE(PlatTray_Shown());
}

}  // namespace
