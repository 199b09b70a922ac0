#pragma once
// The character's timed shield and its visual. The owner's client raises it and announces the
// raise and the time-out; the host alone takes shield points and broadcasts them.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class DefenceAnimation;
class PlayerRootScript;

class PlayerDefence : public rt::ScriptBehaviour {
 public:
  // Seconds between two shield starts, whatever the table's cooldown says.
  static constexpr float kRestSeconds = 3;

  void Awake() override;
  void Update() override;
  // The owner raises the shield: local character only, when down and rested 3 s; announced.
  void SetUsed();
  void DoBlockStart();
  // Ends a raised shield (broken or timed out): the visual closes and shows the break.
  void Over();
  // One random shield sound on the hub's audio source.
  void Run();
  void PlayHit();
  // A hit on the raised shield: the host takes the points and broadcasts them; every client's
  // visual shows the hit.
  void TakeDamage(int how);

  void SendSetUsed();
  void SendTakeDamage();
  void SendBlockTimeOut();
  void SyncStartBlock();
  void SyncTakeDamageNet(int value);
  void SyncBlockTimeOut();
  // The shield table's points and duration, when the table loader and the table exist.
  void LoadConfig();

  rt::Ref<DefenceAnimation> ani2;
  std::vector<rt::Ref<rt::AudioClip>> soundsArray2;
  std::vector<rt::Ref<rt::AudioClip>> soundsArray;
  bool isDefence = false;
  // Seconds since the shield was last raised.
  float timeForLastDefenceRun = 1;
  rt::Ref<rt::Transform> aimer;
  rt::Ref<PlayerRootScript> controller;
  float blockLeftTime = 0;
  int32_t config_hp = 100;
  // Seconds since the shield was last raised; 3 at creation, so it may be raised at once.
  float timeForUsed = 3;
  float config_time = 4;
  // Shield points left.
  int32_t hp = 1;

 private:
  int OwnerId() const;
  void Announce(int type) const;
  void PlayRandom();
};

// The shield's look: opening, held loop and closing stages, a hit flash and break particles.
class DefenceAnimation : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Update() override;
  void StartAni();
  void PlayLoop();
  void PlayEnd();
  void EndAni();
  void PlayHit();
  void PlayBroken();

  rt::Ref<rt::GameObject> ani_start, ani_main, ani_end;
  rt::Ref<PlayerRootScript> controller;
  // Template of the break particles.
  rt::Ref<rt::GameObject> part_broken;
  bool isBlocking = false;
  bool isHiting = false;
  float hitTime = 0;

 private:
  void ShowOnly(const rt::Ref<rt::GameObject>* stage);
};
