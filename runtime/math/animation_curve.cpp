/*
 * Stores keyframes and evaluates the curve through them with cubic Hermite segments. The methods
 * that add or replace keys keep keys_ ordered by time, and the binary searches in AddKey and
 * Evaluate depend on that order. SetKeys accepts several keys at one time, whereas AddKey refuses
 * a second one.
 */
#include "runtime/math/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "runtime/math/math.h"

namespace rt {

AnimationCurve::AnimationCurve(std::span<const Keyframe> keys) { SetKeys(keys); }

void AnimationCurve::SetKeys(std::span<const Keyframe> keys) {
  AssignList(keys_, keys);
  // A stable insertion sort: curves hold a few keys, nearly always in order already, and a
  // std::stable_sort would take a buffer from the heap each time.
  for (size_t i = 1; i < keys_.size(); ++i) {
    const Keyframe k = keys_[i];
    size_t j = i;
    // The strict comparison keeps keys of equal time in their given order. For times 0, 2, 1 the 2
    // moves right and the 1 lands between.
    for (; j > 0 && k.time < keys_[j - 1].time; --j) keys_[j] = keys_[j - 1];
    keys_[j] = k;
  }
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero in the slope, so only the first value is kept.
  if (t0 == t1) return AnimationCurve({Keyframe(t0, v0)});
  float s = (v1 - v0) / (t1 - t0);
  return AnimationCurve({Keyframe(t0, v0, 0, s), Keyframe(t1, v1, s, 0)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({Keyframe(t0, v), Keyframe(t1, v)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

// Returns the index where the key landed, or -1 if its time is already taken.
int AnimationCurve::AddKey(Keyframe k) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), k.time, [](const Keyframe& a, float t) { return a.time < t; });
  if (it != keys_.end() && it->time == k.time) return -1;
  it = keys_.insert(it, k);
  return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::MoveKey(int index, Keyframe k) {
  if (index < 0 || index >= length()) return -1;
  float oldTime = keys_[index].time;
  // Removed first, so the key does not clash with itself when its time is unchanged.
  keys_.erase(keys_.begin() + index);
  int r = AddKey(k);
  // Another key owns the new time: keep the moved key at its old time rather than losing it.
  if (r < 0) {
    k.time = oldTime;
    r = AddKey(k);
  }
  return r;
}

void AnimationCurve::RemoveKey(int index) {
  if (index >= 0 && index < length()) keys_.erase(keys_.begin() + index);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1) return keys_[0].value;
  float start = keys_.front().time, end = keys_.back().time, span = end - start;
  auto wrap = [&](WrapMode mode, float t) {
    if (span <= 0) return Math::Clamp(t, start, end);
    // With keys from 1 to 3, time 6 becomes 1 + Repeat(5, 2) = 2.
    if (mode == WrapMode::Loop) return start + Math::Repeat(t - start, span);
    if (mode == WrapMode::PingPong) return start + Math::PingPong(t - start, span);
    return Math::Clamp(t, start, end);
  };
  if (time < start)
    time = wrap(preWrapMode, time);
  else if (time > end)
    time = wrap(postWrapMode, time);

  // Finds the first key strictly later, so a time exactly on a key starts the segment after it,
  // and the end time returns the last value.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  if (hi == keys_.begin()) return keys_.front().value;
  if (hi == keys_.end()) return keys_.back().value;
  const Keyframe& k0 = *(hi - 1);
  const Keyframe& k1 = *hi;
  float dt = k1.time - k0.time;
  if (dt <= 0) return k1.value;
  // An infinite tangent makes the segment a step.
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
  float t = (time - k0.time) / dt;
  float t2 = t * t, t3 = t2 * t;
  float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  // Tangents are slopes per unit of time, so dt scales them to the 0 to 1 segment. Halfway, the
  // weights are 0.5, 0.125, 0.5 and -0.125.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace rt
