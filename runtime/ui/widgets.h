/*
 * Declares the interactive controls and the state each of them keeps. Button, Toggle, Slider,
 * InputField and Dropdown build on Selectable, which tracks hover, press and selection, while
 * ScrollRect and ToggleGroup stand apart from it. The controls that hold a value offer one setter
 * that notifies and one that stays silent, both leading to a private Set. Links to other
 * components are kept as Ref and handed out as raw pointers, so callers must expect null.
 */
#pragma once
// Selectables and the widgets built on them, with their listener lists.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/event_system.h"
#include "runtime/ui/ui_event.h"

namespace rt {

// Keeps only raw flags and works out the selection state when asked. A change in a canvas group
// further up therefore shows at the next query, with nothing to update here.
class Selectable : public UIBehaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
  // The control's own flag alone; a group above may still block input, so decisions about input
  // should ask IsInteractable.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Interactable and not inside a canvas group that forbids it.
  bool IsInteractable() const;
  Graphic* targetGraphic() const { return targetGraphic_.get(); }
  void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  void Select();

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;
  void OnDisable() override;

 private:
  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  // These follow the events even while the control is not interactable, and disabling it clears
  // all three together.
  bool pointerInside_ = false, pointerDown_ = false, selected_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  UIEvent<>& onClick() { return onClick_; }
  // Left clicks only, and only while active and interactable.
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;

 protected:
  // Open to derived classes, which can trigger a click this way with the usual checks applied.
  void Press();

 private:
  UIEvent<> onClick_;
};

class ToggleGroup;

// An on/off control whose group may refuse to let it go off. After SetIsOn(false), read isOn() to
// learn whether it took effect.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on) { Set(on, true); }
  // The silence also covers the group's other toggles that go off because of this call.
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);
  Graphic* graphic() const { return graphic_.get(); }
  void SetGraphic(Graphic* g);
  UIEvent<bool>& onValueChanged() { return onValueChanged_; }
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void OnDestroy() override;

 private:
  // The group switches toggles off by writing isOn_ and calling UpdateGraphic itself.
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void UpdateGraphic();
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
  Ref<Graphic> graphic_;
  UIEvent<bool> onValueChanged_;
};

// Makes its toggles exclusive. Toggle::Set consults it only while it is active and enabled, so
// with a disabled group several toggles can be switched on, and the last one can go off.
class ToggleGroup final : public UIBehaviour {
 public:
  bool allowSwitchOff() const { return allowSwitchOff_; }
  // Forbidding it turns nothing on: a group with no toggle on stays that way until one is set.
  void SetAllowSwitchOff(bool on) { allowSwitchOff_ = on; }
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Turns the others off (with their notifications) when `t` turned on.
  void NotifyToggleOn(Toggle* t, bool sendCallback = true);
  bool AnyTogglesOn() const;
  // Active here means switched on, not enabled. The result is a new list in order of registration.
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);

 private:
  // References and not raw pointers, since a toggle may be gone before the group; such entries
  // test as null and are skipped.
  std::vector<Ref<Toggle>> toggles_;
  bool allowSwitchOff_ = false;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  float minValue() const { return min_; }
  void SetMinValue(float v);
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool on);
  Direction direction() const { return direction_; }
  // Changes only how a pointer position maps to a value; the current value stays as it is.
  void SetDirection(Direction d) { direction_ = d; }
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  // Goes through the same limits as SetValue. With whole numbers from 0 to 10, 0.33 gives 3.3 and
  // is stored as 3, so normalizedValue() then returns 0.3.
  void SetNormalizedValue(float v);
  UIEvent<float>& onValueChanged() { return onValueChanged_; }
  // The rectangle a pointer position maps over (the slider's own without one).
  RectTransform* handleArea() const { return handleArea_.get(); }
  void SetHandleArea(RectTransform* r) { handleArea_ = r; }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  // Without the threshold, even the smallest movement after the press drags the slider.
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

 private:
  void Set(float v, bool notify);
  void UpdateDrag(const PointerEventData& e);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  Direction direction_ = Direction::LeftToRight;
  Ref<RectTransform> handleArea_;
  UIEvent<float> onValueChanged_;
};

