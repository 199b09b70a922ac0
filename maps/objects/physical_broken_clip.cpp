/*
 * Turns heavy contacts, and breaks reported from outside, into blocks flying off a kinematic
 * structure. A contact becomes a request in CheckBrokenable; on the host it passes the strength
 * test in PreCheckWillDestroy and is sent to the room. A decided break enters the same method with
 * netMsg true and ends in FreeBlocks. Start must have run first, because it collects the sibling
 * bodies and the mesh that every break needs. After freeing blocks, the parent is told so that it
 * can drop its snow.
 */
#include "maps/objects/physical_broken_clip.h"

#include "characters/body/tags.h"
#include "foundation/config/const.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"

using rt::Vector3;

RT_TYPE(PhysicalBrokenClip, rt::ScriptBehaviour) {
  t.Field("hasDestroy", &PhysicalBrokenClip::hasDestroy);
  t.Field("isSended", &PhysicalBrokenClip::isSended);
  t.Property(
      "SpawnId", [](const PhysicalBrokenClip& c) { return c.SpawnId(); },
      [](PhysicalBrokenClip& c, int v) { c.SpawnId(v); });
  // Init stores any id, while the SpawnId property above ignores 0 and below.
  t.Method("Init", &PhysicalBrokenClip::Init);
}
RT_TYPE(PhysicalBrokenClipParent, rt::ScriptBehaviour) {
  t.Field("hasDes", &PhysicalBrokenClipParent::hasDes);
  t.Field("ss", &PhysicalBrokenClipParent::ss);
}
RT_TYPE(PhysicalBrokenClipRoot, rt::ScriptBehaviour) {}
RT_TYPE(PhysicalBrokenSnownPiece, rt::ScriptBehaviour) { t.Field("part", &PhysicalBrokenSnownPiece::part); }
RT_TYPE(CleanSnowWhenDestroy, rt::ScriptBehaviour) { t.Field("SnowToDestroy", &CleanSnowWhenDestroy::SnowToDestroy); }

void PhysicalBrokenClip::Awake() { attachedRig = gameObject()->GetComponent<rt::Rigidbody>(); }

void PhysicalBrokenClip::Start() {
  transform()->SetLocalScale({1, 1, 10});
  rt::Rigidbody* body = attachedRig.get();
  // A freed block can only slide in y and z and spin about x, so the impulse never changes its
  // depth.
  if (body)
    body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX | rt::RigidbodyConstraints::FreezeRotationX |
                         rt::RigidbodyConstraints::FreezeRotationY);
  if (rt::Transform* parent = transform()->parent()) {
    all.emplace();
    for (rt::Rigidbody* r : parent->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) all->push_back(r);
  }
  // Without a body the mesh stays null, and CheckBrokenable then refuses every break of this
  // block.
  mesh = body ? body->gameObject()->GetComponent<rt::MeshRenderer>() : nullptr;
}

Vector3 PhysicalBrokenClip::Centre() const {
  rt::MeshRenderer* m = mesh.get();
  return m ? m->bounds().center : transform()->position();
}

// Needs `all` to be filled, which both callers check. The block's own body is skipped here, so
// each caller makes it dynamic itself.
void PhysicalBrokenClip::FreeBlocks(Vector3 v, float multiplier) {
  const float r = BreakRadius(v, multiplier);
  const Vector3 centre = Centre();
  rt::Rigidbody* self = attachedRig.get();
  for (const rt::Ref<rt::Rigidbody>& ref : *all) {
    rt::Rigidbody* body = ref.get();
    if (!body || body == self) continue;
    auto* look = body->gameObject()->GetComponent<rt::MeshRenderer>();
    // Structures of blocks without a look are not supported: the break stops at the first.
    if (!look) return;
    const float d = Vector3::Distance(look->bounds().center, centre);
    // The strict test keeps 1 - d / r above 0 and rules out a division by a zero radius. With r =
    // 2 and d = 0.5 the block gets 0.75 of the full impulse.
    if (r > d) {
      // Must come before the impulse, since a kinematic body does not respond to forces.
      body->SetIsKinematic(false);
      body->AddForce(v * (1 - d / r) * POWER_F, rt::ForceMode::Impulse);
    }
  }
  if (rt::Transform* parent = transform()->parent()) {
    for (PhysicalBrokenSnownPiece* piece :
         parent->gameObject()->GetComponentsInChildren<PhysicalBrokenSnownPiece>(true))
      if (Vector3::Distance(piece->transform()->position(), centre) < r + kSnowReach) piece->Broken();
  }
  isSended = true;
  if (rt::Transform* parent = transform()->parent())
    if (auto* p = parent->GetComponent<PhysicalBrokenClipParent>()) p->OnBlockHit();
}

