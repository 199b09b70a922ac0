/*
 * Implements how the UI controls react to input and change their values. Click, drag and submit
 * handlers check that the control may act, then end in a Set method that limits the value, returns
 * early if nothing changed, stores it, refreshes what is shown and last of all tells the
 * listeners. Scrolling works differently: the handlers move the content, LateUpdate adds gliding
 * and spring-back, and a change is found by comparing the normalized position before and after.
 * Text is stored as UTF-8 but measured in UTF-16 units.
 */
#include "runtime/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include <utf8.h>

#include "runtime/engine/time.h"
#include "runtime/input/input.h"

namespace rt {
namespace {

// Walks from the component up to the root, and the first enabled group that is not interactable
// decides against it. A group that ignores its parents ends the walk, but only after its own flag
// has been checked. Disabled groups are skipped, and a chain without groups allows interaction.
bool GroupsAllowInteraction(const Component* c) {
  for (Transform* t = c->transform(); t; t = t->parent()) {
    auto* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (g && g->isActiveAndEnabled()) {
      if (!g->interactable()) return false;
      if (g->ignoreParentGroups()) break;
    }
  }
  return true;
}

// Counts two units for a code point above 0xFFFF, which UTF-16 writes as a surrogate pair, and one
// for the rest: a letter plus an emoji gives 3. The text must be valid UTF-8, as the unchecked
// decoder does not verify it.
size_t Utf16Length(std::string_view s) {
  size_t n = 0;
  auto it = s.begin();
  while (it != s.end()) {
    char32_t cp = utf8::unchecked::next(it);
    n += cp > 0xFFFF ? 2 : 1;
  }
  return n;
}

}  // namespace

// ---- selectable ----

void Selectable::SetInteractable(bool on) {
  if (on == interactable_) return;
  interactable_ = on;
  // A control that is switched off gives up the selection, so the event system does not go on
  // treating it as the selected object.
  if (!on && EventSystem::current() && EventSystem::current()->currentSelectedGameObject() == gameObject())
    EventSystem::current()->SetSelectedGameObject(nullptr);
}

bool Selectable::IsInteractable() const { return interactable_ && GroupsAllowInteraction(this); }

// The order of the tests is the priority. A disabled control reads Disabled even while held, and a
// pressed one stays Pressed when the pointer slides off it, because pointerDown_ is cleared only
// by the release or by disabling.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (selected_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable()) Select();
  // Recorded even when the control is not interactable; if it becomes so while still held, it
  // reads Pressed at once.
  pointerDown_ = true;
}
void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = false;
}
void Selectable::OnSelect(BaseEventData&) { selected_ = true; }
void Selectable::OnDeselect(BaseEventData&) { selected_ = false; }
// A disabled control cannot count on getting the matching exit, release or deselect event, so the
// flags are reset here. Otherwise it could come back looking hovered or pressed.
void Selectable::OnDisable() { pointerInside_ = pointerDown_ = selected_ = false; }

// ---- button ----

void Button::Press() {
  // Clicks and submits both end here, so one check covers the two of them.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick_.Invoke();
}
void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  Press();
}
void Button::OnSubmit(BaseEventData&) { Press(); }

// ---- toggle ----

void Toggle::SetGroup(ToggleGroup* g) {
  // The old group has to forget this toggle first, or it would still count it among its own.
  // Joining while on turns the new group's other toggles off, so the newcomer wins.
  if (group_) group_->UnregisterToggle(this);
  group_ = g;
  if (g) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::SetGraphic(Graphic* g) {
  graphic_ = g;
  UpdateGraphic();
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic_.get()) {
    Color c = g->color();
    // Only alpha changes, which keeps the graphic's own colour; an off mark stays enabled but
    // fully transparent.
    c.a = isOn_ ? 1.0f : 0.0f;
    g->SetColor(c);
  }
}

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  // In a group that forbids it, the last toggle on stays on.
  if (!on && group_ && !group_->allowSwitchOff() && group_->isActiveAndEnabled()) {
    bool another = false;
    for (Toggle* t : group_->ActiveToggles())
      if (t != this) another = true;
    if (!another) return;
  }
  isOn_ = on;
  // isOn_ is already set here, so listeners of the toggles going off find this one on. They hear
  // false before this toggle's listeners hear true.
  if (on && group_ && group_->isActiveAndEnabled()) group_->NotifyToggleOn(this, notify);
  UpdateGraphic();
  if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}
void Toggle::OnSubmit(BaseEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}
void Toggle::OnDestroy() {
  if (group_) group_->UnregisterToggle(this);
}

