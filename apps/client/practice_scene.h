#pragma once
// The practice ground: a bot against a bot on the packaged arena map, with the shipped weapons
// dropping in, until one is knocked out.
#include <string>

namespace practice {

// The two bots' colour ids (their line colour is the role colour of the id).
constexpr int kPlayerColorId = 2;
constexpr int kPartnerColorId = 4;

// Registers the scene "Practice" with the scene manager.
void Register();
// The fight is over: a knock-out happened a moment ago.
bool Finished();
// Prints the fight: what the scripts received, hit points over time, what each fighter did with
// weapons (pick-ups, shots and swings, throws, drops, thrown hits), who knocked whom out. False when the time limit passed without a knock-out.
bool Report();
// Renders the last frame through the battle camera, framing every fighter, into a PNG file; false
// (with a log line) on failure.
bool Capture(const std::string& path);

// An orthographic side view of the plane: the picture's centre (z across, y up) and half-height.
struct SideView {
  float midZ = 0, midY = 0, halfHeight = 0;
};
// The view that shows everything in [zMin, zMax] x [yMin, yMax] with `margin` on every side, its
// bottom exactly `margin` below yMin (where the fighters' ground is), never smaller than
// `minHalfHeight`.
SideView FitSideView(float zMin, float zMax, float yMin, float yMax, float aspect, float margin, float minHalfHeight);

}  // namespace practice