// Scrolls by changing the content's anchored position. Drag and wheel handlers move it directly,
// and LateUpdate moves it between drags; both go through SetContentAnchoredPosition, which keeps
// locked axes still.
class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  RectTransform* content() const { return content_.get(); }
  void SetContent(RectTransform* r) { content_ = r; }
  // The visible area (the scroll rect's own rectangle without one).
  RectTransform* viewport() const;
  void SetViewport(RectTransform* r) { viewport_ = r; }
  bool horizontal = true, vertical = true;
  MovementType movementType = MovementType::Elastic;
  // The smoothing time of the spring-back, used only by Elastic; smaller values snap back faster.
  float elasticity = 0.1f;
  bool inertia = true;
  // The share of speed left after one second: 1 glides on without slowing, 0 stops at once.
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;
  Vector2 velocity() const { return velocity_; }
  // LateUpdate applies this while no drag is on. With inertia off, it clears the speed instead on
  // an axis that is not springing back.
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = Vector2::zero; }

  // 0 = content's left/bottom edge at the viewport's, 1 = right/top edge at the viewport's.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 v);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, normalizedPosition().y}); }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }
  UIEvent<Vector2>& onValueChanged() { return onValueChanged_; }

  void OnInitializePotentialDrag(PointerEventData& e) override {
    // A press that may become a drag stops a gliding list at once, before any movement.
    velocity_ = Vector2::zero;
    (void)e;
  }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  void LateUpdate() override;

 private:
  // Content and viewport bounds in the viewport's space.
  void Bounds(Rect& view, Rect& content) const;
  // How far the content is outside the allowed range (zero when inside).
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  Ref<RectTransform> content_, viewport_;
  // The two start points hold for a whole drag, the pointer's in viewport space and the content's
  // as an anchored position. prevPosition_ is the content's position at the end of the last
  // LateUpdate, and velocity_ is in units per second.
  Vector2 velocity_, pointerStartLocal_, contentStart_, prevPosition_;
  // While set, LateUpdate leaves the content alone and only measures its speed.
  bool dragging_ = false;
  UIEvent<Vector2> onValueChanged_;
};

// Edits at the end of the text only: typed characters are appended, a backspace removes the last
// one, and line breaks are dropped. Keys are taken only while the field has focus, which a click
// or a submit gives it.
class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public IUpdateSelectedHandler {
 public:
  enum class ContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin,
    Custom
  };
  enum class CharacterValidation { None, Integer, Decimal, Alphanumeric, Name, EmailAddress };
  using ValidateFn = std::function<char32_t(const std::string& text, int charIndex, char32_t added)>;

  const std::string& text() const { return text_; }
  // A different text fires onValueChanged; the same text fires nothing.
  void SetText(std::string_view t) { Set(t, true); }
  void SetTextWithoutNotify(std::string_view t) { Set(t, false); }
  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType t);
  CharacterValidation characterValidation() const { return validation_; }
  void SetCharacterValidation(CharacterValidation v) {
    validation_ = v;
    // The type also decides masking, so choosing a rule by hand ends the stars of Password and Pin
    // at the next label update.
    contentType_ = ContentType::Custom;
  }
  // 0 = no limit; counts UTF-16 code units.
  int characterLimit() const { return characterLimit_; }
  // Text that is already too long stays until the next time a text is set, and is cut then.
  void SetCharacterLimit(int n) { characterLimit_ = n < 0 ? 0 : n; }
  // Blocks typing only; SetText still works and the field can still take focus.
  bool readOnly = false;
  Text* textComponent() const { return textComponent_.get(); }
  void SetTextComponent(Text* t) {
    textComponent_ = t;
    UpdateLabel();
  }
  Graphic* placeholder() const { return placeholder_.get(); }
  void SetPlaceholder(Graphic* g) {
    placeholder_ = g;
    UpdateLabel();
  }
  // Runs after the built-in validation; returning 0 drops the character.
  ValidateFn onValidateInput;
  UIEvent<const std::string&>& onValueChanged() { return onValueChanged_; }
  UIEvent<const std::string&>& onEndEdit() { return onEndEdit_; }

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Types characters as a keyboard would (validation and limit apply).
  void Append(std::string_view typed);

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void OnUpdateSelected(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

 private:
  void Set(std::string_view t, bool notify);
  char32_t Validate(const std::string& text, int pos, char32_t ch) const;
  void UpdateLabel();
  std::string text_;
  ContentType contentType_ = ContentType::Standard;
  CharacterValidation validation_ = CharacterValidation::None;
  int characterLimit_ = 0;
  Ref<Text> textComponent_;
  Ref<Graphic> placeholder_;
  // Being edited, which is more than being selected: a selected field ignores keys until this is
  // set.
  bool focused_ = false;
  UIEvent<const std::string&> onValueChanged_, onEndEdit_;
};

// Holds a list of options, the chosen index and an open flag. Choosing a value does not close the
// list, so callers do that with Hide.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  struct OptionData {
    std::string text;
    Ref<Sprite> image;
  };
  const std::vector<OptionData>& options() const { return options_; }
  void SetOptions(std::vector<OptionData> o);
  void AddOptions(const std::vector<OptionData>& o);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  // A value set while there are no options is kept as given; otherwise it is clamped to them.
  int value() const { return value_; }
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  Text* captionText() const { return caption_.get(); }
  void SetCaptionText(Text* t) {
    caption_ = t;
    RefreshShownValue();
  }
  void RefreshShownValue();
  UIEvent<int>& onValueChanged() { return onValueChanged_; }
  bool IsExpanded() const { return expanded_; }
  void Show() {
    if (IsInteractable()) expanded_ = true;
  }
  void Hide() { expanded_ = false; }
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override {
    Show();
    (void)e;
  }

 private:
  void Set(int v, bool notify);
  std::vector<OptionData> options_;
  // Not adjusted when the options are replaced or cleared, so check it against their number before
  // using it as an index.
  int value_ = 0;
  Ref<Text> caption_;
  bool expanded_ = false;
  UIEvent<int> onValueChanged_;
};

}  // namespace rt
