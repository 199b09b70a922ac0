#pragma once
// A parkour checkpoint: a synced level object whose trigger, touched on the host by a living
// racer, makes it that racer's revive point on every client (its command carries the seat).
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class SyncMapObjectParkourRevivePoint : public SyncableMapObject {
 public:
  // The marker, the point's first child (null without children); shown while this is the local
  // racer's point.
  rt::Ref<rt::GameObject> part;

  // Shows or hides the marker; turning it on from off plays the checkpoint sound.
  void SetActive(bool active);

  void OnSyncMapCustomCmd(int32_t seat) override;
  void OnUpdate() override {}
  void OnStart() override;
  void OnAwake() override;
  void OnTriggerEnter(rt::Collider* other) override;
  void OnDestroy() override;
};
