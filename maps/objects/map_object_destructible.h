#pragma once
// A level object with one remaining value: hit points, hits, or seconds of life. The host computes
// the value after each blow and sends it as the command; at 0 or below every client plays the
// destruction (effect, sound, destroy handlers) and removes the object some seconds later. None of
// the bomb's fuse or explosion applies.
#include <cstdint>

#include "foundation/core/token_listeners.h"
#include "maps/objects/bomb_ticker.h"
#include "runtime/engine/fwd.h"

class MapObjectDestructible : public BombTicker {
 public:
  enum class DestroyWay : int { Time = 0, Times = 1, HP = 2 };
  using Handler = TokenListeners<MapObjectDestructible*>;
  // Far beyond any physics time: a mark left at it is never reached.
  static constexpr float kNever = 1048576;

  void OnStart() override;
  // Time and HP lose the damage, Times one hit; the host sends what remains.
  void Calculate(int damage, PlayerRootScript* damager, const rt::RaycastHit& targetRaycastHit,
                 const rt::Vector3& forwardVector3) override;
  // The host's remaining value, on every client.
  void OnSyncMapCustomCmd(int32_t k) override;
  // Ends the lifetime of a Time destructible and removes the object once its delay is over.
  void Tick() override;
  virtual void Destroy(bool isShowOnDestroyEffect, bool isPlayOnDestroyAudio, bool isBroadcastDestroyEvent);

  int AddDestroyEvent(Handler::Listener handler) { return destroyEvent.Add(std::move(handler)); }
  void RemoveDestroyEvent(int token) { destroyEvent.Remove(token); }

  DestroyWay eDestroyWay = DestroyWay::HP;
  int32_t value = 1;
  float markValue = kNever;
  rt::Ref<rt::AudioClip> calculateAudioClip;
  float delayRemoveTime = 10;
  float delayRemoveMarkTime = kNever;
  rt::Ref<rt::Prefab> onDestroyEffectTemplate;
  rt::Ref<rt::AudioClip> onDestroyAudioClip;
  // Raised once: the list is emptied when it is called.
  Handler destroyEvent;
};
