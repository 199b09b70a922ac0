/*
 * Checks a curve of keyframes from three sides: its value between the keys, its behaviour outside
 * them, and the editing of the keys. Between two keys the expected values follow a cubic Hermite
 * blend of values and tangents; before the first and after the last key, the wrap modes map the
 * time back into the keyed range. The editing tests hold the curve to one rule: keys stay sorted
 * by time, and returned indices refer to that order. Each test builds its own curves, so none
 * depends on another.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "runtime/math/animation_curve.h"

namespace rt {
namespace {

TEST(AnimationCurveEvaluate, EmptyAndSingleKey) {
  // A curve without keys has the value 0 at any time.
  AnimationCurve empty;
  for (float t : {-5.0f, 0.0f, 3.0f}) EXPECT_EQ(empty.Evaluate(t), 0.0f);
  // The steep tangents 5 and -5 must have no effect, since a single key has no segment to bend.
  AnimationCurve one({Keyframe(2, 7, 5, -5)});
  for (float t : {-5.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
  // The range to repeat has no length here, so looping must not divide by it.
  one.postWrapMode = WrapMode::Loop;
  EXPECT_EQ(one.Evaluate(9), 7.0f);
}

TEST(AnimationCurveEvaluate, MatchesHandComputedHermite) {
  // Segment 1 spans two seconds so the tangents must be scaled by the span;
  // segment 2 starts at t=3 so local time must be measured from the segment start.
  AnimationCurve c({Keyframe(1, 0, 0, 2), Keyframe(3, 4, -1, 3), Keyframe(4, 1, 0, 0)});
  // Row 1.5 in full: u = (1.5 - 1) / 2 = 0.25, and the tangents 2 and -1 are doubled by the span.
  // That gives 0.5625 + 0.625 + 0.09375 = 1.28125.
  struct Case {
    float time, value;
  };
  const Case cases[] = {
      {1, 0},
      {3, 4},
      {4, 1},
      {1.5f, 1.28125f},    // u=0.25: 0.140625*2*2 + 0.15625*4 + (-0.046875)*2*(-1)
      {2, 2.75f},          // u=0.5:  0.125*4 + 0.5*4 + (-0.125)*(-2)
      {2.5f, 3.84375f},    // u=0.75: 0.046875*4 + 0.84375*4 + (-0.140625)*(-2)
      {3.5f, 2.875f},      // u=0.5, span 1: 0.5*4 + 0.125*3 + 0.5*1
      {3.25f, 3.953125f},  // u=0.25: 0.84375*4 + 0.140625*3 + 0.15625*1
  };
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.time), k.value, 1e-5f) << "t=" << k.time;
}

TEST(AnimationCurveEvaluate, LinearAndConstantFactories) {
  AnimationCurve lin = AnimationCurve::Linear(1, 10, 5, 30);
  // The slope is (30 - 10) / (5 - 1) = 5. Steps of 0.25 are exact in a float, so the loop does
  // reach the last key at 5.
  for (float t = 1; t <= 5; t += 0.25f) EXPECT_NEAR(lin.Evaluate(t), 10 + 5 * (t - 1), 1e-4f) << t;
  AnimationCurve flat = AnimationCurve::Constant(0, 2, 3);
  EXPECT_NEAR(flat.Evaluate(1.3f), 3, 1e-6f);
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
  // 3 * 0.25^2 - 2 * 0.25^3 = 0.1875 - 0.03125 = 0.15625.
  EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);  // smoothstep: flat at both ends
}

TEST(AnimationCurveEvaluate, InfiniteTangentHoldsValue) {
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite tangent makes the segment a step: it holds 1 until the next key's time and is 5
  // there. In the Hermite formula, infinity times a zero weight would give not-a-number.
  AnimationCurve step({Keyframe(0, 1, 0, inf), Keyframe(1, 5, inf, 0)});
  EXPECT_EQ(step.Evaluate(0.5f), 1.0f);
  EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
}

TEST(AnimationCurveWrap, BeforeAndAfterTheKeys) {
  // value(t) = 2 * (t - 1) on [1, 3]
  struct Case {
    WrapMode pre, post;
    float time, value;
  };
  // Loop at 3.5 lies 0.5 past the end and reads 1.5, value 1. PingPong at 3.5 turns back to 2.5,
  // value 3. The last row lies inside the keys, where the modes have no say.
  const Case cases[] = {
      {WrapMode::Clamp, WrapMode::Clamp, -4, 0},       {WrapMode::Clamp, WrapMode::Clamp, 9, 4},
      {WrapMode::Once, WrapMode::ClampForever, 0, 0},  {WrapMode::Default, WrapMode::Default, 3.5f, 4},
      {WrapMode::Clamp, WrapMode::Loop, 3.5f, 1},      {WrapMode::Clamp, WrapMode::Loop, 6, 2},
      {WrapMode::Loop, WrapMode::Clamp, 0.5f, 3},      {WrapMode::Loop, WrapMode::Clamp, -2, 2},
      {WrapMode::Clamp, WrapMode::PingPong, 3.5f, 3},  {WrapMode::Clamp, WrapMode::PingPong, 5.5f, 1},
      {WrapMode::Clamp, WrapMode::PingPong, 4, 2},     {WrapMode::PingPong, WrapMode::Clamp, 0.5f, 1},
      {WrapMode::PingPong, WrapMode::Clamp, -1.5f, 3}, {WrapMode::Loop, WrapMode::PingPong, 2, 2},
  };
  for (const Case& c : cases) {
    AnimationCurve curve = AnimationCurve::Linear(1, 0, 3, 4);
    curve.preWrapMode = c.pre;
    curve.postWrapMode = c.post;
    EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-4f)
        << "pre " << int(c.pre) << " post " << int(c.post) << " t=" << c.time;
  }
}

TEST(AnimationCurveKeys, AddKeyKeepsTimeOrder) {
  AnimationCurve c;
  // The result is the index at which the key landed: 1 goes in front of 3, and 2 then goes between
  // them.
  EXPECT_EQ(c.AddKey(3, 30), 0);
  EXPECT_EQ(c.AddKey(1, 10), 0);
  EXPECT_EQ(c.AddKey(2, 20), 1);
  EXPECT_EQ(c.AddKey(5, 50), 3);
  EXPECT_EQ(c.AddKey(2, 99), -1);  // a key already sits there
  ASSERT_EQ(c.length(), 4);
  const float times[] = {1, 2, 3, 5}, values[] = {10, 20, 30, 50};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i].time, times[i]);
    EXPECT_EQ(c[i].value, values[i]);
  }
  // Still 20: the refused key must not have changed the value of the one already there.
  EXPECT_EQ(c.Evaluate(2), 20.0f);
}

TEST(AnimationCurveKeys, ConstructorSortsAndMoveRemoveKeepOrder) {
  AnimationCurve c({Keyframe(4, 40), Keyframe(0, 0), Keyframe(2, 20)});
  ASSERT_EQ(c.length(), 3);
  EXPECT_EQ(c[0].time, 0.0f);
  EXPECT_EQ(c[2].time, 4.0f);

  // The moved key now lies between times 2 and 4, so its index changes from 0 to 1.
  EXPECT_EQ(c.MoveKey(0, Keyframe(3, 30)), 1);
  EXPECT_EQ(c[0].time, 2.0f);
  EXPECT_EQ(c[1].time, 3.0f);
  EXPECT_EQ(c[2].time, 4.0f);

  // Moving onto an occupied time keeps the key at its old time instead of dropping it.
  int idx = c.MoveKey(1, Keyframe(4, 99));
  ASSERT_EQ(c.length(), 3);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(c[idx].time, 3.0f);
  // The new value is taken over although the new time was refused.
  EXPECT_EQ(c[idx].value, 99.0f);
  EXPECT_EQ(c[2].value, 40.0f);
  EXPECT_EQ(c.MoveKey(7, Keyframe(1, 1)), -1);

  c.RemoveKey(0);
  ASSERT_EQ(c.length(), 2);
  EXPECT_EQ(c[0].time, 3.0f);
  c.RemoveKey(5);  // out of range is ignored
  EXPECT_EQ(c.length(), 2);
}

// Keys are ordered by time, keys at one time in the order given; a curve may take its own keys
// (all of them or a part) back.
TEST(AnimationCurveKeys, SetKeysOrdersByTimeKeepingTiesAsGiven) {
  // The values number the keys in the order given, which makes ties visible: 2 must stay before 4
  // at time 1, and 1 before 3 at time 2.
  const std::vector<Keyframe> given = {Keyframe(2, 1), Keyframe(1, 2), Keyframe(2, 3), Keyframe(1, 4), Keyframe(0, 5)};
  AnimationCurve c;
  c.SetKeys(given);
  const std::vector<Keyframe> ordered = {Keyframe(0, 5), Keyframe(1, 2), Keyframe(1, 4), Keyframe(2, 1),
                                         Keyframe(2, 3)};
  EXPECT_EQ(std::vector<Keyframe>(c.keys().begin(), c.keys().end()), ordered);

  // The argument is a view of the storage that SetKeys is about to replace, so the keys must be
  // read before they are overwritten.
  c.SetKeys(c.keys());
  EXPECT_EQ(std::vector<Keyframe>(c.keys().begin(), c.keys().end()), ordered) << "its own keys back";
  // Skipping three of the five keys leaves the two at time 2, hence the length of 2 below.
  c.SetKeys(std::span<const Keyframe>(c.keys()).subspan(3));
  EXPECT_EQ(std::vector<Keyframe>(c.keys().begin(), c.keys().end()),
            std::vector<Keyframe>(ordered.begin() + 3, ordered.end()))
      << "the tail of its own keys";

  AnimationCurve copy = c;
  copy.AddKey(9, 9);
  EXPECT_EQ(c.length(), 2) << "a copy has keys of its own";
  EXPECT_EQ(copy.length(), 3);
}

}  // namespace
}  // namespace rt
