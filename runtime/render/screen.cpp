/*
 * Keeps the display state in process-wide variables behind static getters and setters, and a
 * static reset puts the defaults back. Nothing here announces a change, so code that depends on
 * the size has to read it again.
 */
#include "runtime/render/screen.h"

#include <algorithm>

#include "runtime/engine/statics.h"

namespace rt {
namespace {
constexpr int kDefaultWidth = 1136, kDefaultHeight = 640;
constexpr float kDefaultDpi = 326;
int s_width = kDefaultWidth, s_height = kDefaultHeight;
float s_dpi = kDefaultDpi;
bool s_fullscreen = true;
ScreenOrientation s_orientation = ScreenOrientation::LandscapeLeft;
int s_sleep = -1;
}  // namespace

// A new variable needs a line here as well as its initialiser, or its value survives the reset.
RT_STATIC_RESET_ORDERED(Screen, -10, {
  s_width = kDefaultWidth;
  s_height = kDefaultHeight;
  s_dpi = kDefaultDpi;
  s_fullscreen = true;
  s_orientation = ScreenOrientation::LandscapeLeft;
  s_sleep = -1;
});

int Screen::width() { return s_width; }
int Screen::height() { return s_height; }
float Screen::dpi() { return s_dpi; }
void Screen::SetResolution(int w, int h, bool fullscreen) {
  // A zero-sized display would make every aspect ratio undefined.
  s_width = std::max(1, w);
  s_height = std::max(1, h);
  s_fullscreen = fullscreen;
}
void Screen::SetDpi(float dpi) { s_dpi = dpi; }
bool Screen::fullScreen() { return s_fullscreen; }
ScreenOrientation Screen::orientation() { return s_orientation; }
void Screen::SetOrientation(ScreenOrientation o) { s_orientation = o; }
int Screen::sleepTimeout() { return s_sleep; }
void Screen::SetSleepTimeout(int t) { s_sleep = t; }

}  // namespace rt