void PhysicalBrokenClip::CheckBrokenable(Vector3 v3, float multiplier, bool netMsg) {
  if (hasDestroy || !all || !mesh) return;
  // Handled before the isSended test, so a decided break still applies to a block that is already
  // marked.
  if (netMsg) {
    rt::Rigidbody* self = attachedRig.get();
    if (!self) return;
    self->SetIsKinematic(false);
    FreeBlocks(v3, multiplier);
    return;
  }
  if (!BattleServer::IsHost() || isSended) return;
  // With no room to send to, the request is applied here as a decided break.
  if (!MultiPlayerMgr::ins()) {
    CheckBrokenable(v3, multiplier, true);
    return;
  }
  PreCheckWillDestroy(v3, multiplier);
}

void PhysicalBrokenClip::PreCheckWillDestroy(Vector3 v, float multiplier) {
  rt::Rigidbody* self = attachedRig.get();
  // The strength is 15 times the break radius, so only breaks reaching further than 1 pass. A
  // contact at relative speed 20 gives 20 x 0.1001 x 11.1 = 22.2 and is sent; at speed 13 it gives
  // 14.4 and is dropped.
  if (!self || !transform()->parent() || !all || v.magnitude() * multiplier <= LimitForce) return;
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  // Offline the room applies the break through the message path at once: freeing the blocks here
  // as well would throw them twice.
  if (BattleServer::IsNetwork()) {
    FreeBlocks(v, multiplier);
    self->SetIsKinematic(false);
  }
  room->SendGameDestroyPiece(id, v, multiplier, true);
}

void PhysicalBrokenClip::OnCollisionEnter(const rt::Collision& collision) {
  GameMgr* mgr = GameMgr::ins();
  if (mgr && !mgr->GameHasStartForMap()) return;
  // Contacts without a rigid body, such as static ground, end here.
  rt::Rigidbody* other = collision.rigidbody();
  if (!other || other->GetComponent<TagPhysicalBrokenIgnore>()) return;
  if (rt::GameObject* go = collision.gameObject(); go && go->CompareTag("Death")) {
    gameObject()->SetActive(false);
    return;
  }
  const float mass = other->mass();
  if (mass < kContactMass && CONST::Layer::IsPlayerLayer(other->transform()->root()->gameObject()->layer())) return;
  if (mass > kContactMass)
    CheckBrokenable(collision.relativeVelocity() * kContactVelocityFactor, kContactMultiplier, false);
}

void PhysicalBrokenClipParent::Start() {
  if (auto* c = GetComponent<rt::Collider>()) c->SetEnabled(false);
  clean.emplace();
  for (CleanSnowWhenDestroy* c : gameObject()->GetComponents<CleanSnowWhenDestroy>()) clean->push_back(c);
}

void PhysicalBrokenClipParent::OnBlockHit() {
  if (!clean) return;
  for (const rt::Ref<CleanSnowWhenDestroy>& ref : *clean) {
    CleanSnowWhenDestroy* c = ref.get();
    if (!c) continue;
    if (rt::GameObject* snow = c->SnowToDestroy.get()) rt::Object::Destroy(snow);
    rt::Object::Destroy(c);
  }
  // Emptying the list makes later hits return at the top, so the snow is removed once.
  clean.reset();
}

void PhysicalBrokenSnownPiece::Broken() {
  if (rt::ParticleSystem* ps = part.get()) {
    // Detached first, keeping its world pose, because destroying the piece would also destroy its
    // children.
    ps->transform()->SetParent(nullptr, true);
    ps->Play();
    rt::Object::Destroy(ps->gameObject(), 3);
  }
  rt::Object::Destroy(gameObject());
}