// Registering twice has no effect, so each toggle appears once in the list.
void ToggleGroup::RegisterToggle(Toggle* t) {
  for (const auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.push_back(t);
}
// Also sweeps out references whose toggle no longer exists, so dead entries do not pile up.
void ToggleGroup::UnregisterToggle(Toggle* t) {
  toggles_.erase(
      std::remove_if(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return !r || r.get() == t; }),
      toggles_.end());
}
void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
  // Walks a copy, because a listener may register or unregister toggles and so change the list
  // during the loop. isOn_ is written directly, without going through Set and its rule about the
  // last toggle.
  for (const auto& r : std::vector<Ref<Toggle>>(toggles_)) {
    Toggle* t = r.get();
    if (!t || t == on || !t->isOn_) continue;
    t->isOn_ = false;
    t->UpdateGraphic();
    if (sendCallback) t->onValueChanged_.Invoke(false);
  }
}
bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& r : toggles_)
    if (r && r->isOn()) out.push_back(r.get());
  return out;
}
void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff_;
  // The rule is lifted for the loop, since otherwise the last toggle still on would refuse to go
  // off.
  allowSwitchOff_ = true;
  for (Toggle* t : ActiveToggles()) t->Set(false, sendCallback);
  allowSwitchOff_ = old;
}

// ---- slider ----

