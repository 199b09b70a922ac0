// The tutorial's numbered scene objects: tips, bot points, weapon spawn points and walls.
#include <string>

#include "app/resources/weapons_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/controls/mobile_input.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/weapon_armer.h"
#include "game/modes/guide_edge.h"
#include "game/modes/guide_npc_revive_point.h"
#include "game/modes/guide_spawn_point.h"
#include "game/modes/guide_tip.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"

// The id tables and the two wall slots are static and shared between instances, so no single
// object's end empties them. They are cleared together here; otherwise entries of one run would
// still be found by id in the next.
RT_STATIC_RESET(GuideSceneObjects, {
  GuideTip::tips.Clear();
  GuideNpcRevivePoint::points.Clear();
  GuideSpawnPoint::points.Clear();
  GuideEdge::edges.Clear();
  GuideEdge::leftEdge.reset();
  GuideEdge::rightEdge.reset();
});

RT_TYPE(GuideTip, rt::ScriptBehaviour) { t.Field("tipId", &GuideTip::tipId); }
RT_TYPE(GuideNpcRevivePoint, rt::ScriptBehaviour) { t.Field("pointId", &GuideNpcRevivePoint::pointId); }
RT_TYPE(GuideSpawnPoint, rt::ScriptBehaviour) {
  t.Field("pointId", &GuideSpawnPoint::pointId);
  t.Field("spawnInterval", &GuideSpawnPoint::spawnInterval);
  t.Field("removeTime", &GuideSpawnPoint::removeTime);
  t.Field("spawnWeapons", &GuideSpawnPoint::spawnWeapons);
  t.Field("enableOnStart", &GuideSpawnPoint::enableOnStart);
  t.Field("curSpawnIndex", &GuideSpawnPoint::curSpawnIndex);
  t.Field("curSpawnCd", &GuideSpawnPoint::curSpawnCd);
}
RT_TYPE(GuideEdge::GuideEdgeType) { RT_ENUM_VALUES(t, GuideEdge::GuideEdgeType, Left, Right); }
RT_TYPE(GuideEdge, rt::ScriptBehaviour) {
  t.Field("edgeId", &GuideEdge::edgeId);
  t.Field("edgeType", &GuideEdge::edgeType);
  t.Field("edgeForce", &GuideEdge::edgeForce);
  t.Field("collisionTime", &GuideEdge::collisionTime);
}

namespace {
// Null is allowed, so the show and hide calls by id do nothing when the lookup finds no object.
template <class T>
void SetShown(T* c, bool shown) {
  if (c) c->gameObject()->SetActive(shown);
}
}  // namespace

// ---- tips ----
void GuideTip::Awake() { tips.Add(tipId, this, "duplicate guide tip id "); }
void GuideTip::OnDestroy() { tips.Remove(tipId, this); }
void GuideTip::ShowTip(int id) { SetShown(GetTip(id), true); }
void GuideTip::HideTip(int id) { SetShown(GetTip(id), false); }

// ---- bot points ----
void GuideNpcRevivePoint::Awake() { points.Add(pointId, this, "duplicate npc revive point id "); }
void GuideNpcRevivePoint::OnDestroy() { points.Remove(pointId, this); }

// ---- weapon spawn points ----
void GuideSpawnPoint::Awake() {
  // Registering comes before the switch-off below, so a point that starts hidden can still be
  // found by id and enabled later.
  points.Add(pointId, this, "duplicate guide SpawnPoint id ");
  gameObject()->SetActive(enableOnStart);
}
void GuideSpawnPoint::OnDestroy() { points.Remove(pointId, this); }
void GuideSpawnPoint::EnablePoint(int id) { SetShown(GetSpawnPoint(id), true); }
void GuideSpawnPoint::DisablePoint(int id) { SetShown(GetSpawnPoint(id), false); }

void GuideSpawnPoint::Update() {
  if (spawnWeapons.empty()) return;
  // The countdown starts at 0, so the first update with time passed takes it below 0 and spawns at
  // once. It is then set to the full interval again; the small overshoot is not carried over.
  curSpawnCd -= rt::Time::deltaTime();
  if (curSpawnCd >= 0) return;
  // Wraps the turn: with three weapons, index 3 goes back to 0. It also catches a negative index
  // set from outside.
  if (curSpawnIndex < 0 || size_t(curSpawnIndex) >= spawnWeapons.size()) curSpawnIndex = 0;
  // The list holds 0-based table indices while OnSpawnWeapon takes 1-based ids, so entry 4 is
  // passed as 5. An entry of -1 becomes 0, which spawns nothing but still uses up its turn and
  // interval.
  OnSpawnWeapon(spawnWeapons[size_t(curSpawnIndex)] + 1);
  ++curSpawnIndex;
  curSpawnCd = spawnInterval;
}

