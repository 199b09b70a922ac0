/*
 * Carries a hit from the damage call to the death. TakeDamage and TakeDamageSelf settle the amount
 * and hand it to Apply, which lowers the hit points, sends the result when online and goes on to
 * TakeResult; a result from another client enters through TakeDecidedDamage and meets the same
 * TakeResult. From there zero hit points lead to Death, which marks the character in PlayerInfo,
 * calls the mode's kill handler and tells the listeners. PlayerInfo's isNotAlive and this class's
 * timeFromAwake are the two gates that keep a death from running twice or too soon after a
 * revival.
 */
#include "characters/combat/player_health.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/cameras/i_follow.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "characters/controls/block_joystick.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/throw_joy_stick.h"
#include "combat/effects/battle_effects.h"
#include "combat/effects/effect_markers.h"
#include "foundation/config/dev_config.h"
#include "game/core/game_mgr.h"
#include "game/modes/guide_mgr.h"
#include "game/core/game_selector.h"
#include "maps/level/level_markers.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/particle_system.h"
#include "ui/lua/lua_mgr.h"

namespace {

// How long a hit credits its dealer with the knock-out (the kill count's window).
constexpr float kKillCreditSeconds = 3;

// Alerts shown at once at most: each lasts 1 s, and hits can come a few frames apart.
constexpr int kPooledRedAlerts = 8;

// The victim's synced id of a character, 0 for none.
int SyncedId(const PlayerRootScript* p) { return p && p->syncPlayer ? p->syncPlayer->id : 0; }

}  // namespace

void PlayerHealth::Awake() { player = GetComponent<PlayerRootScript>(); }

// Hit points set before this runs become fullHp, the ceiling Apply clamps to. The own-fighter
// check needs `player`, so the component is fetched before WarmRedAlert is called.
void PlayerHealth::Start() {
  if (auto* alert = GetComponentInChildren<PunchRedAlert>(true)) {
    punchRedAlert = alert;
    // With the Tie setting WarmRedAlert and TakeResult skip the alert, so its object can be
    // switched off. Otherwise it stays active as the object handed to the pool and is parked out
    // of the way.
    if (DevConfig::MemoryOrCpuUseageTypeIsTie())
      alert->gameObject()->SetActive(false);
    else
      alert->transform()->SetPosition({999, 999, 999});
  }
  player = GetComponent<PlayerRootScript>();
  if (PlayerRootScript::IsSelf(player.get())) WarmRedAlert();
  hasControllerScript = bool(player);
  if (auto* edge = GetComponentInChildren<EdgeDieParticle>(true)) {
    if (DevConfig::MemoryOrCpuUseageTypeIsTie()) {
      rt::Object::Destroy(edge->gameObject());
    } else {
      edgeDeath = edge;
    }
  }
  fullHp = hp();
  if (player) UuidValue();
}

// The reference points at a member, so its content changes when a later call finds another uuid.
const rt::Variant& PlayerHealth::UuidValue() {
  PlayerRootScript* p = player.get();
  PlayerInfo* in = p ? p->info.get() : nullptr;
  static const std::string kNoUuid;
  const std::string& uuid = in ? in->uuid() : kNoUuid;
  if (uuidValue_.kind() != rt::VariantKind::String || uuidValue_.AsString() != uuid) uuidValue_ = rt::Variant(uuid);
  return uuidValue_;
}

void PlayerHealth::OnDestroy() { mDieEvent.clear(); }

// The cast drops the fraction, so 66.7 is stored as 66. The value is written even while `player`
// or the Lua manager is missing; just the event is left out then.
void PlayerHealth::SetHp(float value) {
  hpMask = int32_t(uint32_t(int32_t(value)) ^ kHpMask);
  PlayerRootScript* p = player.get();
  LuaMgr* lua = LuaMgr::ins();
  if (!p || !lua) return;
  const rt::Variant values[] = {rt::Variant(p->GetTeamId()),
                                rt::Variant(PlayerRootScript::IsSelf(p)),
                                rt::Variant(int32_t(hp())),
                                rt::Variant(fullHp),
                                rt::Variant(p->flyAble),
                                rt::Variant(curBloodBars),
                                UuidValue()};
  lua->CallGlobalEvent("Battle", "PLAYER_HP_CHANGE", values);
}

