#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/Texture.h"

namespace engine {

class MoveTo : public IntervalAction {
 public:
  static Ref<MoveTo> create(float duration, Vec2 to);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;  // a move to a place has no reverse: a copy

 protected:
  Vec2 start_, end_;
};

class MoveBy : public IntervalAction {
 public:
  static Ref<MoveBy> create(float duration, Vec2 delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;  // the opposite move
  Vec2 delta() const { return delta_; }

 private:
  Vec2 start_, delta_;
};

class Place : public InstantAction {
 public:
  static Ref<Place> create(Vec2 to);
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  Vec2 to_;
};

class ScaleTo : public IntervalAction {
 public:
  static Ref<ScaleTo> create(float duration, float s) { return create(duration, s, s); }
  static Ref<ScaleTo> create(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 protected:
  float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

// Scales by a factor of the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
 public:
  static Ref<ScaleBy> create(float duration, float s) { return create(duration, s, s); }
  static Ref<ScaleBy> create(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  float byX_ = 1, byY_ = 1;
};

// Turns to an angle the short way round.
class RotateTo : public IntervalAction {
 public:
  static Ref<RotateTo> create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  float start_ = 0, diff_ = 0, to_ = 0;
};

class RotateBy : public IntervalAction {
 public:
  static Ref<RotateBy> create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  float start_ = 0, by_ = 0;
};

class FadeTo : public IntervalAction {
 public:
  static Ref<FadeTo> create(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 protected:
  uint8_t start_ = 255, to_ = 255;
};

// Fades to full opacity.
class FadeIn : public FadeTo {
 public:
  static Ref<FadeIn> create(float duration);
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;
};

// Fades to full transparency.
class FadeOut : public FadeTo {
 public:
  static Ref<FadeOut> create(float duration);
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;
};

class Hide : public InstantAction {
 public:
  static Ref<Hide> create();
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;
};

class Show : public InstantAction {
 public:
  static Ref<Show> create();
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;
};

class Delay : public IntervalAction {
 public:
  static Ref<Delay> create(float duration);
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;
};

// Runs its steps one after another. A step starts at the moment the previous one ends, so
// time left over in a frame carries into the next step, and instant steps whose time has
// come run in order within the same frame.
class Sequence : public IntervalAction {
 public:
  static Ref<Sequence> create(std::initializer_list<Ref<FiniteTimeAction>> steps);
  static Ref<Sequence> create(std::vector<Ref<FiniteTimeAction>> steps);
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  void advanceTo(double time);
  std::vector<Ref<FiniteTimeAction>> steps_;
  std::vector<double> starts_;
  size_t current_ = 0;
  bool currentStarted_ = false;
};

class RepeatForever : public Action {
 public:
  static Ref<RepeatForever> create(const Ref<IntervalAction>& inner);
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  Ref<IntervalAction> inner_;
};

// The pictures of a frame animation and the time each is shown.
class Animation : public RefCounted {
 public:
  static Ref<Animation> create(const std::vector<std::string>& files, float delayPerFrame);
  const std::vector<Ref<Texture>>& frames() const { return frames_; }
  float delayPerFrame() const { return delay_; }

 private:
  std::vector<Ref<Texture>> frames_;
  float delay_ = 0;
};

// Shows the animation's pictures in turn on a sprite, each as the whole picture.
class FrameAnimation : public IntervalAction {
 public:
  static Ref<FrameAnimation> create(const Ref<Animation>& animation);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  Ref<Animation> animation_;
  int shown_ = -1;
};

// Calls a function (a method of a screen) when its time comes.
class Call : public InstantAction {
 public:
  static Ref<Call> create(std::function<void()> fn);
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  std::function<void()> fn_;
};

// Calls a function with the node that runs the action.
class CallWithNode : public InstantAction {
 public:
  static Ref<CallWithNode> create(std::function<void(Node*)> fn);
  void update(float t) override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  std::function<void(Node*)> fn_;
};

// Easing wraps an interval action and bends its elapsed fraction.
class Ease : public IntervalAction {
 public:
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  virtual float ease(float t) const = 0;

 protected:
  bool initWithInner(const Ref<IntervalAction>& inner);
  Ref<IntervalAction> inner_;
};

// Progress t^rate.
class EaseIn : public Ease {
 public:
  static Ref<EaseIn> create(const Ref<IntervalAction>& inner, float rate);
  float ease(float t) const override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  float rate_ = 1;
};

// Progress t^(1/rate).
class EaseOut : public Ease {
 public:
  static Ref<EaseOut> create(const Ref<IntervalAction>& inner, float rate);
  float ease(float t) const override;
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  float rate_ = 1;
};

// Drops onto the end and bounces three times before it rests there.
class BounceOut : public Ease {
 public:
  static Ref<BounceOut> create(const Ref<IntervalAction>& inner);
  static float curve(float t);
  float ease(float t) const override { return curve(t); }
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;
};

// Overshoots and settles like a spring: 2^(-10t) sin((t - p/4) 2 pi / p) + 1.
class ElasticOut : public Ease {
 public:
  static Ref<ElasticOut> create(const Ref<IntervalAction>& inner, float period = 0.3f);
  static float curve(float t, float period);
  float ease(float t) const override { return curve(t, period_); }
  Ref<Action> clone() const override;
  Ref<Action> reverse() const override;

 private:
  float period_ = 0.3f;
};

}  // namespace engine
