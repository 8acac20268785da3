// The game choice screen: the grid, a choice (overlay, locked buttons, the panel's zoom) and
// the back key.
#include <string>

#include "engine/Actions.h"
#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

using engine::Vec2;

class ChoiceTest : public ScreensFixture {};

// Expected places on the window, in its own units. From the lower to the taller window the columns
// stay at 155 and 385, while the upper row moves from 596 to 776 and the lower from 262 to 322, so
// the gap between rows grows from 334 to 454.
struct ChoiceLayout {
  int screenHeight;
  float centreY;
  Vec2 egg, radish, dog, balloon;
};

TEST_F(ChoiceTest, GridOnTwoWindowHeights) {
  const ChoiceLayout cases[] = {
      {1920, 480, {155, 596}, {385, 596}, {155, 262}, {385, 262}},
      {2400, 600, {155, 776}, {385, 776}, {155, 322}, {385, 322}},
  };
  const char* pictures[] = {"game/egg_1.png", "game/radish_1.png", "game/dog_1.png",
                            "game/balloon_1.png"};
  for (const ChoiceLayout& c : cases) {
    SCOPED_TRACE("1080x" + std::to_string(c.screenHeight));
    // The device comes first, because runChoice copies the current window size into the shared
    // record and the screen is laid out from it.
    useDevice(1080, c.screenHeight);
    runChoice();
    ASSERT_EQ(screen()->children().size(), 2u);
    const engine::Node& background = *screen()->children()[0];
    EXPECT_EQ(pictureOf(&background), "game/background.png");
    EXPECT_EQ(background.position(), Vec2(270, c.centreY));
    EXPECT_EQ(background.scale(), 0.87f);

    const engine::Menu* menu = gameMenu();
    ASSERT_EQ(screen()->children()[1].get(), menu);
    EXPECT_EQ(menu->position(), Vec2(0, 0));
    EXPECT_EQ(menu->anchorPoint(), Vec2(0, 0));
    ASSERT_EQ(menu->children().size(), 4u);
    const Vec2 places[] = {c.egg, c.radish, c.dog, c.balloon};
    // The tag doubles as the index into the menu's children, the places and the pictures, so the
    // order of all three has to stay egg, radish, dog, balloon.
    for (int tag = 0; tag < 4; ++tag) {
      const engine::Node& b = *menu->children()[size_t(tag)];
      EXPECT_EQ(b.tag(), tag);
      // Places are compared on the window and not inside the menu, so a shifted menu would be
      // noticed too.
      EXPECT_EQ(worldOf(b), places[tag]) << "button " << tag;
      EXPECT_EQ(b.scale(), 0.8f);
      EXPECT_EQ(pictureOf(&b), pictures[tag]);
    }
  }
}

TEST_F(ChoiceTest, BuildingRetiresEveryListenerOfTheScreenLeft) {
  // This listener plays the part of one left by an earlier screen. It has to be added before
  // runChoice, since building the new screen is what must remove it.
  auto stray = engine::TouchListener::create();
  stray->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
  engine::SceneManager::instance().eventDispatcher().addTouchListener(stray, 1);
  runChoice();
  EXPECT_FALSE(engine::SceneManager::instance().eventDispatcher().hasListener(stray.get()));
  // What is left: the game menu and the screen's key handler.
  EXPECT_EQ(engine::SceneManager::instance().eventDispatcher().listenerCount(), 2u);
}

// The recorded game type is the button's tag plus one: tag 0 gives 1 and tag 3 gives 4.
struct Choice {
  int tag;
  int gameType;
  const char* panelBackground;
};

TEST_F(ChoiceTest, AChoiceRecordsTheGameDimsLocksAndBringsInThePanel) {
  const Choice cases[] = {
      {0, 1, "number/background.png"},
      {1, 2, "number/background_2.png"},
      {2, 3, "number/background_3.png"},
      {3, 4, "number/background_4.png"},
  };
  for (const Choice& c : cases) {
    SCOPED_TRACE("game button " + std::to_string(c.tag));
    useDevice(1080, 1920);
    runChoice();
    // Zero is no game's type, so the value checked below can only come from the tap.
    shared().gameType = 0;
    tapNode(*gameButton(c.tag));

    EXPECT_EQ(shared().gameType, c.gameType);
    EXPECT_EQ(events.count("sound", "music/click.wav"), 1u);
    // The background and menu were there already; the tap adds the overlay third and the panel
    // fourth, so the panel is drawn over the overlay. No frame has run yet, which is why its scale
    // still reads the starting 0.3.
    ASSERT_EQ(screen()->children().size(), 4u);
    const engine::Node& overlay = *screen()->children()[2];
    EXPECT_EQ(pictureOf(&overlay), "common/stop.png");
    EXPECT_EQ(overlay.position(), Vec2(270, 480));
    EXPECT_EQ(overlay.opacity(), 150);
    EXPECT_EQ(overlay.scale(), 1.0f);
    ASSERT_EQ(screen()->children()[3].get(), panel());
    EXPECT_EQ(pictureOf(panel()->children()[0].get()), c.panelBackground);
    EXPECT_EQ(panel()->scale(), 0.3f);

    // The lock is on the menu as a whole, so one flag stops all four buttons.
    EXPECT_FALSE(gameMenu()->isEnabled());
  }
}

