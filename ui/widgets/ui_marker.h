#pragma once
// Names the kind of control a layout object is, with the numbers the panel binding reads.
#include <string>

#include "runtime/engine/component.h"

class UIMarker : public rt::ScriptBehaviour {
 public:
  enum class MarkerType {
    None = -1,
    InputField = 0,
    ScrollRect = 1,
    Button = 2,
    Toggle = 3,
    ToggleGroup = 4,
    Slider = 5,
    Dropdown = 6,
    GridLayoutGroup = 7,
    Image = 8,
    RawImage = 9,
    Text = 10,
    CanvasGroup = 11,
    VerticalLayoutGroup = 12,
    HorizontalLayoutGroup = 13,
    VerticalLayoutGroupExt = 14,
    DynamicInfinityItem = 15,
    DynamicInfinityListRenderer = 16,
    SubTypeStartIndex = 1000,
    LazyButton = 1001,
  };
  // For the layout's authors.
  std::string Brief = "描述";

  // The kind of the control on this object: the first of the fifteen kinds it carries (a lazy
  // button gives its own number), or -1.
  int GetMarkType() const;
  // "OnClick" + the object's name after its three-letter prefix, each "_" piece capitalised; empty
  // without a button.
  std::string GetCustomTableKV() const;
};

// Marks a UI node that a UI particle effect lifts above its particles.
class UICanvasHelper : public rt::ScriptBehaviour {};
