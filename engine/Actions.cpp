/*
 * Implements the ready-made actions: moves, scales, turns, fades, frame animations, calls, and
 * wrappers that order, repeat or reshape other actions. The gradual changes record the node's
 * state in startWithTarget and compute each later state from that record in update, so they must
 * be started before they are updated. Sequence and Ease drive their children through update with a
 * fraction, while RepeatForever passes frame time to its child's step. Children hold the state of
 * their own run, so the wrappers' clone and reverse build new children. Stopping a wrapper clears
 * its target_, which is how it notices that a call inside it ended it.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace engine {
namespace {

template <class T>
Ref<T> withDuration(Ref<T> a, float duration) {
  // A negative or NaN duration is refused and leaves the action untouched; it then gets zero
  // instead, so it finishes on its first step with update(1).
  if (!a->initWithDuration(duration)) a->initWithDuration(0);
  return a;
}

Vec2 lerp(Vec2 a, Vec2 b, float t) {
  // Returns the end point itself, since a + (b - a) can miss b by a rounding error.
  if (t == 1.0f) return b;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

// --- MoveTo, MoveBy, Place ---------------------------------------------------------------

Ref<MoveTo> MoveTo::create(float duration, Vec2 to) {
  auto a = withDuration(make<MoveTo>(), duration);
  a->end_ = to;
  return a;
}
void MoveTo::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  // The start is read when the action begins, not when it is created, so a move later in a
  // sequence goes on from wherever the earlier steps left the node.
  start_ = target->position();
}
void MoveTo::update(float t) {
  if (target_) target_->setPosition(lerp(start_, end_, t));
}
Ref<Action> MoveTo::clone() const {
  return MoveTo::create(duration_, end_);
}
Ref<Action> MoveTo::reverse() const {
  // Where the node came from is not known until the action starts, so there is no way back to
  // build.
  logWrite(kLogWarn, kEngineLogTag, "a move-to has no reverse; using a copy");
  return clone();
}

Ref<MoveBy> MoveBy::create(float duration, Vec2 delta) {
  auto a = withDuration(make<MoveBy>(), duration);
  a->delta_ = delta;
  return a;
}
void MoveBy::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  start_ = target->position();
}
void MoveBy::update(float t) {
  // The position is set from start_ rather than added to the current one, so rounding does not
  // pile up over the frames; it also means that two moves running on one node overwrite each other
  // instead of adding up.
  if (target_) target_->setPosition(lerp(start_, start_ + delta_, t));
}
Ref<Action> MoveBy::clone() const {
  return MoveBy::create(duration_, delta_);
}
Ref<Action> MoveBy::reverse() const {
  return MoveBy::create(duration_, -delta_);
}

Ref<Place> Place::create(Vec2 to) {
  auto a = make<Place>();
  a->to_ = to;
  return a;
}
void Place::update(float) {
  if (target_) target_->setPosition(to_);
}
Ref<Action> Place::clone() const {
  return Place::create(to_);
}
Ref<Action> Place::reverse() const {
  return clone();
}

// --- ScaleTo, ScaleBy ----------------------------------------------------------------------

Ref<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
  auto a = withDuration(make<ScaleTo>(), duration);
  a->endX_ = sx;
  a->endY_ = sy;
  return a;
}
void ScaleTo::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  startX_ = target->scaleX();
  startY_ = target->scaleY();
}
void ScaleTo::update(float t) {
  if (!target_) return;
  if (t == 1.0f) {
    target_->setScaleX(endX_);
    target_->setScaleY(endY_);
    return;
  }
  target_->setScaleX(startX_ + (endX_ - startX_) * t);
  target_->setScaleY(startY_ + (endY_ - startY_) * t);
}
Ref<Action> ScaleTo::clone() const {
  return ScaleTo::create(duration_, endX_, endY_);
}
Ref<Action> ScaleTo::reverse() const {
  logWrite(kLogWarn, kEngineLogTag, "a scale-to has no reverse; using a copy");
  return clone();
}

Ref<ScaleBy> ScaleBy::create(float duration, float sx, float sy) {
  auto a = withDuration(make<ScaleBy>(), duration);
  a->byX_ = sx;
  a->byY_ = sy;
  return a;
}
void ScaleBy::startWithTarget(Node* target) {
  // Must run first, as it records the start scales that the end scales are computed from: a node
  // at 0.5 scaled by 2 ends at 1.
  ScaleTo::startWithTarget(target);
  endX_ = startX_ * byX_;
  endY_ = startY_ * byY_;
}
Ref<Action> ScaleBy::clone() const {
  return ScaleBy::create(duration_, byX_, byY_);
}
Ref<Action> ScaleBy::reverse() const {
  // The reverse uses the reciprocal, so a factor of 4 becomes 0.25; a factor of 0 has none and
  // stays 0.
  return ScaleBy::create(duration_, byX_ != 0 ? 1 / byX_ : 0, byY_ != 0 ? 1 / byY_ : 0);
}

// --- RotateTo, RotateBy ----------------------------------------------------------------

Ref<RotateTo> RotateTo::create(float duration, float degrees) {
  auto a = withDuration(make<RotateTo>(), duration);
  a->to_ = degrees;
  return a;
}
void RotateTo::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  start_ = target->rotation();
  // fmod keeps the sign of its first argument, so the difference lies between -360 and 360, and
  // the two lines below fold it into -180 to 180. From 350 to 10 the difference is -340, which
  // becomes 20: the node turns 20 degrees forward instead of 340 back.
  float diff = std::fmod(to_ - start_, 360.0f);
  if (diff > 180) diff -= 360;
  if (diff < -180) diff += 360;
  diff_ = diff;
}
void RotateTo::update(float t) {
  if (!target_) return;
  // The turn takes the short way, which may pass 360; it still ends on the angle asked for.
  target_->setRotation(t == 1.0f ? to_ : start_ + diff_ * t);
}
Ref<Action> RotateTo::clone() const {
  return RotateTo::create(duration_, to_);
}
Ref<Action> RotateTo::reverse() const {
  logWrite(kLogWarn, kEngineLogTag, "a rotate-to has no reverse; using a copy");
  return clone();
}

Ref<RotateBy> RotateBy::create(float duration, float degrees) {
  auto a = withDuration(make<RotateBy>(), duration);
  a->by_ = degrees;
  return a;
}
void RotateBy::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  start_ = target->rotation();
}
void RotateBy::update(float t) {
  // Unlike RotateTo, the angle is not folded, so turning by 720 gives two full turns.
  if (target_) target_->setRotation(start_ + by_ * t);
}
Ref<Action> RotateBy::clone() const {
  return RotateBy::create(duration_, by_);
}
Ref<Action> RotateBy::reverse() const {
  return RotateBy::create(duration_, -by_);
}

// --- Fades, Hide, Show, Delay --------------------------------------------------------------

Ref<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
  auto a = withDuration(make<FadeTo>(), duration);
  a->to_ = opacity;
  return a;
}
void FadeTo::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  start_ = target->opacity();
}
void FadeTo::update(float t) {
  if (!target_) return;
  // An easing may pass a fraction outside 0 to 1; without the clamps the value could leave the
  // range of a byte.
  float v = float(start_) + (float(to_) - float(start_)) * std::clamp(t, 0.0f, 1.0f);
  target_->setOpacity(t >= 1.0f ? to_ : uint8_t(std::clamp(v, 0.0f, 255.0f)));
}
Ref<Action> FadeTo::clone() const {
  return FadeTo::create(duration_, to_);
}
Ref<Action> FadeTo::reverse() const {
  // start_ is the opacity recorded when this action was started, so the way back depends on that
  // run.
  return FadeTo::create(duration_, start_);
}

Ref<FadeIn> FadeIn::create(float duration) {
  auto a = withDuration(make<FadeIn>(), duration);
  a->to_ = 255;
  return a;
}
Ref<Action> FadeIn::clone() const {
  // The copy is again a FadeIn and not a plain FadeTo, so its own reverse is still a fade-out.
  return FadeIn::create(duration_);
}
Ref<Action> FadeIn::reverse() const {
  return FadeOut::create(duration_);
}

Ref<FadeOut> FadeOut::create(float duration) {
  auto a = withDuration(make<FadeOut>(), duration);
  a->to_ = 0;
  return a;
}
Ref<Action> FadeOut::clone() const {
  return FadeOut::create(duration_);
}
Ref<Action> FadeOut::reverse() const {
  return FadeIn::create(duration_);
}

Ref<Hide> Hide::create() {
  return make<Hide>();
}
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}
Ref<Action> Hide::clone() const {
  return Hide::create();
}
Ref<Action> Hide::reverse() const {
  return Show::create();
}

Ref<Show> Show::create() {
  return make<Show>();
}
void Show::update(float) {
  if (target_) target_->setVisible(true);
}
Ref<Action> Show::clone() const {
  return Show::create();
}
Ref<Action> Show::reverse() const {
  return Hide::create();
}

Ref<Delay> Delay::create(float duration) {
  return withDuration(make<Delay>(), duration);
}
Ref<Action> Delay::clone() const {
  return Delay::create(duration_);
}
Ref<Action> Delay::reverse() const {
  return clone();
}

// --- Sequence ------------------------------------------------------------------------------

Ref<Sequence> Sequence::create(std::initializer_list<Ref<FiniteTimeAction>> steps) {
  return create(std::vector<Ref<FiniteTimeAction>>(steps));
}

Ref<Sequence> Sequence::create(std::vector<Ref<FiniteTimeAction>> steps) {
  auto s = make<Sequence>();
  // Nulls go before the start times are computed, because starts_ and steps_ are read with the
  // same index. Steps lasting 1, 0 and 2 seconds get the starts 0, 1 and 1, and a total of 3.
  steps.erase(std::remove(steps.begin(), steps.end(), nullptr), steps.end());
  double total = 0;
  for (auto& a : steps) {
    s->starts_.push_back(total);
    total += double(a->duration());
  }
  s->steps_ = std::move(steps);
  s->initWithDuration(float(total));
  return s;
}

void Sequence::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}

void Sequence::stop() {
  // Just the current step can be running: the ones before it were stopped as they finished and the
  // ones after it have not started.
  if (current_ < steps_.size() && currentStarted_) steps_[current_]->stop();
  currentStarted_ = false;
  IntervalAction::stop();
}

void Sequence::step(float dt) {
  elapsed_ += double(dt);
  // Works in seconds instead of the base class's fraction. Once done, the time is set to the full
  // duration, so a long frame does not carry it beyond the end.
  advanceTo(isDone() ? double(duration_) : elapsed_);
}

void Sequence::update(float t) {
  // This is the way in when the sequence is itself a step of another sequence or the inner action
  // of an easing; its own elapsed_ is not used then.
  advanceTo(double(t) * double(duration_));
}

// Brings the steps up to the given time, running as many as it covers, so a long frame skips none
// and each finished step still gets its update(1). With steps of 1, 0 and 2 seconds, a first call
// at 1.5 finishes the first, runs the second and sets the third to (1.5 - 1) / 2 = 0.25. Finished
// steps are not revisited if the time later falls.
void Sequence::advanceTo(double time) {
  Node* target = target_;
  while (target_ && current_ < steps_.size()) {
    // Keep the step alive: a call inside it may stop this very sequence.
    Ref<FiniteTimeAction> a = steps_[current_];
    const double start = starts_[current_];
    const double d = double(a->duration());
    // A step starts exactly where the one before it ends, so going forward this does not hold; it
    // does when an outer easing lets the time fall back.
    if (time + kTimeEpsilon < start) return;
    if (!currentStarted_) {
      a->startWithTarget(target);
      currentStarted_ = true;
    }
    // A step of zero duration counts as finished as soon as its start is reached, so the division
    // below never meets d = 0.
    const bool finished = time + kTimeEpsilon >= start + d;
    a->update(finished ? 1.0f : float((time - start) / d));
    // stop() has already stopped the current step as well, so nothing below may touch it again.
    if (!target_) return;  // stopped from within the step
    if (!finished) return;
    a->stop();
    ++current_;
    currentStarted_ = false;
  }
}

Ref<Action> Sequence::clone() const {
  std::vector<Ref<FiniteTimeAction>> copy;
  // Each step is copied because it holds its own target and start values, which two running
  // sequences could not share. The temporary returned by clone keeps the copy alive until the
  // vector holds its own reference.
  for (auto& a : steps_) copy.emplace_back(static_cast<FiniteTimeAction*>(a->clone().get()));
  return create(std::move(copy));
}

Ref<Action> Sequence::reverse() const {
  // Undoing A then B means undoing B first, so the order is turned round as well as each step.
  std::vector<Ref<FiniteTimeAction>> copy;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
    copy.emplace_back(static_cast<FiniteTimeAction*>((*it)->reverse().get()));
  return create(std::move(copy));
}

// --- RepeatForever -----------------------------------------------------------------------

Ref<RepeatForever> RepeatForever::create(const Ref<IntervalAction>& inner) {
  auto r = make<RepeatForever>();
  r->inner_ = inner;
  return r;
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  if (inner_) inner_->stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  if (!inner_ || !target_) return;
  // A call inside the inner step may stop this repeat; the local reference keeps the inner action
  // usable until the check after it.
  Ref<IntervalAction> inner = inner_;
  Node* target = target_;
  inner->step(dt);
  if (!target_ || !inner->isDone()) return;
  // With no length there is no leftover to carry over, and fmod by zero would give NaN, so such an
  // action runs one round per frame.
  if (inner->duration() <= 0) {
    inner->startWithTarget(target);
    return;
  }
  // Start the next round with the time left over, so the rounds do not drift.
  double over = std::max(0.0, inner->elapsed() - double(inner->duration()));
  inner->stop();
  inner->startWithTarget(target);
  // Whole rounds missed in a long frame are skipped, not replayed: with a duration of 1 and 2.3
  // seconds elapsed, 1.3 is left over and the new round starts at 0.3.
  inner->step(float(std::fmod(over, double(inner->duration()))));
}

Ref<Action> RepeatForever::clone() const {
  return create(Ref<IntervalAction>(static_cast<IntervalAction*>(inner_->clone().get())));
}
Ref<Action> RepeatForever::reverse() const {
  return create(Ref<IntervalAction>(static_cast<IntervalAction*>(inner_->reverse().get())));
}

// --- Frame animation -----------------------------------------------------------------------

Ref<Animation> Animation::create(const std::vector<std::string>& files, float delayPerFrame) {
  auto a = make<Animation>();
  TextureCache& cache = SceneManager::instance().textureCache();
  // Textures are fetched when the animation is made, so showing a frame later needs no lookup.
  for (const auto& f : files) a->frames_.push_back(cache.addImage(f));
  a->delay_ = delayPerFrame;
  return a;
}

Ref<FrameAnimation> FrameAnimation::create(const Ref<Animation>& animation) {
  // Each frame gets an equal share of the time: 8 frames at 0.1 s make 0.8 s.
  float d = animation ? animation->delayPerFrame() * float(animation->frames().size()) : 0;
  auto a = withDuration(make<FrameAnimation>(), d);
  a->animation_ = animation;
  return a;
}

void FrameAnimation::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  // No frame has the index -1, so the first update of every run sets its frame even if the last
  // run ended on the same one.
  shown_ = -1;
}

void FrameAnimation::update(float t) {
  if (!target_ || !animation_ || animation_->frames().empty()) return;
  // The cast to Sprite below relies on this check.
  if (target_->kind() != NodeKind::Sprite) return;
  const auto& frames = animation_->frames();
  const int n = int(frames.size());
  // The small addition makes up for a fraction rounded just below a frame's start: with 10 frames,
  // 0.7 as a float gives 6.9999999, which would still show frame 6 instead of 7. The clamp keeps t
  // = 1 on the last frame, as it would otherwise give index n.
  int i = std::clamp(int(std::floor(double(t) * n + 1e-6)), 0, n - 1);
  if (i == shown_) return;
  shown_ = i;
  const Ref<Texture>& tex = frames[size_t(i)];
  static_cast<Sprite*>(target_)->setFrame(tex, Rect(0, 0, tex->size().width, tex->size().height));
}

Ref<Action> FrameAnimation::clone() const {
  // The copy shares the frame list, while its clock and shown_ are its own.
  return FrameAnimation::create(animation_);
}
Ref<Action> FrameAnimation::reverse() const {
  if (!animation_) return clone();
  std::vector<std::string> names;
  for (auto it = animation_->frames().rbegin(); it != animation_->frames().rend(); ++it)
    names.push_back((*it)->name());
  return FrameAnimation::create(Animation::create(names, animation_->delayPerFrame()));
}

// --- Calls ---------------------------------------------------------------------------------

Ref<Call> Call::create(std::function<void()> fn) {
  auto a = make<Call>();
  a->fn_ = std::move(fn);
  return a;
}
void Call::update(float) {
  // The function may stop the action that is running it; Sequence::advanceTo and
  // ActionManager::update each hold a reference to the action during the update.
  if (fn_) fn_();
}
Ref<Action> Call::clone() const {
  // Copies the function along with what it captured by value; anything captured by pointer or
  // reference is shared with the original.
  return Call::create(fn_);
}
Ref<Action> Call::reverse() const {
  // A function has no known opposite, so a reversed sequence calls the same one at its mirrored
  // place.
  return clone();
}

Ref<CallWithNode> CallWithNode::create(std::function<void(Node*)> fn) {
  auto a = make<CallWithNode>();
  a->fn_ = std::move(fn);
  return a;
}
void CallWithNode::update(float) {
  if (fn_) fn_(target_);
}
Ref<Action> CallWithNode::clone() const {
  return CallWithNode::create(fn_);
}
Ref<Action> CallWithNode::reverse() const {
  return clone();
}

// --- Easing --------------------------------------------------------------------------------

bool Ease::initWithInner(const Ref<IntervalAction>& inner) {
  inner_ = inner;
  // Taking over the inner duration lets the easing's own clock time the whole run; the inner
  // action's step is not called from here.
  return initWithDuration(inner ? inner->duration() : 0);
}
void Ease::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  if (inner_) inner_->startWithTarget(target);
}
void Ease::stop() {
  if (inner_) inner_->stop();
  IntervalAction::stop();
}
void Ease::update(float t) {
  // The end is passed as exactly 1, whatever the curve gives there, so the inner action lands on
  // its end state. Before that the curve may go above 1, and the inner update has to cope with it.
  if (inner_) inner_->update(t >= 1.0f ? 1.0f : ease(t));
}

namespace {
template <class T>
Ref<IntervalAction> cloneInner(const Ref<IntervalAction>& inner) {
  // The target and start values live in the inner action, so the new easing needs a copy of its
  // own.
  return Ref<IntervalAction>(static_cast<IntervalAction*>(inner->clone().get()));
}
Ref<IntervalAction> reverseInner(const Ref<IntervalAction>& inner) {
  return Ref<IntervalAction>(static_cast<IntervalAction*>(inner->reverse().get()));
}
}  // namespace

Ref<EaseIn> EaseIn::create(const Ref<IntervalAction>& inner, float rate) {
  auto a = make<EaseIn>();
  a->initWithInner(inner);
  a->rate_ = rate;
  return a;
}
float EaseIn::ease(float t) const {
  // A rate above 1 starts slowly: with rate 2, half the time gives 0.25 of the way.
  return std::pow(t, rate_);
}
Ref<Action> EaseIn::clone() const {
  return EaseIn::create(cloneInner<EaseIn>(inner_), rate_);
}
Ref<Action> EaseIn::reverse() const {
  // The slow part moves from the start to the end, so the easing type changes along with the inner
  // action.
  return EaseOut::create(reverseInner(inner_), rate_);
}

Ref<EaseOut> EaseOut::create(const Ref<IntervalAction>& inner, float rate) {
  auto a = make<EaseOut>();
  a->initWithInner(inner);
  a->rate_ = rate;
  return a;
}
float EaseOut::ease(float t) const {
  // The inverse power of EaseIn: with rate 2, half the time already gives about 0.71 of the way.
  return std::pow(t, 1.0f / rate_);
}
Ref<Action> EaseOut::clone() const {
  return EaseOut::create(cloneInner<EaseOut>(inner_), rate_);
}
Ref<Action> EaseOut::reverse() const {
  return EaseIn::create(reverseInner(inner_), rate_);
}

Ref<BounceOut> BounceOut::create(const Ref<IntervalAction>& inner) {
  auto a = make<BounceOut>();
  a->initWithInner(inner);
  return a;
}
// Four parabolas of equal steepness, 7.5625 being 2.75 squared. The first rises from 0 to 1 at t =
// 1/2.75; the others are centred on their lowest points of 0.75, 0.9375 and 0.984375, so each
// bounce is a quarter as deep as the one before. At t = 0.5 the second gives 0.015625 + 0.75 =
// 0.765625.
float BounceOut::curve(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
Ref<Action> BounceOut::clone() const {
  return BounceOut::create(cloneInner<BounceOut>(inner_));
}
Ref<Action> BounceOut::reverse() const {
  return BounceOut::create(reverseInner(inner_));
}

Ref<ElasticOut> ElasticOut::create(const Ref<IntervalAction>& inner, float period) {
  auto a = make<ElasticOut>();
  a->initWithInner(inner);
  a->period_ = period;
  return a;
}
float ElasticOut::curve(float t, float period) {
  // Pins both ends exactly, and keeps a zero period out of the division below; with such a period
  // the value jumps straight to 1.
  if (t <= 0 || t >= 1 || period <= 0) return t <= 0 ? 0.0f : 1.0f;
  const double s = double(period) / 4;
  const double twoPi = 2 * 3.14159265358979323846;
  // A sine that dies away around 1. The shift by a quarter period makes it -1 at t = 0, so the
  // curve begins at 0. With a period of 0.3, t = 0.15 gives about 0.354 + 1 = 1.354, an overshoot
  // past the end state.
  return float(std::pow(2.0, -10.0 * t) * std::sin((t - s) * twoPi / period) + 1.0);
}
Ref<Action> ElasticOut::clone() const {
  return ElasticOut::create(cloneInner<ElasticOut>(inner_), period_);
}
Ref<Action> ElasticOut::reverse() const {
  return ElasticOut::create(reverseInner(inner_), period_);
}

}  // namespace engine
