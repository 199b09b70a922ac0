/*
 * Holds the spring smoothing and the power-of-two rounding. SmoothDamp keeps its state in the
 * caller's currentVelocity, so pass the same variable on every step.
 */
#include "runtime/math/math.h"

namespace rt::Math {

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  // The floor keeps omega finite when smoothTime is zero or negative.
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Rational approximation of exp(-x), the decay over this step.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // Once change is clamped, the spring aims at this nearer point; originalTo keeps the real target
  // for the overshoot test.
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // Never overshoot the target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    // Settled on the target; dividing 0 by a zero deltaTime would make the velocity NaN.
    currentVelocity = 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
  // Unrolls the target to the nearest turn: from 350 to 10 it becomes 370, so results may pass
  // 360.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

int NextPowerOfTwo(int v) {
  if (v <= 0) return 0;
  // Subtracting 1 keeps exact powers unchanged; the shifts then fill every lower bit. 5 goes 4, 7,
  // 8, while 8 goes 7, 8. The result fits an int only for v up to 2^30.
  unsigned u = static_cast<unsigned>(v) - 1;
  u |= u >> 1;
  u |= u >> 2;
  u |= u >> 4;
  u |= u >> 8;
  u |= u >> 16;
  return static_cast<int>(u + 1);
}

int ClosestPowerOfTwo(int v) {
  if (v <= 0) return 0;
  int next = NextPowerOfTwo(v);
  int prev = next >> 1;
  // Ties go up: 6 lies 2 from both 4 and 8 and gives 8.
  return (next - v) <= (v - prev) ? next : prev;
}

}  // namespace rt::Math
