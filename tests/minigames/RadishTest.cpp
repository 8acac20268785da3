#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/minigames/RadishScene.h"
#include "game/shared/dataSingleton.h"
#include "tests/minigames/GameFixture.h"

namespace minigames_test {
namespace {

using engine::Vec2;

constexpr int kFrontSky = 32;
constexpr int kRearSky = 39;
const PlayFlowTags& kTags = playFlowConfig(RadishScene::kGameType).tags;
const int kCurtain = kTags.curtain;
const int kAgain = kTags.again;
const int kHome = kTags.home;

class RadishTest : public GameFixture {
 protected:
  RadishScene* start(int safe, int hazards) {
    return GameFixture::start<RadishScene>(safe, hazards);
  }
  RadishScene* game() const { return dynamic_cast<RadishScene*>(scene()->screenLayer()); }
  // Play begins when the Start banner has left, 3.3 s in.
  void untilPlay() { wait(3.4); }

  engine::Node* radish(int i) const { return game()->getChildByTag(i + 2); }
  std::string pictureOf(int i) const {
    return static_cast<engine::Sprite*>(radish(i))->texture()->name();
  }
  // The one child showing this picture, or null.
  engine::Node* childShowing(const std::string& picture) const {
    for (const auto& c : game()->children()) {
      auto* s = dynamic_cast<engine::Sprite*>(c.get());
      if (s && s->texture() && s->texture()->name() == picture) return s;
    }
    return nullptr;
  }
  // The menu that holds the button with this tag, or null.
  engine::Menu* menuWith(int buttonTag) const {
    for (const auto& c : game()->children())
      if (auto* m = dynamic_cast<engine::Menu*>(c.get()); m && m->getChildByTag(buttonTag))
        return m;
    return nullptr;
  }
  bool isHazard(int i) const { return game()->drawOrder[size_t(i)] > game()->safeCount; }
  // A point that reaches radish i and no radish drawn over it.
  Vec2 pointOn(int i) const {
    Vec2 c = radish(i)->position();
    int n = int(game()->placedX.size());
    for (float dy = -100; dy <= 100; dy += 5)
      for (float dx = -50; dx <= 50; dx += 5) {
        Vec2 p(c.x + dx, c.y + dy);
        bool covered = false;
        for (int j = i + 1; j < n && !covered; ++j) {
          Vec2 o = radish(j)->position();
          covered = p.x >= o.x - 50 && p.x <= o.x + 50 && p.y >= o.y - 100 && p.y <= o.y + 100;
        }
        if (!covered) return p;
      }
    ADD_FAILURE() << "radish " << i << " is wholly covered";
    return c;
  }
  void pull(int i) {
    Vec2 p = pointOn(i);
    tap(p.x, p.y);
  }
  int firstOf(bool hazard) const {
    for (int i = 0; i < int(game()->placedX.size()); ++i)
      if (isHazard(i) == hazard) return i;
    return -1;
  }
  // The game's screen-space point of a flow button.
  Vec2 againButton() const {
    return {float(game()->winWidth / 2 - 60), float(game()->winHeight / 2 - 130)};
  }
  Vec2 homeButton() const {
    return {float(game()->winWidth / 2 + 60), float(game()->winHeight / 2 - 130)};
  }
  Vec2 backButton() const { return {float(game()->winWidth - 45), float(game()->winHeight - 45)}; }
};

TEST_F(RadishTest, TouchesBeforePlayAndAfterGameOverChangeNothing) {
  RadishScene* g = start(3, 1);
  ASSERT_EQ(g->placedX.size(), 4u);
  // Just before the Start banner has left.
  wait(3.2);
  ASSERT_EQ(g->playState, 0);
  for (int i = 0; i < 4; ++i) pull(i);
  EXPECT_TRUE(g->pulledRadishes.empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pictureOf(i), "radish/cut.png");
  EXPECT_EQ(events.count("sound", "music/right.wav") + events.count("sound", "music/wrong.wav"),
            0u);

  wait(0.2);
  ASSERT_EQ(g->playState, 1);
  const int fish = firstOf(true);
  pull(fish);
  ASSERT_EQ(g->playState, 0);
  const size_t soundsAtOver = events.count("sound");
  for (double t : {0.0, 1.0, 3.0}) {
    wait(t);
    for (int i = 0; i < 4; ++i) pull(i);
  }
  EXPECT_EQ(g->pulledRadishes, std::vector<int>{fish});
  EXPECT_EQ(g->hazardsFound, 1);
  EXPECT_EQ(events.count("sound"), soundsAtOver + 1);  // only the game-over sound
  EXPECT_EQ(events.count("sound", "music/gameover.mp3"), 1u);
}

TEST_F(RadishTest, TopmostRadishDecidesAndItsRectangleFollowsTheRise) {
  RadishScene* g = start(3, 0);
  untilPlay();
  // Laid out by hand: 1 over 0 where their rectangles meet, 2 alone to the right.
  radish(0)->setPosition(200, 560);  // hit area y 460..660
  radish(1)->setPosition(200, 340);  // hit area y 240..440, after the rise 280..480
  radish(2)->setPosition(400, 300);

  tap(600, 800);  // outside every rectangle
  tap(200, 560 + 101);
  EXPECT_TRUE(g->pulledRadishes.empty());

  tap(200 + 50, 340 - 100);  // the corner of radish 1's rectangle counts as inside
  EXPECT_EQ(g->pulledRadishes, std::vector<int>{1});
  wait(1.1);
  ASSERT_EQ(radish(1)->position(), Vec2(200, 380));
  // In radish 0's rectangle and in radish 1's risen one: the pulled radish on top takes the
  // touch, since radish 0 can be touched above it.
  tap(200, 470);
  EXPECT_EQ(g->pulledRadishes, std::vector<int>{1});
  tap(200, 600);
  EXPECT_EQ(g->pulledRadishes, (std::vector<int>{1, 0}));
  EXPECT_EQ(pictureOf(0), "radish/whole.png");
  EXPECT_EQ(events.count("sound", "music/right.wav"), 2u);
  // A pulled radish keeps its scale and place apart from the rise.
  EXPECT_FLOAT_EQ(radish(0)->scale(), 0.7f);
  EXPECT_EQ(radish(2)->position(), Vec2(400, 300));
}

TEST_F(RadishTest, TheLastFishStillAnswersInFullBeforeGameOver) {
  RadishScene* g = start(2, 1);
  untilPlay();
  const int fish = firstOf(true);
  events.clear();
  pull(fish);
  // All within the touch: the fish, the vibration, the sound, and game over.
  EXPECT_EQ(pictureOf(fish), "radish/fish.png");
  EXPECT_EQ(events.count("vibrate"), 1u);
  EXPECT_EQ(events.ofType("vibrate")[0].number, 1.0);
  EXPECT_EQ(events.count("sound", "music/wrong.wav"), 1u);
  EXPECT_EQ(g->hazardsFound, 1);
  EXPECT_EQ(g->playState, 0);
  ASSERT_NE(g->getChildByTag(kCurtain), nullptr);
  // The shake and the sky's hide run from the next frame, under the curtain.
  step(1);
  EXPECT_FALSE(g->getChildByTag(kFrontSky)->isVisible());
  EXPECT_NE(g->position(), Vec2(0, 0));
  wait(1.05);
  EXPECT_TRUE(g->getChildByTag(kFrontSky)->isVisible());
  EXPECT_EQ(g->position(), Vec2(0, 0));
  EXPECT_EQ(radish(fish)->position().y, float(g->placedY[size_t(fish)] + 40));
}

TEST_F(RadishTest, GameOverTimeline) {
  RadishScene* g = start(1, 2);
  untilPlay();
  const auto skyX = [&](int tag) { return g->getChildByTag(tag)->position().x; };
  int fishes[2], found = 0;
  for (int i = 0; i < 3 && found < 2; ++i)
    if (isHazard(i)) fishes[found++] = i;
  pull(fishes[0]);
  wait(0.5);
  pull(fishes[1]);  // within a second of the first: two shakes and two sky hides overlap
  const int over = frames;
  engine::Node* picture = childShowing("common/gameover.png");
  ASSERT_NE(picture, nullptr);
  const Vec2 centre(float(g->winWidth / 2), float(g->winHeight / 2));
  EXPECT_EQ(picture->position(), Vec2(centre.x, float(g->winHeight + 100)));
  EXPECT_FLOAT_EQ(picture->scale(), 0.8f);
  EXPECT_EQ(g->getChildByTag(kCurtain)->opacity(), 0);

  step(95);  // g + 1.58 s: still waiting above the top
  EXPECT_EQ(picture->position().y, float(g->winHeight + 100));
  EXPECT_EQ(g->position(), Vec2(0, 0));  // both shakes are over and left no offset
  step(6);                               // g + 1.68 s: falling
  EXPECT_LT(picture->position().y, float(g->winHeight + 100));
  EXPECT_EQ(menuWith(kAgain), nullptr);
  EXPECT_EQ(skyX(kFrontSky), skyX(kRearSky));  // the front sky still moves with the rear one

  // Lands, and everything of the panel happens at g + 2.6 s.
  step(154 - 101);
  EXPECT_EQ(menuWith(kAgain), nullptr);
  EXPECT_EQ(events.count("java"), 1u);  // only the build's hideAd so far
  EXPECT_EQ(events.count("sound", "music/gameover.mp3"), 0u);
  step(3);
  ASSERT_NE(menuWith(kAgain), nullptr);
  EXPECT_EQ(picture->position(), centre);
  const auto showAd = events.ofType("java").back();
  EXPECT_EQ(showAd.b, "showAd");
  const auto gameOverSound = events.ofType("sound").back();
  EXPECT_EQ(gameOverSound.a, "music/gameover.mp3");
  EXPECT_NEAR(showAd.frame - over, 156, 1);
  EXPECT_EQ(gameOverSound.frame, showAd.frame);
  engine::Menu* panel = menuWith(kAgain);
  EXPECT_EQ(panel, menuWith(kHome));
  EXPECT_EQ(panel->getChildByTag(kAgain)->position(), Vec2(centre.x - 60, centre.y - 130));
  EXPECT_EQ(panel->getChildByTag(kHome)->position(), Vec2(centre.x + 60, centre.y - 130));
  EXPECT_LT(panel->opacity(), 40);
  EXPECT_LT(g->getChildByTag(kCurtain)->opacity(), 40);

  // The front sky stops where it is; the rear one scrolls on.
  const float frontAtEnd = skyX(kFrontSky), rearAtEnd = skyX(kRearSky);
  wait(1.1);
  EXPECT_EQ(skyX(kFrontSky), frontAtEnd);
  EXPECT_LT(skyX(kRearSky), rearAtEnd - 60);
  EXPECT_EQ(g->getChildByTag(kCurtain)->opacity(), 150);
  EXPECT_EQ(panel->opacity(), 255);
}

TEST_F(RadishTest, AgainStartsTheSameCountsWithANewFieldAndHidesTheAdvertAgain) {
  RadishScene* first = start(6, 2);
  untilPlay();
  for (int i = 0; i < 8; ++i)
    if (isHazard(i)) pull(i);
  wait(2.7);
  const std::vector<int> oldX = first->placedX, oldY = first->placedY, oldOrder = first->drawOrder;
  events.clear();
  // At once, while the buttons are still fading in.
  Vec2 again = againButton();
  tap(again.x, again.y);
  EXPECT_EQ(events.count("sound", "music/click.wav"), 1u);
  ASSERT_EQ(events.count("java"), 1u);
  EXPECT_EQ(events.ofType("java")[0].b, "hideAd");
  EXPECT_FALSE(events.ofType("java")[0].flag);  // no JVM here: reported as failed
  // A second press on the screen being left does nothing.
  tap(again.x, again.y);
  Vec2 home = homeButton();
  tap(home.x, home.y);
  EXPECT_EQ(events.count("sound", "music/click.wav"), 1u);
  step(1);
  RadishScene* second = game();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->safeCount, 6);
  EXPECT_EQ(second->hazardCount, 2);
  EXPECT_EQ(second->hazardsFound, 0);
  EXPECT_EQ(second->playState, 0);
  EXPECT_TRUE(second->pulledRadishes.empty());
  EXPECT_TRUE(second->placedX != oldX || second->placedY != oldY);
  EXPECT_NE(second->drawOrder, oldOrder);
  // The Ready banner runs again: its sound half a second after the new screen came in.
  wait(0.6);
  EXPECT_EQ(events.count("sound", "music/readystart.mp3"), 1u);
  wait(3);
  EXPECT_EQ(second->playState, 1);
}

TEST_F(RadishTest, PlantingEndsAndKeepsItsSpacingOnEveryScreen) {
  struct Screen {
    int w, h;
    bool roomForAll;
  };
  const Screen screens[] = {{1080, 1920, true}, {540, 960, true},   {1440, 3200, true},
                            {1080, 600, false}, {1080, 300, false}, {1, 1, false},
                            {1080, 1, false},   {1, 1080, true}};
  for (Screen s : screens) {
    setUpEngine(s.w, s.h, uint64_t(s.w) * 7919 + uint64_t(s.h));
    for (int n = 0; n <= 20; ++n) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << ", " << n << " radishes");
      setCounts(n / 2, n - n / 2);
      auto g = RadishScene::create();
      ASSERT_TRUE(g);
      const size_t planted = g->placedX.size();
      ASSERT_EQ(g->placedY.size(), planted);
      ASSERT_LE(planted, size_t(n));
      // The draw order is dealt over the radishes planted, with the hazards kept where
      // they fit.
      EXPECT_EQ(g->drawOrder.size(), planted);
      EXPECT_EQ(g->hazardCount, std::min(n - n / 2, int(planted)));
      EXPECT_EQ(g->safeCount + g->hazardCount, int(planted));
      if (s.roomForAll) {
        EXPECT_EQ(planted, size_t(n));
      }
      EXPECT_GE(planted, std::min(size_t(n), size_t(1)));
      for (size_t i = 0; i < planted; ++i) {
        EXPECT_EQ(g->getChildByTag(int(i) + 2)->position(),
                  Vec2(float(g->placedX[i]), float(g->placedY[i])));
        for (size_t j = 0; j < i; ++j)
          EXPECT_FALSE(std::abs(g->placedX[i] - g->placedX[j]) <= 49 &&
                       std::abs(g->placedY[i] - g->placedY[j]) <= 79)
              << "radishes " << j << " and " << i;
      }
      // Stopping short means the field was full: no grid cell was left free.
      if (planted < size_t(n)) {
        const engine::Size size = win();
        const int cols = std::max(int((size.width - 80) / 15), 1);
        const int rows = std::max(int((size.height - 330) / 15), 1);
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < cols; ++c) {
            const int x = c * 15 + 50, y = r * 15 + 70;
            bool blocked = false;
            for (size_t j = 0; j < planted && !blocked; ++j)
              blocked = std::abs(x - g->placedX[j]) <= 49 && std::abs(y - g->placedY[j]) <= 79;
            EXPECT_TRUE(blocked) << "free cell " << x << "," << y;
          }
      }
    }
  }
}

