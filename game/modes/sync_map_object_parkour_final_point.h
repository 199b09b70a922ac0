#pragma once
// The race finish: a synced level object whose trigger reports racers to the race manager, and
// whose rigid bodies (its own and its children's, in hierarchy order) are the pin anchors of the
// finished racers, body k for seat k. A level holds one; the newest wins.
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

namespace rt {
class Collider;
class Rigidbody;
}  // namespace rt

class SyncMapObjectParkourFinalPoint : public SyncableMapObject {
 public:
  // The live finish point, or null.
  static SyncMapObjectParkourFinalPoint* ins() { return ins_.get(); }

  // Rigid bodies of the point and its children in hierarchy order, taken at creation.
  std::vector<rt::Ref<rt::Rigidbody>> rigs;

  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override {}
  void OnTriggerEnter(rt::Collider* other) override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<SyncMapObjectParkourFinalPoint> ins_;
  friend struct ParkourFinalPointReset;
};