void PlayerHealth::TakeDamage(PlayerRootScript* damager, int how) {
  PlayerRootScript* p = player.get();
  PlayerInfo* in = p ? p->info.get() : nullptr;
  if (!in) return;
  // Spawn protection is tested after the division: with a factor of 1.25 a `how` of 1000 becomes
  // 800 and is refused, while 2000 becomes 1600 and passes. A character without a role yet counts
  // as factor 1.
  const float defence = in->role ? in->role->DefenseFactor : 1.0f;
  const int damage = int(float(how) / defence);
  if (!in->CanTakeDamage && damage < kProtectionPiercing) return;
  Apply(damager, damage, BattleServer::IsHost());
}

void PlayerHealth::TakeDamageSelf(PlayerRootScript* damager, int how) {
  PlayerRootScript* p = player.get();
  PlayerInfo* in = p ? p->info.get() : nullptr;
  if (!in) return;
  // The raw amount is tested here, so exactly 1000 passes the protection.
  if (!in->CanTakeDamage && how < kProtectionPiercing) return;
  Apply(damager, how, true);
}

// Both callers have checked `player` and its info, so they are used here without a test.
void PlayerHealth::Apply(PlayerRootScript* damager, int damage, bool decides) {
  PlayerRootScript* p = player.get();
  PlayerInfo* in = p->info.get();
  // With 30 hit points a hit of 50 gives 0, not -20.
  const float newHp = std::clamp(hp() - float(damage), 0.0f, fullHp);
  if (!BattleServer::IsNetwork()) {
    NoteHit(newHp);
    SetHp(newHp);
    // Sets the same hit points again, which raises the event a second time, and adds the alert and
    // the death.
    TakeDamageNet(0, int(hp()));
    return;
  }
  if (in->isNotAlive) return;
  // A client that does not decide still records the damager here, then leaves the hit points to
  // the message.
  if (damager) p->SetLastTakeDamager(damager);
  if (!decides) return;
  // NoteHit compares with the stored hit points, so it has to come before SetHp; the other way
  // round no hit would restart the timer.
  NoteHit(newHp);
  SetHp(newHp);
  // Inside the revival's half second the result is ignored here, as on every client whose timer
  // runs with this one's: it is not sent, so that a client reviving late (it lags) does not apply
  // it either (the others apply what is sent whatever their own timers say).
  if (timeFromAwake < 0.5f) return;
  int attacker = SyncedId(damager);
  // A knock-out names whom it credits (the last damager, while the kill window runs), so that
  // every client credits the same killer whenever the message reaches it.
  if (hp() <= 0 && !attacker)
    if (PlayerRootScript* last = p->lastTakeDamager();
        last && rt::Time::realtimeSinceStartup() - p->LastDamagerTimeStamp < kKillCreditSeconds)
      attacker = SyncedId(last);
  // The message leaves before the local result is applied, because the death that may follow can
  // deactivate this synced player.
  if (SyncablePlayer* sync = p->syncPlayer.get()) sync->SendPlayerTakeDamage(attacker, int(hp()), damage);
  TakeDamageNet(attacker, int(hp()));
}

void PlayerHealth::TakeDamageNet(int attackerId, int newHealth, int) {
  if (timeFromAwake < 0.5f) return;
  TakeResult(attackerId, newHealth, false);
}

void PlayerHealth::TakeDecidedDamage(int attackerId, int newHealth) {
  PlayerRootScript* p = player.get();
  // A knock-out credits whom the deciding client named, or nobody: the hits this client saw
  // itself, and when, differ from that client's.
  if (p && newHealth <= 0 && !(attackerId > 0)) p->SetLastTakeDamager(nullptr);
  TakeResult(attackerId, newHealth, true);
}

