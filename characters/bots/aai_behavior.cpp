/*
 * Supplies what the concrete bot behaviours build on: choosing an opponent or weapon from the game
 * manager's lists, casting rays and boxes into the level, and pushing the bot's body. Initialize
 * has to run before any cast, because it sets the layer mask and stores the configuration. Target
 * rewrites one cached record on each call, and IsSafeForward reuses one hit buffer, so a result is
 * good only until the next call that fills the same storage.
 */
#include "characters/bots/aai_behavior.h"

#include <cctype>
#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "combat/weapons/armed_forces_gun.h"
#include "game/core/battle_types.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/sync_map_object_parkour_final_point.h"
#include "maps/level/map_ray_line.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

namespace {

// The name matches "^s\d+": an "s" and a digit at its start.
bool NamedLikeSlot(const std::string& name) {
  // Only the first two characters count: "s1" and "s12_box" match, "s" and "stone" do not. The
  // cast is needed because isdigit is undefined for negative char values, which non-ASCII names
  // can contain.
  return name.size() >= 2 && name[0] == 's' && std::isdigit(static_cast<unsigned char>(name[1]));
}

// Height gaps within this of the lowest count as one level when choosing whom to attack: a
// walking body's hip bobs and a fighter jumps, and neither should decide the choice.
constexpr float kSameLevel = 1;

constexpr rt::QueryTriggerInteraction kSeeTriggers = rt::QueryTriggerInteraction::Collide;

}  // namespace

AAIBehavior::AAIBehavior(PlayerRootScript* self, ::AISystem* system) : AISystem(system), Self(self) {}

float AAIBehavior::Now() { return rt::Time::realtimeSinceStartup(); }

void AAIBehavior::OnEnter() { enterTime = Now(); }

AAIBehavior* AAIBehavior::Initialize(const ConfigAIMainfest& c) {
  // Decided once here, so a later change of mode goes unnoticed until the next Initialize.
  IsParkourMode =
      GameMgr::mode == BattleMode::RandomJoinOrCreate && GameSelector::map_game_mode == MapGameMode::Parkour;
  RayCastLayer = rt::LayerMask::GetMask({"Default", "FixedTerrain", "Terrain", "Effects"});
  config = c;
  return this;
}

TargetData& AAIBehavior::Target() {
  // In parkour mode without a finish object the bot falls back to the nearest opponent.
  if (IsParkourMode)
    if (SyncMapObjectParkourFinalPoint* finish = SyncMapObjectParkourFinalPoint::ins())
      return cachedTarget.Reset(nullptr, finish->transform());
  return cachedTarget.Reset(FindAttack(), nullptr);
}

rt::Vector3 AAIBehavior::HipPosition() const {
  PlayerRootScript* self = Self.get();
  return self && self->hip ? self->hip->transform()->position() : rt::Vector3::zero;
}

// The sign of z tells the side: positive means the opponent is to the left. A missing opponent
// gives zero, which reads like contact, so callers check for one first.
rt::Vector3 AAIBehavior::ToHip(const PlayerRootScript* other) const {
  if (!other || !other->hip) return rt::Vector3::zero;
  return other->hip->transform()->position() - HipPosition();
}

bool AAIBehavior::HoldsGun() const {
  PlayerRootScript* self = Self.get();
  ArmedForcesGun* gun = self && self->aggress ? self->aggress->attachedArmed() : nullptr;
  return gun && gun->isGun;
}

