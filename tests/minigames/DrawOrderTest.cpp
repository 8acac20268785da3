#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "engine/Random.h"
#include "game/minigames/BalloonScene.h"
#include "game/minigames/EggScene.h"
#include "game/minigames/Games.h"
#include "game/minigames/PlayFlow.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

// The flow alone, on no screen: only the draw order is asked of it.
class Probe : public PlayScene<uint8_t> {
 public:
  Probe() : PlayScene<uint8_t>(playFlowConfig(EggScene::kGameType)) {}
  using PlayScene::isSafe;

 protected:
  void initBG() override {}
  void placeItems() override {}
  const std::vector<int>& revealedItems() const override { return none; }
  void revealItem(int) override {}
  engine::Ref<engine::Scene> newGameScene() const override { return {}; }
  std::vector<int> none;
};

TEST(DrawOrder, IsAlwaysAPermutationWithExactlyHazardCountHazards) {
  engine::seedRandom(7);
  auto probe = engine::make<Probe>();
  for (int safe = 0; safe <= 20; ++safe) {
    for (int hazards = 0; safe + hazards <= 20; ++hazards) {
      SCOPED_TRACE(testing::Message() << safe << " safe, " << hazards << " hazards");
      probe->safeCount = safe;
      probe->hazardCount = hazards;
      probe->setRandom();
      const int n = safe + hazards;
      ASSERT_EQ(probe->drawOrder.size(), size_t(n));
      std::vector<int> sorted = probe->drawOrder;
      std::sort(sorted.begin(), sorted.end());
      std::vector<int> expected(static_cast<size_t>(n));
      std::iota(expected.begin(), expected.end(), 1);
      EXPECT_EQ(sorted, expected);
      int safeItems = 0;
      for (int i = 0; i < n; ++i) safeItems += probe->isSafe(i) ? 1 : 0;
      EXPECT_EQ(safeItems, safe);
    }
  }
}

TEST(DrawOrder, EveryOrderIsEquallyLikely) {
  // Swapping each pass with the last element makes some of the six orders of three 4/27
  // likely and others 5/27; a uniform shuffle gives each 1/6.
  engine::seedRandom(11);
  constexpr int kDraws = 60000;
  std::map<std::vector<int>, int> seen;
  std::vector<int> v(3);
  for (int i = 0; i < kDraws; ++i) {
    std::iota(v.begin(), v.end(), 1);
    fairShuffle(v.data(), 3);
    ++seen[v];
  }
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [order, count] : seen) EXPECT_NEAR(double(count) / kDraws, 1.0 / 6, 0.008);
}

TEST(DrawOrder, RandomBelowIsUniformAndInRange) {
  engine::seedRandom(3);
  for (int bound : {1, 2, 7, 20}) {
    std::vector<int> hits(static_cast<size_t>(bound));
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i) {
      int r = randomBelow(bound);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, bound);
      ++hits[size_t(r)];
    }
    for (int h : hits) EXPECT_NEAR(double(h) / kDraws, 1.0 / bound, 0.012);
  }
}

// Every game deals its draw order through the flow's shuffle: built from a known seed, its
// order is the shuffle of 1..N that the stream gives once the placement has drawn its share,
// and the balloon game's slot order is the very first shuffle.
class DealTest : public GameFixture {
 protected:
  static std::vector<int> shuffleAfter(uint64_t seed, int draws, int n) {
    engine::seedRandom(seed);
    for (int d = 0; d < draws; ++d) engine::randomInt();
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    fairShuffle(v.data(), n);
    return v;
  }
};

TEST_F(DealTest, EachGameDealsThroughTheFlowsShuffle) {
  constexpr uint64_t kSeed = 42;
  for (const GameInfo& game : allGames()) {
    SCOPED_TRACE(game.className());
    setUpEngine(1080, 1920, kSeed);
    setCounts(10, 10);
    const engine::Ref<engine::Scene> built = game.createScene();
    const engine::Layer& layer = *built->screenLayer();
    const std::vector<int> order = list(layer, "drawOrder");
    ASSERT_EQ(order.size(), 20u);
    int drawsBefore = -1;
    for (int k = 0; k < 4000 && drawsBefore < 0; ++k)
      if (shuffleAfter(kSeed, k, 20) == order) drawsBefore = k;
    EXPECT_GT(drawsBefore, 0) << "the draw order is no shuffle of the flow's after the placement";
    if (game.gameType == BalloonScene::kGameType) {
      EXPECT_EQ(list(layer, "slotOrder"), shuffleAfter(kSeed, 0, 20));
    }
  }
}

}  // namespace
}  // namespace minigames_test
