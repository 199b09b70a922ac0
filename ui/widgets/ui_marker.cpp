#include "ui/widgets/ui_marker.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(UIMarker::MarkerType) {
  using M = UIMarker::MarkerType;
  t.Value("None", M::None).Value("InputField", M::InputField).Value("ScrollRect", M::ScrollRect);
  t.Value("Button", M::Button).Value("Toggle", M::Toggle).Value("ToggleGroup", M::ToggleGroup);
  t.Value("Slider", M::Slider).Value("Dropdown", M::Dropdown).Value("GridLayoutGroup", M::GridLayoutGroup);
  t.Value("Image", M::Image).Value("RawImage", M::RawImage).Value("Text", M::Text).Value("CanvasGroup", M::CanvasGroup);
  t.Value("VerticalLayoutGroup", M::VerticalLayoutGroup).Value("HorizontalLayoutGroup", M::HorizontalLayoutGroup);
  t.Value("VerticalLayoutGroupExt", M::VerticalLayoutGroupExt).Value("DynamicInfinityItem", M::DynamicInfinityItem);
  t.Value("DynamicInfinityListRenderer", M::DynamicInfinityListRenderer);
  t.Value("SubTypeStartIndex", M::SubTypeStartIndex).Value("LazyButton", M::LazyButton);
}
RT_TYPE(UIMarker, rt::ScriptBehaviour) { t.Field("Brief", &UIMarker::Brief); }
RT_TYPE(UICanvasHelper, rt::ScriptBehaviour) {}
