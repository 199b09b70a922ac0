#pragma once
// The practice ground: two fighters on flat ground, one walked by a scripted stick.
#include <string>

namespace practice {

// Registers the scene "Practice" with the scene manager.
void Register();
// Prints how far each fighter walked and whether it stayed up; false when one fell.
bool Report();
// Renders the last frame from the side into a PNG file; false (with a log line) on failure.
bool Capture(const std::string& path, int width = 640, int height = 360);

}  // namespace practice
