#pragma once
// Picture makers for the scripts: the screen area between two marker points of a panel saved as a
// JPEG in the screenshot folder and registered with the device gallery, and a text rendered by a
// dedicated camera in the small additive scene "text2image" handed back as a texture.
#include <deque>
#include <functional>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace rt {
class Camera;
class TextMesh;
class Texture2D;
}  // namespace rt

class ComponentScreenCapture : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Transform> leftDownPoint, RightUpPoint;
  bool hasStartCapture = false;
  rt::Ref<rt::Camera> uiCamera;

  void StartCapture();
  // The screenshot folder, created when missing, without a trailing separator.
  static std::string GetScreenShotSaveDictionary();
  // Local time as year, month, day, hour, minute and second digits without padding.
  static std::string GetCurTime();
  // "Screenshot_" + GetCurTime() in `folder` that names no file yet ("_2", "_3", ... added).
  static std::string FreeScreenshotPath(const std::string& folder);

  void Start() override;

 private:
  rt::Routine Capture();
};

struct TextImageTask {
  std::string uuid;
  // Owns the texture it gets (null for a refused request).
  std::function<void(rt::Texture2D*)> cb_sprite;
  int width = 0, height = 0;
  std::string text;
};

class Text2Image : public rt::ScriptBehaviour {
 public:
  static constexpr const char* kScene = "text2image";
  rt::Ref<rt::Camera> camera;
  rt::Ref<rt::TextMesh> txtContent;
  static inline std::deque<TextImageTask> tasks;

  static void AsyncGetTextImage(const std::string& uuid, const std::string& text,
                                std::function<void(rt::Texture2D*)> cb_sprite, int width, int height);
  static void CheckTask();
  void Start() override;
};
