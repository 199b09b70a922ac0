/*
 * Finds out whether a placed editor object overlaps something, shows that on the object, and keeps
 * the weapon choice of the weapon markers. The components gather their colliders when they wake. A
 * conflict test turns the object's own boxes into triggers, asks the physics for solid colliders
 * inside each box, and turns them back. Highlighting works on renderers collected beforehand:
 * pieces switch meshes on and off, markers swap colours.
 */
#include "editor/core/map_object_base.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "editor/core/one_map_object.h"
#include "foundation/config/dev_config.h"
#include "foundation/util/extension.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/render/text_mesh.h"

// The set holds raw pointers, so a reset must leave none behind for a later CheckConflict to
// follow.
RT_STATIC_RESET(MapObject, { MapObject::_all_objs.clear(); });

namespace {

// The former state is not kept: after a test the listed colliders are solid, whatever they were
// before.
void SetTriggers(const std::vector<rt::BoxCollider*>& colliders, bool trigger) {
  for (rt::BoxCollider* c : colliders)
    if (c) c->SetIsTrigger(trigger);
}

// The box of one collider as the editor tests it: on the collider's object, half extents from
// centre plus size (not the size alone), scaled by the object's world scale.
bool BoxOverlaps(const rt::BoxCollider* c, const rt::Quaternion& orientation) {
  rt::Transform* t = c->transform();
  const rt::Vector3 half = rt::Vector3::Scale((c->center() + c->size()) / 2.0f, t->lossyScale());
  // The switched-off colliders are triggers: the query must not see them.
  return !rt::Physics::OverlapBox(t->position(), half, orientation, rt::Physics::AllLayers,
                                  rt::QueryTriggerInteraction::Ignore)
              .empty();
}

// The boxes are all tested with the one orientation passed in, and the first hit ends the search.
bool AnyBoxOverlaps(const std::vector<rt::BoxCollider*>& colliders, const rt::Quaternion& orientation) {
  for (const rt::BoxCollider* c : colliders)
    if (c && BoxOverlaps(c, orientation)) return true;
  return false;
}

}  // namespace

// ---- MapObject ----

void MapObject::Awake() {
  // Paired with the erase in OnDestroy: CheckConflict follows these raw pointers, so a destroyed
  // piece must not stay in the set.
  _all_objs.insert(this);
  _colliders = Extension::GetComponentsFully<rt::BoxCollider>(gameObject());
}

// Needs the colliders from Awake. Until this has run the list is empty and SetBright changes
// nothing.
void MapObject::Start() {
  _list_renderer.clear();
  for (rt::BoxCollider* c : _colliders)
    if (auto* r = c ? c->gameObject()->GetComponent<rt::MeshRenderer>() : nullptr) _list_renderer.push_back(r);
}

void MapObject::OnDestroy() { _all_objs.erase(this); }

bool MapObject::CheckConflict() {
  if (DevConfig::MapEditorDisableAllConflictCheck) return false;
  // With piece-against-piece testing off, the other pieces become triggers as well, so only
  // colliders of other kinds can give a hit.
  const bool apart = !DevConfig::MapEditorEnableMapObjectToMapObjectConflictCheck;
  if (apart)
    for (MapObject* o : _all_objs) SetTriggers(o->_colliders, true);
  // Without this a box would find itself and each test would report a conflict.
  SetTriggers(_colliders, true);
  const bool hit = AnyBoxOverlaps(_colliders, transform()->rotation());
  // Only after the query is the piece made solid again, so that tests of other objects can meet
  // it.
  SetTriggers(_colliders, false);
  if (apart)
    for (MapObject* o : _all_objs) SetTriggers(o->_colliders, false);
  return hit;
}

void MapObject::SetBright(bool bright) {
  for (rt::MeshRenderer* r : _list_renderer)
    if (r) r->SetEnabled(bright);
}

// ---- MapObjectDecorate ----

void MapObjectDecorate::Awake() { _colliders = Extension::GetComponentsFully<rt::Collider>(gameObject()); }

// The colliders stay in place and merely become triggers, which the overlap query ignores.
void MapObjectDecorate::DisableColliders() {
  for (rt::Collider* c : _colliders)
    if (c) c->SetIsTrigger(true);
}

