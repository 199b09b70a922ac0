#pragma once
// A level object that breaks under fire: one or more counters that blows use up. The host sends
// each blow's damage as a command; every client subtracts it and, once the object counts as
// destroyed, tells its destroy handlers (otherwise its calculate handlers).
#include <cstdint>
#include <vector>

#include "foundation/core/token_listeners.h"
#include "maps/objects/bomb_ticker.h"
#include "runtime/engine/fwd.h"

class MapObjectOfDestructible : public BombTicker {
 public:
  enum class CalculateWay : int { Times = 0, HP = 1 };
  struct CalculateData {
    CalculateWay eCalculateWay = CalculateWay::HP;
    int32_t value = 1;
  };
  using Handler = TokenListeners<MapObjectOfDestructible*>;

  void OnAwake() override;
  // Neither fuse nor explosion.
  void OnStart() override {}
  void Tick() override {}
  // Keeps the blow; the host sends its damage.
  void Calculate(int damage, PlayerRootScript* damager, const rt::RaycastHit& targetRaycastHit,
                 const rt::Vector3& forwardVector3) override;
  // The blow's damage from the host, on every client.
  void OnSyncMapCustomCmd(int32_t k) override;
  // Both handler lists go with the component.
  void OnDestroy() override;

  int32_t mSyncMapObjectTypeValue = int32_t(SyncMapObjectType::Cmd);
  bool isPerfectMatch = false;
  std::vector<CalculateData> mCalculateDatas{CalculateData{}};
  int32_t indexOfGroup = 0;
  rt::Ref<rt::Rigidbody> mRigidbody;
  rt::Ref<rt::Collider> mCollider;
  int32_t damage = 0;
  // The last blow's hit: point, normal and distance; the struck transform is held apart, weakly.
  rt::RaycastHit targetRaycastHit;
  rt::Ref<rt::Transform> targetHitTransform;
  rt::Vector3 forwardVector3;
  bool hasBeenDestroyed = false;
  Handler calculateEvent;
  Handler destroyEvent;
};
