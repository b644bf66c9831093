// Loading and running the fixture game of a GameTest.
#include "support/game_fixture.h"

#include "base/base.h"
#include "graphics/graphics.h"
#include "vm/vm.h"

namespace fx {

bool GameTest::LoadGameFiles(const Files& extra) {
  Files files = game.Build();
  for (const auto& [k, v] : extra) files[k] = v;
  // HasFailure also counts failures from earlier in the same test, not only a nonzero StartGame
  // result here.
  EXPECT_EQ(0, StartGame(files));
  return !::testing::Test::HasFailure();
}

bool GameTest::LoadGameWithCanvas(const Files& extra, int w, int h) {
  if (!LoadGameFiles(extra)) return false;
  LayerImage* r = Obj_GetImageRecord(g_TreeRoots[kTreeLayer].root);
  // A missing image record and a nonzero Img_SetSize result both give false.
  return r && Img_SetSize(r, w, h, nullptr) == 0;
}

}  // namespace fx
