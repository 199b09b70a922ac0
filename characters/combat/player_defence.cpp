/*
 * Runs the shield as a two-state machine around isDefence, which DoBlockStart sets and Over
 * clears. A raise on the local character takes effect at once and is then announced;
 * SyncStartBlock repeats it for characters that are not local, and Update counts the duration down
 * on whichever client it runs. Points taken in TakeDamage travel as the remaining total, which
 * SyncTakeDamageNet applies. The visual is driven from these methods, shows at most one stage
 * object at a time and follows the hip while the shield is up.
 */
#include "characters/combat/player_defence.h"

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "combat/effects/battle_effects.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/settings.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/render/particle_system.h"

void PlayerDefence::Awake() {
  controller = GetComponent<PlayerRootScript>();
  ani2 = GetComponentInChildren<DefenceAnimation>(true);
  if (auto* aim = GetComponentInChildren<TagPlayerAim>(true)) aimer = aim->transform();
  LoadConfig();
}

void PlayerDefence::LoadConfig() {
  ConfigLoader* loader = ConfigLoader::ins();
  if (!loader) return;
  // Without a loader or table the field defaults stay in force: 100 points and 4 seconds.
  if (auto* table = loader->GetConfig<ConfigShield>()) {
    config_hp = table->_ShieldHp;
    config_time = table->_ShieldTime;
  }
}

int PlayerDefence::OwnerId() const {
  PlayerRootScript* p = controller.get();
  return p && p->syncPlayer ? p->syncPlayer->id : 0;
}

void PlayerDefence::Announce(int type) const {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  auto msg = MsgStream::Create(MsgType(type), CustomMsgType::none);
  msg->WriteByte(uint8_t(OwnerId()));
  if (type == int(MsgType::GAME_PLAYER_BLOCK_TAKE_DAMAGE)) msg->WriteByte(uint8_t(hp));
  server->Broadcast(msg);
}

void PlayerDefence::SetUsed() {
  if (!PlayerRootScript::IsSelf(controller.get())) return;
  // DoBlockStart makes the same test but reports nothing back, so it is repeated here to keep a
  // refused raise from being announced.
  if (isDefence || timeForUsed < kRestSeconds) return;
  DoBlockStart();
  SendSetUsed();
}

void PlayerDefence::DoBlockStart() {
  if (isDefence || timeForUsed < kRestSeconds) return;
  timeForUsed = 0;
  timeForLastDefenceRun = 0;
  isDefence = true;
  PlayRandom();
  if (ani2) ani2->StartAni();
  hp = config_hp;
  blockLeftTime = config_time;
}

void PlayerDefence::PlayRandom() {
  PlayerRootScript* p = controller.get();
  rt::AudioSource* src = p ? p->audioSource.get() : nullptr;
  if (soundsArray.empty() || !src) return;
  auto& clip = soundsArray[size_t(rt::Random::Range(0, int(soundsArray.size())))];
  if (clip) src->PlayOneShot(clip.get(), Settings::EffectVolume());
}

void PlayerDefence::Run() {
  if (soundsArray.empty()) {
    rt::Debug::Log("check block handler sounds");
    return;
  }
  PlayRandom();
}

void PlayerDefence::Update() {
  if (!isDefence) return;
  const float before = blockLeftTime;
  blockLeftTime -= rt::Time::deltaTime();
  if (blockLeftTime < 0) {
    Over();
    SendBlockTimeOut();
    return;
  }
  const float loopAt = config_time - 0.2f;
  // Comparing the time before and after the step fires each stage once, on the frame that crosses
  // its mark. With config_time 4, the loop starts at 3.8 s left and the closing stage at 1.4 s
  // left. The order opening, loop, closing needs a config_time above 1.6.
  if (before >= loopAt && blockLeftTime < loopAt && ani2) ani2->PlayLoop();
  if (before >= 1.4f && blockLeftTime < 1.4f && ani2) ani2->PlayEnd();
}