void MapObjectDecorate::EnabledCollider() {
  for (rt::Collider* c : _colliders)
    if (c) c->SetIsTrigger(false);
}

// ---- markers ----

void MapObjectMarker::CollectColliders() { _colliders = Extension::GetComponentsFully<rt::BoxCollider>(gameObject()); }

void MapObjectMarker::CollectRenderers() {
  _list_renderer = Extension::GetComponentsFully<rt::Renderer>(gameObject());
  _list_color_orign.clear();
  // One colour is stored per renderer, white where there is none to read, so that both lists keep
  // the same indexes for SetBright.
  for (rt::Renderer* r : _list_renderer) {
    rt::Material* m = r ? r->material() : nullptr;
    _list_color_orign.push_back(m ? m->color() : rt::Color::white);
  }
}

// Unlike a piece, a marker is tested with its boxes along the world axes, and pieces stay solid
// whatever the piece-against-piece switch says.
bool MapObjectMarker::CheckConflict() {
  if (DevConfig::MapEditorDisableAllConflictCheck) return false;
  SetTriggers(_colliders, true);
  const bool hit = AnyBoxOverlaps(_colliders, rt::Quaternion::identity);
  SetTriggers(_colliders, false);
  return hit;
}

void MapObjectMarker::SetBright(bool bright) {
  for (size_t i = 0; i < _list_renderer.size(); ++i) {
    // The colour is written to the material itself, so switching off depends on the colours
    // CollectRenderers stored earlier.
    rt::Material* m = _list_renderer[i] ? _list_renderer[i]->material() : nullptr;
    if (!m) continue;
    if (bright)
      m->SetColor(rt::Color(1, 0, 0, 0.5f));
    else if (i < _list_color_orign.size())
      m->SetColor(_list_color_orign[i]);
  }
}

void MapObjectMarker::EnabledCollider() {
  if (!_colliders.empty() && _colliders.front()) _colliders.front()->SetIsTrigger(false);
}

void MapObjectMarker::DisableColliders() {
  if (!_colliders.empty() && _colliders.front()) _colliders.front()->SetIsTrigger(true);
}

// ---- MapObjectWeaponSpawnPoint ----

void MapObjectWeaponSpawnPoint::Awake() {
  txt = GetComponentInChildren<rt::TextMesh>(true);
  // A slot of -1 is free.
  _weapon_ids.assign(size_t(MAX_WEAPON_NUM_CAN_SELECT), -1);
  CollectColliders();
  CollectRenderers();
  if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
}

// The parsed number is cached. A label that gives none leaves -1, which also means not yet read,
// so the next call parses again.
int MapObjectWeaponSpawnPoint::Order() {
  if (!txt) return -1;
  if (order == -1) {
    // The label is "武器" + n: n starts at its third character (the two-character word first).
    const std::string& text = txt->text();
    const std::string word = "武器";
    std::string_view digits;
    // The length of the word is in bytes, the unit compare and substr use too, so the cut falls
    // right behind it.
    if (text.compare(0, word.size(), word) == 0) digits = std::string_view(text).substr(word.size());
    int n = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The digits must reach the end of the label: "武器12" gives 12, while "武器" and "武器1a" give -1.
    order = (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) ? n : -1;
  }
  return order;
}

bool MapObjectWeaponSpawnPoint::HasAnyWeapon() const {
  return std::any_of(_weapon_ids.begin(), _weapon_ids.end(), [](int32_t id) { return id != -1; });
}

// Closes the gaps: {-1, 7, -1, 9, -1} becomes {7, 9, -1, -1, -1}. A list with more than five
// weapons is not cut.
void MapObjectWeaponSpawnPoint::FillEmpty() {
  std::vector<int32_t> slots;
  for (int32_t id : _weapon_ids)
    if (id != -1) slots.push_back(id);
  while (slots.size() < size_t(MAX_WEAPON_NUM_CAN_SELECT)) slots.push_back(-1);
  _weapon_ids = std::move(slots);
}

