#pragma once
// The control layout: an editor screen where the player moves, scales and fades one icon per
// battle control and saves the layout to the local cache, and the battle side that places the real
// controls from the same text: a JSON array, per control {"pos": "(x, y)", "alpha": a, "size": s}.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/json_box.h"
#include "runtime/math/vector.h"
#include "runtime/ui/event_system.h"

class MovementUIAdjustment;

// One control's stored values.
struct MovementUILayoutEntry {
  rt::Vector3 pos;
  float alpha = 1;
  float size = 1;
};

class MovementUIMgr : public rt::ScriptBehaviour {
 public:
  static constexpr const char* localCacheKey = "CacheMovementUI";
  static constexpr const char* localCacheSubKey = "Pos";
  static MovementUIMgr* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void SetSelectUI(int select);
  void CancelSelectUI();
  float GetScaleOrAlpha(int selectedui, int type) const;
  void ChangeScale(float scale);
  void ChangeAlpha(float alpha);
  // The template layout on screen (nothing is written).
  void ResetLayout();
  // Writes every icon's position, opacity and size to the local cache.
  void SaveLayout();

  // The stored entries by index; an element that is not an object is left out (`present` false).
  static std::vector<MovementUILayoutEntry> ReadLayout(std::vector<bool>& present);
  // The stored text's entries (`present`[i]: entry i is an object); none for text that is not a
  // JSON array.
  static std::vector<MovementUILayoutEntry> ParseLayout(std::string_view text, std::vector<bool>& present);
  static std::string WriteLayout(const std::vector<MovementUILayoutEntry>& entries);
  static rt::Vector3 StringToVector3(const std::string& sVector);
  static std::string GetStringFromHashTable(const rt::Json* t, const std::string& key);
  static float GetFloatFromHashTable(const rt::Json* t, const std::string& key);

  std::vector<rt::Ref<rt::GameObject>> Icons;
  std::vector<rt::Ref<rt::RectTransform>> rectTransforms;
  rt::Ref<rt::GameObject> Change;
  rt::Ref<rt::Slider> ChangeSizeSlider, ChangeAlphaSlider;
  rt::Ref<rt::Button> ResetButton, SaveButton, ExitButton;
  std::vector<rt::Ref<MovementUIAdjustment>> movementUiAdjustments;
  std::vector<float> uiSize, uiAlpha;
  std::vector<rt::Vector3> uiOrignPos;
  bool HasInit = false;
  rt::Ref<rt::Camera> UICamera;
  int SelectedUI = -1;

 private:
  static inline rt::Ref<MovementUIMgr> ins_;
  friend struct MovementUIMgrReset;
};

class MovementUIAdjustment : public rt::ScriptBehaviour,
                             public rt::IPointerDownHandler,
                             public rt::IPointerUpHandler,
                             public rt::IDragHandler {
 public:
  void Awake() override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;

  void SetOpacity(float opacity);
  // Keeps the top edge (local y + yrange x scale y) at or below boundaryY.
  void CheckBoundary();
  void ShowTouchArea(bool visible, int type);

  int SelectIndex = 0;
  rt::Ref<rt::Image> TouchArea;
  std::vector<rt::Ref<rt::Sprite>> Sprites;
  int boundaryY = 100;
  rt::Ref<rt::RectTransform> rectTransform;
  std::vector<rt::Ref<rt::Image>> imgs;
  float yrange = 0;
  float curOpacity = 1;

 private:
  void HideOthers();
};

class MovementUIBg : public rt::ScriptBehaviour, public rt::IPointerDownHandler {
 public:
  void OnPointerDown(rt::PointerEventData& e) override;
};

class SetMovementUIPos;

class SetMovementUIMgr : public rt::ScriptBehaviour {
 public:
  static SetMovementUIMgr* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  void SetPos();
  static void TrySetActive(bool active);
  // A strip of the design width, centred, as high as the canvas.
  void SetRect();
  std::vector<rt::Ref<SetMovementUIPos>> setPoss;

 private:
  static inline rt::Ref<SetMovementUIMgr> ins_;
  friend struct MovementUIMgrReset;
};

class SetMovementUIPos : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void SetPositionAndSize();
  void GetOrignScale();
  int MyIndex = 0;
  float orignScale = 1;
};

class SetJoystickAlpha : public rt::ScriptBehaviour {
 public:
  static SetJoystickAlpha* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override;
  void changeCanvasAlpha(float alpha) { (void)alpha; }

 private:
  static inline rt::Ref<SetJoystickAlpha> ins_;
  friend struct MovementUIMgrReset;
};
