/*
 * Turns input into calls on handler interfaces. Update picks touches or the mouse, and each
 * pointer keeps its state in pointers_ from frame to frame: Refresh computes the movement and the
 * topmost hit, then ProcessPress, ProcessMove and ProcessDrag act on them. That order matters,
 * since a press must record its drag target before ProcessDrag looks for one, and a release must
 * clear it. The raycasters supply hits with their sorting keys, and RaycastCompare ranks them
 * across canvases. Navigation runs apart from the pointers and goes to the selected object.
 */
#include "runtime/ui/event_system.h"

#include <algorithm>
#include <climits>

#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/input/input.h"
#include "runtime/render/texture.h"  // before the camera: its target texture type
#include "runtime/render/camera.h"

namespace rt {
namespace {

constexpr float kDoubleClickTime = 0.3f;
constexpr float kRepeatDelay = 0.5f;
constexpr float kRepeatRate = 0.1f;

// True when l lies on top of r. The keys run from coarse to fine, and a later one counts only when
// the earlier ones tie; camera depth counts only if both raycasters have a camera.
bool RaycastCompare(const RaycastResult& l, const RaycastResult& r) {
  if (l.module != r.module) {
    Camera* lc = l.module->eventCamera();
    Camera* rc = r.module->eventCamera();
    if (lc && rc && lc->depth() != rc->depth()) return lc->depth() > rc->depth();
    if (l.module->sortOrderPriority() != r.module->sortOrderPriority())
      return l.module->sortOrderPriority() > r.module->sortOrderPriority();
    if (l.module->renderOrderPriority() != r.module->renderOrderPriority())
      return l.module->renderOrderPriority() > r.module->renderOrderPriority();
  }
  if (l.sortingLayer != r.sortingLayer) return l.sortingLayer > r.sortingLayer;
  if (l.sortingOrder != r.sortingOrder) return l.sortingOrder > r.sortingOrder;
  // Graphic depths are comparable only under the same root raycaster; for unrelated canvases the
  // test falls through to distance.
  if (l.depth != r.depth && l.module->rootRaycaster() == r.module->rootRaycaster()) return l.depth > r.depth;
  if (l.distance != r.distance) return l.distance < r.distance;
  return l.index < r.index;
}

// An object counts as part of its own chain; a null go is in no chain.
bool InChain(GameObject* go, GameObject* ancestor) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == ancestor) return true;
  return false;
}

}  // namespace

Camera* PointerEventData::enterEventCamera() const {
  return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}
Camera* PointerEventData::pressEventCamera() const { return pressCamera.get(); }

// ---- raycasters ----

int BaseRaycaster::sortOrderPriority() const { return INT_MIN; }
int BaseRaycaster::renderOrderPriority() const { return INT_MIN; }

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  return c ? c->eventCamera() : nullptr;
}

// The root canvas decides the mode, but the order is this canvas's own. Other modes return
// INT_MIN, which ranks them below an overlay canvas of any higher order.
int GraphicRaycaster::sortOrderPriority() const {
  Canvas* c = canvas();
  return c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay ? c->sortingOrder() : INT_MIN;
}

int GraphicRaycaster::renderOrderPriority() const {
  Canvas* c = canvas();
  return c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay ? c->rootCanvas()->sortingOrder()
                                                                              : INT_MIN;
}

// Falls back to this raycaster when the root canvas has none, so depths then compare only among
// its own hits.
const BaseRaycaster* GraphicRaycaster::rootRaycaster() const {
  Canvas* c = canvas();
  if (!c) return this;
  auto* root = c->rootCanvas()->GetComponent<GraphicRaycaster>();
  return root ? root : this;
}

