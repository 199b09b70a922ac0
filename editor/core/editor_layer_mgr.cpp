/*
 * Keeps the edited map's layers in two parallel arrays, one of layer transforms and one of their
 * records, both indexed by layer number minus one. Creating in a band, deleting, switching and
 * selecting end in RefreshData, which redraws the open layer panel and lets LayOut place each
 * object by its slot number. Init and a direct CreateLayer do not, so their caller has to refresh
 * when the layout matters. The edit layer is a slot number, not a reference, and may name an empty
 * slot.
 */
#include "editor/core/editor_layer_mgr.h"

#include <algorithm>
#include <string>

#include "editor/core/map_object_root.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "runtime/engine/log.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

rt::Transform* EditorLayerMgr::transform() const {
  MapObjectRoot* root = MapObjectRoot::ins();
  return root ? root->transform() : nullptr;
}

void EditorLayerMgr::Init() {
  // The slots must be empty first: CreateLayer returns early on an occupied one, and layer 21
  // would then not become the edit layer.
  Clear();
  CreateLayer(TERRAIN_LAYER_INDEX, 1, 1);
}

void EditorLayerMgr::Clear() {
  layers_ = {};
  layerdatas_ = {};
}

void EditorLayerMgr::CreateLayer(int layerIndex, float moveFactorX, float moveFactorY) {
  MapLayerData d;
  d.layerIndex = layerIndex;
  d.moveFactorX = moveFactorX;
  d.moveFactorY = moveFactorY;
  CreateLayer(d);
}

void EditorLayerMgr::CreateLayer(const MapLayerData& data) {
  if (data.layerIndex <= 0) return;
  if (data.layerIndex > MAX_LAYER_COUNT) {
    rt::Debug::LogError("EditorLayerMgr: layer " + std::to_string(data.layerIndex) + " is beyond the 60 slots");
    return;
  }
  const size_t slot = size_t(data.layerIndex - 1);
  // Stores a fresh copy even when the layer object exists, so a pointer taken earlier from
  // GetLayerDataByIndex no longer leads to the slot's record.
  layerdatas_[slot] = std::make_shared<MapLayerData>(data);
  if (layers_[slot]) return;
  rt::GameObject* go = rt::GameObject::Create("layer" + std::to_string(data.layerIndex));
  go->transform()->SetParent(transform(), true);
  go->transform()->SetLocalRotation(rt::Quaternion::identity);
  layers_[slot] = go->transform();
  curEditLayer = data.layerIndex;
}

rt::Transform* EditorLayerMgr::GetCurLayerTransform() {
  // SelectLayer stores its index unchecked and -1 means none, so the range is tested before
  // indexing.
  if (InRange(curEditLayer))
    if (rt::Transform* t = layers_[size_t(curEditLayer - 1)].get()) return t;
  if (!layers_[size_t(TERRAIN_LAYER_INDEX - 1)]) CreateLayer(TERRAIN_LAYER_INDEX, 1, 1);
  return layers_[size_t(TERRAIN_LAYER_INDEX - 1)].get();
}

rt::Transform* EditorLayerMgr::GetLayerByIndex(int i) const {
  if (i < 1) return transform();
  return InRange(i) ? layers_[size_t(i - 1)].get() : nullptr;
}

EditorLayerMgr::MapLayerData* EditorLayerMgr::GetLayerDataByIndex(int i) const {
  return InRange(i) ? layerdatas_[size_t(i - 1)].get() : nullptr;
}

void EditorLayerMgr::RefreshData() {
  rt::Debug::Log("EditorLayerMgr RefreshData");
  if (auto* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayer>()) panel->Refresh();
  for (int n = 1; n <= MAX_LAYER_COUNT; ++n)
    if (rt::Transform* t = layers_[size_t(n - 1)].get()) LayOut(n, t);
}

void EditorLayerMgr::LayOut(int n, rt::Transform* t) {
  rt::Vector3 p = t->position();
  // Slots run from x 4000 down to 2100 here, and from -2000 down to -3900 for 41 to 60, with
  // terrain layer 21 at 0 between them. Only x changes; y and z keep their values.
  if (n <= 20) {
    p.x = 4000.0f - 100.0f * float(n - 1);
  } else if (n == 21) {
    p.x = 0;
  } else if (n >= 41) {
    p.x = 2000.0f - 100.0f * float(n - 1);
  } else {
    // Terrain layers past the first are spread by scale, not moved.
    t->SetLocalScale({1, 1, 20.0f * float(n - 1) - 400.0f});
    return;
  }
  t->SetPosition(p);
}

int EditorLayerMgr::GetFreeLayerIndex(int start, int end) const {
  // The end is excluded so that the start never leaves the band: in 1..20, edit layer 5 starts the
  // search at 6, but edit layer 20 starts it at 1.
  int candidate = start <= curEditLayer && curEditLayer < end ? curEditLayer + 1 : start;
  // A band has 20 slots, so 21 steps pass over them all and the loop still ends when the band is
  // full.
  for (int tries = 0; Has(candidate) && tries < 21; ++tries) candidate = candidate == end ? start : candidate + 1;
  return Has(candidate) ? -1 : candidate;
}

void EditorLayerMgr::CreateInBand(int slot) {
  if (slot == -1) return;
  CreateLayer(slot, 1, 1);
  RefreshData();
}

