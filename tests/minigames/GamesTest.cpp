#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "game/minigames/BalloonScene.h"
#include "game/minigames/DogScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/RadishScene.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

// The one table of the games, held to what lies outside it: the games' own numbers
// (1 eggs, 2 radishes, 3 dog, 4 balloons, which is also the order of the choice screen's
// buttons), each row's factory building the screen its row names, and no tag of the flow's
// nodes equal to the tag of an item, which the games find by tag among the same children.
class GamesTable : public GameFixture {};

TEST_F(GamesTable, EachNumberBuildsItsOwnScreenAndNoFlowTagMeetsAnItem) {
  const std::pair<int, std::string> kNumbers[] = {
      {1, "EggScene"}, {2, "RadishScene"}, {3, "DogScene"}, {4, "BalloonScene"}};
  ASSERT_EQ(allGames().size(), 4u);
  for (size_t i = 0; i < allGames().size(); ++i) {
    const auto& [number, screen] = kNumbers[i];
    SCOPED_TRACE(screen);
    const GameInfo& g = allGames()[i];
    EXPECT_EQ(g.gameType, number);
    ASSERT_EQ(gameOfType(number), &g);
    EXPECT_EQ(g.className(), screen);
    EXPECT_EQ(gameNamed(screen.c_str()), &g);
    setCounts(1, 1);
    const engine::Ref<engine::Scene> built = g.createScene();
    ASSERT_NE(built->screenLayer(), nullptr);
    EXPECT_EQ(std::string(built->screenLayer()->className()), screen) << "the row's factory";
    const PlayFlowTags& t = g.flow.tags;
    for (int tag : {t.ready, t.start, t.curtain, g.dartTag}) {
      EXPECT_FALSE(tag >= g.flow.firstItemTag && tag < g.flow.firstItemTag + 20)
          << "tag " << tag << " is also an item's";
    }
    EXPECT_EQ(std::set<int>({t.back, t.again, t.home}).size(), 3u) << "the buttons share a tag";
  }
  EXPECT_EQ(EggScene::kGameType, 1);
  EXPECT_EQ(RadishScene::kGameType, 2);
  EXPECT_EQ(DogScene::kGameType, 3);
  EXPECT_EQ(BalloonScene::kGameType, 4);
  EXPECT_EQ(gameOfType(0), nullptr);
  EXPECT_EQ(gameOfType(5), nullptr);
  EXPECT_EQ(gameNamed("GameScene"), nullptr);
}

}  // namespace
}  // namespace minigames_test
