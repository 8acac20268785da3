#include "bench/GamePlay.h"

#include "engine/Application.h"
#include "engine/View.h"
#include "game/screens/GameLayer.h"
#include "game/screens/GameScene.h"

namespace bench {

using namespace engine;

void setCounts(int safe, int hazard, int gameType) {
  dataSingleton& d = *dataSingleton::getInstance();
  d.winSize = SceneManager::instance().winSize();
  d.safeCount = safe;
  d.hazardCount = hazard;
  d.gameType = gameType;
}

void show(const Ref<Scene>& scene) {
  SceneManager& sm = SceneManager::instance();
  if (sm.runningScene())
    sm.replaceScene(scene);
  else
    sm.runWithScene(scene);
  step(1);
}

std::vector<int> playOrder(const std::vector<int>& drawOrder, int safeCount) {
  std::vector<int> safe, hazard;
  for (int i = 0; i < int(drawOrder.size()); ++i)
    (drawOrder[size_t(i)] <= safeCount ? safe : hazard).push_back(i);
  std::vector<int> order;
  const size_t gap = hazard.empty() ? 0 : safe.size() / hazard.size();
  size_t s = 0;
  for (size_t h = 0; h + 1 < hazard.size(); ++h) {
    for (size_t k = 0; k < gap && s < safe.size(); ++k) order.push_back(safe[s++]);
    order.push_back(hazard[h]);
  }
  while (s < safe.size()) order.push_back(safe[s++]);
  if (!hazard.empty()) order.push_back(hazard.back());
  return order;
}

namespace {

// A fade of one second and the frame in which it ends.
constexpr int kFadeFrames = kFramesPerSecond + 1;
// Between two presses on the panel, as a quick finger.
constexpr int kPressGap = 6;

bool tapNode(Node* node) {
  if (!node) return false;
  tap(worldCentre(*node));
  return true;
}

// Chooses the game on the game choice screen, sets the counts on the panel and presses OK.
bool chooseAndStart(int gameType, int safe, int hazard, std::string& why) {
  Layer* choice = screenLayer();
  Node* menu = choice ? choice->getChildByTag(GameScene::kGameMenuTag) : nullptr;
  if (!tapNode(menu ? menu->getChildByTag(gameType - 1) : nullptr)) {
    why = "no game button " + std::to_string(gameType - 1) + " on the game choice screen";
    return false;
  }
  step(kFadeFrames);  // the panel's zoom
  // The rows are rebuilt at each press; the newest buttons are the ones on top.
  for (int i = 0; i < safe + hazard; ++i) {
    const int tag = i < safe ? GameLayer::kSafePlusTag : GameLayer::kHazardPlusTag;
    if (!tapNode(findDeep(*choice, tag))) {
      why = "no plus button " + std::to_string(tag) + " on the panel";
      return false;
    }
    step(kPressGap);
  }
  const dataSingleton& d = *dataSingleton::getInstance();
  if (d.safeCount != safe || d.hazardCount != hazard) {
    why = "the panel did not take the counts";
    return false;
  }
  if (!tapNode(findDeep(*choice, GameLayer::kOkTag))) {
    why = "no OK button on the panel";
    return false;
  }
  step(1);  // the game's screen takes over, fading in
  return true;
}

template <class G>
bool playOneGame(PlayThrough& p) {
  if (!chooseAndStart(Game<G>::kType, p.safe, p.hazard, p.why)) return false;
  G* g = runningGame<G>();
  if (!g) {
    p.why = std::string("OK did not start the ") + Game<G>::kName + " game";
    return false;
  }
  const int frames = playOut(*g);
  if (frames < 0 || !playedOut(*g)) {
    p.why = std::string("the ") + Game<G>::kName + " game was not played out";
    return false;
  }
  if (!tapNode(findDeep(*g, Game<G>::kHomeTag))) {
    p.why = std::string("no home button on the ") + Game<G>::kName + " game";
    return false;
  }
  step(kFadeFrames);
  if (!dynamic_cast<GameScene*>(screenLayer())) {
    p.why = "home did not lead to the game choice screen";
    return false;
  }
  return true;
}

}  // namespace

bool PlayThrough::run() {
  const int64_t start = framesStepped();
  const bool ok = play();
  frames = int(framesStepped() - start);
  return ok;
}

uint64_t PlayThrough::findPlayableSeed() {
  for (uint64_t seed = 1; seed <= 1000; ++seed) {
    setUpEngine(seed);
    if (run()) return seed;
  }
  return 0;
}

bool PlayThrough::play() {
  SceneManager& sm = SceneManager::instance();
  // The start-up entry and the launch, as the host makes them; the launch lays its own
  // design over the one the set-up gave the device's view.
  if (runner().launch(&engineAppMain, nullptr) != Runner::Launch::Started) {
    why = "the start-up entry made no application object";
    return false;
  }
  const Size win = sm.winSize();
  step(kFramesPerSecond);  // a look at the title
  tap({win.width / 2, win.height / 3});
  step(kFadeFrames);
  if (!dynamic_cast<GameScene*>(screenLayer())) {
    why = "start did not lead to the game choice screen";
    return false;
  }
  const bool ok = playOneGame<EggScene>(*this) && playOneGame<RadishScene>(*this) &&
                  playOneGame<DogScene>(*this) && playOneGame<BalloonScene>(*this);
  if (!ok) return false;
  keyBack();
  if (!sm.endRequested()) {
    why = "the back key did not end the app";
    return false;
  }
  return true;
}

}  // namespace bench