void PlayerHealth::TakeResult(int attackerId, int newHealth, bool decidedElsewhere) {
  PlayerRootScript* p = player.get();
  // An id of 0, or one the room cannot resolve, leaves the last damager as it was.
  if (attackerId > 0 && p) {
    if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) {
      if (SyncablePlayer* s = room->GetSyncPlayer(attackerId); s && s->controller)
        p->SetLastTakeDamager(s->controller.get());
    }
  }
  if (PlayerRootScript::IsSelf(p) && !DevConfig::MemoryOrCpuUseageTypeIsTie()) ShowRedAlert();
  NoteHit(float(newHealth));
  SetHp(float(newHealth));
  if (hp() <= 0) Death(decidedElsewhere);
  // A loss has already restarted the timer through NoteHit; this covers a result that takes
  // nothing. With 80 hit points before and after, a timer at 0.5 s restarts and one at 0.1 s runs
  // on.
  if (timeFromReduceHpFormHit > 0.201f) timeFromReduceHpFormHit = 0;
}

void PlayerHealth::NoteHit(float newHp) {
  // The hit flash reads this as the time since the last hit that took hit points.
  if (newHp < hp()) timeFromReduceHpFormHit = 0;
}

void PlayerHealth::WarmRedAlert() {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return;
  PunchRedAlert* alert = punchRedAlert ? punchRedAlert.get() : GetComponentInChildren<PunchRedAlert>(true);
  if (alert) BattleEffects::WarmPool(alert->gameObject(), kPooledRedAlerts);
}

void PlayerHealth::ShowRedAlert() {
  rt::GameObject* alert = BattleEffects::FromPool(punchRedAlert ? punchRedAlert->gameObject() : nullptr, 1);
  if (!alert) return;
  rt::Vector3 at = rt::Vector3::zero;
  GameMgr* mgr = GameMgr::ins();
  SceneLevelInfo* level = mgr ? mgr->topSceneLevelInfo() : nullptr;
  // A parkour level's camera runs ahead of the origin: the alert goes where it looks.
  if (mgr && level && level->mode == MapGameMode::Parkour && !mgr->_cameras_parkour.empty()) {
    if (IFollow* follow = mgr->_cameras_parkour.front().get()) {
      if (rt::Camera* cam = follow->Camera()) {
        const rt::Vector3 c = cam->transform()->position();
        at = {0, c.y, c.z};
      }
    }
  }
  alert->transform()->SetPosition(at);
  if (rt::Camera* main = rt::Camera::main()) alert->transform()->SetParent(main->transform(), true);
  if (auto* ps = alert->GetComponent<rt::ParticleSystem>()) ps->Play();
}

void PlayerHealth::Death(bool decidedElsewhere) {
  PlayerRootScript* p = player.get();
  PlayerInfo* in = p ? p->info.get() : nullptr;
  if ((timeFromAwake < 0.5f && !decidedElsewhere) || !in || in->isNotAlive) return;
  // Set before the handlers below, so that a call back into Death from one of them ends at the
  // test above.
  in->isNotAlive = true;
  if (PlayerAggress* a = p->aggress.get()) {
    a->DropWeapon(PlayerAggress::DropWeaponType::SpawnNew);
    GuideMgr* guide = GameMgr::mode == BattleMode::Guide ? GuideMgr::ins() : nullptr;
    // A robot in the guide goes to NpcDie alone and skips the reset of the controls.
    if (guide && p->isRobot) {
      guide->NpcDie(p);
    } else {
      if (guide)
        guide->PlayerDie(p);
      else if (GameMgr* mgr = GameMgr::ins())
        mgr->KillPlayer(p, false);
      if (PlayerRootScript::IsSelf(p)) {
        if (SyncablePlayer* s = p->syncPlayer.get()) s->SetActive(false);
        if (FireJoyStick* f = FireJoyStick::ins()) f->resetImage();
        if (BlockJoystick* b = BlockJoystick::ins()) b->resetImage();
        if (ThrowJoyStick* t = ThrowJoyStick::ins()) t->resetImage();
      }
    }
  }
  BroadcastDieEvent();
  // PlayerInfo::Die leaves deaths uncounted in this mode, so they are counted here, under
  // SetDeathNum's cap.
  if (GameMgr::mode == BattleMode::T1PK) in->SetDeathNum(in->DeathNum() + 1);
}

