#pragma once
// Touches, mouse, keys, axes and motion sensors.
//
// Readers see one snapshot per frame. Writers (tests frame by frame, the desktop host from its
// window events) change the pending device state at any time on the game thread; at the start of
// every engine frame the pending state becomes the frame's snapshot and the "this frame" edges
// (button down/up, touch phases, mouse delta) are derived from the previous snapshot.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

namespace rt {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 rawPosition;    // where the touch began
  Vector2 deltaPosition;  // since the last frame
  float deltaTime = 0;    // seconds since the last change of position
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  F1 = 282,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  Mouse0 = 323,
  Mouse1,
  Mouse2,
  Mouse3,
  Mouse4,
  Mouse5,
  Mouse6,
};

struct Gyroscope {
  bool enabled = false;
  Quaternion attitude = Quaternion::identity;
  Vector3 rotationRate;  // radians per second
  Vector3 rotationRateUnbiased;
  Vector3 gravity{0, -1, 0};  // in g
  Vector3 userAcceleration;   // in g, gravity removed
  float updateInterval = 1.0f / 60.0f;
};

class Input {
 public:
  // ---- reading (the frame's snapshot) ----
  static int touchCount();
  // Touch `index` of this frame; an index out of range gives a default touch and an error log line.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool touchSupported();
  static bool multiTouchEnabled() { return multiTouch_; }
  static void SetMultiTouchEnabled(bool on) { multiTouch_ = on; }

  // Buttons 0 (left/primary), 1 (right), 2 (middle).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Screen pixels, origin at the bottom left.
  static Vector3 mousePosition();
  static Vector2 mouseScrollDelta();
  static bool mousePresent();

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // Key by its lower-case name ("a", "space", "escape", "left", "mouse 0", ...); unknown names log an error.
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool anyKey();
  static bool anyKeyDown();
  // Characters typed this frame.
  static const std::string& inputString();

  // "Mouse X"/"Mouse Y": this frame's mouse movement in pixels times 0.1. "Horizontal"/"Vertical":
  // the arrow keys and A/D, W/S, moving toward the pressed direction at 3 units per second,
  // snapping to 0 when the opposite key is pressed and falling back at 3 per second. Unknown axes log an error.
  static float GetAxis(std::string_view axis);
  // Without smoothing: -1, 0 or 1 for the key axes; the mouse axes as GetAxis.
  static float GetAxisRaw(std::string_view axis);
  static void ResetInputAxes();

  // In g, device coordinates.
  static Vector3 acceleration();
  static Gyroscope& gyro();

  // ---- writing (pending state, taken at the start of the next frame) ----
  static void SetMousePosition(Vector2 screenPosition);
  static void SetMouseButton(int button, bool held);
  static void AddMouseScroll(Vector2 delta);
  static void SetMousePresent(bool present);
  static void SetKey(KeyCode key, bool held);
  static void AddInputString(std::string_view typed);
  // Puts finger `id` down at `position`, or moves it there when already down.
  static void SetTouch(int fingerId, Vector2 position);
  // Lifts the finger (phase Ended next frame), or cancels it (phase Canceled).
  static void EndTouch(int fingerId, bool canceled = false);
  static void SetTouchSupported(bool supported);
  static void SetAcceleration(Vector3 g);
  static void SetGyro(const Gyroscope& g);

  // Takes the pending state into the frame snapshot. The engine's frame-start hook calls it; a test
  // that drives input without the engine may call it itself.
  static void NextFrame();
  static void Reset();

 private:
  static bool multiTouch_;
};

}  // namespace rt
