/*
 * Freezes, locates and shifts a character's rigid bodies, and finds the start point of its seat.
 * SetBodiesKinematic and MoveHipTo gather the bodies in one shared list that Prime sizes
 * beforehand, while MoveBodies builds a list of its own. Positions are measured at the hip, so a
 * move is the offset from hip to target applied to each body.
 */
#include "game/core/character_placement.h"

#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "foundation/util/extension.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

namespace CharacterPlacement {

namespace {
// Room for a character's bodies, its weapon's among them.
constexpr size_t kBodiesRoom = 64;

// A revive freezes, frees and moves the bodies mid-fight: one list, keeping its memory between
// calls (no call holds it while another runs).
std::vector<rt::Rigidbody*>& Bodies() {
  // One list per thread: Prime makes room only for the thread that calls it.
  thread_local std::vector<rt::Rigidbody*> bodies;
  return bodies;
}
}  // namespace

void Prime() { Bodies().reserve(kBodiesRoom); }

void SetBodiesKinematic(PlayerRootScript* p, bool kinematic) {
  if (!rt::IsAlive(p)) return;
  std::vector<rt::Rigidbody*>& bodies = Bodies();
  p->gameObject()->GetComponentsInChildren(true, bodies);
  for (rt::Rigidbody* rb : bodies) rb->SetIsKinematic(kinematic);
  // Clearing keeps the capacity for the next call but drops the pointers, which could outlive
  // their bodies.
  bodies.clear();
}

bool HipPosition(const PlayerRootScript* p, rt::Vector3& out) {
  if (!rt::IsAlive(p)) return false;
  // The hip tag's transform comes first; the hip's rigid body is the fallback.
  if (TagPlayerHip* hip = p->hip.get()) {
    out = hip->transform()->position();
    return true;
  }
  if (rt::Rigidbody* rig = p->hipRig.get()) {
    out = rig->position();
    return true;
  }
  return false;
}

void MoveBodies(PlayerRootScript* p, const rt::Vector3& offset) {
  if (!rt::IsAlive(p)) return;
  for (rt::Rigidbody* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true))
    rb->SetPosition(rb->position() + offset);
}

bool MoveHipTo(PlayerRootScript* p, const rt::Vector3& target, bool check) {
  p->transform()->SetPosition(target);
  rt::Vector3 hip;
  if (!HipPosition(p, hip)) return true;
  // Taken after the root has moved, because that may move the hip too. If the hip now reads (0, 6,
  // 0) for a target of (0, 5, 0), the offset is (0, -1, 0).
  const rt::Vector3 offset = target - hip;
  std::vector<rt::Rigidbody*>& bodies = Bodies();
  p->gameObject()->GetComponentsInChildren(true, bodies);
  bool valid = true;
  // All bodies are tested before one is moved, so a refusal never leaves the character half
  // shifted. The root stays at `target` even then.
  if (check)
    for (rt::Rigidbody* rb : bodies)
      if (!Extension::IsVaild(rb->position() + offset)) valid = false;
  if (valid)
    for (rt::Rigidbody* rb : bodies) rb->SetPosition(rb->position() + offset);
  bodies.clear();
  return valid;
}

int SeatOf(const PlayerRootScript* p) {
  if (!rt::IsAlive(p)) return 0;
  const SyncablePlayer* sync = p->syncPlayer.get();
  return sync ? sync->id : 0;
}

bool StartPoint(const SceneLevelInfo* level, int seat, rt::Vector3& out) {
  // Seat 1 reads entry 0. Seats below 1 are refused before the cast, which would turn a negative
  // seat into a huge index.
  if (!level || seat < 1 || size_t(seat) > level->playerInitedPos.size()) return false;
  const rt::Transform* point = level->playerInitedPos[size_t(seat - 1)].get();
  if (!point) return false;
  out = point->position();
  return true;
}

bool MovedHere(const PlayerRootScript* p) {
  return rt::IsAlive(p) && (PlayerRootScript::IsSelf(p) || (p->IsAI && BattleServer::IsHost()));
}

}  // namespace CharacterPlacement