// Tokens start at 1 and are not reused when a listener leaves, so an old token cannot remove a
// newer listener.
int PlayerHealth::AddDieEvent(DieEvent cb) {
  mDieEvent.emplace_back(++nextDieToken_, std::move(cb));
  return nextDieToken_;
}

void PlayerHealth::RemoveDieEvent(int token) {
  std::erase_if(mDieEvent, [token](const auto& e) { return e.first == token; });
}

void PlayerHealth::BroadcastDieEvent() {
  // A listener may remove itself (or others) while it runs.
  auto listeners = mDieEvent;
  // The loop runs over the copy: a listener removed during the broadcast is still called this
  // once, and one added during it waits for the next.
  for (auto& [token, cb] : listeners)
    if (cb) cb(this);
}

// Has to be called before Death sets isNotAlive, or nothing shows.
void PlayerHealth::PlayerDieParticle(const rt::Vector3&, const rt::Vector3& rotation) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return;
  PlayerRootScript* p = player.get();
  EdgeDieParticle* edge = edgeDeath.get();
  if (!edge || !PlayerRootScript::IsSelf(p) || !p->info || p->info->isNotAlive) return;
  rt::Transform* t = edge->transform();
  if (rt::Rigidbody* hip = p->hipRig.get()) {
    const rt::Vector3 h = hip->position();
    t->SetPosition({-5, h.y, h.z});
  }
  // A zero vector gives no direction to look in, so the effect keeps its present rotation.
  if (rotation != rt::Vector3::zero) t->SetRotation(rt::Quaternion::LookRotation(rotation));
  for (auto* ps : edge->GetComponentsInChildren<rt::ParticleSystem>(true)) {
    ps->main.startColor = p->info->myEffectColor;
    ps->Play(false);
  }
  // The roll is set to 90 degrees after LookRotation, which would overwrite it; the other two
  // angles are kept.
  const rt::Vector3 e = t->eulerAngles();
  t->SetRotation(rt::Quaternion::Euler(e.x, e.y, 90));
}

void PlayerHealth::Update() { GhostAndArenaLimit(); }

void PlayerHealth::GhostAndArenaLimit() {
  PlayerRootScript* p = player.get();
  PlayerInfo* in = p ? p->info.get() : nullptr;
  if (!in) return;
  rt::Rigidbody* torso = p->rigTorso.get();
  if (in->isNotAlive && torso && EffectsLoader::ins()) {
    // Shown once per death, after more than 1 s dead and at least 1 s of unbroken ground contact.
    // The else branch clears the flag for the next death.
    if (!hasGhostEffectPlayed && in->timeForPlayerStanded >= 1 && timeForDeath > 1) {
      hasGhostEffectPlayed = true;
      BattleEffects::Show("Effects_ghost", torso->position() + rt::Vector3(0, 1, 0), 3);
    }
  } else {
    hasGhostEffectPlayed = false;
  }
  if (!BattleServer::IsHost() || !BattleServer::IsNetwork() || GameSelector::map_game_mode != MapGameMode::Normal ||
      p->flyAble)
    return;
  rt::Transform* top = in->playerTransformForTheTop.get();
  if (!top) return;
  const rt::Vector3 at = top->position();
  // The damager is null, so Apply credits the last one if that hit is under 3 s old. 2000 passes
  // spawn protection up to a defence factor of 2. When both limits are crossed in one frame, the
  // second call ends at Apply's isNotAlive test once the first has caused the death.
  if (std::fabs(at.y) > 40) TakeDamage(nullptr, 2000);
  if (std::fabs(at.z) > 50) TakeDamage(nullptr, 2000);
}
