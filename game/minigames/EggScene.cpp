/*
 * Scatters eggs of two colours over the window and plays what happens when one is opened.
 * Placement picks each egg's colour at random and files its index under that colour; opening an
 * egg looks the index up there to choose the matching picture, bird and sound. A safe egg releases
 * a bird, while a hazard shows the broken egg, shakes the screen and may end the game.
 */
#include "game/minigames/EggScene.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

using engine::Ref;
using engine::Vec2;

namespace {

// Egg centres lie on a 15-pixel grid from (50, 60); two centres this close on both axes at
// once would overlap too much to tell the eggs apart.
constexpr GridRule kEggGrid{50, 60, 69, 59, true};

struct EggColour {
  const char* closed;
  const char* opened;
  const char* bird;
  const char* birdFrames[2];
  float birdScale;
  const char* birdSound;
};
constexpr EggColour kPink{"egg/egg_1.png",
                          "egg/egg_2.png",
                          "egg/bird_1.png",
                          {"egg/bird_1.png", "egg/bird_2.png"},
                          0.9f,
                          "music/bird_1.mp3"};
constexpr EggColour kYellow{"egg/egg_3.png",
                            "egg/egg_4.png",
                            "egg/bird_3.png",
                            {"egg/bird_3.png", "egg/bird_4.png"},
                            0.6f,
                            "music/bird_2.mp3"};

}  // namespace

void EggScene::initBG() {
  addBackground("egg/background.png");
}

void EggScene::initEgg() {
  // The margins are taken off before dividing into 15-pixel steps: a window 540 wide gives (540 -
  // 100) / 15 = 29 columns.
  placeOnGrid(kEggGrid, (winWidth - 100) / 15, (winHeight - 150) / 15, placedX, placedY,
              [this](int i, int x, int y) {
                const int c = engine::randomInt() % 2;
                engine::logDebug("egg %d", c);
                const EggColour& colour = c == 0 ? kPink : kYellow;
                addSprite(*this, colour.closed, {0.5f, 0.5f}, {float(x), float(y)}, 0.57f,
                          i + config().firstItemTag);
                // The sprite doesn't carry its colour, so these lists are the one record of it; an
                // index goes into exactly one of them.
                if (c == 0) {
                  pinkEggs.push_back(i);
                  engine::logDebug("pinkegg");
                } else {
                  yellowEggs.push_back(i);
                  engine::logDebug("yellowegg");
                }
              });
}

void EggScene::revealItem(int index) {
  openedEggs.push_back(index);
  auto* egg = static_cast<engine::Sprite*>(item(index));
  const Vec2 at = egg->position();
  // An index missing from pinkEggs is taken as yellow, without a look at yellowEggs.
  const bool pink = contains(pinkEggs, index);
  const EggColour& colour = pink ? kPink : kYellow;
  auto& textures = engine::SceneManager::instance().textureCache();

  if (isSafe(index)) {
    egg->setTexture(textures.addImage(colour.opened));
    if (pink) engine::logDebug("pink");
    engine::Sprite* bird =
        addSprite(*this, colour.bird, {0.5f, 0.5f}, {at.x - 60, at.y + 60}, colour.birdScale);
    auto flap = engine::Animation::create({colour.birdFrames[0], colour.birdFrames[1]}, 0.3f);
    // The flapping never ends, so it runs beside the flight as an action of its own; in a
    // sequence, the flight after it would never start.
    bird->runAction(engine::RepeatForever::create(engine::FrameAnimation::create(flap)));
    playSoundEffect(colour.birdSound);
    // With winWidth 540 the target x lies from -540 to 539, so about half the birds leave towards
    // a point beyond the left edge.
    const int tx = engine::randomInt() % (2 * winWidth) - winWidth;
    const int ty = winHeight + 100;
    bird->runAction(
        engine::EaseIn::create(engine::MoveTo::create(1.5f, Vec2(float(tx), float(ty))), 2.0f));
    return;
  }

  // Counted before the last-hazard check below, so that this egg is included.
  ++hazardsFound;
  egg->setTexture(textures.addImage(colour.opened));
  playSoundEffect("music/eggbreak.wav");
  addSprite(*this, "egg/eggfail.png", {0.5f, 0.5f}, {at.x - 60, at.y + 60}, 0.7f);
  vibrateAndShake();
  gameOverIfLastHazard();
}

void EggScene::writeFields(engine::FieldWriter& w) const {
  // The shared play fields come first, then this class's own lists in the order the header
  // declares them.
  writePlayFields(w);
  w.field("placedX", placedX);
  w.field("placedY", placedY);
  w.field("openedEggs", openedEggs);
  w.field("pinkEggs", pinkEggs);
  w.field("yellowEggs", yellowEggs);
}
