#pragma once
// A gravity well: pulls the bodies around it toward its centre in the play plane, harder the
// nearer they are (strength bands by distance). It searches for bodies and pulls them at their own
// rates, not every physics step, and remembers every body it ever found by instance id.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class Gravitation : public rt::ScriptBehaviour {
 public:
  struct RangeAndForce {
    float range = 3;
    float force = 5;
  };

  // Layers 11 to 15, 17 and 20 to 26.
  int32_t searchUnitLayerMask = 133363712;
  // Seconds between searches.
  float searchUnitFrequency = 0.5f;
  // Physics clock at the last search.
  float searchUnitMarkTime = 0;
  // The shared hit buffer, held from start until destruction.
  std::shared_ptr<std::vector<rt::RaycastHit>> reuseRaycastHits;
  std::unordered_map<int32_t, rt::Ref<rt::Transform>> allUnitTransformDictionary;
  std::unordered_map<int32_t, rt::Ref<rt::Rigidbody>> allUnitRigidbodyDictionary;
  // Units of the last search that found anything.
  std::unordered_set<int32_t> currentUnitHashSet;
  // The first band's range is also the search radius; bands are tried from the last to the first.
  std::vector<RangeAndForce> mRangeAndForces{RangeAndForce{}};
  // Seconds between pulls.
  float addForceFrequency = 0.1666f;
  float addForceUnitMarkTime = 0;
  rt::Ref<rt::Transform> mTransform;
  static inline int32_t resueIndex = 0;
  static inline int32_t reuseInstanceID = 0;

  // The band that pulls a body at that squared distance (strictly inside its range), tried from
  // the last to the first; null outside every band.
  const RangeAndForce* BandAt(float sqrDistance) const;

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void Search();
  void Pull();
};