// Two passes over the same candidates: the first finds the smallest height gap, the second
// compares horizontal distance within reach of it. With (height, horizontal) gaps of (0.2, 9),
// (1.1, 3) and (2.5, 1), the limit is 0.2 + 1 = 1.2, so the third drops out and the second wins. A
// single pass with a tolerance could give different winners for different list orders.
PlayerRootScript* AAIBehavior::FindAttack() const {
  GameMgr* mgr = GameMgr::ins();
  PlayerRootScript* self = Self.get();
  if (!mgr || !self || !self->hip) return nullptr;
  const rt::Vector3 me = HipPosition();
  // Filters and measures at once, so both passes accept the same characters. The x axis is
  // dropped, and d is left untouched on a rejection.
  auto gap = [&](const rt::Ref<PlayerRootScript>& ref, rt::Vector3& d) {
    PlayerRootScript* p = ref.get();
    if (!p || !p->info || p->info->isNotAlive || !p->hip) return false;
    if (self->info && p->info->uuid() == self->info->uuid()) return false;
    // Team-mates are recognised only when both have a team holder; a character without one counts
    // as an opponent.
    if (self->teamHolder && p->teamHolder && self->teamHolder->id == p->teamHolder->id) return false;
    d = p->hip->transform()->position() - me;
    d = {0, std::fabs(d.y), std::fabs(d.z)};
    return true;
  };
  // The lowest level first: the smallest height gap, and those within a step of it.
  rt::Vector3 d;
  // Gaps are absolute values, so -1 can stand for no candidate yet.
  float lowest = -1;
  for (const auto& ref : mgr->characterAllList)
    if (gap(ref, d) && (lowest < 0 || d.y < lowest)) lowest = d.y;
  // Then the horizontally nearest on that level; a tie keeps the earlier one.
  PlayerRootScript* choice = nullptr;
  float choiceZ = 0;
  for (const auto& ref : mgr->characterAllList) {
    if (!gap(ref, d) || d.y > lowest + kSameLevel) continue;
    if (!choice || d.z < choiceZ) {
      choice = ref.get();
      choiceZ = d.z;
    }
  }
  return choice;
}

rt::Transform* AAIBehavior::SearchWeapon(const rt::Vector3& area) const {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return nullptr;
  const rt::Vector3 me = HipPosition();
  // Walks from the newest weapon back and returns the first match, not the nearest. One axis is
  // enough: with area.y 3, a weapon 40 units away but 1 unit higher qualifies. area.x is not read.
  for (auto it = mgr->mSpawnWeapons.rbegin(); it != mgr->mSpawnWeapons.rend(); ++it) {
    rt::GameObject* w = it->get();
    // The list is in spawn order and weapons go oldest first: a gone one ends the search.
    if (!w) return nullptr;
    const rt::Vector3 d = me - w->transform()->position();
    if (std::fabs(d.z) <= area.z || std::fabs(d.y) <= area.y) return w->transform();
  }
  return nullptr;
}

rt::Transform* AAIBehavior::SearchNearestWeapon() const {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return nullptr;
  const rt::Vector3 me = HipPosition();
  rt::Transform* best = nullptr;
  float bestDistance = 0;
  for (auto it = mgr->mSpawnWeapons.rbegin(); it != mgr->mSpawnWeapons.rend(); ++it) {
    rt::GameObject* w = it->get();
    // As weapons go oldest first, everything before a gone entry is gone too; the best found so
    // far still stands.
    if (!w) break;
    const float d = rt::Vector3::Distance(me, w->transform()->position());
    if (!best || d < bestDistance) {
      best = w->transform();
      bestDistance = d;
    }
  }
  return best;
}

// Multiplying by the side gives the speed toward it: a z velocity of -5 with side -1 is 5.
// Movement the other way comes out negative, so a push that turns the bot round is not held back.
bool AAIBehavior::AtCruiseSpeed(int side) const {
  PlayerRootScript* self = Self.get();
  rt::Rigidbody* hip = self ? self->hipRig.get() : nullptr;
  return hip && hip->velocity().z * float(side) >= kCruiseSpeed;
}

void AAIBehavior::MoveLeft() {
  PlayerRootScript* self = Self.get();
  if (!self || AtCruiseSpeed(1)) return;
  self->Left();
  // The bit is added to those already set. At cruising speed the early return skips both the push
  // and the bit.
  self->motivationStatus = self->motivationStatus | MotivationStatus::GoLSide;
}

void AAIBehavior::MoveRight() {
  PlayerRootScript* self = Self.get();
  if (!self || AtCruiseSpeed(-1)) return;
  self->Right();
  self->motivationStatus = self->motivationStatus | MotivationStatus::GoRSide;
}

