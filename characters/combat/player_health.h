#pragma once
// Hit points and death of a character. Online only the host decides damage (TakeDamage) and
// broadcasts the result; a client decides only its own character's parkour damage
// (TakeDamageSelf). The deciding client applies its results through TakeDamageNet, the others the
// received ones through TakeDecidedDamage; each runs the death, which hands the character to the
// game manager's kill handler. Offline play is host: damage applies
// at once and nothing is sent.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"
#include "runtime/math/vector.h"

class EdgeDieParticle;
class PlayerRootScript;
class PunchRedAlert;

class PlayerHealth : public rt::ScriptBehaviour {
 public:
  // The hit points a boss bar shows as full.
  static constexpr float MAX_BOSS_HP = 3000;
  // Damage of this size or more passes spawn protection.
  static constexpr int kProtectionPiercing = 1000;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Whole hit points, kept masked in memory. Every write raises the script event
  // ("Battle", "PLAYER_HP_CHANGE").
  float hp() const { return float(int32_t(uint32_t(hpMask) ^ kHpMask)); }
  void SetHp(float value);
  float BossHpRate() const { return hp() / MAX_BOSS_HP; }

  // Damage the host decides: divided by the victim's defence factor; `damager` may be null.
  void TakeDamage(PlayerRootScript* damager, int how);
  // Damage the calling client decides for its own character (parkour): no defence factor, applied
  // and broadcast whether or not this client is host.
  void TakeDamageSelf(PlayerRootScript* damager, int how);
  // Applies a result this client decided (nothing within half a second of the revival); `damage`
  // is not used.
  void TakeDamageNet(int attackerId, int newHealth, int damage = 0);
  // Applies a result the deciding client sent, whatever this client's revival timer says (that
  // client held back what came too early on its own timer). A knock-out's attacker is the killer
  // it credits, 0 for none.
  void TakeDecidedDamage(int attackerId, int newHealth);
  // `decidedElsewhere`: the death a received result asks for, whatever the revival timer says.
  void Death(bool decidedElsewhere = false);

  // Death listeners; a listener is removed by the token its adding returned.
  using DieEvent = std::function<void(PlayerHealth*)>;
  int AddDieEvent(DieEvent cb);
  void RemoveDieEvent(int token);
  void BroadcastDieEvent();
  // The edge-death flash for the local character; `position` is not used.
  void PlayerDieParticle(const rt::Vector3& position, const rt::Vector3& rotation);

  rt::Ref<PlayerRootScript> player;
  // Seconds since the last hit that changed hit points.
  float timeFromReduceHpFormHit = 0;
  float fullHp = 100;
  // Seconds since creation or revival; deaths and received damage wait for 0.5.
  float timeFromAwake = 0;
  // Seconds since death; 0 while alive.
  float timeForDeath = 0;
  bool hasGhostEffectPlayed = false;
  rt::Ref<EdgeDieParticle> edgeDeath;
  std::vector<rt::Ref<rt::AudioClip>> edgeDeathAudioClipList;
  int32_t curBloodBars = 1;
  int32_t hpMask = int32_t(100u ^ kHpMask);
  std::vector<std::pair<int, DieEvent>> mDieEvent;
  bool hasControllerScript = false;
  rt::Ref<PunchRedAlert> punchRedAlert;
  // The own fighter's hits show the alert from the pool: filled once the fighter is known as the
  // own one, so no hit copies it.
  void WarmRedAlert();

 private:
  static constexpr uint32_t kHpMask = 0x3C6EF372u;
  // The shared steps of the two damage entries once the damage is known.
  void Apply(PlayerRootScript* damager, int damage, bool decides);
  // Steps 2-5 of a result: the last damager, the alert, the hit points and the death.
  void TakeResult(int attackerId, int newHealth, bool decidedElsewhere);
  // Restarts the time since the last hit when `newHp` is below the present hit points.
  void NoteHit(float newHp);
  void ShowRedAlert();
  void GhostAndArenaLimit();
  int nextDieToken_ = 0;
  // The owner's uuid as the hit-point event sends it, made again only when the uuid changes
  // (copies of a text value share it); made first at start, not at the first hit.
  const rt::Variant& UuidValue();
  rt::Variant uuidValue_;
};
