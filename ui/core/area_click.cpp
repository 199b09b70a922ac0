/*
 * Turns touch or mouse input into taps and hands each tap to the registered screen rectangles.
 * AddCheck stores an area under an id, Update sorts the running gesture into click, long press or
 * swipe, and a gesture that ends as a click or long press goes to Tap, which calls the areas'
 * callbacks. Both input paths share _lastPos and _inputType, so the state one frame leaves decides
 * what the next one does. Start scales the swipe thresholds to the canvas. The placement helpers
 * at the end use the same scale factors but no registrations.
 */
#include "ui/core/area_click.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/input/input.h"
#include "runtime/render/screen.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/ui_mgr.h"

// Puts the statics back to their initial values; the list here must match the initializer of
// IgnorePanels in the header.
struct AreaClickReset {
  static void Run() {
    AreaClick::_instance.reset();
    AreaClick::IgnorePanels = {"UIPanelCommonDetail"};
  }
};
RT_STATIC_RESET(AreaClick, { AreaClickReset::Run(); });

namespace {
constexpr float kReferenceWidth = 1136, kReferenceHeight = 640;

rt::RectTransform* RectOf(rt::Transform* t) { return t ? t->gameObject()->GetComponent<rt::RectTransform>() : nullptr; }

// The root canvas size (the UI manager's), else the screen's.
rt::Vector2 ScreenSize() {
  // The UICanvas test matters: without a canvas GetCanvasSize returns a fixed size, while here the
  // real screen size is wanted.
  if (UIMgr* ui = UIMgr::ins(); ui && ui->UICanvas) return ui->GetCanvasSize();
  return {float(rt::Screen::width()), float(rt::Screen::height())};
}
}  // namespace

// ---- AreaRect ----

AreaRect::AreaRect(rt::Transform* transf, Callback callback, bool allNotice) : m_allNotice(allNotice) {
  rt::RectTransform* rect = RectOf(transf);
  if (!rect) {
    rt::Debug::LogError("AreaRect component must be RectTransform");
    return;
  }
  m_callback = std::move(callback);
  const rt::Vector2 size = rect->sizeDelta();
  const float w = size.x * transf->lossyScale().x;
  const float h = size.y * transf->localScale().y;
  const rt::Vector3 p = transf->position();
  const rt::Vector2 pivot = rect->pivot();
  // The position is the pivot's point, so the corner lies size times pivot before it: at x 300
  // with width 200 and pivot 0.5 the rectangle starts at 200.
  m_rect = rt::Rect(p.x - w * pivot.x, p.y - h * pivot.y, w, h);
}

AreaRect::AreaRect(rt::Rect rect, Callback callback, bool allNotice)
    : m_rect(rect), m_allNotice(allNotice), m_callback(std::move(callback)) {}

AreaRect::AreaRect(rt::Rect rect, rt::Vector2 designSize, Callback callback, bool allNotice)
    : m_allNotice(allNotice), m_callback(std::move(callback)) {
  // A zero design size leaves its axis unscaled instead of dividing by zero. On a screen 2272 wide
  // with a design width of 1136 the factor is 2, so x 100 becomes 200.
  const float sx = designSize.x != 0 ? float(rt::Screen::width()) / designSize.x : 1;
  const float sy = designSize.y != 0 ? float(rt::Screen::height()) / designSize.y : 1;
  m_rect = rt::Rect(rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy);
}

bool AreaRect::IsContain(rt::Vector2 pos) const { return m_rect.Contains(pos); }

// ---- AreaClick ----

AreaClick* AreaClick::Ins() {
  // Nothing is assigned here: the return below counts on Awake setting _instance while the
  // component is added.
  if (!_instance) rt::GameObject::Create("AreaClick")->AddComponent<AreaClick>();
  return _instance.get();
}

rt::Vector2 AreaClick::ScaleRate() {
  rt::Vector2 s = ScreenSize();
  return {s.x / kReferenceWidth, s.y / kReferenceHeight};
}

void AreaClick::Awake() {
  if (!_instance) _instance = this;
}

void AreaClick::OnDestroy() {
  // A duplicate that never became the instance must not clear the reference to the live one.
  if (_instance.get() == this) _instance.reset();
}

void AreaClick::Start() {
  _scaleRate = ScaleRate();
  // Scaled in place, so this must run once per component: at a rate of 2 the threshold of 8
  // becomes 16, and a second run would make it 32.
  _swipStandardX *= _scaleRate.x;
  _swipStandardY *= _scaleRate.y;
}

int AreaClick::AddCheck(rt::Transform* transf, AreaRect::Callback callback) {
  return AddCheck(std::make_shared<AreaRect>(transf, std::move(callback), true));
}

// Takes the id that was freed first, else the next new number; counting starts at 1, which keeps 0
// free for "no area". With 1, 2 and 3 given out and 2 cancelled, the next two areas get 2 and 4.
// The area must not be null.
int AreaClick::AddCheck(std::shared_ptr<AreaRect> area) {
  int id;
  if (!m_unUseIds.empty()) {
    id = m_unUseIds.front();
    m_unUseIds.erase(m_unUseIds.begin());
  } else {
    id = ++m_index;
  }
  area->id = id;
  m_areaDict[id] = std::move(area);
  return id;
}

void AreaClick::CancelCheck(int id) {
  if (id <= 0) return;
  m_areaDict.erase(id);
  // A second cancel must not queue the id twice, or two later areas would share it.
  if (std::find(m_unUseIds.begin(), m_unUseIds.end(), id) == m_unUseIds.end()) m_unUseIds.push_back(id);
}