// Appends to results without clearing them, because RaycastAll gathers the hits of all raycasters
// in one list. A pointer outside the camera's pixel rectangle hits nothing.
void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
  Canvas* cv = canvas();
  if (!cv || !cv->isActiveAndEnabled()) return;
  Camera* cam = eventCamera();
  Vector2 sp = data.position;
  if (cam) {
    Rect px = cam->pixelRect();
    if (!px.Contains(sp)) return;
  }
  Ray ray = RectTransformUtility::ScreenPointToRay(cam, sp);
  Vector3 viewForward = cam ? cam->transform()->forward() : Vector3::forward;

  struct Hit {
    Graphic* g;
    int depth;
  };
  std::vector<Hit> hits;
  for (Graphic* g : GetComponentsInChildren<Graphic>()) {
    // The child search also reaches graphics that belong to nested canvases; those are left to the
    // raycaster of their own canvas.
    if (g->canvas() != cv || !g->raycastTarget() || !g->isActiveAndEnabled()) continue;
    int depth = g->depth();
    if (depth < 0) continue;
    RectTransform* r = g->rectTransform();
    if (!r || !RectTransformUtility::RectangleContainsScreenPoint(r, sp, cam)) continue;
    if (!g->Raycast(sp, cam)) continue;
    hits.push_back({g, depth});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
  for (const Hit& h : hits) {
    Transform* t = h.g->transform();
    // Skips graphics seen from behind or edge-on: one turned 180 degrees about y has forward
    // (0,0,-1), and its dot product with a view along (0,0,1) is -1.
    if (ignoreReversedGraphics && Vector3::Dot(viewForward, t->rotation() * Vector3::forward) <= 0) continue;
    float distance = 0;
    Vector3 world = Vector3(sp.x, sp.y, 0);
    // With a camera, the hit point is where the pointer ray meets the graphic's plane. Without
    // one, the distance stays 0 and the screen position doubles as the world position.
    if (cam) {
      Plane plane(t->rotation() * Vector3::back, t->position());
      float enter = 0;
      if (!plane.Raycast(ray, enter)) continue;
      distance = enter;
      world = ray.GetPoint(enter);
    }
    RaycastResult res;
    res.gameObject = h.g->gameObject();
    res.module = this;
    res.distance = distance;
    // Position in the shared list, used by RaycastCompare as the last tie-break.
    res.index = int(results.size());
    res.depth = h.depth;
    res.sortingLayer = cv->sortingLayerID();
    res.sortingOrder = cv->sortingOrder();
    res.worldPosition = world;
    res.screenPosition = sp;
    results.push_back(res);
  }
}

// ---- event system ----

EventSystem* EventSystem::current() {
  for (EventSystem* es : FindObjectsOfType<EventSystem>())
    if (es->isActiveAndEnabled()) return es;
  return nullptr;
}

// A selection that survived a disable is kept; the first selected object only fills an empty one.
void EventSystem::OnEnable() {
  if (firstSelectedGameObject && !selected_) SetSelectedGameObject(firstSelectedGameObject.get());
}

// Pressed, dragged and hovered objects get their closing events before the state is dropped, so no
// handler waits for an up or exit that would not come.
void EventSystem::OnDisable() {
  for (auto& [id, data] : pointers_) ReleaseEverything(data);
  pointers_.clear();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  BaseEventData data;
  SetSelectedGameObject(go, data);
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData& data) {
  // Catches a handler that selects something from within OnDeselect or OnSelect; the nested
  // request is logged and dropped.
  if (selecting_) {
    Debug::LogError("Attempting to select while already selecting an object.");
    return;
  }
  if (go == selected_.get()) return;
  selecting_ = true;
  ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), data, &IDeselectHandler::OnDeselect);
  // Changes between the two calls, so OnDeselect still sees the old selection as current and
  // OnSelect sees the new one.
  selected_ = go;
  data.selectedObject = go;
  ExecuteEvents::Execute<ISelectHandler>(go, data, &ISelectHandler::OnSelect);
  selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) {
  results.clear();
  for (GraphicRaycaster* r : FindObjectsOfType<GraphicRaycaster>())
    if (r->isActiveAndEnabled()) r->Raycast(data, results);
  std::stable_sort(results.begin(), results.end(), RaycastCompare);
}

// Reads the hover state left by the last processed frame and casts no new ray.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.pointerEnter;
}

// The result points into pointers_, so it dangles once the touch ends or the event system is
// disabled.
const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

PointerEventData& EventSystem::Pointer(int id, bool& created) {
  auto [it, inserted] = pointers_.try_emplace(id);
  created = inserted;
  it->second.pointerId = id;
  return it->second;
}

void EventSystem::Refresh(PointerEventData& data, Vector2 position) {
  data.Reset();
  // Needs the old position, so it comes before the assignment: from (100,50) to (104,47) the delta
  // is (4,-3).
  data.delta = position - data.position;
  data.position = position;
  std::vector<RaycastResult> hits;
  RaycastAll(data, hits);
  data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

// Sends exits from the old object upwards, then enters from the new one upwards, both stopping
// below the common ancestor. Moving from button A to button B in one panel exits A and enters B,
// while the panel hears nothing. A null newEnter exits everything in hovered.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter) {
  if (!newEnter || !data.pointerEnter) {
    // Iterates over a copy, so a handler that changes hovered cannot break the loop.
    for (auto& h : std::vector<Ref<GameObject>>(data.hovered))
      ExecuteEvents::Execute<IPointerExitHandler>(h.get(), data, &IPointerExitHandler::OnPointerExit);
    data.hovered.clear();
    if (!newEnter) {
      data.pointerEnter = nullptr;
      return;
    }
  }
  if (data.pointerEnter.get() == newEnter && newEnter) return;
  // The deepest object of the old chain that also holds the new target.
  GameObject* common = nullptr;
  for (Transform* t = data.pointerEnter ? data.pointerEnter->transform() : nullptr; t && !common; t = t->parent())
    if (InChain(newEnter, t->gameObject())) common = t->gameObject();
  if (data.pointerEnter) {
    for (Transform* t = data.pointerEnter->transform(); t && t->gameObject() != common; t = t->parent()) {
      ExecuteEvents::Execute<IPointerExitHandler>(t->gameObject(), data, &IPointerExitHandler::OnPointerExit);
      auto& h = data.hovered;
      h.erase(std::remove_if(h.begin(), h.end(), [&](const Ref<GameObject>& g) { return g.get() == t->gameObject(); }),
              h.end());
    }
  }
  data.pointerEnter = newEnter;
  for (Transform* t = newEnter->transform(); t && t->gameObject() != common; t = t->parent()) {
    ExecuteEvents::Execute<IPointerEnterHandler>(t->gameObject(), data, &IPointerEnterHandler::OnPointerEnter);
    data.hovered.push_back(t->gameObject());
  }
}

