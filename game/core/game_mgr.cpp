/*
 * Carries a battle scene's manager through its life and answers questions about teams and time.
 * Awake publishes the instance and clears the last battle's results, Start sets the scene up for
 * the static `mode`, and OnDestroy withdraws the instance. The mode therefore has to be chosen
 * before Start runs. The team lookups share one search over characterAllList, which passes over
 * entries that are gone or have no info.
 */
#include "game/core/game_mgr.h"

#include <limits>

#include "characters/body/player_root_script.h"
#include "characters/cameras/i_follow.h"
#include "characters/combat/player_info.h"
#include "combat/effects/aim_displays.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "foundation/core/kept_fire.h"
#include "foundation/util/extension.h"
#include "game/core/game_mgr_extension_base.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "game/modes/battle_map_statistic.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

// Six after-images of a look show at once at most: one every sixth frame, each for 0.5 s.
constexpr int kKeptAfterImages = 6;

// A friend of GameMgr because `ins_` is private. It restores the declared starting values, so
// `mode` becomes RandomJoinOrCreate here, whereas OnDestroy leaves CreateOrJoinRoom.
struct GameMgrReset {
  static void Run() {
    GameMgr::ins_.reset();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    GameMgr::EntryMode = BattleEntryMode::Illegal;
    GameMgr::CanEnterWatchMode = false;
    GameMgr::LeftPlayerToStartNextGame = 1;
    GameMgr::GameHasStartEvent.Clear();
    GameMgr::BattleLoadingFinishEvent.Clear();
  }
};
RT_STATIC_RESET(GameMgr, { GameMgrReset::Run(); });

RT_TYPE(GameMgr, rt::ScriptBehaviour) {
  t.Field("TerrainBox", &GameMgr::TerrainBox);
  t.Field("TerrainWithoutBox", &GameMgr::TerrainWithoutBox);
  t.Field("Terrain3", &GameMgr::Terrain3);
  t.Field("ShowTime", &GameMgr::ShowTime);
  t.Field("MovePlayerCurve", &GameMgr::MovePlayerCurve);
  t.Field("kingShowText", &GameMgr::kingShowText);
  t.Field("edgebox_gaming", &GameMgr::edgebox_gaming);
}

GameMgr::GameMgr() {
  // Differs from the record's own default of 0 until a level is stored.
  mLoadMapInfo.mapIndex = -1;
  PlayerAvgSeasonT1Score = StaticData::battle_season_t1_score;
}

void GameMgr::GameHasStartForMap(bool value) {
  // Listeners run before the value is stored: one that calls GameHasStartForMap() still gets the
  // old value and has to use the event's argument.
  GameHasStartEvent.Invoke(value);
  _gameHasStartForMap = value;
  if (!value) return;
  // Made now rather than mid-fight: a crowned character's after-images (one every sixth frame,
  // each shown 0.5 s) and the texts the knock-outs' events share.
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p || !p->info) continue;
    // At 60 frames a second, one image every sixth frame makes ten a second; at 0.5 s each, about
    // five overlap, so six are enough.
    if (p->LinesVisible()) PlayerRendererTrailer::WarmAfterImages(p->gameObject(), kKeptAfterImages);
    Base::SharedText(p->info->uuid());
    Base::SharedText(p->info->base_info_name);
    Base::SharedText(p->info->characterName);
  }
}

// Only the elapsed time is clamped. With a maximum of 180, an elapsed -5 gives 180, while an
// elapsed 200 gives -20.
int GameMgr::GetBattleLeftTime() const { return ResultTypeMaxTime - std::max(ResultTypeCurrentTime, 0); }

SceneLevelInfo* GameMgr::topSceneLevelInfo() const { return SceneLevelInfo::GetLatestMapInfo(); }

namespace {

// The first other character of `my`'s team in the battle's list that `accept` takes.
template <class Accept>
PlayerRootScript* FindTeamMember(PlayerRootScript* my, Accept accept) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr || !my || !my->info) return nullptr;
  for (const auto& ref : mgr->characterAllList) {
    PlayerRootScript* other = ref.get();
    // Compares uuids, not pointers, so a second object of the same account is not taken for a
    // team-mate.
    if (!other || !other->info || other->info->uuid() == my->info->uuid()) continue;
    if (my->IsSameTeam(other) && accept(*other)) return other;
  }
  return nullptr;
}

}  // namespace

PlayerRootScript* GameMgr::GetAliveTeamMember(PlayerRootScript* my) {
  // `info` needs no test here, because FindTeamMember passes only characters that have one.
  return FindTeamMember(my, [](const PlayerRootScript& p) { return !p.info->isNotAlive; });
}

PlayerRootScript* GameMgr::GetMyAliveTeamMember() {
  PlayerRootScript* mine = PlayerRootScript::self();
  if (!mine && StaticData::uuid && ins()) {
    for (const auto& ref : ins()->characterAllList)
      if (PlayerRootScript* p = ref.get(); p && p->info && p->info->uuid() == *StaticData::uuid) {
        mine = p;
        break;
      }
  }
  return mine ? GetAliveTeamMember(mine) : nullptr;
}

