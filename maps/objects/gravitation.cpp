/*
 * Pulls nearby bodies toward a centre in two steps with separate timers. Search sweeps for
 * colliders and records the units found by instance id; Pull goes through those ids and adds
 * velocity according to the distance band. The two dictionaries keep each unit's transform and
 * body between searches, while currentUnitHashSet says which of them are pulled now.
 */
#include "maps/objects/gravitation.h"

#include "characters/body/player_root_script.h"
#include "foundation/config/const.h"
#include "foundation/pools/physics_common.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

using rt::Vector3;

RT_TYPE(Gravitation::RangeAndForce) {
  t.Field("range", &Gravitation::RangeAndForce::range);
  t.Field("force", &Gravitation::RangeAndForce::force);
}
RT_TYPE(Gravitation, rt::ScriptBehaviour) {
  t.Field("searchUnitLayerMask", &Gravitation::searchUnitLayerMask);
  t.Field("searchUnitFrequency", &Gravitation::searchUnitFrequency);
  t.Field("searchUnitMarkTime", &Gravitation::searchUnitMarkTime);
  t.Field("mRangeAndForces", &Gravitation::mRangeAndForces);
  t.Field("addForceFrequency", &Gravitation::addForceFrequency);
  t.Field("addForceUnitMarkTime", &Gravitation::addForceUnitMarkTime);
}

void Gravitation::Start() {
  mTransform = transform();
  reuseRaycastHits = PhysicsCommon::GetReuseRaycastHits();
}

void Gravitation::OnDestroy() {
  // Without a buffer, as when Start never ran, there is no use to give back.
  if (!reuseRaycastHits) return;
  reuseRaycastHits.reset();
  PhysicsCommon::SetReuseRaycastHits(0);
}

void Gravitation::FixedUpdate() {
  const float now = rt::Time::fixedTime();
  // Searching comes before pulling, so when both fall due in one step the pull already works on
  // the new set.
  if (now > searchUnitMarkTime + searchUnitFrequency) {
    Search();
    searchUnitMarkTime = now;
  }
  if (now > addForceUnitMarkTime + addForceFrequency) {
    Pull();
    addForceUnitMarkTime = now;
  }
}

void Gravitation::Search() {
  rt::Transform* self = mTransform.get();
  if (!self || !reuseRaycastHits || mRangeAndForces.empty()) return;
  // Keep the shared buffer alive for this search even if a struck object lets its use go.
  const std::shared_ptr<std::vector<rt::RaycastHit>> buffer = reuseRaycastHits;
  const float radius = mRangeAndForces.front().range;
  // The sphere also travels its own radius to the right, so it can report units beyond the outer
  // band; Pull drops those through BandAt.
  const int n =
      rt::Physics::SphereCastNonAlloc(self->position(), radius, Vector3::right, *buffer, radius, searchUnitLayerMask);
  // An empty result keeps the previous set, whose units are still checked for distance at each
  // pull.
  if (n <= 0) return;
  currentUnitHashSet.clear();
  for (resueIndex = 0; resueIndex < n; ++resueIndex) {
    rt::Transform* unit = (*buffer)[size_t(resueIndex)].transform;
    if (!unit) continue;
    const bool character = CONST::Layer::IsPlayerLayer(unit->gameObject()->layer());
    // Hits on several limbs become one root and one id, so a character is pulled once per pull and
    // not once per limb.
    if (character) unit = unit->root();
    reuseInstanceID = unit->gameObject()->GetInstanceID();
    // A unit is resolved only when first met; later searches reuse the stored transform and body.
    if (!allUnitTransformDictionary.count(reuseInstanceID)) {
      PlayerRootScript* p = character ? unit->GetComponent<PlayerRootScript>() : nullptr;
      if (p) {
        // The key is the root's id, but the torso is what gets measured and pushed. Without a
        // torso both entries are null and Pull skips the character.
        rt::Rigidbody* torso = p->rigTorso.get();
        allUnitRigidbodyDictionary[reuseInstanceID] = torso;
        allUnitTransformDictionary[reuseInstanceID] = torso ? torso->transform() : nullptr;
      } else {
        allUnitRigidbodyDictionary[reuseInstanceID] = unit->GetComponent<rt::Rigidbody>();
        allUnitTransformDictionary[reuseInstanceID] = unit;
      }
    }
    currentUnitHashSet.insert(reuseInstanceID);
  }
}

// The last match in the list wins, so bands belong widest first. With ranges 6 and 3, a body at
// distance 2 gets the second band (4 < 9) and one at distance 5 the first (25 < 36).
const Gravitation::RangeAndForce* Gravitation::BandAt(float sqrDistance) const {
  for (auto band = mRangeAndForces.rbegin(); band != mRangeAndForces.rend(); ++band)
    if (sqrDistance < band->range * band->range) return &*band;
  return nullptr;
}

void Gravitation::Pull() {
  rt::Transform* self = mTransform.get();
  if (!self) return;
  const Vector3 centre = self->position();
  for (int32_t id : currentUnitHashSet) {
    rt::Rigidbody* body = allUnitRigidbodyDictionary[id].get();
    rt::Transform* at = allUnitTransformDictionary[id].get();
    if (!body || !at) continue;
    Vector3 offset = centre - at->position();
    // Dropping x before measuring keeps both the band choice and the pull in the y-z plane.
    offset.x = 0;
    // VelocityChange ignores mass, so force is the speed added per pull: 5 at every 0.1666 s comes
    // to at most about 30 units per second, each second.
    if (const RangeAndForce* band = BandAt(offset.sqrMagnitude()))
      body->AddForce(offset.normalized() * band->force, rt::ForceMode::VelocityChange);
  }
}
