/*
 * Edits, stores and applies the layout of the battle controls. In the editor a press on an icon
 * selects it in MovementUIMgr, a drag moves its transform, and the sliders change the size and
 * opacity lists; SaveLayout gathers these into one text. SetMovementUIPos reads that text back and
 * places a battle control from the entry at its MyIndex. The place in the array is the only link
 * between the two sides, so the order of Icons must match the MyIndex values.
 */
#include "characters/controls/movement_ui.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "foundation/storage/local_cache_mgr.h"
#include "foundation/util/utils.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

struct MovementUIMgrReset {
  static void Run() {
    MovementUIMgr::ins_.reset();
    SetMovementUIMgr::ins_.reset();
    SetJoystickAlpha::ins_.reset();
  }
};
RT_STATIC_RESET(MovementUIMgr, { MovementUIMgrReset::Run(); });

namespace {
// Plain decimal of the single-precision value widened to double, 15 significant digits at most.
std::string Number(float v) { return fmt::format("{:.15g}", double(v)); }

// from_chars accepts no leading spaces, and the y part of "(12.3, -5.0)" starts with one. Text
// after the number is ignored; unreadable or out-of-range text gives 0.
float ParseFloat(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  float v = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() ? v : 0;
}
}  // namespace

// ---- the stored text ----

std::vector<MovementUILayoutEntry> MovementUIMgr::ReadLayout(std::vector<bool>& present) {
  return ParseLayout(LocalCacheMgr::GetString(localCacheKey, localCacheSubKey), present);
}

std::vector<MovementUILayoutEntry> MovementUIMgr::ParseLayout(std::string_view text, std::vector<bool>& present) {
  // Cleared before parsing, so on failure both lists come back empty and callers can index
  // `present` by the result's size.
  present.clear();
  rt::Json doc;
  std::string why;
  if (!rt::ParseJson(text, doc, why) || !doc.is_array()) return {};
  std::vector<MovementUILayoutEntry> out(doc.size());
  present.assign(doc.size(), false);
  for (size_t i = 0; i < doc.size(); ++i) {
    const rt::Json& e = doc[i];
    // A skipped element keeps its slot, so later entries still match their controls.
    if (!e.is_object()) continue;
    present[i] = true;
    out[i].pos = StringToVector3(GetStringFromHashTable(&e, "pos"));
    out[i].alpha = GetFloatFromHashTable(&e, "alpha");
    out[i].size = GetFloatFromHashTable(&e, "size");
  }
  return out;
}

std::string MovementUIMgr::WriteLayout(const std::vector<MovementUILayoutEntry>& entries) {
  std::string text = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    const MovementUILayoutEntry& e = entries[i];
    if (i) text += ", ";
    // The position keeps one decimal and loses z. Position (12.34, -5) with alpha 0.5 and size 1
    // gives {"pos": "(12.3, -5.0)", "alpha": 0.5, "size": 1}; the doubled braces are fmt's escape
    // for single ones.
    text += fmt::format("{{\"pos\": \"({:.1f}, {:.1f})\", \"alpha\": {}, \"size\": {}}}", e.pos.x, e.pos.y,
                        Number(e.alpha), Number(e.size));
  }
  return text + "]";
}

