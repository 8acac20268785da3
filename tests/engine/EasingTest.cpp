/*
 * Checks the easing actions from two sides. The EasingCurves tests evaluate the curves as plain
 * functions, with no scene and no frames, against values worked out by hand. The EasedMoves test
 * then runs eased moves on real nodes in a running scene and compares positions with the same
 * curves as frames pass. A wrong formula therefore shows in the first group, and a fault in
 * applying the curve over time shows in the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/Actions.h"
#include "tests/engine/Helpers.h"

using namespace engine;

namespace {

// A unit move wrapped in each easing, so the curve can be read off the eased action itself.
Ref<IntervalAction> unitMove() {
  return MoveTo::create(1, {100, 0});
}

struct CurvePoint {
  const char* what;
  std::function<float(float)> curve;
  // Fraction of the duration, 0 to 1. The expected value may pass 1, as elastic-out overshoots its
  // target.
  float t;
  float expected;
};

TEST(EasingCurves, MatchTheirFormulasAtSamplePoints) {
  auto in2 = EaseIn::create(unitMove(), 2);
  auto in3 = EaseIn::create(unitMove(), 3);
  auto out2 = EaseOut::create(unitMove(), 2);
  auto out3 = EaseOut::create(unitMove(), 3);
  auto elastic = ElasticOut::create(unitMove());  // the default period is 0.3
  auto bounce = [](float t) { return BounceOut::curve(t); };
  // These lambdas hold the actions by reference, so the actions must outlive the table of points.
  auto in2f = [&](float t) { return in2->ease(t); };
  auto in3f = [&](float t) { return in3->ease(t); };
  auto out2f = [&](float t) { return out2->ease(t); };
  auto out3f = [&](float t) { return out3->ease(t); };
  auto elasticf = [&](float t) { return elastic->ease(t); };
  const CurvePoint points[] = {
      {"ease-in 2", in2f, 0, 0},
      {"ease-in 2", in2f, 0.25f, 0.0625f},
      {"ease-in 2", in2f, 0.5f, 0.25f},
      {"ease-in 2", in2f, 0.9f, 0.81f},
      {"ease-in 2", in2f, 1, 1},
      {"ease-in 3", in3f, 0.5f, 0.125f},
      {"ease-out 2", out2f, 0, 0},
      {"ease-out 2", out2f, 0.25f, 0.5f},
      {"ease-out 2", out2f, 0.5f, 0.70710678f},
      {"ease-out 2", out2f, 1, 1},
      {"ease-out 3", out3f, 0.125f, 0.5f},
      // Bounce-out: the start, the bottom of each of the three bounces, the joints (where
      // each piece lands on 1) and the end.
      {"bounce", bounce, 0, 0},
      {"bounce", bounce, 0.2f, 0.3025f},
      {"bounce", bounce, 1 / 2.75f, 1},
      {"bounce", bounce, 1.5f / 2.75f, 0.75f},
      {"bounce", bounce, 2 / 2.75f, 1},
      {"bounce", bounce, 2.25f / 2.75f, 0.9375f},
      {"bounce", bounce, 2.5f / 2.75f, 1},
      {"bounce", bounce, 2.625f / 2.75f, 0.984375f},
      {"bounce", bounce, 1, 1},
      // Elastic-out, period 0.3: 2^(-10t) sin((t - 0.075) 2 pi / 0.3) + 1.
      {"elastic", elasticf, 0, 0},
      {"elastic", elasticf, 0.075f, 1},
      {"elastic", elasticf, 0.15f, 1.35355339f},
      {"elastic", elasticf, 0.3f, 0.875f},
      {"elastic", elasticf, 0.5f, 1.015625f},
      {"elastic", elasticf, 1, 1},
  };
  for (const auto& p : points) {
    // Worked samples: ease-out 3 at 0.125 is the cube root, 0.5; elastic at 0.3 is 2^-3 times
    // sin(1.5 pi), plus 1, so 0.875.
    EXPECT_NEAR(p.curve(p.t), p.expected, 2e-5) << p.what << " at t = " << p.t;
  }
}

TEST(EasingCurves, BounceIsContinuousAtItsJoints) {
  for (float joint : {1 / 2.75f, 2 / 2.75f, 2.5f / 2.75f}) {
    // The curve climbs to the first joint at a slope of about 5.5, so a step of 1e-4 moves it by
    // some 5.5e-4, well inside the tolerance; a real jump would not fit.
    EXPECT_NEAR(BounceOut::curve(joint - 1e-4f), 1.0f, 2e-3f) << "below " << joint;
    EXPECT_NEAR(BounceOut::curve(joint + 1e-4f), 1.0f, 2e-3f) << "above " << joint;
  }
}

TEST(EasingCurves, ElasticPeriodIsUsed) {
  // With period 0.6 the first zero of the sine moves to t = 0.15.
  EXPECT_NEAR(ElasticOut::curve(0.15f, 0.6f), 1.0f, 1e-6);
  // Here the sine is at its peak, giving 1.125; the default period would give 0.875.
  EXPECT_NEAR(ElasticOut::curve(0.3f, 0.6f), 1.0f + std::pow(2.0f, -3.0f), 1e-5);
}

// The eased action moves its node by the curve, frame by frame, and lands exactly.
class EasedMoves : public enginetest::RunningScene {};

TEST_F(EasedMoves, NodeFollowsTheCurveAndEndsExactlyOnTarget) {
  struct Case {
    const char* what;
    std::function<Ref<IntervalAction>(Ref<IntervalAction>)> wrap;
    // The bounce case reuses the engine's own curve, so it tests only how the node follows it.
    std::function<double(double)> curve;
  };
  const Case cases[] = {
      {"ease-in 2", [](auto a) { return Ref<IntervalAction>(EaseIn::create(a, 2)); },
       [](double t) { return t * t; }},
      {"ease-out 2", [](auto a) { return Ref<IntervalAction>(EaseOut::create(a, 2)); },
       [](double t) { return std::sqrt(t); }},
      {"bounce", [](auto a) { return Ref<IntervalAction>(BounceOut::create(a)); },
       [](double t) { return double(BounceOut::curve(float(t))); }},
      {"elastic", [](auto a) { return Ref<IntervalAction>(ElasticOut::create(a, 0.3f)); },
       [](double t) {
         return std::pow(2.0, -10 * t) * std::sin((t - 0.075) * 2 * M_PI / 0.3) + 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto n = Node::create();
    layer->addChild(n);
    n->runAction(c.wrap(MoveTo::create(1, {100, 0})));
    for (int f = 1; f <= 60; ++f) {
      step();
      // Frame 60 is left out because the exact check after the loop covers it.
      if (f % 15 == 0 && f < 60) {
        EXPECT_NEAR(n->position().x, 100 * c.curve(f / 60.0), 2e-3) << f;
      }
    }
    // The bare elastic formula gives about 1.0005 at t = 1, which would leave the node near
    // 100.05, so the end needs exact handling.
    EXPECT_EQ(n->position(), Vec2(100, 0));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
  }
}

}  // namespace