// Handles press and release in one call, press first, so a button that goes down and up within one
// frame still clicks.
void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released) {
  GameObject* over = data.pointerCurrentRaycast.gameObject.get();
  if (pressed) {
    data.eligibleForClick = true;
    // A zero delta keeps ProcessDrag from starting a drag in the frame of the press.
    data.delta = Vector2::zero;
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    data.pressCamera = data.pointerCurrentRaycast.module ? data.pointerCurrentRaycast.module->eventCamera() : nullptr;
    // A press away from the selection deselects it.
    if (ExecuteEvents::GetEventHandler<ISelectHandler>(over) != selected_.get()) SetSelectedGameObject(nullptr, data);
    // Brings the hover up to date first, so a handler gets its enter before its down.
    if (data.pointerEnter.get() != over) {
      HandlePointerExitAndEnter(data, over);
    }
    GameObject* press =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, data, &IPointerDownHandler::OnPointerDown);
    // An object with only a click handler still takes the press, without which its click could not
    // fire.
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    float now = Time::unscaledTime();
    // Presses on the same object at 1.0 s and 1.2 s count as 1 and 2; a next one at 1.6 s starts
    // again at 1.
    if (press && press == data.lastPress.get() && now - data.clickTime < kDoubleClickTime)
      ++data.clickCount;
    else
      data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = press;
    data.rawPointerPress = over;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    // Runs after useDragThreshold was set to true, so a handler may turn it off here for this
    // press.
    if (data.pointerDrag)
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          data.pointerDrag.get(), data, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
  }
  if (released) {
    // The up event goes to the pressed object even if the pointer has left it.
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // A release yields a click or a drop, not both. The drop also comes before the end of the
    // drag, while pointerDrag is still set.
    if (data.pointerPress && data.pointerPress.get() == clickHandler && data.eligibleForClick) {
      data.pointerClick = clickHandler;
      ExecuteEvents::Execute<IPointerClickHandler>(clickHandler, data, &IPointerClickHandler::OnPointerClick);
    } else if (data.pointerDrag && data.dragging) {
      ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, data, &IDropHandler::OnDrop);
    }
    data.eligibleForClick = false;
    // Saved before pointerPress is cleared; the next press compares with it to count clicks.
    data.lastPress = data.pointerPress;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    if (data.pointerDrag && data.dragging)
      ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.get(), data, &IEndDragHandler::OnEndDrag);
    data.dragging = false;
    data.pointerDrag = nullptr;
    if (over != data.pointerEnter.get()) {
      HandlePointerExitAndEnter(data, nullptr);
      HandlePointerExitAndEnter(data, over);
    }
  }
}

void EventSystem::ProcessMove(PointerEventData& data) {
  HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  // A pointer that rests during a drag sends no OnDrag for that frame.
  if (!data.IsPointerMoving() || !data.pointerDrag) return;
  if (!data.dragging) {
    float threshold = float(dragThreshold_);
    // Measured from the press position, in squares to save a root: at threshold 10, a move of
    // (6,8) gives 100 and starts the drag, (6,7) gives 85 and does not.
    bool far = !data.useDragThreshold || (data.pressPosition - data.position).sqrMagnitude() >= threshold * threshold;
    if (!far) return;
    ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.get(), data, &IBeginDragHandler::OnBeginDrag);
    data.dragging = true;
  }
  // A drag that another object handles takes the press away from the pressed one.
  if (data.pointerPress != data.pointerDrag) {
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
    // Without this, letting go over a button inside a dragged list could still click it.
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
  }
  ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.get(), data, &IDragHandler::OnDrag);
}

