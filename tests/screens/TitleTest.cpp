// The title screen: layout, the words' fall and sounds, the start button and the back key.
#include <string>

#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

using engine::Vec2;

class TitleTest : public ScreensFixture {
 protected:
  const engine::Node& child(size_t i) const { return *screen()->children().at(i); }
  const engine::Node& firstWord() const { return child(1); }
  const engine::Node& secondWord() const { return child(2); }
  const engine::Node& startButton() const { return *child(3).children().at(0); }
};

struct TitleLayout {
  int screenHeight;  // of a 1080-wide device
  float winHeight;
  Vec2 wordsStart, firstLands, secondLands, startButton;
};

// The words' places are whole-pixel expressions of the window; the start button's is worked
// out in floating point, which shows on a window whose height is not a multiple of 3.
TEST_F(TitleTest, LayoutOnThreeWindowHeights) {
  const TitleLayout cases[] = {
      {1920, 960, {270, 1060}, {270, 670}, {270, 560}, {270, 320}},
      {2400, 1200, {270, 1300}, {270, 830}, {270, 720}, {270, 400}},
      {2000, 1000, {270, 1100}, {270, 696}, {270, 586}, {270, float(1000 / 3.0)}},
  };
  for (const TitleLayout& c : cases) {
    SCOPED_TRACE("1080x" + std::to_string(c.screenHeight));
    useDevice(1080, c.screenHeight);
    runTitle();
    ASSERT_EQ(win().height, c.winHeight);
    ASSERT_EQ(screen()->children().size(), 4u);

    const auto& background = child(0);
    EXPECT_EQ(pictureOf(&background), "main/main.png");
    EXPECT_EQ(background.anchorPoint(), Vec2(0, 0));
    EXPECT_EQ(background.position(), Vec2(0, 0));
    EXPECT_EQ(background.scale(), 0.85f);
    EXPECT_EQ(pictureOf(&firstWord()), "main/title.png");
    EXPECT_EQ(pictureOf(&secondWord()), "main/game.png");
    for (const engine::Node* word : {&firstWord(), &secondWord()}) {
      EXPECT_EQ(word->position(), c.wordsStart);
      EXPECT_EQ(word->anchorPoint(), Vec2(0.5f, 0.5f));
      EXPECT_EQ(word->scale(), 0.85f);
      EXPECT_EQ(word->tag(), engine::Node::kNoTag);
    }
    EXPECT_EQ(pictureOf(&startButton()), "main/start_1.png");
    // The button stands at its menu's origin, so the menu's place is the button's centre.
    EXPECT_EQ(startButton().position(), Vec2(0, 0));
    EXPECT_EQ(child(3).position(), c.startButton);

    wait(2.0);
    EXPECT_EQ(firstWord().position(), c.firstLands);
    EXPECT_EQ(secondWord().position(), c.secondLands);
  }
}

TEST_F(TitleTest, SoundsMusicAndFallsFollowTheTimeline) {
  runTitle();
  // Both title sounds and the music are heard at the build, before any frame has run.
  ASSERT_EQ(events.count("music"), 1u);
  EXPECT_EQ(events.ofType("music")[0].a, "music/backmusic.mp3");
  EXPECT_FALSE(events.ofType("music")[0].flag);
  EXPECT_EQ(events.ofType("music")[0].frame, 0);
  ASSERT_EQ(events.count("sound", "music/text.mp3"), 1u);
  EXPECT_EQ(events.ofType("sound")[0].frame, 0);
  EXPECT_FALSE(events.ofType("sound")[0].flag);

  const Vec2 start(270, 1060), firstLands(270, 670), secondLands(270, 560);
  step(59);
  EXPECT_NE(firstWord().position(), firstLands);
  EXPECT_EQ(secondWord().position(), start);
  EXPECT_EQ(events.count("sound", "music/text.mp3"), 1u);
  step(1);  // t = 1 s
  EXPECT_EQ(firstWord().position(), firstLands);
  EXPECT_EQ(secondWord().position(), start);
  EXPECT_EQ(events.count("sound", "music/text.mp3"), 2u);
  // Bounce-out: the word has already touched down once, well before the end of the fall.
  step(30);
  EXPECT_LT(secondWord().position().y, 1060);
  step(29);
  EXPECT_NE(secondWord().position(), secondLands);
  step(1);  // t = 2 s
  EXPECT_EQ(secondWord().position(), secondLands);

  wait(5.0);
  EXPECT_EQ(events.count("sound", "music/text.mp3"), 2u);
  EXPECT_EQ(events.count("music"), 1u);
  EXPECT_EQ(firstWord().position(), firstLands);
}

TEST_F(TitleTest, StartFadesToTheChoiceScreenAndStopsTheMusicAtThePress) {
  runTitle();
  step(10);  // mid-fall: the button does not wait for the words
  tapNode(startButton());
  ASSERT_EQ(events.count("sound", "music/click.wav"), 1u);
  ASSERT_EQ(events.count("music-stop"), 1u);
  EXPECT_EQ(events.ofType("music-stop")[0].frame, 10);
  step(1);
  const auto changes = events.ofType("scene");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].a, "GameScene");
  EXPECT_EQ(changes[1].b, "fade");
  EXPECT_EQ(changes[1].number, 1.0);
  EXPECT_EQ(screenName(), "GameScene");
  EXPECT_TRUE(engine::SceneManager::instance().inTransition());
  wait(1.0);
  EXPECT_FALSE(engine::SceneManager::instance().inTransition());
  EXPECT_EQ(events.count("music"), 1u);
}

TEST_F(TitleTest, BackKeyEndsTheAppEvenMidAnimation) {
  runTitle();
  step(20);
  EXPECT_FALSE(engine::SceneManager::instance().endRequested());
  keyBack();
  EXPECT_TRUE(engine::SceneManager::instance().endRequested());
  EXPECT_EQ(events.count("end"), 1u);
}

}  // namespace
}  // namespace screens_test
