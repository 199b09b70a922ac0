#pragma once
// The practice ground: two fighters on flat ground, one walked by a scripted stick.
#include <string>

namespace practice {

// The fighters' colour ids (their line colour is the role colour of the id).
constexpr int kPlayerColorId = 2;
constexpr int kPartnerColorId = 4;

// Registers the scene "Practice" with the scene manager.
void Register();
// Prints how far each fighter walked and whether it stayed up; false when one fell.
bool Report();
// Renders the last frame from the side into a PNG file, framing every fighter; false (with a log
// line) on failure.
bool Capture(const std::string& path, int width = 640, int height = 360);

// An orthographic side view of the plane: the picture's centre (z across, y up) and half-height.
struct SideView {
  float midZ = 0, midY = 0, halfHeight = 0;
};
// The view that shows everything in [zMin, zMax] x [yMin, yMax] with `margin` on every side, its
// bottom exactly `margin` below yMin (where the fighters' ground is), never smaller than
// `minHalfHeight`.
SideView FitSideView(float zMin, float zMax, float yMin, float yMax, float aspect, float margin, float minHalfHeight);

}  // namespace practice