// Ends the pointer's interaction without a click or a drop.
void EventSystem::ReleaseEverything(PointerEventData& data) {
  if (data.pointerPress)
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
  if (data.pointerDrag && data.dragging)
    ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.get(), data, &IEndDragHandler::OnEndDrag);
  HandlePointerExitAndEnter(data, nullptr);
}

void EventSystem::ProcessMouse() {
  bool created = false;
  PointerEventData& left = Pointer(-1, created);
  Vector2 pos(Input::mousePosition());
  // A new pointer starts at the current position, so its first delta is zero instead of a jump
  // from the origin.
  if (created) left.position = pos;
  Refresh(left, pos);
  left.scrollDelta = Input::mouseScrollDelta();
  left.button = PointerEventData::InputButton::Left;
  ProcessPress(left, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0));
  ProcessMove(left);
  ProcessDrag(left);
  // Right and middle buttons share the hover state of the left one.
  for (int b = 1; b <= 2; ++b) {
    // Ids are -2 for right and -3 for middle. Adding them leaves the reference left valid, since
    // std::map does not move its elements.
    PointerEventData& d = Pointer(-1 - b, created);
    if (created) d.position = pos;
    d.Reset();
    d.delta = pos - d.position;
    d.position = pos;
    d.pointerCurrentRaycast = left.pointerCurrentRaycast;
    // Copied after ProcessMove has updated the left pointer, so the press code finds the hover
    // current and does not send enter and exit a second time.
    d.pointerEnter = left.pointerEnter;
    d.button = PointerEventData::InputButton(b);
    ProcessPress(d, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b));
    ProcessDrag(d);
  }
  if (left.IsScrolling()) {
    GameObject* target = ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.gameObject.get());
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(target, left, &IScrollHandler::OnScroll);
  }
}

void EventSystem::ProcessTouches() {
  for (const Touch& t : Input::touches()) {
    bool created = false;
    PointerEventData& d = Pointer(t.fingerId, created);
    if (created) d.position = t.position;
    Refresh(d, t.position);
    d.button = PointerEventData::InputButton::Left;
    bool pressed = t.phase == TouchPhase::Began;
    bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    if (pressed) d.position = t.position, d.delta = Vector2::zero;
    ProcessPress(d, pressed, released);
    if (!released) {
      ProcessMove(d);
      ProcessDrag(d);
    } else {
      HandlePointerExitAndEnter(d, nullptr);
      // A finger's state ends with its touch, so a later touch with the same id starts afresh,
      // with its click count back at 1.
      pointers_.erase(t.fingerId);
    }
  }
}

void EventSystem::ProcessNavigation() {
  if (!sendNavigationEvents) return;
  // Read once: submit, cancel and move in this frame go to this object even if a handler selects
  // another.
  GameObject* sel = selected_.get();
  BaseEventData base;
  if (sel) ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, base, &IUpdateSelectedHandler::OnUpdateSelected);
  if (!sel) return;
  if (Input::GetKeyDown(KeyCode::Return)) {
    BaseEventData e;
    ExecuteEvents::Execute<ISubmitHandler>(sel, e, &ISubmitHandler::OnSubmit);
  }
  if (Input::GetKeyDown(KeyCode::Escape)) {
    BaseEventData e;
    ExecuteEvents::Execute<ICancelHandler>(sel, e, &ICancelHandler::OnCancel);
  }
  Vector2 move(Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical"));
  if (move == Vector2::zero) {
    // A negative time marks the axes as at rest, so the next push moves at once.
    lastMoveTime_ = -1;
    return;
  }
  float now = Time::unscaledTime();
  bool first = lastMoveTime_ < 0;
  if (!first && now - lastMoveTime_ < kRepeatRate) return;
  if (first)
    lastMoveTime_ = now + kRepeatDelay - kRepeatRate;
  else
    lastMoveTime_ = now;
  AxisEventData e;
  e.moveVector = move;
  // A tie goes to the vertical axis: (1,1) moves Up.
  if (std::abs(move.x) > std::abs(move.y))
    e.moveDir = move.x > 0 ? MoveDirection::Right : MoveDirection::Left;
  else
    e.moveDir = move.y > 0 ? MoveDirection::Up : MoveDirection::Down;
  ExecuteEvents::Execute<IMoveHandler>(sel, e, &IMoveHandler::OnMove);
}

void EventSystem::Update() {
  // With several event systems enabled, just the current one acts, so input is not handled twice.
  if (current() != this) return;
  // The count of the last frame keeps the mouse path out for one more frame after the last finger
  // has gone.
  if (Input::touchCount() > 0 || lastTouchCount_ > 0) {
    ProcessTouches();
    lastTouchCount_ = Input::touchCount();
  } else if (Input::mousePresent()) {
    ProcessMouse();
  }
  ProcessNavigation();
}

}  // namespace rt
