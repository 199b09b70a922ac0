#pragma once
// Pointer and selection events.
//
// Each frame the event system (a behaviour, in its Update) reads the input — touches, else the
// mouse's three buttons — raycasts every canvas's graphic raycaster, and sends the events to the
// handler interfaces of the object under the pointer: a press goes to the first object up the
// parent chain that has a handler of that kind, a drag starts once the pointer moved the drag
// threshold from the press, and a click fires only when the release happens over the object that
// took the press. Enter and exit reach every object between the old and new hovered object and
// their common parent. Order per pointer: press (down), move (enter/exit), drag, release (up,
// click, drop, end drag).
#include <functional>
#include <map>
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/ui/canvas.h"

namespace rt {

class EventSystem;
class BaseRaycaster;

struct RaycastResult {
  Ref<GameObject> gameObject;
  BaseRaycaster* module = nullptr;  // valid while the raycast's frame lasts
  float distance = 0;
  int index = 0;
  int depth = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector2 screenPosition;
  bool isValid() const { return module != nullptr && static_cast<bool>(gameObject); }
  void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
 public:
  virtual ~BaseEventData() = default;
  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }
  Ref<GameObject> selectedObject;

 private:
  bool used_ = false;
};

enum class MoveDirection { Left, Up, Right, Down, None };

class AxisEventData : public BaseEventData {
 public:
  Vector2 moveVector;
  MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };

  int pointerId = -1;  // touches: the finger id; mouse: -1 left, -2 right, -3 middle
  Vector2 position;    // screen pixels
  Vector2 delta;       // since the last frame
  Vector2 pressPosition;
  Vector2 scrollDelta;
  float clickTime = 0;  // unscaled time of the last press
  int clickCount = 0;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  bool dragging = false;
  InputButton button = InputButton::Left;

  Ref<GameObject> pointerEnter;  // the object the pointer is over (the hovered chain's bottom)
  Ref<GameObject> pointerPress;  // the object that took the press
  Ref<GameObject> lastPress;
  Ref<GameObject> rawPointerPress;  // the object under the pointer at the press
  Ref<GameObject> pointerDrag;
  Ref<GameObject> pointerClick;
  RaycastResult pointerCurrentRaycast, pointerPressRaycast;
  std::vector<Ref<GameObject>> hovered;

  Camera* enterEventCamera() const;
  Camera* pressEventCamera() const;
  // Kept at the press, so the camera of a pressed world-space canvas survives its raycaster.
  Ref<Camera> pressCamera;
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0; }
};

// Handler interfaces (components implement the ones they care about).
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData&) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData&) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData&) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData&) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData&) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData&) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData&) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData&) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrop(PointerEventData&) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnScroll(PointerEventData&) = 0;
};
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnUpdateSelected(BaseEventData&) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSelect(BaseEventData&) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDeselect(BaseEventData&) = 0;
};
class IMoveHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnMove(AxisEventData&) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSubmit(BaseEventData&) = 0;
};
class ICancelHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnCancel(BaseEventData&) = 0;
};

class ExecuteEvents {
 public:
  // Calls `fn` on every active, enabled handler of kind H on `target`. True when one was found.
  template <class H, class D>
  static bool Execute(GameObject* target, D& data, void (H::*fn)(D&)) {
    if (!IsAlive(target)) return false;
    std::vector<H*> handlers;
    for (Component* c : target->components())
      if (auto* h = dynamic_cast<H*>(c); h && Valid(c)) handlers.push_back(h);
    for (H* h : handlers)
      if (IsAlive(dynamic_cast<Object*>(h))) (h->*fn)(data);
    return !handlers.empty();
  }
  // The first object from `root` up its parents with a handler of kind H, or null.
  template <class H>
  static GameObject* GetEventHandler(GameObject* root) {
    for (Transform* t = IsAlive(root) ? root->transform() : nullptr; t; t = t->parent())
      if (CanHandle<H>(t->gameObject())) return t->gameObject();
    return nullptr;
  }
  // Executes on the first object up from `root` that handles H; returns it, or null.
  template <class H, class D>
  static GameObject* ExecuteHierarchy(GameObject* root, D& data, void (H::*fn)(D&)) {
    GameObject* target = GetEventHandler<H>(root);
    if (target) Execute<H>(target, data, fn);
    return target;
  }
  template <class H>
  static bool CanHandle(GameObject* go) {
    if (!IsAlive(go)) return false;
    for (Component* c : go->components())
      if (dynamic_cast<H*>(c) && Valid(c)) return true;
    return false;
  }

 private:
  static bool Valid(Component* c) { return c->IsAlive() && c->isActiveAndEnabled(); }
};

class BaseRaycaster : public UIBehaviour {
 public:
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;
  virtual Camera* eventCamera() const = 0;
  // Overlay canvases sort by their own order and above every camera's results.
  virtual int sortOrderPriority() const;
  virtual int renderOrderPriority() const;
  // The raycaster of the root canvas this one lives under (results compare by depth within it).
  virtual const BaseRaycaster* rootRaycaster() const { return this; }
};

class GraphicRaycaster final : public BaseRaycaster {
 public:
  bool ignoreReversedGraphics = true;
  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
  Camera* eventCamera() const override;
  int sortOrderPriority() const override;
  int renderOrderPriority() const override;
  const BaseRaycaster* rootRaycaster() const override;
  Canvas* canvas() const { return GetComponent<Canvas>(); }
};

class EventSystem final : public UIBehaviour {
 public:
  // The enabled event system, or null.
  static EventSystem* current();
  int pixelDragThreshold() const { return dragThreshold_; }
  void SetPixelDragThreshold(int px) { dragThreshold_ = px < 0 ? 0 : px; }
  bool sendNavigationEvents = true;
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  Ref<GameObject> firstSelectedGameObject;
  void SetSelectedGameObject(GameObject* go);
  void SetSelectedGameObject(GameObject* go, BaseEventData& data);
  bool alreadySelecting() const { return selecting_; }

  // Every raycaster's hits under the pointer, topmost first.
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results);
  // Whether the pointer (-1 the mouse, else a finger id) is over a UI object.
  bool IsPointerOverGameObject(int pointerId = -1) const;
  // The pointer's state (for handlers and tests); null when unknown.
  const PointerEventData* GetPointerData(int pointerId) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  PointerEventData& Pointer(int id, bool& created);
  void ProcessPress(PointerEventData& data, bool pressed, bool released);
  void ProcessMove(PointerEventData& data);
  void ProcessDrag(PointerEventData& data);
  void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
  void Refresh(PointerEventData& data, Vector2 position);
  void ReleaseEverything(PointerEventData& data);
  void ProcessMouse();
  void ProcessTouches();
  void ProcessNavigation();

  int dragThreshold_ = 10;
  Ref<GameObject> selected_;
  bool selecting_ = false;
  std::map<int, PointerEventData> pointers_;
  int lastTouchCount_ = 0;
  float lastMoveTime_ = -1;
};

}  // namespace rt