void MapObjectWeaponSpawnPoint::OnClick(OneMapObjectWeapon* who) {
  if (!who) return;
  const int32_t id = who->id;
  // A loaded map replaces the whole slot list, so its length can differ from five; the smaller
  // number keeps the index inside it.
  const size_t slots = std::min(_weapon_ids.size(), size_t(MAX_WEAPON_NUM_CAN_SELECT));
  bool cleared = false;
  for (size_t i = 0; i < slots; ++i) {
    if (id != -1 && _weapon_ids[i] == id) {
      _weapon_ids[i] = -1;
      who->SetNumber(0);
      cleared = true;
    }
  }
  // Without this return the weapon just removed would go straight back into the first free slot.
  if (cleared) return;
  // With slots {7, -1, 9, -1, -1}, tapping weapon 5 fills index 1 and its badge shows 2. When no
  // slot is free, nothing changes.
  for (size_t i = 0; i < slots; ++i) {
    if (_weapon_ids[i] == -1) {
      _weapon_ids[i] = id;
      who->SetNumber(int(i) + 1);
      return;
    }
  }
}

// ---- AABBCollider ----

void AABBCollider::Awake() {
  box = GetComponent<rt::BoxCollider>();
  // Without a box the flag turns false, and Intersects then answers false before it uses the
  // bounds.
  isBoxCollider = box != nullptr;
}

void AABBCollider::Start() {
  if (!box) return;
  rt::Vector3 size = rt::Vector3::Scale(box->center() + box->size(), transform()->lossyScale());
  // A quarter turn about y (90 up to 180, 270 up to 360 degrees) swaps the box's x and z.
  const int quarters = int(std::fabs(transform()->eulerAngles().y) / 90.0f);
  // At 90 degrees quarters is 1 and a 4 x 2 x 1 box becomes 1 x 2 x 4; at 200 degrees it is 2 and
  // the box stays.
  if (quarters % 2 == 1) std::swap(size.x, size.z);
  // The size is fixed here. Refresh later moves only the centre, so turning or scaling the object
  // afterwards does not reach the bounds.
  _inner = rt::Bounds(transform()->position(), size);
}

void AABBCollider::Refresh() {
  if (!transform()->hasChanged()) return;
  _inner.center = transform()->position();
  // Clearing the flag makes the next call cheap, but other code polling the same flag on this
  // transform will no longer see the move.
  transform()->SetHasChanged(false);
}

bool AABBCollider::Intersects(AABBCollider* other) {
  if (!isBoxCollider || !EnableCollider || !other || other == this) return false;
  Refresh();
  other->Refresh();
  return _inner.Intersects(other->_inner);
}

// The member pointers are virtual, so a call made through the base entry still runs the subclass's
// own version.
RT_TYPE(MapObjectBase, rt::ScriptBehaviour) {
  t.Method("CheckConflict", &MapObjectBase::CheckConflict);
  t.Method("SetBright", &MapObjectBase::SetBright);
}
RT_TYPE(MapObject, MapObjectBase) {}
RT_TYPE(MapObjectDecorate, MapObjectBase) {
  t.Method("DisableColliders", &MapObjectDecorate::DisableColliders);
  t.Method("EnabledCollider", &MapObjectDecorate::EnabledCollider);
}
RT_TYPE(MapObjectMapParkour, MapObjectBase) {}
RT_TYPE(MapObjectMarker, MapObjectBase) {
  t.Method("DisableColliders", &MapObjectMarker::DisableColliders);
  t.Method("EnabledCollider", &MapObjectMarker::EnabledCollider);
}
RT_TYPE(MapObjectSpawnPoint, MapObjectMarker) {}
RT_TYPE(MapObjectWeaponSpawnPoint, MapObjectMarker) {
  t.Field("_weapon_ids", &MapObjectWeaponSpawnPoint::_weapon_ids);
  t.Method("HasAnyWeapon", &MapObjectWeaponSpawnPoint::HasAnyWeapon);
  t.Method("IsValidForStartPreview", &MapObjectWeaponSpawnPoint::IsValidForStartPreview);
  t.Method("FillEmpty", &MapObjectWeaponSpawnPoint::FillEmpty);
  t.Method("OnClick", &MapObjectWeaponSpawnPoint::OnClick);
}
RT_TYPE(AABBCollider, rt::ScriptBehaviour) {
  t.Field("isBoxCollider", &AABBCollider::isBoxCollider);
  t.Field("EnableCollider", &AABBCollider::EnableCollider);
  t.Method("Intersects", &AABBCollider::Intersects);
}
