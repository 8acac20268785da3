/*
 * Gives the radish game its scrolling skies, its item placement and its answer to a touch, while
 * PlayScene decides when each runs. placedX, placedY and the child tags share one index, and
 * pulledRadishes records the indices revealed, which is how the touch handler knows them again.
 * The two sky layers are found by tag whenever their actions start or stop.
 */
#include "game/minigames/RadishScene.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "game/shared/dataSingleton.h"

using engine::Ref;
using engine::Vec2;

namespace {

constexpr int kRearSkyTag = 39;
constexpr int kFrontSkyTag = 32;

// Radish centres lie on a 15-pixel grid from (50, 70); two centres closer than this on both
// axes at once would overlap. A colliding candidate keeps its row.
constexpr GridRule kRadishGrid{50, 70, 49, 79, false};

// One sky layer: the whole picture and, beside it, its left part again, so that the scroll
// never shows the end of the picture.
Ref<engine::Layer> makeSky(const char* picture, int winHeight, int wholeTag, int partTag) {
  auto sky = engine::Layer::create();
  addSprite(*sky, picture, {0, 1}, {0, float(winHeight)}, 0.73f, wholeTag);
  auto part = engine::Sprite::create(picture, engine::Rect(0, 0, 740, 330));
  part->setAnchorPoint({0, 1});
  part->setScale(0.73f);
  // Tied to the scroll distance in onPlayBegins: after a move of 1329 this copy stands at -4,
  // almost where the whole picture began, so the jump back to 0 hardly shows.
  part->setPosition(1325, float(winHeight));
  if (partTag != engine::Node::kNoTag) part->setTag(partTag);
  sky->addChild(part);
  return sky;
}

}  // namespace

void RadishScene::initBG() {
  auto rear = makeSky("radish/sky_3.png", winHeight, engine::Node::kNoTag, engine::Node::kNoTag);
  rear->setTag(kRearSkyTag);
  addChild(rear);
  auto front = makeSky("radish/sky.png", winHeight, 35, 36);
  front->setTag(kFrontSkyTag);
  addChild(front);

  addSprite(*this, "radish/sun.png", {0, 1}, {20, float(winHeight - 20)}, 0.6f);
  addBackground("radish/background.png");
}

void RadishScene::initRadish() {
  // Must come before placeOnGrid, which loops up to itemCount; the counts are still 0 here.
  copySharedCounts();
  const engine::Size win = dataSingleton::getInstance()->winSize;
  // A window of 800 x 480 gives 48 columns and 10 rows, so the last centres are at x 755 and y
  // 205.
  placeOnGrid(kRadishGrid, int((win.width - 80.0f) / 15.0f), int((win.height - 330.0f) / 15.0f),
              placedX, placedY, [this](int i, int x, int y) {
                addSprite(*this, "radish/cut.png", {0.5f, 0.5f}, {float(x), float(y)}, 0.7f,
                          i + config().firstItemTag);
              });
}

void RadishScene::onPlayBegins() {
  for (int tag : {kFrontSkyTag, kRearSkyTag}) {
    getChildByTag(tag)->runAction(engine::RepeatForever::create(engine::Sequence::create({
        engine::MoveBy::create(20, {-1329, 0}),
        engine::Place::create({0, 0}),
    })));
  }
}

void RadishScene::onEndGame() {
  // Comes 2.6 seconds after the last hazard, when the one-second hide from revealItem is over. Any
  // sooner, it would cancel the Show as well and leave the sky hidden.
  getChildByTag(kFrontSkyTag)->stopAllActions();
}

void RadishScene::revealItem(int index) {
  pulledRadishes.push_back(index);
  auto* radish = static_cast<engine::Sprite*>(item(index));
  auto rise = engine::MoveBy::create(1, {0, 40});
  auto& textures = engine::SceneManager::instance().textureCache();
  if (isSafe(index)) {
    radish->setTexture(textures.addImage("radish/whole.png"));
    radish->runAction(rise);
    playSoundEffect("music/right.wav");
    return;
  }
  // Counted before gameOverIfLastHazard compares it with hazardCount.
  ++hazardsFound;
  radish->setTexture(textures.addImage("radish/fish.png"));
  radish->runAction(rise);
  vibrateAndShake();
  getChildByTag(kFrontSkyTag)
      ->runAction(engine::Sequence::create({
          engine::Hide::create(),
          engine::Delay::create(1),
          engine::Show::create(),
      }));
  playSoundEffect("music/wrong.wav");
  gameOverIfLastHazard();
}

void RadishScene::writeFields(engine::FieldWriter& w) const {
  writePlayFields(w);
  w.field("placedX", placedX);
  w.field("placedY", placedY);
  w.field("pulledRadishes", pulledRadishes);
}
