#pragma once
// The display: size in pixels and density. Headless, so tests and the host set them.
namespace rt {

enum class ScreenOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5
};

class Screen {
 public:
  static int width();
  static int height();
  // Dots per inch; 0 would mean unknown on a real device, here it is always set.
  static float dpi();
  static void SetResolution(int width, int height, bool fullscreen = true);
  static void SetDpi(float dpi);
  static bool fullScreen();
  static ScreenOrientation orientation();
  static void SetOrientation(ScreenOrientation o);
  // Never dims: there is no real display.
  static int sleepTimeout();
  static void SetSleepTimeout(int t);
};

}  // namespace rt