void AAIBehavior::BrakeToward(int side) {
  PlayerRootScript* self = Self.get();
  rt::Rigidbody* hip = self ? self->hipRig.get() : nullptr;
  // At 3 units/s to the left with side 1, the bot is pushed right on each call until its speed is
  // 0.5 or less. The threshold keeps the brake from driving it backwards, and a bot already moving
  // away is left alone.
  if (!hip || hip->velocity().z * float(side) <= kBrakeSpeed) return;
  if (side > 0)
    self->Right();
  else
    self->Left();
}

void AAIBehavior::Jump() {
  if (PlayerRootScript* self = Self.get()) self->Jump(false, false);
}

// Not the opposite of IsUnreachable: for null both are false, and for an object tagged "Death"
// with an ordinary name both are true.
bool AAIBehavior::IsValid(const rt::Transform* obj) { return obj && !NamedLikeSlot(obj->gameObject()->name()); }

bool AAIBehavior::IsUnreachable(const rt::Transform* obj) {
  if (!obj) return false;
  rt::GameObject* go = obj->gameObject();
  return NamedLikeSlot(go->name()) || go->CompareTag("Death") || go->GetComponent<MapRayLine>() != nullptr;
}

std::string AAIBehavior::GetPath(const rt::Transform* obj) {
  std::string path;
  // Climbs to the root and puts each name in front: "/hip" becomes "/root/hip". Null gives an
  // empty path.
  for (const rt::Transform* t = obj; t; t = t->parent()) path = "/" + t->gameObject()->name() + path;
  return path;
}

rt::Transform* AAIBehavior::HitObject(const rt::RaycastHit& h) { return h.transform; }

std::span<rt::RaycastHit> AAIBehavior::RayAll(Hits& out, const rt::Vector3& origin, const rt::Vector3& dir,
                                              float length, int mask) {
  const int n = rt::Physics::RaycastNonAlloc(origin, dir, out, length, mask, kSeeTriggers);
  // The span is a view into out and covers just this cast's hits; entries beyond it may be left
  // from earlier casts. Casting into the same buffer again overwrites it.
  return {out.data(), size_t(n)};
}

std::span<rt::RaycastHit> AAIBehavior::BoxAll(Hits& out, const rt::Vector3& center, const rt::Vector3& half,
                                              const rt::Vector3& dir, float length, int mask) {
  const int n =
      rt::Physics::BoxCastNonAlloc(center, half, dir, out, rt::Quaternion::identity, length, mask, kSeeTriggers);
  return {out.data(), size_t(n)};
}

bool AAIBehavior::IsSafeForward(int nDirection) {
  PlayerRootScript* self = Self.get();
  if (!self || !self->hip) return false;
  rt::Transform* hip = self->hip->transform();
  // A hip facing exactly across the z axis counts as facing right.
  const int dir = nDirection != 0 ? nDirection : (hip->forward().z > 0 ? 1 : -1);
  const rt::Vector3 f(0, 0, float(dir));
  const rt::Vector3 p = hip->position();
  auto anyUnreachable = [](std::span<rt::RaycastHit> hits) {
    for (const auto& h : hits)
      if (IsUnreachable(HitObject(h))) return true;
    return false;
  };
  for (float h : {-0.5f, 0.5f, 1.5f}) {
    auto ahead = RayAll(scratch_, p + rt::Vector3(0, h, 0), f, 3, RayCastLayer);
    // Only the nearest hit at each height matters, so a deadly object behind a harmless wall does
    // not stop the bot.
    if (!ahead.empty() && IsUnreachable(HitObject(ahead.front()))) return false;
  }
  // The two ground casts do not depend on the height of the forward cast: once each is enough.
  if (anyUnreachable(RayAll(scratch_, p + f * 3, rt::Vector3::down, 20, RayCastLayer))) return false;
  // The two ground casts ask different things. At 3 units missing ground is accepted and only a
  // deadly hit fails; at 7 units there must be a hit as well. Since every hit within 20 units down
  // is examined, a deadly object under solid ground also fails the test.
  auto far = RayAll(scratch_, p + f * 7, rt::Vector3::down, 20, RayCastLayer);
  return !far.empty() && !anyUnreachable(far);
}
