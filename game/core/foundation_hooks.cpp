// The foundation's calls into the characters, the game manager and the battle server.
#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_skin.h"
#include "foundation/config/static_data.h"
#include "foundation/diagnostics/physics_performance_test.h"
#include "foundation/diagnostics/test_physics_raycast.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Takes every part off, puts on the record's ids of types 1 to 20 and keeps the resulting mask.
void Dress(PlayerRootScript& controller, Skin::CharacterSkin& skin, PlayerSkinInfo& record) {
  // Everything comes off first, so parts of the former look that the record does not name cannot
  // remain.
  skin.UnLoadAllSkinPart();
  // The type is used directly as the index, so `typetoid` needs at least 21 entries and entry 0 is
  // not read. A null entry leaves that type bare.
  for (int type = 1; type <= 20; ++type)
    if (const auto& ids = record.typetoid[size_t(type)])
      for (const std::string& id : *ids) skin.LoadSkinPart(type, id);
  // Read only after the loading, so that the mask matches the parts now worn. It goes into the
  // caller's record as well as to the character.
  record.JointRenderVisibleVue = skin.GetJointVisibleValue();
  controller.SetJointRendererVisible(record.JointRenderVisibleVue);
}

void RecolourSelf(uint8_t colorId) {
  PlayerRootScript* self = PlayerRootScript::self();
  PlayerInfo* info = self ? self->info.get() : nullptr;
  if (info) PlayerRootScript::SetColor(self, colorId, info->layer);
}

// Searches the battle's list by uuid and dresses the first match that has both skin and info. On
// false the record is unchanged.
bool DressPlayer(const std::string& uuid, PlayerSkinInfo& record) {
  GameMgr* game = GameMgr::ins();
  if (!game) return false;
  for (const rt::Ref<PlayerRootScript>& ref : game->characterAllList) {
    PlayerRootScript* p = ref.get();
    if (p && p->skin && p->info && p->info->uuid() == uuid) {
      Dress(*p, *p->skin, record);
      return true;
    }
  }
  return false;
}

bool DressCharacter(PlayerRootScript* controller, PlayerSkinInfo& record) {
  if (!rt::IsAlive(controller) || !controller->skin || !controller->info) return false;
  Dress(*controller, *controller->skin, record);
  return true;
}

rt::Ref<PlayerRootScript> CreateLocalCharacter(int layer, const rt::Vector3& hipPosition) {
  CharacterBuilder::Spawn spawn;
  spawn.layer = layer;
  spawn.luuid = StaticData::luuid;
  spawn.local = true;
  spawn.hipPosition = hipPosition;
  return CharacterBuilder::CreateCharacter(spawn);
}

// The initialiser exists for its side effect: it installs the hooks during static initialisation.
// The order between source files is unspecified there, so the hook targets must not depend on a
// dynamic initialiser of their own. All names here are local to the file, so a linker taking it
// from a static library needs to be told to keep it.
[[maybe_unused]] const bool kInstalled = [] {
  StaticData::Hooks& h = StaticData::hooks;
  h.recolourSelf = &RecolourSelf;
  h.selfExists = [] { return PlayerRootScript::self() != nullptr; };
  h.battleServerExists = [] { return BattleServer::HasInstance(); };
  h.dressPlayer = &DressPlayer;
  h.dressCharacter = &DressCharacter;
  h.ownIdSet = [] { LuaCodeBridge::CreateLoginSceneLocalPlayer(); };
  PhysicsPerformanceTest::createCharacter = &CreateLocalCharacter;
  TestPhysicsRaycast::liveCharacters = [] {
    GameMgr* mgr = GameMgr::ins();
    // Without a manager there is no battle list, which counts as 0 characters.
    return mgr ? mgr->characterWhoIsNotDeath.size() : size_t(0);
  };
  return true;
}();

}  // namespace