void PlayerDefence::SyncStartBlock() {
  // The local character already started its shield in SetUsed.
  if (!PlayerRootScript::IsSelf(controller.get())) DoBlockStart();
}

void PlayerDefence::SyncBlockTimeOut() {
  if (!PlayerRootScript::IsSelf(controller.get())) Over();
}

void PlayerDefence::TakeDamage(int how) {
  if (BattleServer::IsHost()) {
    hp -= how;
    if (hp <= 0) {
      // Clamped before sending because hp goes out as one unsigned byte: 10 points minus 15 gives
      // -5, which would arrive as 251.
      hp = 0;
      // Must come before Over, which clears isDefence; SendTakeDamage sends nothing once that is
      // false.
      SendTakeDamage();
      Over();
    } else {
      SendTakeDamage();
    }
  }
  if (ani2) ani2->PlayHit();
}

void PlayerDefence::SendSetUsed() { Announce(int(MsgType::GAME_PLAYER_START_BLOCK)); }

void PlayerDefence::SendTakeDamage() {
  if (BattleServer::IsHost() && isDefence) Announce(int(MsgType::GAME_PLAYER_BLOCK_TAKE_DAMAGE));
}

void PlayerDefence::SendBlockTimeOut() {
  if (PlayerRootScript::IsSelf(controller.get())) Announce(int(MsgType::GAME_PLAYER_BLOCK_TIMEOUT));
}

void PlayerDefence::SyncTakeDamageNet(int value) {
  if (!isDefence) return;
  // The value is the points left, not the damage, so applying the same message twice changes
  // nothing.
  hp = value;
  if (hp <= 0) {
    hp = 0;
    Over();
  }
}

void PlayerDefence::PlayHit() {
  if (hp > 0 && ani2) ani2->PlayHit();
}

void PlayerDefence::Over() {
  // A local countdown and a network message can both end the same shield; the second call stops
  // here, so the break plays once.
  if (!isDefence) return;
  isDefence = false;
  if (ani2) {
    ani2->EndAni();
    ani2->PlayBroken();
  }
}

void DefenceAnimation::Awake() {
  controller = GetComponentInParent<PlayerRootScript>(true);
  ShowOnly(nullptr);
}

void DefenceAnimation::ShowOnly(const rt::Ref<rt::GameObject>* stage) {
  // Stages are matched by the address of the member, so pass a pointer to one of these three
  // fields; null hides them all.
  for (const rt::Ref<rt::GameObject>* s : {&ani_start, &ani_main, &ani_end})
    if (*s) (*s)->SetActive(s == stage);
}

void DefenceAnimation::StartAni() {
  isBlocking = true;
  ShowOnly(&ani_start);
}

void DefenceAnimation::PlayLoop() {
  if (isBlocking) ShowOnly(&ani_main);
}

void DefenceAnimation::PlayEnd() {
  if (isBlocking) ShowOnly(&ani_end);
}

void DefenceAnimation::EndAni() {
  isBlocking = false;
  ShowOnly(nullptr);
  isHiting = false;
  hitTime = 0;
}

void DefenceAnimation::PlayHit() {
  isHiting = true;
  hitTime = 0;
}

void DefenceAnimation::PlayBroken() {
  rt::GameObject* pieces = BattleEffects::FromPool(part_broken.get(), 1);
  if (!pieces) return;
  pieces->transform()->SetPosition(transform()->position());
  for (auto* ps : pieces->GetComponentsInChildren<rt::ParticleSystem>(true)) {
    ps->Stop(false);
    ps->Play(false);
  }
}

void DefenceAnimation::Update() {
  // Runs ahead of the early return below, so a hit mark still expires after the shield has closed.
  if (isHiting) {
    hitTime += rt::Time::deltaTime();
    if (hitTime > 0.2f) {
      isHiting = false;
      hitTime = 0;
    }
  }
  PlayerRootScript* p = controller.get();
  if (!isBlocking || !p || !p->hip) return;
  rt::Transform* hip = p->hip->transform();
  transform()->SetPosition(hip->position());
  transform()->SetLocalScale(hip->localScale());
}
