/*
 * Keeps the hit points of a level object, with deciding a value kept apart from applying it.
 * TakeDamage computes the new value and passes it to the synced object, or straight to
 * TakeDamageNet when there is none. TakeDamageNet then handles death, stores the value and tells
 * the scripts.
 */
#include "maps/objects/common_health_handler.h"

#include <algorithm>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/core/events.h"
#include "net/battle/battle_server.h"
#include "foundation/util/extension.h"
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(CommonHealthHandler::Tag) { RT_ENUM_VALUES(t, CommonHealthHandler::Tag, None, MapObjectBoss3); }
RT_TYPE(CommonHealthHandler, rt::ScriptBehaviour) {
  t.Field("max_hp", &CommonHealthHandler::max_hp);
  t.Field("hp", &CommonHealthHandler::hp);
  t.Field("isDie", &CommonHealthHandler::isDie);
  t.Field("_Tag", &CommonHealthHandler::_Tag);
  t.Field("curBloodBars", &CommonHealthHandler::curBloodBars);
  t.Method("TakeDamageNet", &CommonHealthHandler::TakeDamageNet);
}

void CommonHealthHandler::Awake() {
  sync = Extension::GetComponentFully<SyncableMapObject>(gameObject());
  if (!sync) rt::Debug::LogError("make sure this has not sync");
}

void CommonHealthHandler::TakeDamageNet(int type, int64_t uuid, int new_hp) {
  (void)type;
  if (new_hp <= 0 && !isDie) {
    // Set before Die runs, so a call that comes back here during the death cannot start it twice.
    isDie = true;
    if (SyncableMapObject* s = sync.get()) s->Die(uuid);
  }
  hp = new_hp;
  Base::Events::ins()->FireLua(
      "uib", "CommonHealthHandlerHpChange",
      {rt::Variant(int(_Tag)), rt::Variant(hp), rt::Variant(max_hp), rt::Variant(curBloodBars)});
}

void CommonHealthHandler::TakeDamage(PlayerRootScript* who, DamageTaker::DamageType type, int how) {
  const bool offline = !BattleServer::IsNetwork();
  // Past this line a networked call has a non-null attacker, which the read of who->info below
  // relies on.
  if (!offline && !(BattleServer::IsHost() && who)) return;
  // With 50 points left, 80 damage gives 0 and not -30; a negative amount heals, but never above
  // max_hp.
  const int next = std::clamp(hp - how, 0, max_hp);
  // The deciding side stores hp before the value is applied, so death must depend on new_hp and
  // isDie and not on hp changing.
  hp = next;
  SyncableMapObject* s = sync.get();
  if (offline) {
    if (s) {
      s->SyncTakeDamage(int32_t(type), 0, next);
    } else {
      TakeDamageNet(int(type), 0, next);
    }
    return;
  }
  const int64_t uuid = who->info ? who->info->luuid() : 0;
  if (s) {
    s->SendTakeDamage(int32_t(type), uuid, next);
  } else {
    TakeDamageNet(int(type), uuid, next);
  }
}