void AreaClick::Tap(rt::Vector2 p) {
  // Callbacks may add or cancel areas, which would upset a loop over the map itself. The shared
  // pointers also keep a cancelled area alive until the loop ends; it still hears this tap, while
  // an area added meanwhile waits for the next one.
  std::vector<std::shared_ptr<AreaRect>> snapshot;
  snapshot.reserve(m_areaDict.size());
  for (auto& [id, area] : m_areaDict) snapshot.push_back(area);
  for (const auto& area : snapshot) {
    if (area->IsContain(p)) {
      if (area->m_callback) area->m_callback(true);
      // Only a hit uses up a one-time area; a tap outside leaves it registered.
      if (area->UseOnce()) CancelCheck(area->id);
    } else if (area->m_allNotice && area->m_callback) {
      area->m_callback(false);
    }
  }
}

void AreaClick::ClearScreen() {
  // Reads _instance rather than calling Ins(), so clearing does not create a watcher.
  AreaClick* w = _instance.get();
  if (w && !w->m_areaDict.empty()) w->Tap({0, 0});
}

void AreaClick::Update() {
  if (m_areaDict.empty()) return;
  if (_isMoble && rt::Input::touchCount() > 0)
    UpdateTouch();
  else
    UpdateMouse();
}

void AreaClick::UpdateTouch() {
  const rt::Touch t = rt::Input::GetTouch(0);
  switch (t.phase) {
    case rt::TouchPhase::Began:
      _lastPos = t.position;
      _inputType = InputType::Click;
      break;
    case rt::TouchPhase::Moved:
      _inputType = InputType::Swip;
      break;
    case rt::TouchPhase::Stationary:
      _inputType = InputType::LongPress;
      break;
    case rt::TouchPhase::Canceled:
      _inputType = InputType::Click;
      break;
    case rt::TouchPhase::Ended:
      if (_inputType == InputType::Swip && (std::abs(t.position.x - _lastPos.x) <= _swipStandardX ||
                                            std::abs(t.position.y - _lastPos.y) <= _swipStandardY)) {
        _inputType = InputType::Click;
        Tap(t.position);
      } else if (_inputType == InputType::Click || _inputType == InputType::LongPress) {
        Tap(t.position);
      }
      break;
  }
}

void AreaClick::UpdateMouse() {
  const rt::Vector3 m3 = rt::Input::mousePosition();
  const rt::Vector2 m{m3.x, m3.y};
  if (rt::Input::GetMouseButtonDown(0)) {
    _timer = 0;
    _lastPos = m;
  }
  if (rt::Input::GetMouseButton(0)) {
    _timer += rt::Time::deltaTime();
    // A swipe stays a swipe until release, even if the pointer rests again. Otherwise 0.5 seconds
    // of holding turns the click into a long press, and both end in a tap.
    if (std::abs(m.x - _lastPos.x) > _swipStandardX || std::abs(m.y - _lastPos.y) > _swipStandardY)
      _inputType = InputType::Swip;
    else if (_inputType != InputType::Swip)
      _inputType = _timer >= 0.5f ? InputType::LongPress : InputType::Click;
    _lastPos = m;
  }
  if (rt::Input::GetMouseButtonUp(0)) {
    if (_inputType == InputType::LongPress || _inputType == InputType::Click) Tap(_lastPos);
    _timer = 0;
    // Without this the next press would still count as the swipe that came before it.
    _inputType = InputType::None;
  }
}

// Works in canvas units from the screen's centre, so the rectangle is expected to be anchored
// there. Example: canvas width 1136, margin 10, rectangle width 200, x -500. The left gap is 568 -
// 500 - 100 = -32, so x grows by 42 to -458 and the gap becomes 10.
void AreaClick::ScreenPosCorrect(rt::Transform* transform, float margin) {
  rt::RectTransform* rect = RectOf(transform);
  if (!rect) return;
  const rt::Vector2 screen = ScreenSize();
  const float W2 = screen.x / 2, H2 = screen.y / 2;
  const rt::Vector2 r = ScaleRate();
  const float mx = r.x * margin, my = r.y * margin;
  const float hw = rect->sizeDelta().x / 2, hh = rect->sizeDelta().y / 2;
  rt::Vector2 pos = rect->anchoredPosition();
  float x = pos.x, y = pos.y;
  // Horizontally as if centred on x, whatever the pivot.
  if (float left = W2 + x - hw; left < mx) x += mx - left;
  // Uses the x already corrected on the left, so the right margin wins when the rectangle is too
  // wide for both.
  if (float right = W2 - (x + hw); right < mx) x -= mx - right;
  const float py = rect->pivot().y;
  // Vertical correction knows only pivots at the top edge and in the middle; with another pivot y
  // stays as it is.
  if (py == 1 || py == 0.5f) {
    float top = py == 1 ? H2 - y : H2 - (y + hh);
    if (top < my) y -= my - top;
    // With the pivot at the top, y is the top edge and the bottom lies a full height (2 * hh)
    // below it.
    float bottom = py == 1 ? H2 + y - 2 * hh : H2 + y - hh;
    if (bottom < my) y += my - bottom;
  }
  rect->SetAnchoredPosition({x, y});
}

void AreaClick::BuildNewPos(rt::Transform* transf, rt::Vector3 targetPos, rt::Vector3 offset) {
  rt::RectTransform* rect = RectOf(transf);
  if (!rect) return;
  const rt::Vector2 ratio = Ins()->_scaleRate;
  // The world position has to be set first: the anchored position read next is that point in the
  // parent's units, to which the scaled offset is added.
  transf->SetPosition(targetPos);
  rt::Vector2 p = rect->anchoredPosition();
  rect->SetAnchoredPosition({p.x + offset.x * ratio.x, p.y + offset.y * ratio.y});
}
