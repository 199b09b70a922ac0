#pragma once
// The editor's floating property panels: a movable shell (UIPanelProperty), the property sheet of
// one piece (UIPanelProperty2: a layer slider, switches found only, and the custom parameters of
// the piece's property record, a numeric one edited with a slider straight into the record) and
// a sheet that only finds its buttons (UIPanelProperty3).
#include <vector>

#include "editor_panels/panels/panel_drag.h"
#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/event_system.h"

namespace rt {
class Button;
class Dropdown;
class Image;
class Slider;
class Text;
class Toggle;
}  // namespace rt

class UIPanelProperty : public rt::ScriptBehaviour, public rt::IBeginDragHandler, public rt::IDragHandler {
 public:
  static UIPanelProperty* ins() { return ins_.get(); }
  PanelDrag drag;

  void Awake() override { ins_ = this; }
  void OnDestroy() override;
  void Show() { gameObject()->SetActive(true); }
  void Hide() { gameObject()->SetActive(false); }
  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;

 private:
  static inline rt::Ref<UIPanelProperty> ins_;
  friend struct UIPanelPropertyReset;
};

class UIPanelProperty2 : public rt::ScriptBehaviour, public rt::IBeginDragHandler, public rt::IDragHandler {
 public:
  static constexpr float kLayerMin = 1, kLayerMax = 60;
  static constexpr float kParameterMin = 1, kParameterMax = 200;
  static UIPanelProperty2* ins() { return ins_.get(); }

  // The piece whose properties are shown.
  rt::Ref<rt::GameObject> componentObj;
  // The editable fields of its property record, in declaration order.
  std::vector<const rt::MemberInfo*> fields;
  // The field chosen in the dropdown.
  int filedIndex = 0;
  PanelDrag drag;

  rt::Ref<rt::Slider> sliderLayer, sliderMass, sliderBounciness, sliderParameter;
  rt::Ref<rt::Text> txtLayer, txtMass, txtBounciness, txtParameter;
  rt::Ref<rt::Toggle> toggleLeftRight, toggleUpDown, toggleValid, toggleVisible, toggleGravity, toggleCollision,
      toggleParameterValid;
  rt::Ref<rt::Dropdown> dropDownParameterList;

  // Finds the controls, sets the sliders' ranges and binds the layer slider, the parameter slider
  // and the dropdown.
  void Awake() override;
  void OnDestroy() override;
  void Show() { gameObject()->SetActive(true); }
  void Hide() { gameObject()->SetActive(false); }

  // Binds the sheet to a piece: the dropdown lists the fields of its property record (by their
  // description, else their name); hidden when the piece's component has no record.
  void InitData(rt::GameObject* objRoot);
  // A bool field hides the slider and value text; an int or float field shows its value there.
  void OnSelectedParameterChanged(int index);
  // Writes the chosen int (truncated toward zero) or float field of the record.
  void OnParameterChanged(float value);
  // Shows the value; the piece's layer is not changed.
  void OnLayerChange(float value);

  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;

 private:
  // The piece's property record and its type; null when any step is missing.
  void* Record(const rt::TypeInfo** type = nullptr) const;
  void ShowParameter(bool on);
  int dropdownToken_ = -1;
  static inline rt::Ref<UIPanelProperty2> ins_;
  friend struct UIPanelPropertyReset;
};

class UIPanelProperty3 : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Button> btnTopLeft, btnTopRight, btnBottomLeft, btnBottomRight, btn_factory, btn_mapOwned;
  rt::Ref<rt::Image> btnCheck;
  void Awake() override;
};
