#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "engine/Random.h"
#include "minigames/EggScene.h"
#include "minigames/PlayFlow.h"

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

}  // namespace
