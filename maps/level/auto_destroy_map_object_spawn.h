#pragma once
// The out-of-bounds watcher of an object a level spawner made: every few seconds it checks whether
// the object (by its rigid bodies when it has any) has reached the inner face of an arena wall,
// widened by a margin per wall, and then unregisters the object's synced parts and destroys it.
// Every client watches its own copy.
#include <array>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class SyncableMapObject;
class SyncableObject;

class AutoDestroyMapObjectSpawn : public rt::ScriptBehaviour {
 public:
  // The arena's edge walls, ordered by where they stand (largest z is left).
  rt::Ref<rt::Transform> leftBoundaryTransform, rightBoundaryTransform, downBoundaryTransform, upBoundaryTransform;
  // Seconds of game time between checks.
  float detectIntervalTime = 0;
  float detectMarkTime = 0;
  // Margins for left, right, down and up.
  std::array<float, 4> determineBoundaryValues{};
  std::vector<rt::Ref<SyncableObject>> thisSyncableObjects;
  std::vector<rt::Ref<SyncableMapObject>> thisSyncableMapObjects;
  rt::Ref<rt::Transform> thisTransform;
  // The transforms of the object's rigid bodies; empty: the object's own transform is checked.
  std::vector<rt::Ref<rt::Transform>> thisRigidbodyTransforms;
  bool isArrivedBoundary = false;

  // Called once by the spawner right after adding the watcher. Margins past the fourth are
  // ignored, missing ones count 0.
  void Initialize(float detectIntervalTime, const std::vector<float>& determineBoundaryValues,
                  const std::vector<SyncableObject*>& thisSyncableObjects,
                  const std::vector<SyncableMapObject*>& thisSyncableMapObjects);
  void Update() override;

 private:
  void TakeBoundaries();
  // Whether `t`, widened by the margins, reaches a wall's inner face.
  bool Arrived(rt::Transform* t);
  void Remove();
};
