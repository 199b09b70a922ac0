#include "ui/widgets/ui_marker.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(UIMarker::MarkerType) {
  using M = UIMarker::MarkerType;
  RT_ENUM_VALUES(t, M, None, InputField, ScrollRect, Button, Toggle, ToggleGroup, Slider, Dropdown, GridLayoutGroup,
                 Image, RawImage, Text, CanvasGroup, VerticalLayoutGroup, HorizontalLayoutGroup, VerticalLayoutGroupExt,
                 DynamicInfinityItem);
  RT_ENUM_VALUES(t, M, DynamicInfinityListRenderer);
  RT_ENUM_VALUES(t, M, SubTypeStartIndex, LazyButton);
}
RT_TYPE(UIMarker, rt::ScriptBehaviour) { t.Field("Brief", &UIMarker::Brief); }
RT_TYPE(UICanvasHelper, rt::ScriptBehaviour) {}