TEST_F(RadishTest, BackDuringTheBannersLeavesAtOnceWithTheAdvertAndTheClick) {
  for (double at : {1.0, 2.5}) {  // Ready banner, then Start banner
    SCOPED_TRACE(testing::Message() << "back at " << at << " s");
    setUpEngine(1080, 1920);
    events.clear();
    RadishScene* g = start(3, 1);
    wait(at);
    keyBack();  // the device's back key does nothing on a game screen
    EXPECT_EQ(events.count("end"), 0u);
    events.clear();
    const Vec2 back = backButton();
    tap(back.x, back.y);
    // showAd first (no JVM here: reported as failed), then the click.
    std::vector<testing_support::Event> told;
    for (const auto& e : events.events)
      if (e.type != "log") told.push_back(e);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].type, "java");
    EXPECT_EQ(told[0].b, "showAd");
    EXPECT_FALSE(told[0].flag);
    EXPECT_EQ(told[1].type, "sound");
    EXPECT_EQ(told[1].a, "music/click.wav");
    EXPECT_EQ(g->playState, 0);
    step(1);
    ASSERT_EQ(events.count("scene"), 1u);
    EXPECT_EQ(events.ofType("scene")[0].a, "GameScene");
    EXPECT_FLOAT_EQ(float(events.ofType("scene")[0].number), 1.0f);
    EXPECT_STREQ(scene()->screenLayer()->className(), "GameScene");
  }
}

