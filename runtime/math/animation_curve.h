#pragma once
// Keyframed curve evaluated with cubic Hermite segments, as the engine's curves are.
#include <initializer_list>
#include <span>

#include "runtime/engine/block_list.h"

namespace rt {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
  constexpr Keyframe() = default;
  constexpr Keyframe(float t, float v) : time(t), value(v) {}
  constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
  constexpr bool operator==(const Keyframe&) const = default;
};

enum class WrapMode { Once = 1, Loop = 2, PingPong = 4, Default = 0, ClampForever = 8, Clamp = 1 };

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::span<const Keyframe> keys);
  explicit AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::span<const Keyframe>(keys)) {}

  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;
  // Inserts keeping time order; returns the index, or -1 if a key already sits at that time.
  int AddKey(Keyframe k);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  // Returns the new index; if another key sits at k.time the key keeps its old time.
  int MoveKey(int index, Keyframe k);
  void RemoveKey(int index);
  int length() const { return static_cast<int>(keys_.size()); }
  // In time order (keys at one time keep the order they were given in).
  const BlockList<Keyframe>& keys() const { return keys_; }
  void SetKeys(std::span<const Keyframe> keys);
  const Keyframe& operator[](int i) const { return keys_[i]; }

  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  bool operator==(const AnimationCurve& o) const {
    return keys_ == o.keys_ && preWrapMode == o.preWrapMode && postWrapMode == o.postWrapMode;
  }

 private:
  BlockList<Keyframe> keys_;  // each copy of a curve fills its own
};

}  // namespace rt
