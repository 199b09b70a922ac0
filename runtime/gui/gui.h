#pragma once
// The immediate-mode overlay, headless: controls are laid out and recorded, nothing is drawn.
//
// Once per frame, after LateUpdate (the engine's render phase), every active and enabled component
// that implements OnGUIHandler gets OnGUI(), in creation order. Each control call appends a command
// to the frame's record; tests read the record of the last pass and script presses for the next.
// Coordinates are screen pixels with the origin at the top left and y growing downward.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/math/color.h"
#include "runtime/math/geometry.h"

namespace rt {

class Texture;

// Implemented by behaviours that draw into the overlay.
// Components with an immediate-mode pass. Handlers register themselves, so the per-frame pass needs
// no search of the scene.
class OnGUIHandler {
 public:
  OnGUIHandler();
  OnGUIHandler(const OnGUIHandler&) = delete;
  OnGUIHandler& operator=(const OnGUIHandler&) = delete;
  virtual ~OnGUIHandler();
  virtual void OnGUI() = 0;
};

struct GUIStyleState {
  Color textColor = Color::white;
  Ref<Texture> background;  // none: the skin's default
};

enum class GUIFontStyle { Normal, Bold, Italic, BoldAndItalic };

// Where a control's text sits inside its rectangle.
enum class GUIAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct GUIStyle {
  GUIStyle() = default;
  explicit GUIStyle(std::string n) : name(std::move(n)) {}
  std::string name;
  GUIStyleState normal, hover, active;
  int fontSize = 0;  // 0: the skin's default
  GUIFontStyle fontStyle = GUIFontStyle::Normal;
  GUIAlignment alignment = GUIAlignment::UpperLeft;
  bool wordWrap = false;
  bool clipping = true;
  RectOffset padding, margin, border;
  float fixedWidth = 0;  // 0: not fixed (layout controls)
  float fixedHeight = 0;
  bool stretchWidth = true;

  static GUIStyle& none();
};

struct GUISkin {
  GUIStyle label{"label"}, button{"button"}, box{"box"}, window{"window"};
};

struct GUIContent {
  std::string text;
  std::string tooltip;
};

// One recorded control.
struct GUIDrawCommand {
  enum class Kind { Label, Button, Box, Group, Area, Texture };
  Kind kind = Kind::Label;
  Rect rect;  // in screen coordinates (group offsets applied)
  Rect clip;  // the enclosing group's visible rectangle
  std::string text;
  std::string style;
  Color color;  // GUI::color times the content colour
  bool enabled = true;
  bool visible = true;   // some part of rect lies inside clip
  bool pressed = false;  // a button that returned true
  int depth = 0;
  ObjectId texture;  // the texture drawn (DrawTexture)
};

class GUI {
 public:
  static void Label(const Rect& position, std::string_view text);
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
  static bool Button(const Rect& position, std::string_view text);
  static bool Button(const Rect& position, std::string_view text, const GUIStyle& style);
  static void Box(const Rect& position, std::string_view text);
  static void Box(const Rect& position, std::string_view text, const GUIStyle& style);
  // A clipped group: controls inside are placed relative to its corner and clipped to it.
  static void BeginGroup(const Rect& position, std::string_view text = {});
  static void BeginGroup(const Rect& position, std::string_view text, const GUIStyle& style);
  static void EndGroup();
  // Draws a texture (any texture object) stretched over the rectangle.
  static void DrawTexture(const Rect& position, const Object* image);

  static GUISkin& skin();
  static Color color, backgroundColor, contentColor;
  // Disabled controls are recorded but never report a press.
  static bool enabled;
  static int depth;
};

// Automatic layout: a vertical stack inside an area (or the screen).
class GUILayout {
 public:
  static void BeginArea(const Rect& screenRect);
  static void EndArea();
  static void Label(std::string_view text);
  static void Label(std::string_view text, const GUIStyle& style);
  static bool Button(std::string_view text);
  static bool Button(std::string_view text, const GUIStyle& style);
  static void Box(std::string_view text);
  static void Space(float pixels);
};

// The record and scripted input.
class GUIRecorder {
 public:
  // Commands of the last completed pass.
  static const std::vector<GUIDrawCommand>& lastFrame();
  // Commands of the pass running now (inside OnGUI).
  static const std::vector<GUIDrawCommand>& current();
  // A press and release at `screenPoint` (top-left origin) in the next pass: the first enabled
  // button in call order whose visible part holds the point returns true. Unclaimed presses expire.
  static void PressAt(Vector2 screenPoint);
  // The same for the first enabled, visible button labelled `text`.
  static void Press(std::string_view text);
  // Runs one pass now (the engine does it once per frame).
  static void RunPass();
  // Passes run so far.
  static int passCount();
  // First command of the last pass with this text, or null.
  static const GUIDrawCommand* Find(std::string_view text);
  static void Reset();
};

}  // namespace rt
