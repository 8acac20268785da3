// The count panel: layout, the button states after presses, the limits, the bounded rows,
// OK and cancel.
#include <string>
#include <utility>
#include <vector>

#include "tests/screens/ScreensFixture.h"

namespace screens_test {
namespace {

using engine::Vec2;

// The count is part of the file name, so 12 gives "number/number_12.png".
std::string numberPicture(int n) {
  return "number/number_" + std::to_string(n) + ".png";
}

class PanelTest : public ScreensFixture {
 protected:
  // The choice screen with the panel for a game, zoom settled.
  void openPanel(int gameTag = 0) {
    // choose waits a second after the tap, so the tests that follow press buttons on a panel that
    // no longer moves.
    runChoice();
    choose(gameTag);
  }
  // The count pictures are direct children of the panel. Buttons stand one level lower, inside its
  // menus, and are found with panelButton instead.
  const engine::Node& number(int tag) const { return *panel()->getChildByTag(tag); }

  // What the table of button states asks for, given the counts.
  void expectStatesFollowCounts() const {
    const int safe = shared().safeCount, hazard = shared().hazardCount;
    // Both plus buttons share this one limit on the sum: at 12 and 8 both are off, although
    // neither row is at 20. Each minus looks only at its own row.
    const bool room = safe + hazard < 20;
    const struct {
      int tag;
      bool on;
      const char* normal;
      const char* dimmed;
    } buttons[] = {
        {GameLayer::kSafePlusTag, room, "number/plus.png", "number/plus_2.png"},
        {GameLayer::kSafeMinusTag, safe > 0, "number/minus.png", "number/minus_2.png"},
        {GameLayer::kHazardPlusTag, room, "number/plus.png", "number/plus_2.png"},
        {GameLayer::kHazardMinusTag, hazard > 0, "number/minus.png", "number/minus_2.png"},
    };
    for (const auto& b : buttons) {
      // The enabled flag and the picture are checked separately, since a button could be switched
      // off and still show its bright picture.
      const engine::ImageButton* button = panelButton(b.tag);
      EXPECT_EQ(button->isEnabled(), b.on) << "button " << b.tag;
      EXPECT_EQ(pictureOf(button), b.on ? b.normal : b.dimmed) << "button " << b.tag;
    }
    EXPECT_EQ(pictureOf(&number(GameLayer::kSafeNumberTag)), numberPicture(safe));
    EXPECT_EQ(pictureOf(&number(GameLayer::kHazardNumberTag)), numberPicture(hazard));
  }
};

// X and Y are half the window's width and height in whole units: 1080x2000 gives a window of 540
// by 1000 and so 270 and 500.
struct PanelLayout {
  int screenHeight;
  int X, Y;
};

TEST_F(PanelTest, LayoutOnThreeWindowHeights) {
  const PanelLayout cases[] = {{1920, 270, 480}, {2400, 270, 600}, {2000, 270, 500}};
  for (const PanelLayout& c : cases) {
    SCOPED_TRACE("1080x" + std::to_string(c.screenHeight));
    useDevice(1080, c.screenHeight);
    openPanel(1);
    GameLayer* p = panel();
    EXPECT_EQ(p->centerX, c.X);
    EXPECT_EQ(p->centerY, c.Y);

    // Background, three menus (first row, second row, OK and cancel), two count pictures.
    const auto& kids = p->children();
    // The order of the children is fixed here because the checks below reach them by index: menus
    // at 1 to 3, count pictures at 4 and 5.
    ASSERT_EQ(kids.size(), 6u);
    EXPECT_EQ(pictureOf(kids[0].get()), "number/background_2.png");
    EXPECT_EQ(kids[0]->position(), Vec2(float(c.X), float(c.Y)));
    const std::vector<std::vector<int>> menuTags = {{12, 13}, {14, 15}, {11, 18}};
    for (size_t m = 0; m < 3; ++m) {
      const engine::Node& menu = *kids[1 + m];
      ASSERT_EQ(menu.kind(), engine::NodeKind::Menu);
      EXPECT_EQ(menu.position(), Vec2(0, 0));
      ASSERT_EQ(menu.children().size(), 2u);
      // Within a row's menu the plus comes before the minus, although the minus stands further
      // left on the panel.
      for (size_t i = 0; i < 2; ++i) EXPECT_EQ(menu.children()[i]->tag(), menuTags[m][i]);
    }
    EXPECT_EQ(kids[4]->tag(), GameLayer::kSafeNumberTag);
    EXPECT_EQ(kids[5]->tag(), GameLayer::kHazardNumberTag);

    const int X = c.X, Y = c.Y;
    // Offsets are from the window's centre. On the 1920 screen, with Y at 480, the first row is at
    // 575, the second at 415, and OK and cancel at 340.
    const struct {
      int tag;
      Vec2 at;
      const char* picture;
    } items[] = {
        {13, {float(X - 130), float(Y + 95)}, "number/minus_2.png"},
        {16, {float(X - 55), float(Y + 95)}, "number/number_0.png"},
        {12, {float(X + 20), float(Y + 95)}, "number/plus.png"},
        {15, {float(X - 130), float(Y - 65)}, "number/minus_2.png"},
        {17, {float(X - 55), float(Y - 65)}, "number/number_0.png"},
        {14, {float(X + 20), float(Y - 65)}, "number/plus.png"},
        {11, {float(X - 60), float(Y - 140)}, "number/ok_4.png"},
        {18, {float(X + 60), float(Y - 140)}, "number/cancel_2.png"},
    };
    for (const auto& item : items) {
      // panelButton searches only menus and would return null for tags 16 and 17, so those two are
      // fetched straight from the panel.
      const engine::Node* n =
          item.tag == 16 || item.tag == 17 ? &number(item.tag) : panelButton(item.tag);
      ASSERT_NE(n, nullptr) << "tag " << item.tag;
      // This is the position inside the panel, which the panel's own scale of 1.05 does not
      // change. The place on the window would differ from it.
      EXPECT_EQ(n->position(), item.at) << "tag " << item.tag;
      EXPECT_EQ(n->anchorPoint(), Vec2(0.5f, 0.5f)) << "tag " << item.tag;
      EXPECT_EQ(n->scale(), 0.7f) << "tag " << item.tag;
      EXPECT_EQ(pictureOf(n), item.picture) << "tag " << item.tag;
    }
  }
}

// Only presses that a button accepted count as clicks. In the last case 3 plus presses are taken,
// then 2 of the 4 first-row minus and 1 of the 3 second-row minus, which makes 6.
struct Presses {
  const char* name;
  std::vector<std::pair<int, int>> presses;  // button tag, times
  int safe, hazard;
  int clicks;  // presses that a button took
};

TEST_F(PanelTest, ButtonStatesAndPicturesAfterPresses) {
  const Presses cases[] = {
      {"fresh panel", {}, 0, 0, 0},
      {"twenty first-row plus", {{12, 20}}, 20, 0, 20},
      {"a twenty-first plus is not taken", {{12, 21}}, 20, 0, 20},
      {"twenty second-row plus", {{14, 20}}, 0, 20, 20},
      {"12 and 8", {{12, 12}, {14, 8}}, 12, 8, 20},
      {"12 and 8, then first-row minus", {{12, 12}, {14, 8}, {13, 1}}, 11, 8, 21},
      {"12 and 8, then second-row minus", {{12, 12}, {14, 8}, {15, 1}}, 12, 7, 21},
      {"first-row minus from 1 to 0", {{12, 1}, {13, 1}}, 0, 0, 2},
      {"minus on a fresh panel is not taken", {{13, 1}, {15, 1}}, 0, 0, 0},
      {"both rows up and down to 0", {{12, 3}, {14, 2}, {13, 3}, {15, 2}}, 0, 0, 10},
      {"both rows down past 0", {{12, 2}, {14, 1}, {13, 4}, {15, 3}}, 0, 0, 6},
  };
  for (const Presses& c : cases) {
    SCOPED_TRACE(c.name);
    useDevice(1080, 1920);
    openPanel();
    // Choosing the game has already clicked once, so the clicks are measured as a difference from
    // here.
    const size_t clicksBefore = events.count("sound", "music/click.wav");
    // The pairs run in the order written. This matters, because a minus before its plus would find
    // the button off and not be taken.
    for (const auto& [tag, times] : c.presses)
      for (int i = 0; i < times; ++i) press(tag);
    EXPECT_EQ(shared().safeCount, c.safe);
    EXPECT_EQ(shared().hazardCount, c.hazard);
    EXPECT_EQ(events.count("sound", "music/click.wav") - clicksBefore, size_t(c.clicks));
    expectStatesFollowCounts();
  }
}

// A press can still arrive at a limit (by a call of the callback with a button that is
// disabled now): it clicks and changes nothing.
TEST_F(PanelTest, APressAtALimitClicksAndLeavesBothCountsUnchanged) {
  openPanel();
  GameLayer* p = panel();
  for (int tag : {GameLayer::kSafeMinusTag, GameLayer::kHazardMinusTag}) {
    // A tap would not get through to a button that is off, so the callback is called directly with
    // that button.
    p->menuCallBack(panelButton(tag));
    EXPECT_EQ(shared().safeCount, 0);
    EXPECT_EQ(shared().hazardCount, 0);
  }
  // 15 and 5 make 20, so the limit is reached by the sum while each row is far from 20 by itself.
  for (int i = 0; i < 15; ++i) press(GameLayer::kSafePlusTag);
  for (int i = 0; i < 5; ++i) press(GameLayer::kHazardPlusTag);
  const size_t clicks = events.count("sound", "music/click.wav");
  for (int tag : {GameLayer::kSafePlusTag, GameLayer::kHazardPlusTag}) {
    p->menuCallBack(panelButton(tag));
    EXPECT_EQ(shared().safeCount, 15);
    EXPECT_EQ(shared().hazardCount, 5);
  }
  // One click for each of the two direct calls, though neither changed a count.
  EXPECT_EQ(events.count("sound", "music/click.wav"), clicks + 2);
  expectStatesFollowCounts();
}

// Two fingers: one holds the first-row plus while the other fills the last place; letting go
// of the first must not take the sum past 20.
TEST_F(PanelTest, AHeldPlusReleasedAfterTheLimitWasReachedChangesNothing) {
  openPanel();
  // The sum stands at 19, which leaves one free place and both plus buttons still on when the
  // fingers come down.
  for (int i = 0; i < 19; ++i) press(GameLayer::kHazardPlusTag);
  auto& input = engine::SceneManager::instance().eventDispatcher();
  const Vec2 safePlus = worldOf(*panelButton(GameLayer::kSafePlusTag));
  const Vec2 hazardPlus = worldOf(*panelButton(GameLayer::kHazardPlusTag));
  // Both touches must begin before either ends. The second finger's release takes the sum to 20
  // and switches the first button off while it is still held, which is the state this test needs.
  input.touchBegan(0, safePlus);
  input.touchBegan(1, hazardPlus);
  input.touchEnded(1, hazardPlus);
  ASSERT_EQ(shared().hazardCount, 20);
  // Had this release been counted, the sum would be 21.
  input.touchEnded(0, safePlus);
  EXPECT_EQ(shared().safeCount, 0);
  EXPECT_EQ(shared().hazardCount, 20);
  expectStatesFollowCounts();
}

TEST_F(PanelTest, ManyPressesKeepTheNodesAndListenersBounded) {
  openPanel();
  // Taken before the presses and compared at the end: a picture, button or listener that was added
  // on a press without the old one going away would make these totals grow.
  const size_t nodes = countNodes(*panel());
  const size_t listeners = engine::SceneManager::instance().eventDispatcher().listenerCount();
  // Phases of mostly plus and mostly minus, so the sum spends time at 20 and at 0.
  const int plusHeavy[] = {12, 14, 12, 14, 12, 14, 13, 15};
  // Six of the eight entries are minus, the reverse of the array above, so over many presses the
  // sum drifts down by about half a unit per press.
  const int minusHeavy[] = {13, 15, 13, 15, 13, 15, 12, 14};
  // A fixed seed makes the sequence the same on each run, so a failure can be repeated. The
  // unsigned arithmetic below wraps around at 32 bits, which is well defined.
  uint32_t x = 12345;
  bool full = false, empty = false;
  for (int i = 0; i < 600; ++i) {
    x = x * 1103515245u + 12345u;
    // The pools change every 100 presses, beginning with the plus one: presses 0 to 99 mostly add,
    // 100 to 199 mostly take away, and so on.
    const int* pool = (i / 100) % 2 == 0 ? plusHeavy : minusHeavy;
    // The higher bits are used because the lowest three bits of such a generator repeat after only
    // eight steps.
    const int tag = pool[(x >> 16) % 8];
    press(tag);
    // A frame runs after every third press, so some presses follow each other within the same
    // frame and others have one between them.
    if (i % 3 == 0) step(1);
    ASSERT_GE(shared().safeCount, 0);
    ASSERT_GE(shared().hazardCount, 0);
    ASSERT_LE(shared().safeCount + shared().hazardCount, 20);
    full |= shared().safeCount + shared().hazardCount == 20;
    // The panel starts at zero, so the first hundred presses are left out; otherwise the start
    // itself would satisfy this.
    empty |= i > 100 && shared().safeCount + shared().hazardCount == 0;
    if (i % 25 == 0) expectStatesFollowCounts();
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(empty);
  expectStatesFollowCounts();
  EXPECT_EQ(countNodes(*panel()), nodes);
  EXPECT_EQ(engine::SceneManager::instance().eventDispatcher().listenerCount(), listeners);
}

TEST_F(PanelTest, CancelKeepsTheCountsAndTheSameGameAgainShowsZeroAndZero) {
  openPanel(0);
  for (int i = 0; i < 3; ++i) press(GameLayer::kSafePlusTag);
  for (int i = 0; i < 2; ++i) press(GameLayer::kHazardPlusTag);
  const size_t clicks = events.count("sound", "music/click.wav");
  press(GameLayer::kCancelTag);
  EXPECT_EQ(events.count("sound", "music/click.wav"), clicks + 1);
  // The new screen is looked at only after a frame has run.
  step(1);
  // The log may also hold the change that brought up the first choice screen, so the newest entry
  // is the one to read.
  const auto changes = events.ofType("scene");
  EXPECT_EQ(changes.back().a, "GameScene");
  EXPECT_EQ(changes.back().b, "none");
  ASSERT_EQ(screenName(), "GameScene");
  // The choice screen now running is one without a panel, and its menu is on again, so a game can
  // be chosen afresh.
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(gameMenu()->isEnabled());
  // Cancel leaves the shared record alone. The counts go back to zero only when the next panel is
  // opened, as the second choice below shows.
  EXPECT_EQ(shared().safeCount, 3);
  EXPECT_EQ(shared().hazardCount, 2);
  EXPECT_EQ(shared().gameType, 1);

  choose(0);
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(shared().safeCount, 0);
  EXPECT_EQ(shared().hazardCount, 0);
  expectStatesFollowCounts();
}

struct Start {
  int gameTag;
  const char* screen;
  int safe, hazard;
};

TEST_F(PanelTest, OkFadesToTheChosenGame) {
  // The counts cover an empty start (0 and 0), one row alone, and the full sum of 20 split evenly,
  // so OK is shown to work without a minimum.
  const Start cases[] = {
      {0, "EggScene", 3, 1},
      {1, "RadishScene", 0, 0},
      {2, "DogScene", 1, 0},
      {3, "BalloonScene", 10, 10},
  };
  for (const Start& c : cases) {
    SCOPED_TRACE(c.screen);
    useDevice(1080, 1920);
    openPanel(c.gameTag);
    for (int i = 0; i < c.safe; ++i) press(GameLayer::kSafePlusTag);
    for (int i = 0; i < c.hazard; ++i) press(GameLayer::kHazardPlusTag);
    const size_t clicks = events.count("sound", "music/click.wav");
    press(GameLayer::kOkTag);
    EXPECT_EQ(events.count("sound", "music/click.wav"), clicks + 1);
    step(1);
    const auto changes = events.ofType("scene");
    // Calling back() on an empty vector is undefined, so the case must stop here if no change was
    // recorded.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().a, c.screen);
    EXPECT_EQ(changes.back().b, "fade");
    // The fade is recorded with 1.0, and the wait below runs for the same length before the new
    // screen is asked for its name.
    EXPECT_EQ(changes.back().number, 1.0);
    wait(1.0);
    EXPECT_EQ(screenName(), c.screen);
    // The game starts with the counts as they were when OK was pressed; the change of screen does
    // not reset them.
    EXPECT_EQ(shared().safeCount, c.safe);
    EXPECT_EQ(shared().hazardCount, c.hazard);
  }
}

}  // namespace
}  // namespace screens_test
