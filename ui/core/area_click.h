#pragma once
// Taps anywhere on the screen for the scripts' pop-ups: registered screen rectangles are told,
// for each tap, whether it fell inside (and, when they ask, also when it fell outside). Sizes
// scale against the reference screen of 1136 x 640 units. Also places UI rectangles next to a
// world point and keeps them inside the screen.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/geometry.h"
#include "runtime/math/vector.h"

class AreaRect {
 public:
  using Callback = std::function<void(bool)>;
  // From a UI rectangle's placement; a transform without a rect transform gives the error
  // "AreaRect component must be RectTransform", an empty rectangle and no callback.
  AreaRect(rt::Transform* transf, Callback callback, bool allNotice);
  AreaRect(rt::Rect rect, Callback callback, bool allNotice);
  // A rectangle in design units of a design screen size, scaled to the screen.
  AreaRect(rt::Rect rect, rt::Vector2 designSize, Callback callback, bool allNotice);

  bool IsContain(rt::Vector2 pos) const;
  bool UseOnce() const { return m_onlyOnce; }
  void SetUseOnce(bool once) { m_onlyOnce = once; }

  rt::Rect m_rect;
  bool m_allNotice = false;
  bool m_onlyOnce = false;
  Callback m_callback;
  int id = 0;
};

class AreaClick : public rt::ScriptBehaviour {
 public:
  enum class InputType { None = -1, Click = 0, LongPress = 1, Swip = 2 };

  // The watcher, made on first use on its own object "AreaClick".
  static AreaClick* Ins();
  static AreaClick* Existing() { return _instance.get(); }
  // Panels whose closing leaves tips open.
  static inline std::vector<std::string> IgnorePanels = {"UIPanelCommonDetail"};
  // (canvas width / 1136, canvas height / 640), the UI manager's canvas or else the screen.
  static rt::Vector2 ScaleRate();

  // Registers the transform's rectangle, reporting outside taps too; returns its id.
  int AddCheck(rt::Transform* transf, AreaRect::Callback callback);
  int AddCheck(std::shared_ptr<AreaRect> area);
  // Ids of 0 or less are ignored; a cancelled id is given out again.
  void CancelCheck(int id);
  int registrationCount() const { return int(m_areaDict.size()); }
  // Moves a UI rectangle back inside the screen with `margin` reference units to spare.
  void ScreenPosCorrect(rt::Transform* transform, float margin);
  // The UI rectangle at the world point `targetPos`, shifted by `offset` in reference units.
  static void BuildNewPos(rt::Transform* transf, rt::Vector3 targetPos, rt::Vector3 offset);
  // A tap at the screen origin for every registration: tips that report outside taps close.
  static void ClearScreen();
  // One tap at a screen point, handed to every registration (a snapshot of them).
  void Tap(rt::Vector2 p);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool _isMoble = true;
  float _timer = 0;
  rt::Vector2 _lastPos;
  InputType _inputType = InputType::None;
  float _swipStandardX = 8, _swipStandardY = 8;
  rt::Vector2 _scaleRate{1, 1};
  int m_index = 0;
  std::vector<int> m_unUseIds;
  std::map<int, std::shared_ptr<AreaRect>> m_areaDict;

 private:
  void UpdateTouch();
  void UpdateMouse();
  static inline rt::Ref<AreaClick> _instance;
  friend struct AreaClickReset;
};