TEST_F(RadishTest, HomeAndBackAfterGameOver) {
  struct Case {
    bool home;
    size_t showAdsAfterPress;  // the game over's own, and back's second one
  };
  for (Case c : {Case{true, 1}, Case{false, 2}}) {
    SCOPED_TRACE(c.home ? "home" : "back");
    setUpEngine(1080, 1920);
    events.clear();
    RadishScene* g = start(0, 1);
    untilPlay();
    pull(0);
    wait(3);
    ASSERT_NE(menuWith(kHome), nullptr);
    const Vec2 button = c.home ? homeButton() : backButton();
    tap(button.x, button.y);
    EXPECT_EQ(events.count("sound", "music/click.wav"), 1u);
    size_t showAds = 0;
    for (const auto& e : events.ofType("java")) showAds += e.b == "showAd" ? 1 : 0;
    EXPECT_EQ(showAds, c.showAdsAfterPress);
    EXPECT_EQ(g->playState, 0);
    step(1);
    EXPECT_STREQ(scene()->screenLayer()->className(), "GameScene");
  }
}

TEST_F(RadishTest, AScreenThatGoesAwayTakesItsTouchHandlerWithIt) {
  setCounts(2, 1);
  auto& dispatcher = engine::SceneManager::instance().eventDispatcher();
  {
    auto unshown = RadishScene::create();
    ASSERT_TRUE(unshown);
    EXPECT_GT(dispatcher.listenerCount(), 0u);
  }
  EXPECT_EQ(dispatcher.listenerCount(), 0u);
  tap(270, 400);  // reaches no destroyed screen (the sanitizer build would see it)
}

}  // namespace
}  // namespace minigames_test
