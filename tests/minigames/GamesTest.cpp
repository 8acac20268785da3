#include <gtest/gtest.h>

#include <set>
#include <string>

#include "minigames/Games.h"

namespace minigames_test {
namespace {

// The one table of the games: each game number once and in order (the order of the choice
// screen's buttons), each screen found by its class name, and no tag of the flow's nodes
// equal to the tag of an item, which the games find by tag among the same children.
TEST(GamesTable, EachGameOnceAndNoFlowTagMeetsAnItem) {
  ASSERT_EQ(allGames().size(), 4u);
  std::set<std::string> names;
  for (size_t i = 0; i < allGames().size(); ++i) {
    const GameInfo& g = allGames()[i];
    SCOPED_TRACE(g.className());
    EXPECT_EQ(g.gameType, int(i) + 1);
    EXPECT_EQ(gameOfType(g.gameType), &g);
    EXPECT_EQ(gameNamed(g.className()), &g);
    names.insert(g.className());
    const PlayFlowTags& t = g.flow.tags;
    for (int tag : {t.ready, t.start, t.curtain, g.dartTag}) {
      EXPECT_FALSE(tag >= g.flow.firstItemTag && tag < g.flow.firstItemTag + 20)
          << "tag " << tag << " is also an item's";
    }
    EXPECT_EQ(std::set<int>({t.back, t.again, t.home}).size(), 3u) << "the buttons share a tag";
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(gameOfType(0), nullptr);
  EXPECT_EQ(gameNamed("GameScene"), nullptr);
}

}  // namespace
}  // namespace minigames_test
