#pragma once
// A synced spawner: on the host's command every few seconds of started play, every client adds a
// fresh copy of each of its template objects where the template stood.
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/quaternion.h"

class AddCubeToScene : public SyncableMapObject {
 public:
  static constexpr int32_t kAddCopies = 1;

  // Templates placed in the level (children of this object).
  std::vector<rt::Ref<rt::GameObject>> GameObjects;
  // Each template's world position, world rotation and local scale, taken at creation.
  std::vector<rt::Vector3> initPositions;
  std::vector<rt::Quaternion> rotation;
  std::vector<rt::Vector3> Scale;
  // Seconds of active time between two sets of copies.
  float TimeInterval = 10;

  void OnAwake() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
};