TEST_F(ChoiceTest, LockedGameButtonsKeepTheirPicturesAndIgnoreTouches) {
  runChoice();
  const std::string normal[] = {"game/egg_1.png", "game/radish_1.png", "game/dog_1.png",
                                "game/balloon_1.png"};
  tapNode(*gameButton(1));
  wait(1.0);
  // Counted once the zoom has settled, so that a second overlay or panel added by the taps below
  // would show as a difference.
  const size_t children = screen()->children().size();
  for (int tag = 0; tag < 4; ++tag) EXPECT_EQ(pictureOf(gameButton(tag)), normal[tag]);
  // The balloon and radish cards stand clear of the panel's buttons: nothing else can take
  // these touches.
  tapNode(*gameButton(3));
  // Tapping the chosen card again would record 2 once more, so the type alone could not reveal it.
  // The click and child counts do.
  tapNode(*gameButton(1));
  EXPECT_EQ(shared().gameType, 2);
  EXPECT_EQ(events.count("sound", "music/click.wav"), 1u);
  EXPECT_EQ(screen()->children().size(), children);
}

TEST_F(ChoiceTest, PanelZoomsElasticallyFromPointThreeToOnePointOhFive) {
  runChoice();
  tapNode(*gameButton(0));
  GameLayer* p = panel();
  float largest = 0;
  // One frame at a time over one second, because the largest scale lies between the ends and would
  // be missed by looking only at the final value.
  for (int i = 0; i < 60; ++i) {
    step(1);
    largest = std::max(largest, p->scale());
  }
  EXPECT_FLOAT_EQ(p->scale(), 1.05f);
  EXPECT_GT(largest, 1.1f);  // elastic: it overshoots before settling
  // A further second shows that the zoom has ended and does not go on past its target.
  wait(1.0);
  EXPECT_FLOAT_EQ(p->scale(), 1.05f);
  // It grows about the window's centre.
  EXPECT_EQ(worldOf(*p->children()[0]), Vec2(270, 480));
}

TEST_F(ChoiceTest, PanelButtonsWorkFromTheMomentThePanelIsAdded) {
  for (int frames : {0, 1}) {
    SCOPED_TRACE(std::to_string(frames) + " frames into the zoom");
    useDevice(1080, 1920);
    runChoice();
    tapNode(*gameButton(0));
    step(frames);
    // Confirms that the press really falls inside the zoom. press works out the button's place at
    // that moment, so it follows the shrunken panel.
    ASSERT_LT(panel()->scale(), 1.0f);
    press(GameLayer::kSafePlusTag);
    EXPECT_EQ(shared().safeCount, 1);
    // One click is from choosing the game and the other from the plus.
    EXPECT_EQ(events.count("sound", "music/click.wav"), 2u);
  }
}

TEST_F(ChoiceTest, BackKeyEndsTheAppBeforeDuringAndAfterTheZoom) {
  // Here -1 means that no game is chosen at all, 0 is right after the tap, 20 is in the middle of
  // the zoom and 120 is well after its 60 frames.
  for (int framesAfterChoice : {-1, 0, 20, 120}) {
    SCOPED_TRACE("frames after the choice: " + std::to_string(framesAfterChoice));
    useDevice(1080, 1920);
    runChoice();
    step(1);
    if (framesAfterChoice >= 0) {
      tapNode(*gameButton(2));
      step(framesAfterChoice);
    }
    keyBack();
    EXPECT_TRUE(engine::SceneManager::instance().endRequested());
    // The log is cleared for each case, so one event means one request to end per key press.
    EXPECT_EQ(events.count("end"), 1u);
  }
}

}  // namespace
}  // namespace screens_test
