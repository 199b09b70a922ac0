/*
 * Sets up an offline fight: one scene object carries the managers, and the arena stands beside it.
 * Build comes first and returns the BotArena by value; AddFighter then seats characters,
 * StartMatch opens play and DropWeapon adds weapons, all working through the manager held in mgr.
 * If that manager is gone, fighters are still created but not listed with it, StartMatch skips the
 * start, and DropWeapon returns null.
 */
#include "characters/bots/bot_arena.h"

#include <string>

#include "app/resources/weapons_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/const.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "game/core/game_mgr.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

BotArena BotArena::Build(float halfLength, bool platform) {
  BotArena a;
  CharacterBuilder::ApplyPhysicsSettings();
  a.arena = platform ? CharacterBuilder::BuildArena(halfLength) : CharacterBuilder::BuildArenaBounds(halfLength);
  rt::GameObject* root = rt::GameObject::Create("BattleScene");
  root->AddComponent<Settings>();
  root->AddComponent<ConfigLoader>();
  root->AddComponent<JoyStick>();
  root->AddComponent<MobileInput>();
  root->AddComponent<SystemRunner>();
  root->AddComponent<WeaponsLoader>();
  root->AddComponent<MultiPlayerMgr>();
  GameMgr* mgr = root->AddComponent<GameMgr>();
  // The four edges are assigned before Init is called. Follow later reads this same box to limit a
  // team-mode camera.
  mgr->edgebox_gaming.edgebox_left = a.arena.left;
  mgr->edgebox_gaming.edgebox_right = a.arena.right;
  mgr->edgebox_gaming.edgebox_up = a.arena.up;
  mgr->edgebox_gaming.edgebox_down = a.arena.down;
  mgr->edgebox_gaming.Init();
  mgr->IsInLobby = false;
  a.mgr = mgr;
  return a;
}

PlayerRootScript* BotArena::AddFighter(int seat, float z, bool bot, int colorId) {
  return AddFighter(seat, rt::Vector3(0, 0.98f, z), bot, colorId);
}

PlayerRootScript* BotArena::AddFighter(int seat, const rt::Vector3& hip, bool bot, int colorId) {
  CharacterBuilder::Spawn s;
  s.hipPosition = hip;
  // Seats count from 1, so seat 1 gets layer Player20 itself and seat 3 gets Player20 + 2.
  s.layer = ConstLayers::Player20 + seat - 1;
  // Negated seats give each seat its own id: seat 3 becomes -3.
  s.luuid = -int64_t(seat);
  // Zero or a negative colour id falls back to the seat number.
  s.colorId = colorId > 0 ? colorId : seat;
  PlayerRootScript* p = CharacterBuilder::CreateCharacter(s);
  if (!p) return nullptr;
  p->info->id_in_room = seat;
  p->info->base_info_name = "Bot" + std::to_string(seat);
  if (bot) p->gameObject()->AddComponent<SimpleAI2>()->Initialize(p);
  fighters.emplace_back(p);
  if (GameMgr* m = mgr.get()) {
    m->characterAllList.emplace_back(p);
    m->characterWhoIsNotDeath.emplace_back(p);
  }
  return p;
}

void BotArena::StartMatch() {
  // The round text shows at a knock-out: its table is read now rather than mid-fight.
  if (ConfigLoader* loader = ConfigLoader::ins()) loader->PreloadT<ConfigRoundText>();
  if (GameMgr* m = mgr.get()) {
    m->IsWaitingGameStart = false;
    m->GameHasStartForMap(true);
  }
}

rt::GameObject* BotArena::DropWeapon(int index, float z) {
  GameMgr* m = mgr.get();
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  // Checked first because both the spawn id and the spawn itself need these objects.
  if (!m || !room) return nullptr;
  // Colliders switch on a third of a second after the spawn: it drops in from above.
  return m->SpawnWeapon(index, room->AutoGenSpawnIdBaseOnThisMap(), {0, 1.6f, z});
}

// A missing character or one without its info counts as knocked out, so Standing drops fighters
// whose object is gone.
bool BotArena::KnockedOut(const PlayerRootScript* p) { return !p || !p->info || p->info->isNotAlive; }

int BotArena::Standing() const {
  int n = 0;
  for (const auto& f : fighters)
    if (!KnockedOut(f.get())) ++n;
  return n;
}