void Slider::SetMinValue(float v) {
  min_ = v;
  // Runs the stored value through Set again so that it fits the new range. Raising the minimum
  // from 0 to 3 with a value of 1 moves it to 3 and notifies.
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

void Slider::Set(float v, bool notify) {
  // Sorting the ends lets the range be given backwards, with the minimum above the maximum.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  float next = Math::Clamp(v, lo, hi);
  // Rounding follows clamping: from 0 to 10, 12.7 becomes 10 and 3.6 becomes 4. A drag that stays
  // within one whole step then ends at the comparison below and notifies nobody.
  if (whole_) next = Math::Round(next);
  if (next == value_) return;
  value_ = next;
  if (notify) onValueChanged_.Invoke(value_);
}

float Slider::normalizedValue() const {
  // A range of no length has no meaningful fraction, so it reads as 0.
  if (Math::Approximately(min_, max_)) return 0;
  return Math::InverseLerp(min_, max_, value_);
}
void Slider::SetNormalizedValue(float v) { SetValue(Math::Lerp(min_, max_, v)); }

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = handleArea_ ? handleArea_.get() : rectTransform();
  if (!area) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
  Rect r = area->rect();
  int axis = (direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft) ? 0 : 1;
  float size = axis == 0 ? r.width : r.height;
  if (size <= 0) return;
  // The area's near edge need not be at 0, so it is subtracted first. With x = -50, width 200 and
  // a pointer at local 100, t is 150 / 200 = 0.75, or 0.25 when reversed. A pointer beyond the
  // area gives one of the ends.
  float t = Math::Clamp01((local[axis] - (axis == 0 ? r.x : r.y)) / size);
  bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  SetNormalizedValue(reversed ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base call records the press and selects the slider; after that a press alone, without any
  // drag, already moves the value to the pointer.
  Selectable::OnPointerDown(e);
  if (e.button == PointerEventData::InputButton::Left && isActiveAndEnabled() && IsInteractable()) UpdateDrag(e);
}
void Slider::OnDrag(PointerEventData& e) {
  if (e.button == PointerEventData::InputButton::Left && isActiveAndEnabled() && IsInteractable()) UpdateDrag(e);
}

// ---- scroll rect ----

RectTransform* ScrollRect::viewport() const { return viewport_ ? viewport_.get() : rectTransform(); }

void ScrollRect::Bounds(Rect& view, Rect& content) const {
  RectTransform* vp = viewport();
  RectTransform* c = content_.get();
  view = vp ? vp->rect() : Rect();
  content = Rect();
  if (!c || !vp) return;
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  // The extreme start values are replaced by the first corner. The result is the upright box
  // around all four, so rotated or scaled content is covered as well.
  Vector2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (auto& w : corners) {
    Vector2 p(vp->transform()->InverseTransformPoint(w));
    mn = Vector2::Min(mn, p);
    mx = Vector2::Max(mx, p);
  }
  content = Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

// Returns the correction to add once the content has moved by delta. With a view of 0 to 100 and
// content of 0 to 300, a delta of 20 puts the content at 20 to 320 and leaves a gap at the left,
// so the offset is -20. An axis that does not scroll gets 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Rect view, c;
  Bounds(view, c);
  Vector2 mn = c.min() + delta, mx = c.max() + delta;
  for (int axis = 0; axis < 2; ++axis) {
    if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
    float vmin = view.min()[axis], vmax = view.max()[axis];
    // Content smaller than the view sticks to the view's top/left edge.
    if (mx[axis] - mn[axis] < vmax - vmin) {
      offset[axis] = axis == 0 ? vmin - mn[axis] : vmax - mx[axis];
      continue;
    }
    if (mn[axis] > vmin)
      offset[axis] = vmin - mn[axis];
    else if (mx[axis] < vmax)
      offset[axis] = vmax - mx[axis];
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* c = content_.get();
  if (!c) return;
  // A locked axis keeps its present position whatever was asked for, so callers can work out both
  // axes without checking.
  if (!horizontal) p.x = c->anchoredPosition().x;
  if (!vertical) p.y = c->anchoredPosition().y;
  if (p != c->anchoredPosition()) c->SetAnchoredPosition(p);
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect view, c;
  Bounds(view, c);
  Vector2 out;
  for (int axis = 0; axis < 2; ++axis) {
    // hidden is the length that does not fit in the view. With a view of 0 to 100 and content of
    // -50 to 250 it is 200, and the position is 50 / 200 = 0.25. When everything fits there is
    // nothing to divide by, and the answer is 0 or 1 by the side the content lies on.
    float hidden = c.size()[axis] - view.size()[axis];
    if (hidden <= 0) {
      out[axis] = c.min()[axis] > view.min()[axis] ? 1.0f : 0.0f;
      continue;
    }
    out[axis] = (view.min()[axis] - c.min()[axis]) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
  RectTransform* ct = content_.get();
  if (!ct) return;
  Rect view, c;
  Bounds(view, c);
  Vector2 pos = ct->anchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    float hidden = c.size()[axis] - view.size()[axis];
    // The inverse of normalizedPosition: finds where the content's lower edge must be and shifts
    // by the difference. For that same view and content, 0.5 wants the edge at -100, a move of
    // -50. The input is not clamped, so values outside 0 to 1 push the content past its edge.
    float wantedMin = view.min()[axis] - v[axis] * hidden;
    pos[axis] += wantedMin - c.min()[axis];
  }
  Vector2 before = normalizedPosition();
  SetContentAnchoredPosition(pos);
  // Compared after the move, since a locked axis may have swallowed the request; listeners hear
  // only of a real change.
  if (normalizedPosition() != before) onValueChanged_.Invoke(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
  RectTransform* vp = viewport();
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(vp, e.position, e.pressEventCamera(),
                                                                pointerStartLocal_))
    return;
  // Both start points stay fixed for the whole drag. OnDrag works from them and not from the
  // previous event, so rounding and edge corrections do not add up.
  contentStart_ = content_->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerEventData::InputButton::Left || !content_) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), e.position, e.pressEventCamera(), local))
    return;
  Vector2 pos = contentStart_ + (local - pointerStartLocal_);
  Vector2 before = normalizedPosition();
  // CalculateOffset measures from where the content is now, so it is given the step from there to
  // pos, not the whole drag distance.
  Vector2 offset = CalculateOffset(pos - content_->anchoredPosition());
  if (movementType == MovementType::Clamped)
    pos += offset;
  else if (movementType == MovementType::Elastic) {
    // Past the edge the content follows at a decreasing rate.
    Rect view, c;
    Bounds(view, c);
    for (int axis = 0; axis < 2; ++axis)
      if (offset[axis] != 0 && view.size()[axis] > 0) {
        float over = -offset[axis];
        // The content is put back at the edge and then let past it by rubber, in the direction of
        // the pull. In a view of 100, an overshoot of 100 shows as about 35.5, and no pull,
        // however long, reaches 100.
        float rubber = (1 - 1 / (std::abs(over) * 0.55f / view.size()[axis] + 1)) * view.size()[axis];
        pos[axis] += offset[axis] + (over < 0 ? -rubber : rubber);
      }
  }
  SetContentAnchoredPosition(pos);
  if (normalizedPosition() != before) onValueChanged_.Invoke(normalizedPosition());
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  // The velocity is kept on release, so LateUpdate can let the content glide on or spring back.
  if (e.button == PointerEventData::InputButton::Left) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content_) return;
  Vector2 d = e.scrollDelta;
  d.y = -d.y;  // wheel up moves content down
  // With a single scrolling axis the larger of the two deltas is used, so a sideways wheel can
  // also scroll a vertical list.
  if (vertical && !horizontal) {
    if (std::abs(d.x) > std::abs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(d.y) > std::abs(d.x)) d.x = d.y;
    d.y = 0;
  }
  Vector2 pos = content_->anchoredPosition() + d * scrollSensitivity;
  // Only Clamped is corrected here. An Elastic rect may be scrolled past its edge, and LateUpdate
  // pulls it back.
  if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - content_->anchoredPosition());
  Vector2 before = normalizedPosition();
  SetContentAnchoredPosition(pos);
  if (normalizedPosition() != before) onValueChanged_.Invoke(normalizedPosition());
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content_.get();
  if (!c) return;
  float dt = Time::unscaledDeltaTime();
  Vector2 before = normalizedPosition();
  Vector2 offset = CalculateOffset(Vector2::zero);
  if (!dragging_ && (offset != Vector2::zero || velocity_ != Vector2::zero) && dt > 0) {
    Vector2 pos = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0) {
        // Spring back to the edge.
        float speed = velocity_[axis];
        float target = pos[axis] + offset[axis];
        // speed goes in as the current velocity and comes out updated, and storing it in velocity_
        // carries the spring on to the next frame. The huge limit leaves its speed uncapped.
        pos[axis] = Math::SmoothDamp(pos[axis], target, speed, elasticity, 1e30f, dt);
        if (std::abs(speed) < 1) speed = 0;
        velocity_[axis] = speed;
      } else if (inertia) {
        // decelerationRate is the share of speed left after one second, whatever the frame rate:
        // at 0.135, a speed of 1000 falls to 135. Below 1 it is set to zero, as decay alone would
        // take very long to get there.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
        pos[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - c->anchoredPosition());
    SetContentAnchoredPosition(pos);
  }
  if (dragging_ && inertia && dt > 0) {
    Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    // Blends in part of the newest speed, 20% at a dt of 0.02, so one jerky frame does not decide
    // how far a throw goes.
    velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
  }
  // Stored on frames without a drag too, so the first frame of a drag measures its own movement
  // and not an older one.
  prevPosition_ = c->anchoredPosition();
  if (normalizedPosition() != before) onValueChanged_.Invoke(normalizedPosition());
}

