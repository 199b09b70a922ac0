#pragma once
// Connects the engine's UI controls to script functions and fills dropdowns. Each On operation
// adds one listener that calls the function with the event's value while the function is held;
// each Clear operation removes every listener added to that event at run time.
#include <functional>
#include <string>

#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"

class UILuaHelper {
 public:
  static void ButtonOnClick(rt::Button* btn, std::function<void()> cb);
  static void InputFieldOnValueChanged(rt::InputField* input, std::function<void(const std::string&)> cb);
  // Adds its listener even for no function (that listener never calls anything).
  static void InputFieldOnEndEdit(rt::InputField* input, std::function<void(const std::string&)> cb);
  static void SliderOnValueChanged(rt::Slider* obj, std::function<void(float)> cb);
  // The normalised position's x and y.
  static void ScrollRectOnValueChanged(rt::ScrollRect* obj, std::function<void(float, float)> cb);
  static void ToggleOnValueChanged(rt::Toggle* obj, std::function<void(bool)> cb);
  static void DropDownOnValueChanged(rt::Dropdown* obj, std::function<void(int)> cb);

  static void ButtonClearOnClick(rt::Button* btn);
  static void InputFieldClearOnValueChanged(rt::InputField* input);
  static void InputFieldClearOnEndEdit(rt::InputField* input);
  static void SliderClearOnValueChanged(rt::Slider* obj);
  static void ScrollRectClearOnValueChanged(rt::ScrollRect* obj);
  static void ToggleClearOnValueChanged(rt::Toggle* obj);
  static void DropDownClearOnValueChanged(rt::Dropdown* obj);

  // Nothing when either is null.
  static void ImageSetImage(rt::Image* img, rt::Sprite* sp2);
  // One more option; nothing for a null or empty text. (Texts are values here, so that a script's
  // nil stays apart from its "".)
  static void DropDownAddOptionWithText(rt::Dropdown* obj, const rt::Variant& txt);
  // Nothing for a null sprite.
  static void DropDownAddOptionWithSprite(rt::Dropdown* obj, rt::Sprite* sp2);
  // Nothing when the sprite or the text is null (an empty text is taken).
  static void DropDownAddOption(rt::Dropdown* obj, rt::Sprite* sp2, const rt::Variant& txt);
};
