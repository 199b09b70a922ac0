/*
 * Draws from one static generator state that all callers share, so a result depends on the last
 * seeding and on every draw made since. Floats take the low 23 bits of a draw, and the geometric
 * helpers shape those floats. Adding, dropping or reordering a draw shifts what follows for the
 * same seed.
 */
#include "runtime/math/random.h"

#include <cmath>

namespace rt {

namespace {
// The same expansion InitState uses, so the unseeded generator equals InitState(0).
constexpr Random::State Expand(uint32_t seed) {
  Random::State s{seed, 0, 0, 0};
  s.s1 = s.s0 * 1812433253u + 1;
  s.s2 = s.s1 * 1812433253u + 1;
  s.s3 = s.s2 * 1812433253u + 1;
  return s;
}
}  // namespace

Random::State Random::s_ = Expand(0);

void Random::InitState(int seed) { s_ = Expand(static_cast<uint32_t>(seed)); }

Random::State Random::state() { return s_; }
void Random::SetState(State s) { s_ = s; }

uint32_t Random::NextUInt() {
  uint32_t t = s_.s0 ^ (s_.s0 << 11);
  s_.s0 = s_.s1;
  s_.s1 = s_.s2;
  s_.s2 = s_.s3;
  s_.s3 = s_.s3 ^ (s_.s3 >> 19) ^ t ^ (t >> 8);
  return s_.s3;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // Returns without a draw, leaving the sequence where it was, and keeps the modulo below from
  // dividing by zero.
  if (minInclusive == maxExclusive) return minInclusive;
  // With max < min the range (max, min] is used, as the engine does.
  int64_t lo = minInclusive, hi = maxExclusive;
  // Range(5, 2) has span 3 and gives 5, 4 or 3.
  if (hi < lo) {
    uint64_t span = static_cast<uint64_t>(lo - hi);
    return static_cast<int>(lo - static_cast<int64_t>(NextUInt() % span));
  }
  uint64_t span = static_cast<uint64_t>(hi - lo);
  return static_cast<int>(lo + static_cast<int64_t>(NextUInt() % span));
}

float Random::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::Range(float minInclusive, float maxInclusive) {
  float t = value();
  return minInclusive + (maxInclusive - minInclusive) * t;
}

Vector2 Random::insideUnitCircle() {
  float a = value() * 2 * Math::PI;
  // The square root spreads points evenly by area; a plain value() would crowd them at the centre.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

Vector3 Random::onUnitSphere() {
  // Slices of equal height on a sphere have equal area, so a uniform z gives uniform points.
  float z = Range(-1.0f, 1.0f);
  float a = value() * 2 * Math::PI;
  float r = std::sqrt(Math::Max(0.0f, 1 - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// The cube root does for volume what the square root does for area.
Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

Quaternion Random::rotation() {
  float u1 = value(), u2 = value() * 2 * Math::PI, u3 = value() * 2 * Math::PI;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).normalized();
}

Color Random::ColorHSV() { return Color::HSVToRGB(value(), value(), value()); }

}  // namespace rt
