/*
 * Starts an offline round on a map and puts characters into it. StartGameAndSpawnOwn ties the
 * steps together: it removes the old character, starts the game, runs cameras and count-in, then
 * builds the player's seat and hands it to SpawnCharacter. SpawnCharacter fills in the identity
 * before it gives control, then places and dresses the body. The two coroutines cover the freeze
 * after a spawn and the pause after a kill.
 */
#include "editor/preview/map_play.h"

#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_skin.h"
#include "foundation/config/static_data.h"
#include "foundation/util/extension.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/prefs/player_prefs.h"
#include "ui/widgets/ui_count_down.h"

namespace MapPlay {

Seat OwnSeat() {
  Seat seat;
  // The account id may be unset; the seat then gets an empty string.
  seat.uuid = StaticData::uuid ? *StaticData::uuid : std::string();
  seat.luuid = StaticData::luuid;
  seat.name = rt::PlayerPrefs::GetString("PlayerName");
  seat.team = rt::PlayerPrefs::GetInt("teamid");
  seat.id_in_room = 1;
  seat.control = [](PlayerRootScript* c) { c->SetHasControl(); };
  return seat;
}

void StartAnimationAndCameras(GameMgr* game, SceneLevelInfo* level, rt::GameObject* host) {
  // A missing level and a level without a parsed map both end as null, and so in the plain fight
  // count-in with no camera change.
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  auto fight = [] {
    if (UICountDown* c = UICountDown::ins()) c->Play();
  };
  if (!game || !map) {
    fight();
    return;
  }
  // Tested before the mode: a wide map whose MapInfoMode is 1 still gets the melee camera and the
  // fight count-in.
  if (map->map_expansion) {
    game->EnableWildMileeFollowCamera();
    fight();
  } else if (map->MapInfoMode == 1) {
    game->EnableParkourCameraFollowCharacter();
    game->LazyCheckEdgeForParkourCameraSlider();
    // The race manager first: in story play the "go" starts its clock.
    if (host) Extension::FetchComponent<ParkourGameMgr>(host);
    if (UICountDownGo* go = UICountDownGo::ins()) go->Play();
  } else {
    fight();
  }
}

void AddSkinToCharacter(PlayerRootScript* controller, bool jointsFromSkin) {
  if (!controller) return;
  Skin::CharacterSkin* skin = controller->skin.get();
  if (skin && StaticData::CanLoadSkin()) {
    // Indexed by part type from 1, so entry 0 is not read; a type without a list is skipped.
    const SkinIdLists& own = StaticData::GetSelfSkins();
    for (int type = 1; type <= 20; ++type)
      if (const auto& ids = own[size_t(type)])
        for (const std::string& id : *ids) skin->LoadSkinPart(type, id);
  }
  // The joints the worn skin leaves visible.
  if (skin && jointsFromSkin) StaticData::SetJointRendererVisibleVue(skin->GetJointVisibleValue());
  // Also runs without a skin. It reads the stored set, which the line above may just have
  // replaced, so the order matters.
  controller->SetJointRendererVisible(StaticData::JointRenderVisibleVue);
}

PlayerRootScript* SpawnCharacter(GameMgr* game, SceneLevelInfo* level, const Seat& seat, const char* who) {
  PlayerRootScript* controller = MiscLoader::InstantiateCharacter(who);
  if (!controller) return nullptr;
  rt::GameObject* go = controller->gameObject();
  go->SetActive(true);
  go->SetLayer(seat.layer);
  for (auto* col : go->GetComponentsInChildren<rt::Collider>(true)) col->gameObject()->SetLayer(seat.layer);
  if (seat.colour) seat.colour(controller);
  if (PlayerInfo* in = controller->info.get()) {
    in->layer = seat.layer;
    in->SetUuid(seat.uuid);
    in->SetLuuid(seat.luuid);
    in->characterName = seat.name;
    in->team_index = seat.team;
    in->id_in_room = seat.id_in_room;
  }
  // The driver is attached after the info is filled, so it can already read layer, team and seat.
  if (seat.control) seat.control(controller);
  if (game) game->characterAllList.emplace_back(controller);
  if (level && !level->playerInitedPos.empty()) {
    // The pick indexes the list directly, so the upper bound must be exclusive: 4 points give 0 to
    // 3.
    const int pick = rt::Random::Range(0, int(level->playerInitedPos.size()));
    rt::Vector3 hip;
    // The whole body moves by the offset from hip to point: hip (1, 2, 0) and point (5, 2, 3) give
    // (4, 0, 3). With a dead point or no hip position it stays where it was created.
    if (rt::Transform* point = level->playerInitedPos[size_t(pick)].get())
      if (CharacterPlacement::HipPosition(controller, hip))
        CharacterPlacement::MoveBodies(controller, point->position() - hip);
  }
  AddSkinToCharacter(controller, seat.jointsFromSkin);
  return controller;
}

rt::Routine HoldThenRelease(rt::Ref<PlayerRootScript> controller) {
  // The character can be destroyed during the waits, so the reference is resolved again before the
  // release.
  if (PlayerRootScript* c = controller.get()) CharacterPlacement::SetBodiesKinematic(c, true);
  co_await rt::WaitForEndOfFrame{};
  co_await rt::WaitForSecondsRealtime(1);
  if (PlayerRootScript* c = controller.get()) CharacterPlacement::SetBodiesKinematic(c, false);
}

rt::Ref<PlayerRootScript> StartGameAndSpawnOwn(GameMgr* game, rt::Ref<rt::GameObject>& player, rt::GameObject* host,
                                               const OwnSpawn& how) {
  // Removed at once, so the old character is gone before the game starts and the new one spawns.
  if (rt::GameObject* old = player.get()) rt::Object::DestroyImmediate(old);
  if (game) game->GameHasStartForMap(true);
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  if (how.startLevel)
    how.startLevel(game, level);
  else
    StartAnimationAndCameras(game, level, host);
  Seat seat = OwnSeat();
  seat.colour = how.colour;
  seat.jointsFromSkin = how.jointsFromSkin;
  PlayerRootScript* controller = SpawnCharacter(game, level, seat, how.who);
  if (controller) player = controller->gameObject();
  return controller;
}

rt::Routine RestartAfterKill(std::function<void()> reload) {
  // Real time, so the slowed time scale does not stretch the wait.
  co_await rt::WaitForSecondsRealtime(1.5f);
  rt::Time::SetTimeScale(1);
  co_await rt::WaitForSecondsRealtime(0.5f);
  if (reload) reload();
}

}  // namespace MapPlay