// ---- input field ----

void InputField::SetContentType(ContentType t) {
  // Chooses the rule for characters typed from now on; text already in the field is not filtered
  // again.
  contentType_ = t;
  switch (t) {
    case ContentType::IntegerNumber:
    case ContentType::Pin:
      validation_ = CharacterValidation::Integer;
      break;
    case ContentType::DecimalNumber:
      validation_ = CharacterValidation::Decimal;
      break;
    case ContentType::Alphanumeric:
      validation_ = CharacterValidation::Alphanumeric;
      break;
    case ContentType::Name:
      validation_ = CharacterValidation::Name;
      break;
    case ContentType::EmailAddress:
      validation_ = CharacterValidation::EmailAddress;
      break;
    case ContentType::Custom:
      // Custom keeps the rule that is already set, while the types without a case of their own
      // drop it.
      break;
    default:
      validation_ = CharacterValidation::None;
      break;
  }
}

// Returns the character to insert, perhaps with its case changed, or 0 to refuse it. pos is a byte
// index into the UTF-8 text, not a count of characters, which is what the lookups of the preceding
// byte need.
char32_t InputField::Validate(const std::string& text, int pos, char32_t ch) const {
  auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
  auto letter = [](char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  switch (validation_) {
    case CharacterValidation::None:
      return ch;
    case CharacterValidation::Integer:
      if (digit(ch)) return ch;
      if (ch == '-' && pos == 0 && text.find('-') == std::string::npos) return ch;
      return 0;
    case CharacterValidation::Decimal:
      if (digit(ch)) return ch;
      if (ch == '-' && pos == 0 && text.find('-') == std::string::npos) return ch;
      // A second point is refused, so typing "-1.2.3" leaves "-1.23".
      if (ch == '.' && text.find('.') == std::string::npos) return ch;
      return 0;
    case CharacterValidation::Alphanumeric:
      return digit(ch) || letter(ch) ? ch : 0;
    case CharacterValidation::Name: {
      if (letter(ch)) {
        // Case depends on the preceding character: typing "new YORK" gives "New York". A space is
        // accepted only after something other than a space.
        bool startOfWord = pos == 0 || text[size_t(pos) - 1] == ' ';
        if (startOfWord && ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
        if (!startOfWord && ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
        return ch;
      }
      if (ch == ' ' && pos > 0 && text[size_t(pos) - 1] != ' ') return ch;
      if (ch == '\'' && text.find('\'') == std::string::npos) return ch;
      return 0;
    }
    case CharacterValidation::EmailAddress: {
      if (digit(ch) || letter(ch)) return ch;
      if (ch == '@' && text.find('@') == std::string::npos) return ch;
      static const std::u32string allowed = U"!#$%&'*+-/=?^_`{|}~";
      if (allowed.find(ch) != std::u32string::npos) return ch;
      // A dot can neither come first nor follow another dot. Each character is judged as it
      // arrives, so a finished text may still lack its @.
      if (ch == '.' && pos > 0 && text[size_t(pos) - 1] != '.') return ch;
      return 0;
    }
  }
  return ch;
}

void InputField::Append(std::string_view typed) {
  if (readOnly || !IsInteractable()) return;
  // All edits go into a copy that is handed over once, so a burst of characters notifies at most
  // once.
  std::string next = text_;
  auto it = typed.begin();
  while (it != typed.end()) {
    char32_t ch = utf8::unchecked::next(it);
    if (ch == '\b') {
      // Remove one code point.
      if (!next.empty()) {
        auto end = next.end();
        utf8::unchecked::prior(end);
        next.erase(end, next.end());
      }
      continue;
    }
    if (ch == '\n' || ch == '\r') continue;
    // A character that does not fit is skipped without ending the loop. With a limit of 5 and
    // "abcd" present, an emoji needs two units and is dropped, but a letter after it still fits.
    if (characterLimit_ > 0 && Utf16Length(next) + (ch > 0xFFFF ? 2 : 1) > size_t(characterLimit_)) continue;
    ch = Validate(next, int(next.size()), ch);
    if (ch && onValidateInput) ch = onValidateInput(next, int(next.size()), ch);
    if (!ch) continue;
    utf8::unchecked::append(uint32_t(ch), std::back_inserter(next));
  }
  SetText(next);
}

// Enforces the length only. The character rules belong to Append, so text set from code may hold
// characters that typing would refuse.
void InputField::Set(std::string_view t, bool notify) {
  std::string next(t);
  if (characterLimit_ > 0) {
    // Cut at the limit, counting UTF-16 units, never inside a code point.
    std::string cut;
    size_t units = 0;
    auto it = next.begin();
    while (it != next.end()) {
      auto start = it;
      char32_t cp = utf8::unchecked::next(it);
      units += cp > 0xFFFF ? 2 : 1;
      if (units > size_t(characterLimit_)) break;
      cut.append(start, it);
    }
    next = std::move(cut);
  }
  if (next == text_) return;
  text_ = std::move(next);
  UpdateLabel();
  if (notify) onValueChanged_.Invoke(text_);
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent_.get()) {
    // One star per UTF-16 unit, so an emoji shows as two.
    if (contentType_ == ContentType::Password || contentType_ == ContentType::Pin)
      t->SetText(std::string(Utf16Length(text_), '*'));
    else
      t->SetText(text_);
  }
  if (Graphic* p = placeholder_.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  focused_ = true;
  Select();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the call, so each edit ends once: after a submit, the later deselect finds
  // focused_ false and fires nothing.
  focused_ = false;
  onEndEdit_.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button == PointerEventData::InputButton::Left) ActivateInputField();
}
void InputField::OnSubmit(BaseEventData&) {
  if (focused_)
    DeactivateInputField();
  else
    ActivateInputField();
}
void InputField::OnUpdateSelected(BaseEventData& e) {
  if (!focused_) return;
  if (!Input::inputString().empty()) Append(Input::inputString());
  // The event is used up even when nothing was typed, for as long as the field has focus.
  e.Use();
}
void InputField::OnDeselect(BaseEventData& e) {
  // Losing the selection ends the edit, so onEndEdit fires without a submit as well.
  DeactivateInputField();
  Selectable::OnDeselect(e);
}

// ---- dropdown ----

void Dropdown::SetOptions(std::vector<OptionData> o) {
  options_ = std::move(o);
  RefreshShownValue();
}
void Dropdown::AddOptions(const std::vector<OptionData>& o) {
  options_.insert(options_.end(), o.begin(), o.end());
  RefreshShownValue();
}
void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options_.push_back({t, nullptr});
  RefreshShownValue();
}
void Dropdown::ClearOptions() {
  options_.clear();
  RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
  // With three options, 7 becomes 2 and -1 becomes 0. An empty list must skip this, because
  // std::clamp requires that its upper bound not lie below the lower one.
  if (!options_.empty()) v = std::clamp(v, 0, int(options_.size()) - 1);
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (notify) onValueChanged_.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
  Text* t = caption_.get();
  if (!t) return;
  // value_ can point past a list that was shortened or cleared; the caption is then emptied.
  t->SetText(value_ >= 0 && value_ < int(options_.size()) ? options_[size_t(value_)].text : std::string());
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button == PointerEventData::InputButton::Left) Show();
}

}  // namespace rt
