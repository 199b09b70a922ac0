// The boss forms of a character: the flying boss of the three-against-one level and the sturdier
// ground form.
#include <string>

#include "app/resources/old_res_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/controls/block_joystick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/armed_forces_gun.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/modes/boss_displays.h"
#include "game/modes/ui_boss_health.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"

namespace {

// Null until a config loader exists. Both boss forms then fall back to one bar of 100 points.
ConfigBoss* BossTable() {
  ConfigLoader* loader = ConfigLoader::ins();
  return loader ? loader->GetConfig<ConfigBoss>() : nullptr;
}

// The bar count and the full value are stored before SetHp, so anything it reads from them already
// belongs to the new form. Current health ends up full, and damage taken in the previous form is
// not carried over.
void SetHealth(PlayerHealth* h, int bars, float full) {
  h->curBloodBars = bars;
  h->fullHp = full;
  h->SetHp(full);
}

// The boss's full hit points are worth a little more in small rooms.
float RoomFactor() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return 1;
  // With a table value of 1000, two characters give 1100, three give 1050, and four or more, or a
  // lone one, give 1000.
  switch (mgr->characterAllList.size()) {
    case 2:
      return 1.1f;
    case 3:
      return 1.05f;
    default:
      return 1;
  }
}

// Offline play sends nothing. The single bool is true on entering the flying form and false on
// leaving it, and callers reach this for the local character only.
void SendBossStatus(bool isBoss) {
  BattleServer* server = BattleServer::ins();
  if (!BattleServer::IsNetwork() || !server) return;
  auto msg = MsgStream::Create(MsgTypeGameLogic::set_boss_status);
  msg->WriteBool(isBoss);
  server->Send(msg);
}

// Each control is looked up separately, so a missing one is skipped and the others still change.
void ShowLocalControls(bool show) {
  if (ThrowJoyStick* t = ThrowJoyStick::ins()) show ? t->ResumeJoyStick() : t->HideJoyStick();
  if (BlockJoystick* b = BlockJoystick::ins()) show ? b->ResumeJoyStick() : b->HideJoyStick();
  if (JumpBtn* j = JumpBtn::ins()) show ? j->ResumeJoyStick() : j->HideJoyStick();
}

}  // namespace

void PlayerRootScript::ChangeToBoss() {
  flyAble = true;
  if (bossParticle) bossParticle->gameObject()->SetActive(true);
  if (bossAim) bossAim->gameObject()->SetActive(true);
  if (PlayerAggress* a = aggress.get()) a->AssignArmer(ArmedForcesGun::Boss3v1WeaponId, nullptr);
  if (PlayerHealth* h = health.get()) {
    if (ConfigBoss* table = BossTable()) {
      SetHealth(h, table->_3V1BossBloodBars, RoomFactor() * float(table->_3V1BossHp));
      // Only the host sends the maximum. It sends h->fullHp, which already contains the room
      // factor, so the factor must not be applied again to the value received.
      if (BattleServer::IsNetwork() && BattleServer::IsHost()) {
        if (BattleServer* server = BattleServer::ins()) server->Broadcast(Msg::Msg3V1BossMaxhealth(h->fullHp));
      }
    } else {
      SetHealth(h, 1, 100);
    }
  }
  if (bossNormal) bossNormal->Hide();
  UIBossHealth::SetBoss(health.get());
  if (OldResLoader* old = OldResLoader::ins()) {
    if (rt::Prefab* effect = old->Load("Effects/Prefabs/Boss/Effects_Boss_bianshen")) {
      // The effect starts at the torso when Awake found one, otherwise at the character's root
      // position.
      const rt::Vector3 at = torsoTransform ? torsoTransform->position() : transform()->position();
      if (rt::GameObject* copy = rt::Object::Instantiate(effect, at, rt::Quaternion::identity))
        DestroyAfterTime::Set(copy, 1);
    }
  }
  const bool local = IsSelf(this);
  if (local) {
    ShowLocalControls(false);
    rt::Debug::Log(" hahah  change to boos");
  }
  // BossController is set before the event below fires, so a script handling that event already
  // finds this character there.
  if (GameMgr* mgr = GameMgr::ins()) mgr->BossController = this;
  SetChangeBossHP();
  if (local) SendBossStatus(true);
  if (info) info->SyncKingType();
  // StartupDefence refuses while flyAble is set, so only a defence begun before the change is left
  // to end here.
  if (playerDefence) playerDefence->Over();
}

// The five values are positional: local or not, full points, name, uuid, bars. Missing health or
// info is replaced by zeros or empty strings, so the argument list keeps its length and order.
void PlayerRootScript::SetChangeBossHP() {
  PlayerHealth* h = health.get();
  PlayerInfo* in = info.get();
  Base::Events::ins()->FireLua("uib", "BossSpecialLevelSomeBodyChangeToBoss",
                               {rt::Variant(IsSelf(this)), rt::Variant(h ? h->fullHp : 0.0f),
                                rt::Variant(in ? in->base_info_name : std::string()),
                                rt::Variant(in ? in->uuid() : std::string()), rt::Variant(h ? h->curBloodBars : 0)});
}

void PlayerRootScript::CancleBoss() {
  flyAble = false;
  if (bossParticle) bossParticle->gameObject()->SetActive(false);
  if (bossAim) bossAim->gameObject()->SetActive(false);
  if (PlayerAggress* a = aggress.get()) a->GiveupArm();
  if (PlayerHealth* h = health.get()) SetHealth(h, 1, 100);
  if (bossNormal) bossNormal->Hide();
  const bool local = IsSelf(this);
  if (local) {
    ShowLocalControls(true);
    UIBossHealth::CancleBoss();
  }
  // The slot is cleared only while it still holds this character. If another one has become boss
  // in the meantime, a late cancel leaves that one in place.
  if (GameMgr* mgr = GameMgr::ins(); mgr && mgr->BossController.get() == this) mgr->BossController.reset();
  Base::Events::ins()->FireLua("uib", "BossSpecialLevelSomeBodyCancleBoss", {rt::Variant(local)});
  if (info) info->SyncKingType();
  if (local) SendBossStatus(false);
}

// Unlike the flying form, this one uses the table's points without the room factor, and it changes
// neither weapon nor controls and sends no message.
void PlayerRootScript::ChangeToBossNormal() {
  PlayerHealth* h = health.get();
  if (!h) return;
  if (ConfigBoss* table = BossTable())
    SetHealth(h, table->_3V1NoneBossBloodBars, float(table->_3V1NoneBossHp));
  else
    SetHealth(h, 1, 100);
}

// The health returns to the same fixed 1 bar and 100 points as after the flying form, whatever it
// was before.
void PlayerRootScript::CancleBossNormal() {
  if (PlayerHealth* h = health.get()) SetHealth(h, 1, 100);
  UIBossHealth::CancleBoss();
}