std::string GameMgr::GetTeamMemberId(PlayerRootScript* my) {
  PlayerRootScript* member = FindTeamMember(my, [](const PlayerRootScript&) { return true; });
  return member ? member->info->uuid() : std::string();
}

void GameMgr::BattleMapStaticDoubleKill() {
  if (mapStatistic) ++mapStatistic->mkill;
}

void GameMgr::BattleMapStaticTrippleKill() {
  if (mapStatistic) ++mapStatistic->mkill;
}

void GameMgr::Awake() {
  // Published first, so that whatever Awake calls can already find the manager.
  ins_ = this;
  // Has to come before any wall is moved, or the scene's own positions would be lost.
  edgebox_gaming.Init();
  // A level's spawned weapons stay listed until it changes: room for a long round taken now.
  mSpawnWeapons.reserve(64);
  // The shared rules (scores, revive time) are read at every knock-out: made with the level, not at
  // the first knock-out mid-fight.
  (void)GameSharingData::ins();
  BlackHoleTime = 0;
  // These values are static and outlive the scene; without the reset, the last battle's rank and
  // results would carry over into this one.
  StaticData::myRank = 0;
  StaticData::t1melee_kill_1 = false;
  StaticData::t1melee_continue_kill_3 = false;
  StaticData::t2v2_team_win = false;
  StaticData::t2v2_team_lost = false;
  StaticData::t2v2_kill_1 = false;
  StaticData::t2v2_continue_kill_3 = false;
  StaticData::t2v2_continue_kill2more_3 = false;
  StaticData::t2v2_team_friend_win = false;
}

namespace {

void SetActive(const rt::Ref<rt::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

// The preloading panel of a mode, or null for modes without one (unknown modes log).
const char* PreloadingPanel(BattleMode mode) {
  // There is no default case, so a compiler can warn about an enumerator left out. Only a value
  // outside the enumeration gets past the switch to the log.
  switch (mode) {
    case BattleMode::RandomJoinOrCreate:
      // Story mode gets no panel even on a parkour map.
      if (GameSelector::map_game_mode == MapGameMode::Parkour &&
          BattleServer::battlemode != BattleServer::BattleGameMode::StoryMode)
        return "UIPanelParkourPreLoading";
      return nullptr;
    case BattleMode::Team2V2:
      return "UIPanelTeam2V2PreLoading";
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
      return "UIPanelTeam1PreLoading";
    case BattleMode::T1PK:
      return "UIPanelMeleePKPreLoading";
    case BattleMode::CreateOrJoinRoom:
    case BattleMode::Guide:
      return nullptr;
  }
  rt::Debug::LogError("unknow mode " + std::to_string(int(mode)));
  return nullptr;
}

}  // namespace

void GameMgr::Start() {
  if (DevConfig::DebugCheckTestCase1()) rt::Debug::Log("---Game Battle Started");
  if (rt::Text* label = kingShowText.get()) {
    label->SetText("");
    label->SetFontSize(36);
  }
  const bool customRoom = mode == BattleMode::CreateOrJoinRoom;
  // A custom room shows Terrain3 and the other modes TerrainBox; TerrainWithoutBox starts hidden
  // in both cases.
  SetActive(Terrain3, customRoom);
  SetActive(TerrainBox, !customRoom);
  SetActive(TerrainWithoutBox, false);
  if (const char* panel = PreloadingPanel(mode)) {
    Base::Events::ins()->FireLua("UI", "Show", {rt::Variant(std::string(panel)), rt::Variant(3)});
    if (DevConfig::DebugCheckTestCase1()) rt::Debug::Log("---Game Battle Started shown");
  }
  ext = gameObject()->GetComponent<GameMgrExtensionBase>();
  if (GameMgrExtensionBase* hook = ext.get()) hook->OnStart(this);
  // The extension's OnStart has already run, so a boss table it set is kept and not loaded again.
  if (mode == BattleMode::Team1 && ConfigLoader::ins() && !_boss_config)
    _boss_config = ConfigLoader::ins()->GetConfig<ConfigBoss>();
  if (mode == BattleMode::Guide) Extension::FetchComponent<GuideMgr>(gameObject());
  EnableWildMileeFollowCamera();
}

void GameMgr::OnDestroy() {
  // A newer manager may have published itself in Awake before this one goes. Its instance, mode
  // and shared rules must then stay, so they are cleared only by the manager that is still
  // published.
  if (ins_.get() == this) {
    GameSharingData::ins()->Clear();
    ins_.reset();
    mode = BattleMode::CreateOrJoinRoom;
    EntryMode = BattleEntryMode::Illegal;
  }
  // From here on the clean-up runs for whichever manager goes, published or not.
  SceneLevelInfo::ClearMapInfos();
  ParkourGameMgr::ClearIns();
  BattleLoadingFinishEvent.Clear();
}