rt::GameObject* GuideSpawnPoint::OnSpawnWeapon(int weaponId) {
  if (weaponId <= 0) return nullptr;
  WeaponsLoader* loader = WeaponsLoader::ins();
  rt::Prefab* tpl = loader ? loader->LoadSpawn(weaponId - 1) : nullptr;
  if (!tpl) {
    rt::Debug::LogError("Can not find weapon id =" + std::to_string(weaponId));
    return nullptr;
  }
  rt::GameObject* go = rt::Object::Instantiate(tpl, nullptr, false);
  if (!go) return nullptr;
  // Placed before it is activated, so the weapon never shows at the template's own position.
  go->transform()->SetPosition(transform()->position());
  go->SetActive(true);
  // With the defaults a weapon lasts 9 s and the next one comes after 10 s, so an untouched weapon
  // is gone before its successor appears.
  DestroyAfterTime::Set(go, removeTime);
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  // The spawn id comes from the room's generator for this map; without a room the fixed id 1 is
  // used.
  if (auto* armer = go->GetComponent<WeaponArmer>())
    armer->Init(room ? room->AutoGenSpawnIdBaseOnThisMap() : 1, weaponId);
  go->SetLayer(WeaponArmer::kWeaponLayer);
  if (auto* body = go->GetComponent<rt::Rigidbody>()) body->SetIsKinematic(false);
  return go;
}

// ---- walls ----
void GuideEdge::Awake() {
  // As with the spawn points, the wall enters the table before it is hidden, so that SetEdgeEnable
  // can reach it.
  edges.Add(edgeId, this, "duplicate guide edges id ");
  gameObject()->SetActive(false);
}

void GuideEdge::OnDestroy() {
  edges.Remove(edgeId, this);
  // Released only if this wall holds the slot; another wall may have taken the side over in the
  // meantime.
  if (leftEdge.get() == this) leftEdge.reset();
  if (rightEdge.get() == this) rightEdge.reset();
}

// Keeps at most one current wall per side: enabling a wall hides the one that held its side's
// slot. The other side is not touched.
void GuideEdge::SetEdgeEnable(int edgeId, bool isEnabled) {
  GuideEdge* e = GetEdge(edgeId);
  if (!e) return;
  rt::Ref<GuideEdge>& slot = e->edgeType == GuideEdgeType::Right ? rightEdge : leftEdge;
  if (isEnabled) {
    // The old wall may be this same wall, so hiding has to come before showing; the other way
    // round, enabling a wall twice would leave it hidden.
    if (GuideEdge* old = slot.get()) SetShown(old, false);
    slot = e;
    SetShown(e, true);
    return;
  }
  SetShown(e, false);
  // A wall that is not the current one of its side is just hidden, and the slot keeps its present
  // holder.
  if (leftEdge.get() == e)
    leftEdge.reset();
  else if (rightEdge.get() == e)
    rightEdge.reset();
}

void GuideEdge::FitEdgePosToMainCamera(int edgeId) {
  GuideEdge* e = GetEdge(edgeId);
  rt::Camera* cam = rt::Camera::main();
  if (!e || !cam) return;
  // Orthographic size is half the view's height, so times the aspect it gives half the width. With
  // size 10, aspect 1.5 and the camera at z 0 that is 15, which puts the right wall at z -18 and
  // the left at 18, 3 units outside the view.
  const float halfWidth = cam->orthographicSize() * cam->aspect();
  const float camZ = cam->transform()->position().z;
  rt::Vector3 p = e->transform()->position();
  p.z = e->edgeType == GuideEdgeType::Right ? camZ - halfWidth - 3 : camZ + halfWidth + 3;
  e->transform()->SetPosition(p);
}

void GuideEdge::OnCollisionEnter(const rt::Collision& c) {
  const float now = rt::Time::time();
  if (now - collisionTime < 1) return;
  // Set before the contact is examined, so contact with something other than a character starts
  // the one-second pause too.
  collisionTime = now;
  rt::Transform* other = c.transform();
  auto* character = other ? other->root()->GetComponent<PlayerRootScript>() : nullptr;
  if (!character) return;
  if (rt::Rigidbody* torso = character->rigTorso.get()) {
    // The right wall stands on the low-z side, so its push goes towards higher z, back into view;
    // the left one pushes the opposite way. VelocityChange ignores mass, so edgeForce is a change
    // of speed.
    const float dir = edgeType == GuideEdgeType::Right ? 1.0f : -1.0f;
    torso->AddForce(rt::Vector3(0, 0, dir * edgeForce), rt::ForceMode::VelocityChange);
  }
  // Other characters get the push too, but the jump lock concerns this device's input and so the
  // local character alone.
  if (character == PlayerRootScript::self())
    if (MobileInput* input = MobileInput::ins()) input->GuideModeDisableJump(0.5f);
}