void EditorLayerMgr::DeleteLayer(int i) {
  if (i <= 0 || !Has(i)) return;
  const size_t slot = size_t(i - 1);
  // Destroyed while the slot still refers to it; the reference is cleared before RefreshData walks
  // the slots.
  rt::Object::DestroyImmediate(layers_[slot]->gameObject());
  layers_[slot] = nullptr;
  layerdatas_[slot].reset();
  RefreshData();
}

void EditorLayerMgr::SwitchLayer(int leftIndex, int rightIndex) {
  if (!InRange(leftIndex) || !InRange(rightIndex)) return;
  const size_t l = size_t(leftIndex - 1), r = size_t(rightIndex - 1);
  // For an empty target slot: the object and its whole record change slots, so name and layerIndex
  // are rewritten to match.
  auto move = [&](size_t from, size_t to, int toIndex) {
    layers_[to] = layers_[from];
    layers_[from] = nullptr;
    layers_[to]->gameObject()->SetName("layer" + std::to_string(toIndex));
    layerdatas_[to] = std::move(layerdatas_[from]);
    if (layerdatas_[to]) layerdatas_[to]->layerIndex = toIndex;
  };
  const bool hasL = bool(layers_[l]), hasR = bool(layers_[r]);
  if (!hasL && hasR) {
    move(r, l, leftIndex);
  } else if (hasL && !hasR) {
    move(l, r, rightIndex);
  } else if (hasL && hasR) {
    rt::Transform* a = layers_[l].get();
    rt::Transform* b = layers_[r].get();
    rt::Vector3 pa = a->position(), pb = b->position();
    // The z positions stay with the slots while the objects trade places: with a at z 5 and b at z
    // 0, b lands in the left slot at z 5.
    std::swap(pa.z, pb.z);
    a->SetPosition(pa);
    b->SetPosition(pb);
    layers_[l] = b;
    layers_[r] = a;
    b->gameObject()->SetName("layer" + std::to_string(leftIndex));
    a->gameObject()->SetName("layer" + std::to_string(rightIndex));
    // Here the records stay in their slots, keeping layerIndex right, and only the move factors
    // follow the objects.
    if (layerdatas_[l] && layerdatas_[r]) {
      std::swap(layerdatas_[l]->moveFactorX, layerdatas_[r]->moveFactorX);
      std::swap(layerdatas_[l]->moveFactorY, layerdatas_[r]->moveFactorY);
    }
  } else {
    return;
  }
  RefreshData();
}

void EditorLayerMgr::SelectLayer(int i) {
  curEditLayer = i;
  RefreshData();
}

int EditorLayerMgr::GetUpLayerIndex(int c) const {
  if (IsTerrainLayer(c)) {
    for (int n = c - 1; n >= 21; --n)
      if (Has(n)) return n;
    return -1;
  }
  for (int n = std::min(c - 1, MAX_LAYER_COUNT); n >= 1; --n)
    if (Has(n) && !IsTerrainLayer(n)) return n;
  // With no decoration layer above, a fore layer gets slot 20, which is empty at this point, so
  // SwitchLayer can move it there; a back layer has nowhere to go.
  return c >= 41 ? 20 : -1;
}

int EditorLayerMgr::GetDownLayerIndex(int c) const {
  if (IsTerrainLayer(c)) {
    for (int n = c + 1; n <= 40; ++n)
      if (Has(n)) return n;
    return -1;
  }
  // Starts at 1 at the lowest, so an index such as -1 skips the slots that cannot exist.
  for (int n = std::max(c + 1, 1); n <= MAX_LAYER_COUNT; ++n)
    if (Has(n) && !IsTerrainLayer(n)) return n;
  return c <= 20 ? 41 : -1;
}

void EditorLayerMgr::ShowLayer(int i) {
  if (Has(i)) layers_[size_t(i - 1)]->gameObject()->SetActive(true);
}

void EditorLayerMgr::HideLayer(int i) {
  if (Has(i)) layers_[size_t(i - 1)]->gameObject()->SetActive(false);
}

void EditorLayerMgr::SetMoveFactor(float x, float y) {
  if (MapLayerData* d = GetLayerDataByIndex(curEditLayer)) {
    d->moveFactorX = x;
    d->moveFactorY = y;
  }
}

void EditorLayerMgr::OnCameraMove(const rt::Vector3& offsetPos) {
  if (offsetPos.x > 0.05f) {
    rt::Debug::Log("offsetPos.x: " + std::to_string(offsetPos.x));
    rt::Debug::Log("offsetPos.y: " + std::to_string(offsetPos.y));
  }
  if (offsetPos.z > 0.05f) rt::Debug::Log("offsetPos.z: " + std::to_string(offsetPos.z));
  for (int n = 1; n <= MAX_LAYER_COUNT; ++n) {
    rt::Transform* t = layers_[size_t(n - 1)].get();
    const MapLayerData* d = layerdatas_[size_t(n - 1)].get();
    if (!t || !d || d->moveFactorX >= 0.999f) continue;
    rt::Vector3 p = t->position();
    // The x factor governs z and the y factor governs y, since x is the depth axis. An offset of
    // 10 in z with a factor of 0.5 shifts the layer by 10 * 0.5 * 0.3 = 1.5.
    p.y += offsetPos.y * (1 - d->moveFactorY) * 0.3f;
    p.z += offsetPos.z * (1 - d->moveFactorX) * 0.3f;
    t->SetPosition(p);
  }
}