rt::Vector3 MovementUIMgr::StringToVector3(const std::string& sVector) {
  std::string_view s = sVector;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  float parts[3] = {0, 0, 0};
  for (int i = 0; i < 3 && !s.empty(); ++i) {
    const size_t comma = s.find(',');
    // After the last comma find gives npos, and substr then takes the rest. Missing parts stay 0,
    // so a stored "(x, y)" gets z 0.
    parts[i] = ParseFloat(s.substr(0, comma));
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

std::string MovementUIMgr::GetStringFromHashTable(const rt::Json* t, const std::string& key) {
  if (!t || key.empty() || !t->is_object()) return {};
  auto it = t->find(key);
  if (it == t->end()) return {};
  // A number is turned back into text, so GetFloatFromHashTable reads 0.5 and "0.5" alike.
  return it->is_string() ? it->get<std::string>() : it->dump();
}

float MovementUIMgr::GetFloatFromHashTable(const rt::Json* t, const std::string& key) {
  const std::string text = GetStringFromHashTable(t, key);
  if (text.empty()) return 1;
  float v = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be a number: "0.5x" gives 1, where ParseFloat would give 0.5. A missing
  // key also gives 1, full opacity or normal size.
  return ec == std::errc() && at == text.data() + text.size() ? v : 1;
}

// ---- the editor ----

void MovementUIMgr::Awake() {
  ins_ = this;
  const size_t n = Icons.size();
  // These four lists get a slot per icon, null icons included, so one index works in all of them.
  movementUiAdjustments.assign(n, {});
  rectTransforms.assign(n, {});
  uiSize.assign(n, 1);
  uiAlpha.assign(n, 1);
  uiOrignPos.assign(6, rt::Vector3::zero);
  for (size_t i = 0; i < n; ++i) {
    rt::GameObject* icon = Icons[i].get();
    if (!icon) continue;
    movementUiAdjustments[i] = icon->GetComponent<MovementUIAdjustment>();
    rectTransforms[i] = icon->GetComponent<rt::RectTransform>();
    // Read before the stored layout moves the icon below; ResetLayout returns to this position.
    if (i < uiOrignPos.size() && rectTransforms[i]) uiOrignPos[i] = rectTransforms[i]->anchoredPosition3D();
  }
  std::vector<bool> present;
  const std::vector<MovementUILayoutEntry> stored = ReadLayout(present);
  for (size_t i = 0; i < n && i < stored.size(); ++i) {
    if (!present[i]) continue;
    uiAlpha[i] = stored[i].alpha;
    uiSize[i] = stored[i].size;
    if (rt::RectTransform* r = rectTransforms[i].get()) {
      r->transform()->SetLocalScale({stored[i].size, stored[i].size, 0});
      r->SetAnchoredPosition({stored[i].pos.x, stored[i].pos.y});
    }
    if (MovementUIAdjustment* a = movementUiAdjustments[i].get()) a->SetOpacity(stored[i].alpha);
  }
  CancelSelectUI();
  // Icon 4 stays visible only when "OperationCancelFire" is 1 or not stored. Hidden, it still gets
  // its entry when the layout is saved.
  if (rt::PlayerPrefs::GetInt("OperationCancelFire", 1) != 1 && n > 4 && Icons[4]) Icons[4]->SetActive(false);
  rt::Ref<MovementUIMgr> self(this);
  if (ChangeSizeSlider)
    ChangeSizeSlider->onValueChanged().AddListener([self](float v) {
      if (self) self->ChangeScale(v);
    });
  if (ChangeAlphaSlider)
    ChangeAlphaSlider->onValueChanged().AddListener([self](float v) {
      if (self) self->ChangeAlpha(v);
    });
  if (ResetButton)
    ResetButton->onClick().AddListener([self] {
      if (self) self->ResetLayout();
    });
  if (SaveButton)
    SaveButton->onClick().AddListener([self] {
      if (self) self->SaveLayout();
    });
  HasInit = true;
}

void MovementUIMgr::Start() { UICamera = Utils::GetUICamera(transform()); }

void MovementUIMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void MovementUIMgr::SetSelectUI(int select) {
  // Set before the sliders are moved: a change event they raise then writes the new icon's own
  // value back instead of overwriting the previous icon's.
  SelectedUI = select;
  if (select >= 0 && size_t(select) < movementUiAdjustments.size())
    if (MovementUIAdjustment* a = movementUiAdjustments[size_t(select)].get()) a->ShowTouchArea(true, 1);
  if (ChangeSizeSlider) ChangeSizeSlider->SetValue(GetScaleOrAlpha(select, 1));
  if (ChangeAlphaSlider) ChangeAlphaSlider->SetValue(GetScaleOrAlpha(select, 2));
}

void MovementUIMgr::CancelSelectUI() {
  SelectedUI = -1;
  for (const auto& a : movementUiAdjustments)
    if (a) a->ShowTouchArea(false, 1);
}

float MovementUIMgr::GetScaleOrAlpha(int selectedui, int type) const {
  if (selectedui < 0 || (type != 1 && type != 2)) return 1;
  const std::vector<float>& list = type == 1 ? uiSize : uiAlpha;
  return size_t(selectedui) < list.size() ? list[size_t(selectedui)] : 1;
}

void MovementUIMgr::ChangeScale(float scale) {
  if (!HasInit || SelectedUI < 0 || size_t(SelectedUI) >= Icons.size()) return;
  const size_t i = size_t(SelectedUI);
  if (rt::RectTransform* r = rectTransforms[i].get()) r->transform()->SetLocalScale({scale, scale, 0});
  // Comes after the new scale is set, since the top edge depends on it; growing an icon near the
  // limit pushes it down.
  if (MovementUIAdjustment* a = movementUiAdjustments[i].get()) a->CheckBoundary();
  uiSize[i] = scale;
}

void MovementUIMgr::ChangeAlpha(float alpha) {
  if (SelectedUI < 0 || size_t(SelectedUI) >= Icons.size()) return;
  const size_t i = size_t(SelectedUI);
  if (MovementUIAdjustment* a = movementUiAdjustments[i].get()) a->SetOpacity(alpha);
  uiAlpha[i] = alpha;
}

void MovementUIMgr::ResetLayout() {
  for (size_t i = 0; i < Icons.size(); ++i) {
    if (rt::RectTransform* r = rectTransforms[i].get()) {
      r->transform()->SetLocalScale({1, 1, 0});
      const rt::Vector3 p = i < uiOrignPos.size() ? uiOrignPos[i] : rt::Vector3::zero;
      r->SetAnchoredPosition({p.x, p.y});
    }
    if (MovementUIAdjustment* a = movementUiAdjustments[i].get()) a->SetOpacity(1);
    uiSize[i] = uiAlpha[i] = 1;
  }
  if (ChangeSizeSlider) ChangeSizeSlider->SetValue(1);
  if (ChangeAlphaSlider) ChangeAlphaSlider->SetValue(1);
}

void MovementUIMgr::SaveLayout() {
  std::vector<MovementUILayoutEntry> entries(Icons.size());
  for (size_t i = 0; i < Icons.size(); ++i) {
    // Drags move only the transform, so the position is read from there; size and opacity come
    // from the lists. An icon without a RectTransform is stored at zero, which keeps the indexes
    // aligned.
    if (rt::RectTransform* r = rectTransforms[i].get()) entries[i].pos = r->anchoredPosition3D();
    entries[i].alpha = uiAlpha[i];
    entries[i].size = uiSize[i];
  }
  LocalCacheMgr::SetString(localCacheKey, localCacheSubKey, WriteLayout(entries));
}

// ---- the icons ----

void MovementUIAdjustment::Awake() {
  rectTransform = GetComponent<rt::RectTransform>();
  imgs.clear();
  // The TouchArea frame is left out so that it does not fade with the icon.
  for (rt::Image* img : GetComponentsInChildren<rt::Image>(true))
    if (img != TouchArea.get()) imgs.emplace_back(img);
  // MovementUIMgr::Awake may call SetOpacity before imgs is filled; curOpacity has kept that
  // value, and it reaches the images here.
  SetOpacity(curOpacity);
}

void MovementUIAdjustment::SetOpacity(float opacity) {
  for (const auto& ref : imgs)
    if (rt::Image* img = ref.get()) {
      rt::Color c = img->color();
      c.a = opacity;
      img->SetColor(c);
    }
  curOpacity = opacity;
}

void MovementUIAdjustment::CheckBoundary() {
  rt::Transform* t = transform();
  const rt::Vector3 p = t->localPosition();
  const float half = yrange * t->localScale().y;
  // With yrange 40 and scale 1.5 the icon reaches 60 above its origin, so with boundaryY 100 a y
  // of 55 becomes 40. The other three edges are not limited.
  if (p.y + half > float(boundaryY)) t->SetLocalPosition({p.x, float(boundaryY) - half, p.z});
}

void MovementUIAdjustment::ShowTouchArea(bool visible, int type) {
  rt::Image* frame = TouchArea.get();
  if (!frame) return;
  frame->gameObject()->SetActive(visible);
  if (!visible) return;
  const size_t i = type == 1 ? 0 : 1;
  if (i < Sprites.size()) frame->SetSprite(Sprites[i].get());
}

void MovementUIAdjustment::HideOthers() {
  MovementUIMgr* mgr = MovementUIMgr::ins();
  if (!mgr) return;
  for (const auto& a : mgr->movementUiAdjustments)
    if (a && a.get() != this) a->ShowTouchArea(false, 1);
  ShowTouchArea(true, 1);
}

void MovementUIAdjustment::OnPointerDown(rt::PointerEventData&) {
  MovementUIMgr* mgr = MovementUIMgr::ins();
  if (!mgr) return;
  if (mgr->Change && !mgr->Change->activeSelf()) mgr->Change->SetActive(true);
  // SelectIndex must be this icon's place in Icons, because SetSelectUI uses it as the index into
  // the lists.
  mgr->SetSelectUI(SelectIndex);
  HideOthers();
}

void MovementUIAdjustment::OnPointerUp(rt::PointerEventData&) { HideOthers(); }

void MovementUIAdjustment::OnDrag(rt::PointerEventData& e) {
  MovementUIMgr* mgr = MovementUIMgr::ins();
  if (!mgr || !mgr->UICamera) return;
  auto* parent = transform()->parent() ? transform()->parent()->GetComponent<rt::RectTransform>() : nullptr;
  rt::Vector2 local;
  if (!parent ||
      !rt::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, e.position, mgr->UICamera.get(), local))
    return;
  // The finger is measured in the parent's space because localPosition is relative to the parent.
  // CheckBoundary follows, so a drag above the limit leaves the icon at the limit.
  transform()->SetLocalPosition({local.x, local.y, 0});
  CheckBoundary();
}

void MovementUIBg::OnPointerDown(rt::PointerEventData&) {
  if (MovementUIMgr* mgr = MovementUIMgr::ins()) mgr->CancelSelectUI();
}

// ---- the battle side ----

void SetMovementUIMgr::Awake() {
  SetRect();
  setPoss.clear();
  for (SetMovementUIPos* p : GetComponentsInChildren<SetMovementUIPos>(true)) setPoss.emplace_back(p);
  ins_ = this;
}

void SetMovementUIMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void SetMovementUIMgr::SetPos() {
  for (const auto& p : setPoss)
    if (p) p->SetPositionAndSize();
}

void SetMovementUIMgr::TrySetActive(bool active) {
  // ins_ is not cleared when the object is switched off, so an inactive strip is still found here
  // and can be switched on again.
  if (SetMovementUIMgr* m = ins()) m->gameObject()->SetActive(active);
}

void SetMovementUIMgr::SetRect() {
  if (auto* r = GetComponent<rt::RectTransform>()) {
    // Equal x anchors make the size delta the width itself, 1136; the y anchors 0 and 1 stretch
    // with the parent, so a delta of 0 is its full height.
    r->SetAnchorMin({0.5f, 0});
    r->SetAnchorMax({0.5f, 1});
    r->SetSizeDelta({1136, 0});
  }
}

void SetMovementUIPos::Awake() {
  // The template scale must be read first, because SetPositionAndSize overwrites it.
  GetOrignScale();
  SetPositionAndSize();
}

void SetMovementUIPos::GetOrignScale() { orignScale = transform()->localScale().x; }

void SetMovementUIPos::SetPositionAndSize() {
  std::vector<bool> present;
  const std::vector<MovementUILayoutEntry> stored = MovementUIMgr::ReadLayout(present);
  if (MyIndex < 0 || size_t(MyIndex) >= stored.size() || !present[size_t(MyIndex)]) return;
  const MovementUILayoutEntry& e = stored[size_t(MyIndex)];
  if (auto* r = GetComponent<rt::RectTransform>()) r->SetAnchoredPosition({e.pos.x, e.pos.y});
  if (auto* group = GetComponent<rt::CanvasGroup>()) group->SetAlpha(e.alpha);
  // Multiplies the template scale, not the current one, so repeated SetPos calls do not add up:
  // template 0.8 and size 1.5 give 1.2 each time.
  transform()->SetLocalScale({e.size * orignScale, e.size * orignScale, 0});
}

void SetJoystickAlpha::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
