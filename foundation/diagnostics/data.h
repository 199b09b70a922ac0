/*
 * Groups fixed texts and numbers with one path that is filled on demand; everything is static, so
 * no object is needed.
 */
#pragma once
// Developer constants; dataPath is the application's data folder, taken on first use.
#include <string>

class DATA {
 public:
  // The reference points into storage that a static reset empties, so copy the string to keep it
  // longer.
  static const std::string& dataPath();
  // Only makes the first use happen.
  static void Init() { (void)dataPath(); }

  static constexpr const char* UI_PREFAB_COMMON = "Prefabs/ui/common/";
  static constexpr const char* UI_PREFAB_DIALOG = "Prefabs/ui/dialog/";
  static constexpr const char* UI_PREFAB_PANEL = "Prefabs/ui/panel/";
  static constexpr const char* UI_PREFAB_ITEM = "Prefabs/ui/item/";
  static constexpr const char* FORMAT_POSITION = "X:{0} Y:{1}";
  static constexpr const char* FORMAT_FPS = "FPS:{0} {1}ms";
  static constexpr const char* FORMAT_FRAME = "Frame:{0}";
  static constexpr const char* TEXT_OK = "OK";
  static constexpr const char* TEXT_CANCEL = "Cancel";
  static constexpr const char* TEXT_LOADING = "Loading...";
  // Pi / 180: multiplying 90 degrees by it gives about 1.5708 radians.
  static constexpr float DEG_TO_RAD = 0.0174532924f;
  static constexpr int TICK_COUNT = 4800;
  static constexpr float JUMP_SPEED = 0.2f;
  static constexpr float GRAVITY_RATIO = 0.05f;
};
