/*
 * Judges the app's state after each event and words the first rule that fails. check() reads the
 * shared counts and the scene's size, then the frame cost, then the screen layer, and hands that
 * layer to checkGame, which compares the fields a game writes for a dump with its child nodes.
 * beforeTap() must run before the tap is applied, since it works out the expected result from the
 * screen as it stands; the following check() tests it. The hazards found so far are remembered per
 * screen visit and start again when the layer changes.
 */
#include "tools/monkey/Invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/Layer.h"
#include "engine/SceneManager.h"
#include "game/minigames/Games.h"
#include "game/shared/dataSingleton.h"
#include "tools/monkey/GameRules.h"

namespace monkey {
namespace {

// Text past 511 characters is cut off, so a long list can shorten a message. The arguments go
// through C varargs, so a std::string must be passed as c_str().
std::string format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Whether values holds each of 1..n exactly once.
bool isPermutation(const std::vector<int>& values, int n, std::vector<char>& seen) {
  // With exactly n values, all within 1..n and none repeated, no number can be missing, so no
  // second pass looks for gaps. For n = 3, [2,2,1] fails at the second 2.
  if (values.size() != size_t(n)) return false;
  // One slot more than n lets a value index its own mark; slot 0 stays unused.
  seen.assign(size_t(n) + 1, 0);
  for (int v : values) {
    if (v < 1 || v > n || seen[size_t(v)]) return false;
    seen[size_t(v)] = 1;
  }
  return true;
}

std::string listText(const std::vector<int>& values) {
  std::string s = "[";
  for (size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + std::to_string(values[i]);
  return s + "]";
}

// Edges count as part of both rectangles: spans 0..10 and 10..20 overlap, so an item that only
// touches the window's border is still inside it.
bool overlaps(const engine::Rect& a, const engine::Rect& b) {
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
         b.minY() <= a.maxY();
}

}  // namespace

size_t countNodes(const engine::Node& node) {
  size_t n = 1;
  for (const auto& c : node.children()) n += countNodes(*c);
  return n;
}

void Invariants::noteScreen(const char* className) {
  // A layer without a class name is not listed.
  if (!*className) return;
  if (std::find(screens_.begin(), screens_.end(), className) == screens_.end())
    screens_.emplace_back(className);
}

bool Invariants::check(const FrameCost& worst, std::string& why) {
  engine::SceneManager& sm = engine::SceneManager::instance();
  // A tap's expectation holds for the check right after it only.
  tap_ = expectedTap_;
  expectedTap_ = {};
  // checkShared runs before checkGame because it sets haveShared_ and the two counts that
  // checkGame compares with.
  if (!checkShared(why) || !checkBounds(why)) return false;

  // Both times must reach the bound: 1200 ms of wall time with 30 ms of CPU time passes, as the
  // thread was mostly waiting.
  if (worst.wallMs >= limits_.hangMs && worst.cpuMs >= limits_.hangMs) {
    why = format("a frame's update took %.0f ms (%.0f ms of CPU time), over the %.0f ms hang bound",
                 worst.wallMs, worst.cpuMs, limits_.hangMs);
    return false;
  }
  pass();

  engine::Scene* scene = sm.runningScene();
  if (!scene) {
    why = "no scene is running";
    return false;
  }
  engine::Layer* layer = scene->screenLayer();
  if (!layer) {
    why = "the running scene holds no screen layer (a screen's build failed?)";
    return false;
  }
  pass();

  // Identity is the layer's address, which a new screen may reuse; screenChanged() clears screen_
  // so that such a screen still counts as a visit. Without the reset below, a new game's 0 hazards
  // found would look like a drop from the last game's total.
  if (layer != screen_) {
    screen_ = layer;
    ++visits_[layer->className()];
    lastHazardsFound_ = 0;
    gameOverSeen_ = false;
  }
  noteScreen(layer->className());
  // Layers directly under the screen layer are screens to the report too; deeper ones are not
  // searched.
  for (const auto& c : layer->children())
    if (c->kind() == engine::NodeKind::Layer)
      noteScreen(static_cast<const engine::Layer&>(*c).className());

  // Only a shake moves a screen layer, and a shake always puts it back where it rests.
  if (sm.actionManager().numberOfRunningActionsInTarget(layer) == 0) {
    const engine::Vec2 p = layer->position();
    if (p.x != 0 || p.y != 0) {
      why = format("%s's layer rests at (%g, %g), not at (0, 0), with no action running on it",
                   layer->className(), double(p.x), double(p.y));
      return false;
    }
    pass();
  }
  return checkGame(*layer, why);
}

bool Invariants::checkShared(std::string& why) {
  engine::SharedFieldsProvider provider = engine::sharedFieldsProvider();
  shared_.clear();
  // Without a provider, or when it reports nothing, the check passes uncounted and checkGame skips
  // its comparison with the shared counts.
  haveShared_ = provider && provider(shared_);
  if (!haveShared_) return true;
  const int safe = shared_.integer("safeCount", -1), hazard = shared_.integer("hazardCount", -1);
  // A missing field reads as -1 and fails here. Each count is bounded before the two are added, so
  // the sum cannot overflow.
  if (safe < 0 || hazard < 0 || safe > kMaxItems || hazard > kMaxItems ||
      safe + hazard > kMaxItems) {
    why = format(
        "the shared counts are safeCount %d and hazardCount %d: each must be 0..%d and "
        "their sum at most %d",
        safe, hazard, kMaxItems, kMaxItems);
    return false;
  }
  sharedSafe_ = safe;
  sharedHazard_ = hazard;
  return pass();
}

bool Invariants::checkBounds(std::string& why) {
  engine::SceneManager& sm = engine::SceneManager::instance();
  size_t nodes = 0;
  if (sm.runningScene()) nodes += countNodes(*sm.runningScene());
  // During a transition two scenes are alive, and both count toward the one bound.
  if (sm.outgoingScene()) nodes += countNodes(*sm.outgoingScene());
  const size_t listeners = sm.eventDispatcher().listenerCount();
  const size_t actions = sm.actionManager().totalActions();
  const size_t timers = sm.scheduler().timerCount();
  // Peaks are raised before the bounds are judged, so the summary also shows the value that broke
  // one.
  peak_.nodes = std::max(peak_.nodes, nodes);
  peak_.listeners = std::max(peak_.listeners, listeners);
  peak_.actions = std::max(peak_.actions, actions);
  peak_.timers = std::max(peak_.timers, timers);
  const char* what = nullptr;
  size_t value = 0, bound = 0;
  // Only the first bound exceeded is reported, in this order.
  if (nodes > limits_.nodes)
    what = "nodes", value = nodes, bound = limits_.nodes;
  else if (listeners > limits_.listeners)
    what = "registered listeners", value = listeners, bound = limits_.listeners;
  else if (actions > limits_.actions)
    what = "running actions", value = actions, bound = limits_.actions;
  else if (timers > limits_.timers)
    what = "scheduled callbacks", value = timers, bound = limits_.timers;
  if (what) {
    why = format("%zu %s, over the bound of %zu", value, what, bound);
    return false;
  }
  return pass();
}

bool Invariants::checkGame(const engine::Layer& layer, std::string& why) {
  const char* cls = layer.className();
  const GameInfo* rules = gameNamed(cls);
  if (!rules) return true;
  fields_.clear();
  layer.writeFields(fields_);
  const int safe = fields_.integer("safeCount", -1);
  const int hazard = fields_.integer("hazardCount", -1);
  const int found = fields_.integer("hazardsFound", -1);
  const int playState = fields_.integer("playState", -1);
  // Both pointers lead into fields_, so they hold only until the next capture into it.
  const std::vector<int>* order = fields_.list("drawOrder");
  const std::vector<int>* revealed = fields_.list(rules->revealedField);
  if (safe < 0 || hazard < 0 || found < 0 || playState < 0 || !order || !revealed) {
    why = format(
        "%s does not show the fields safeCount, hazardCount, hazardsFound, playState, "
        "drawOrder and %s",
        cls, rules->revealedField);
    return false;
  }
  pass();

  // A game copies the shared counts when it is built and never writes them. Where its
  // window has room for fewer items than they ask for, it plays with the items it placed:
  // as many hazards as asked where they fit, the rest safe.
  if (haveShared_) {
    const int asked = sharedSafe_ + sharedHazard_;
    int placed = 0;
    // Items carry consecutive tags from firstItemTag, and one counts as placed while it is a child
    // of the layer, so a revealed item must stay a child. With 3 safe and 2 hazards asked and 4
    // placed, the game must play 2 hazards and 2 safe; with 1 placed, 1 hazard and 0 safe.
    for (int i = 0; i < asked; ++i)
      placed += layer.getChildByTag(rules->flow.firstItemTag + i) ? 1 : 0;
    const int wantHazard = std::min(sharedHazard_, placed);
    if (hazard != wantHazard || safe != placed - wantHazard) {
      why = format(
          "%s plays with %d safe and %d hazards on %d items placed, while the shared counts "
          "are %d and %d",
          cls, safe, hazard, placed, sharedSafe_, sharedHazard_);
      return false;
    }
  }
  pass();

  const int n = safe + hazard;
  // This must hold before the code below indexes drawOrder by item, which needs exactly n entries.
  if (!isPermutation(*order, n, seen_)) {
    why =
        format("%s's drawOrder %s is not a permutation of 1..%d", cls, listText(*order).c_str(), n);
    return false;
  }
  pass();

  // On one screen the number found may stay or grow up to hazardCount, but not fall: after a check
  // that saw 2, a 1 fails.
  if (found > hazard || found < lastHazardsFound_) {
    why = format("%s's hazardsFound is %d (before: %d) with hazardCount %d", cls, found,
                 lastHazardsFound_, hazard);
    return false;
  }
  lastHazardsFound_ = found;
  pass();

  // The revealed items are distinct items of the game, and the hazards among them are
  // exactly the hazards found.
  seen_.assign(size_t(n), 0);
  int hazardsRevealed = 0;
  for (int i : *revealed) {
    if (i < 0 || i >= n || seen_[size_t(i)]) {
      why = format("%s's %s %s names an item twice or one that is not there", cls,
                   rules->revealedField, listText(*revealed).c_str());
      return false;
    }
    seen_[size_t(i)] = 1;
    // A drawn value above safeCount is a hazard. With 3 safe, 2 hazards and drawOrder [2,5,1,4,3],
    // items 1 and 3 are the hazards, so revealed [0,1] requires hazardsFound to be 1.
    if ((*order)[size_t(i)] > safe) ++hazardsRevealed;
  }
  if (hazardsRevealed != found) {
    why = format("%s revealed %d hazards (%s %s) but counts hazardsFound %d", cls, hazardsRevealed,
                 rules->revealedField, listText(*revealed).c_str(), found);
    return false;
  }
  pass();

  // Game over exactly when the last hazard is found: gameOver runs within that touch.
  const bool over = layer.getChildByTag(rules->flow.tags.curtain) != nullptr;
  // Without the test for hazard > 0, a game with no hazards would count as finished from the
  // start, as 0 == 0.
  const bool lastFound = hazard > 0 && found == hazard;
  if (over != lastFound) {
    why = over ? format("%s shows game over with %d of %d hazards found", cls, found, hazard)
               : format("%s found all %d hazards but shows no game over", cls, hazard);
    return false;
  }
  if (over && playState != 0) {
    why = format("%s is over but its playState is %d", cls, playState);
    return false;
  }
  pass();
  // The curtain can stay through many checks; the flag counts the game over once per visit.
  if (over && !gameOverSeen_) {
    gameOverSeen_ = true;
    ++gameOvers_[cls];
  }

  if (!checkTap(layer, *revealed, why)) return false;
  if (!over && !checkCanEnd(layer, *rules, safe, hazard, *order, *revealed, why)) return false;

  // A negative dartTag skips this count.
  if (rules->dartTag >= 0) {
    int darts = 0;
    for (const auto& c : layer.children()) darts += c->tag() == rules->dartTag ? 1 : 0;
    if (darts > 1) {
      why = format("%s shows %d darts", cls, darts);
      return false;
    }
    pass();
  }
  return true;
}

void Invariants::beforeTap(engine::Vec2 at) {
  // Cleared first, so every early return below leaves the tap without an expectation.
  expectedTap_ = {};
  engine::SceneManager& sm = engine::SceneManager::instance();
  // A screen being left has lost its touch handler to the next one's build; touches wait
  // while a fade runs.
  if (sm.replacementPending() || !sm.eventDispatcher().isEnabled()) return;
  engine::Scene* scene = sm.runningScene();
  const engine::Layer* layer = scene ? scene->screenLayer() : nullptr;
  const GameInfo* game = layer ? gameNamed(layer->className()) : nullptr;
  if (!game || layer->getChildByTag(game->flow.tags.curtain)) return;
  fields_.clear();
  layer->writeFields(fields_);
  const std::vector<int>* order = fields_.list("drawOrder");
  const std::vector<int>* revealed = fields_.list(game->revealedField);
  const int safe = fields_.integer("safeCount", -1), hazard = fields_.integer("hazardCount", -1);
  // A missing playState reads as 0, and so leaves the tap unjudged like any state other than 1.
  if (fields_.integer("playState", 0) != 1 || !order || !revealed || safe < 0 || hazard < 0) return;
  const std::vector<int> shown = *revealed;
  readTouchField(*layer, *game, safe + hazard, safe, *order, shown, field_);
  // A button takes the touches that begin on it; so near its edge, leave it undecided.
  for (const engine::Rect& b : field_.touch.buttons)
    if (at.x >= b.minX() - 1 && at.x <= b.maxX() + 1 && at.y >= b.minY() - 1 &&
        at.y <= b.maxY() + 1)
      return;
  // Setting screen arms the expectation. checkTap compares it with the layer being checked, so a
  // tap that led to another layer is not judged.
  expectedTap_.screen = layer;
  expectedTap_.revealedBefore = shown.size();
  expectedTap_.at = at;
  expectedTap_.item = field_.touch.touchedAt(at);
}

bool Invariants::checkTap(const engine::Layer& layer, const std::vector<int>& revealed,
                          std::string& why) {
  const ExpectedTap expected = tap_;
  if (expected.screen != &layer) return true;
  // A revealed item must be appended last. With 2 revealed before and item 4 expected, the list
  // must now hold 3 entries ending in 4; with -1 expected, it must still hold 2.
  const bool one = revealed.size() == expected.revealedBefore + 1;
  const bool ok = expected.item < 0 ? revealed.size() == expected.revealedBefore
                                    : one && revealed.back() == expected.item;
  if (!ok) {
    const int got = revealed.size() > expected.revealedBefore ? revealed.back() : -1;
    why = format("%s: a tap at (%g, %g) should reveal item %d, but revealed %d", layer.className(),
                 double(expected.at.x), double(expected.at.y), expected.item, got);
    return false;
  }
  return pass();
}

bool Invariants::checkCanEnd(const engine::Layer& layer, const GameInfo& rules, int safe,
                             int hazard, const std::vector<int>& order,
                             const std::vector<int>& revealed, std::string& why) {
  if (hazard == 0) return true;  // nothing ends such a game: back is the way out
  const char* cls = layer.className();
  readTouchField(layer, rules, safe + hazard, safe, order, revealed, field_);
  const size_t n = field_.touch.items.size();

  // Where revealed items are to leave the window, one at rest must have left it.
  if (field_.revealedLeaves) {
    for (size_t i = 0; i < n; ++i) {
      const touch_oracle::Item& item = field_.touch.items[i];
      // A moving item is passed over, since it may still be on its way out.
      if (item.revealed && !field_.moving[i] && item.placed &&
          overlaps(item.area, field_.touch.window)) {
        why = format("%s's item %zu was revealed and rests at (%g, %g) inside the window", cls, i,
                     double(item.area.minX()), double(item.area.minY()));
        return false;
      }
    }
    pass();
  }

  reach_ = field_.touch.reachable(field_.revealedLeaves);
  int reachable = 0;
  std::string lost;
  for (size_t i = 0; i < n; ++i) {
    if (!field_.hazard[i]) continue;
    if (reach_[i])
      ++reachable;
    else
      lost += (lost.empty() ? "" : ", ") + std::to_string(i);
  }
  // The marks are compared with all the game's hazards, not just those left to find, so hazards
  // already revealed must be marked reachable as well.
  if (reachable < hazard) {
    why = format(
        "%s can never end: it needs %d hazards, but no sequence of touches from here reaches "
        "hazard item(s) %s",
        cls, hazard, lost.c_str());
    return false;
  }
  return pass();
}

}  // namespace monkey
