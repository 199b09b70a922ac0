/*
 * Sends the room a single snake request from Start, then destroys this component rather than the
 * bullet's object.
 */
#include "combat/weapons/snake_bullet_spawner.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(SnakeBulletSpawner, rt::ScriptBehaviour) {
  t.Field("type", &SnakeBulletSpawner::type);
  t.Field("hasSpawn", &SnakeBulletSpawner::hasSpawn);
  t.Field("ownner", &SnakeBulletSpawner::ownner);
}

void SnakeBulletSpawner::Start() {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  // An instance whose hasSpawn is already set asks for nothing, but is still removed below.
  if (BattleServer::IsHost() && !hasSpawn && room) {
    hasSpawn = true;
    PlayerRootScript* owner = ownner.get();
    PlayerInfo* info = owner ? owner->info.get() : nullptr;
    // Without a shooter, or without its info, both owner ids go out as 0.
    room->RequestSpawnSnake(type, transform()->position(), transform()->forward(), info ? info->luuid() : 0,
                            info ? info->id_in_room : 0);
  }
  rt::Object::Destroy(this);
}
