// The game manager's per-frame work: the disconnect after round over, the round-time display, the
// parkour HUD feed, the camera choice of a level and, on the host, weapon waves and the black-hole
// schedule, plus two audio cues.
#include <algorithm>
#include <limits>
#include <random>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/i_follow.h"
#include "characters/combat/player_info.h"
#include "combat/audio/audio_effect_mgr.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "game/modes/change_to_boss_ticker.h"
#include "game/modes/ui_team2v2_mode.h"
#include "game/modes/wild_melee_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/objects/map_object_boss3.h"
#include "maps/objects/snake_robot_controller.h"
#include "maps/objects/snake_spawn_point.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/datetime.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "ui/widgets/ui_count_down.h"
#include "game/modes/ui_parkour_mode.h"

// The order of the steps matters, since several of them end the frame early: after round over
// nothing else runs, a level change skips the rest, and story play before its start gets no
// further than the camera.
void GameMgr::Update() {
  // 1. Round over: the connection goes 2.5 s of real time later, once; nothing else runs.
  if (has_run_game_round_over) {
    if (rt::Time::realtimeSinceStartup() - time_delay_disconnected >= 2.5f) {
      BattleServer::TryDisconnected(true);
      // With the largest float as start time the difference stays far below 2.5, so the disconnect
      // cannot fire a second time.
      time_delay_disconnected = std::numeric_limits<float>::max();
    }
    return;
  }
  const float dt = rt::Time::deltaTime();
  // 2. Round timer.
  if (_EnableResultTypeCheck) _CheckRstuleTypeTimeUI();
  // 3. Parkour HUD feed.
  if (ParkourModeEnable && GameHasStartForMap()) UpdateParkourHud();
  // 4. A queued level change starts, as a forced one, once no load is protected.
  if (!needLoadMapIndexQueue.empty() && ProtectMapIndex == 0) {
    // A copy is needed, because pop_front destroys the element that front() refers to.
    const LoadMapInfo next = needLoadMapIndexQueue.front();
    needLoadMapIndexQueue.pop_front();
    ChangeSceneLevelForce(next);
    // The rest of the frame would work on the level that is just being replaced.
    return;
  }
  // 5. Camera choice of the level.
  UpdateCameraChoice();
  // 6. Story play waits for the start.
  if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode && !GameHasStartForMap()) return;
  // 7, 8. Weapon waves.
  UpdateWeaponWaves(dt);
  // 9. Snakes.
  UpdateSnakes();
  // 10. Black holes.
  UpdateBlackHoles(dt);
  // 11, 12. Audio cues and the level clock.
  UpdateAudioCues(dt);
}

void GameMgr::UpdateParkourHud() {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  // Runs only after UpdateCameraChoice has set ParkourModeEnable, so the HUD gets its first
  // position in a later frame at the earliest.
  if (!room) return;
  // Offline the first character found becomes the local synced player.
  if (!BattleServer::IsNetwork() && !room->LocalPlayerSync) {
    // Finding the player takes up this frame; the position feed begins with the next one.
    if (auto* first = rt::FindObjectOfType<PlayerRootScript>()) room->LocalPlayerSync = first->syncPlayer;
    return;
  }
  SyncablePlayer* local = room->LocalPlayerSync.get();
  PlayerRootScript* p = local ? local->controller.get() : nullptr;
  UIParkourMode* hud = UIParkourMode::ins();
  if (hud && p && p->hip) hud->SetCharacterPosition(p->hip->transform()->position());
}

// Picks the camera once per HasChangeCamera reset and tries again each frame until the level and
// its map are there. Online it does not wait for the battle start. An ordinary map matches neither
// branch and leaves the camera alone.
void GameMgr::UpdateCameraChoice() {
  if (HasChangeCamera || !(BattleServer::IsNetwork() || GameHasStartForMap())) return;
  SceneLevelInfo* level = topSceneLevelInfo();
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  if (!map) return;
  // Map expansion is tested first, so a map that is both wide and parkour gets the wide camera and
  // no parkour HUD.
  if (map->map_expansion) {
    EnableWildMileeFollowCamera();
    HasChangeCamera = true;
    m_IsWideView = true;
  } else if (map->MapInfoMode == int(MapGameMode::Parkour)) {
    HasChangeCamera = true;
    if (!parkour_mode_viewer)
      EnableParkourCameraFollowCharacter();
    else
      LazyCheckEdgeForParkourCameraSlider();
    // This switches on the HUD feed in Update and keeps black holes off the level.
    ParkourModeEnable = true;
  }
}

// Counts the time since the last wave. With a first delay of 3 and an interval of 8, weapons come
// 3 seconds after the start and then every 8 seconds.
void GameMgr::UpdateWeaponWaves(float dt) {
  spawnWeaponTime += dt;
  ConfigLoader* loader = ConfigLoader::ins();
  if (ConfigGeneral* g = loader ? loader->GetConfig<ConfigGeneral>() : nullptr) {
    float first = g->NormalModeFirstGenWeapon, interval = g->NormalModeSpawnWeaponInterval;
    if (GameSelector::map_game_mode == MapGameMode::Parkour) {
      first = g->ParkourModeFirstGenWeapon;
      interval = g->ParkourModeSpawnWeaponInterval;
    } else if (GameSelector::map_game_mode == MapGameMode::Normal && mode == BattleMode::T1PK) {
      first = g->MeleePKModeFirstGenWeapon;
      interval = g->MeleePKModeSpawnWeaponInterval;
    } else if (GameSelector::map_game_mode == MapGameMode::Normal && mode == BattleMode::T1WildMelee) {
      first = g->WildMeleeModeFirstGenWeapon;
      interval = g->WildMeleeModeSpawnWeaponInterval;
    } else if (GameSelector::map_game_mode == MapGameMode::Normal && mode == BattleMode::Team2V2) {
      first = g->TeamModeFirstGenWeapon;
      interval = g->TeamModeSpawnWeaponInterval;
    }
    bool due = false;
    // The first wave has its own delay; once that has passed, the interval alone decides.
    if (firstHasGenWeapon) {
      due = spawnWeaponTime >= interval;
    } else if (spawnWeaponTime >= first) {
      due = true;
      firstHasGenWeapon = true;
    }
    SceneLevelInfo* level = topSceneLevelInfo();
    if (due && BattleServer::IsHost() && GameHasStartForMap() && level) {
      // Only a host that can spawn resets the timer. On a client it runs on, so a client that
      // becomes host after the interval has passed sends a wave at its next update.
      spawnWeaponTime = 0;
      if (auto indices = level->GetRandomWeaponIndex()) {
        for (size_t i = 0; i < indices->size(); ++i) {
          // The position in the list is the spawn point and the value is the weapon: {0, 5} leaves
          // point 0 empty and puts weapon 5 at point 1.
          if ((*indices)[i] <= 0) continue;
          rt::Vector3 at;
          MultiPlayerMgr* room = MultiPlayerMgr::ins();
          if (room && level->GetWeaponSpawnPoint(int(i), at)) room->RequestSpawnWeapon((*indices)[i], true, at);
        }
      }
    }
  }
  // Until the battle starts the timer is held at zero, so the first delay counts from the start
  // and not from loading.
  if (!GameHasStartForMap()) {
    spawnWeaponTime = 0;
    firstHasGenWeapon = false;
  }
}

void GameMgr::UpdateSnakes() {
  // Only the host asks for snakes, so a point does not get one request from every client.
  if (!BattleServer::IsHost() || !GameHasStartForMap()) return;
  SceneLevelInfo* level = SceneLevelInfo::GetLatestMapInfo();
  if (!level) return;
  for (const auto& ref : level->ThisMapSpawnSnakePoints) {
    SnakeSpawnPoint* point = ref.get();
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    // A point that cannot spawn now is simply asked again in the next frame.
    if (!point || !point->CanSpawn || !room) continue;
    point->WillSpawnSnake();
    room->RequestSpawnSnake(SnakeSpawnType::Normal, point->GetSpawnPosition(), rt::Vector3::forward, 0, 0);
  }
}

void GameMgr::UpdateBlackHoles(float dt) {
  // A boss level keeps its own ending: no black holes while its boss, a boss character or the
  // boss hat is there.
  if (MapObjectBoss3::ins() || BossController || ChangeToBossTicker::ins()) {
    // The schedule starts from zero again once the boss is gone, instead of firing at once with
    // the time saved up.
    BlackHoleTime = 0;
    return;
  }
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  const int m = int(mode);
  const bool scheduled = m == 0 || m == 1 || m == 2 || m == 3 || m == 4 || m == 6;
  if (ParkourModeEnable || IsInLobby || !room || !DevConfig::GameMgrBlackHoleGenerateEnabled || !scheduled) return;
  // The time runs on clients too, so a client that becomes host carries on from where the schedule
  // stands.
  BlackHoleTime += dt;
  if (!BattleServer::IsHost()) return;
  // The position is read when the request is made, so SetBlockHolePosition has to run before the
  // first one.
  auto request = [&](int type) { room->RequestSpawnBlackHole(BlockHolePosition, type); };
  if (mode == BattleMode::T1WildMelee || mode == BattleMode::T1PK) {
    const int left = ResultTypeMaxTime - std::max(ResultTypeCurrentTime, 0);
    const float d = WildMeleeMgr::BlockDurationTime;
    // These modes count back from the end of the round. With a block time of 20, type 1 goes out
    // at 27 seconds left, type 2 at 24 and type 0 at 22. The else chain sends at most one a frame,
    // so after a late start they still come in this order.
    if (d + 7 >= float(left) && !HasGenerateBlackHolePosition) {
      SetBlockHolePosition();
      HasGenerateBlackHolePosition = true;
      request(1);
    } else if (d + 4 >= float(left) && !HasSendBlackHoleEffectLoop) {
      HasSendBlackHoleEffectLoop = true;
      request(2);
    } else if (d + 2 >= float(left) && !HasSendBlackHoleEntry) {
      HasSendBlackHoleEntry = true;
      request(0);
    }
    return;
  }
  const float a = DevConfig::GameMgrBlackHoleGenerateAfterSeconds;
  // The other modes count up. With a = 60, type 1 goes out after 53 seconds, type 2 after 56 and
  // type 0 after 60, when the time starts over. The two flags keep the early requests from
  // repeating every frame.
  if (BlackHoleTime > a - 7 && !HasGenerateBlackHolePosition) {
    SetBlockHolePosition();
    HasGenerateBlackHolePosition = true;
    request(1);
  }
  if (BlackHoleTime > a - 4 && !HasSendBlackHoleEffectLoop) {
    HasSendBlackHoleEffectLoop = true;
    request(2);
  }
  if (BlackHoleTime > a) {
    BlackHoleTime = 0;
    request(0);
  }
}

// Picks a random place in the plane x = 0. Only the host calls it, and the place reaches the
// others inside the spawn request.
void GameMgr::SetBlockHolePosition() {
  const int r = DevConfig::GameMgrBlackHoleGenerateRange;
  const rt::DateTime now = rt::DateTime::Now();
  std::mt19937 a(uint32_t(now.Ticks()));
  // Packs the clock into one number: 13:05:09.250 becomes 130509250.
  const int64_t s = int64_t(now.Hour()) * 10000000 + now.Minute() * 100000 + now.Second() * 1000 + now.Millisecond();
  // Both ends are included, so r = 5 gives -5 to 4. The max keeps the range valid for r = 0, where
  // r - 1 would lie below -r.
  std::uniform_int_distribution<int> range(-r, std::max(-r, r - 1));
  const int b = range(a);
  // The second generator is seeded from the clock plus the first draw; y is then the second draw
  // of the first generator.
  std::mt19937 second(uint32_t(s + b));
  const int y = range(a);
  const int z = range(second);
  BlockHolePosition = rt::Vector3(0, float(y), float(z));
}

int GameMgr::AliveCount() const {
  int n = 0;
  // Being in the list is not enough: characters without player info or already marked as not alive
  // are not counted.
  for (const auto& ref : characterWhoIsNotDeath)
    if (PlayerRootScript* p = ref.get(); p && p->info && !p->info->isNotAlive) ++n;
  return n;
}

void GameMgr::UpdateAudioCues(float dt) {
  AudioEffectMgr* audio = AudioEffectMgr::ins();
  const bool normalMap = GameSelector::map_game_mode == MapGameMode::Normal;
  if (normalMap && audio && leftTwoAudioTimer > 0) {
    leftTwoAudioTimer -= dt;
    // The count is taken when the delay ends, so the cue is dropped if another player has fallen
    // meanwhile. Below zero the timer stops and the cue does not repeat.
    if (leftTwoAudioTimer <= 0 && AliveCount() == 2) audio->PostAudioEvent(AudioEvents::leftTow);
  }
  const float before = gameLevelTime;
  gameLevelTime += dt;
  // Comparing the time before and after the step catches the one frame that crosses 20 seconds,
  // say from 19.99 to 20.01, so the cue plays once.
  if (normalMap && !IsInLobby && audio && before < 20 && gameLevelTime >= 20) {
    const int alive = AliveCount();
    if (alive == 3)
      audio->PostAudioEvent(AudioEvents::roundTime3);
    else if (alive == 4)
      audio->PostAudioEvent(AudioEvents::roundTime4);
  }
}

// Shows the time left, as the ordinary display or, near the end, as the large countdown. It works
// from the values last stored by SyncGameSyncTime and does not count by itself.
void GameMgr::_CheckRstuleTypeTimeUI() {
  if (IsInLobby || ResultTypeMaxTime <= 0) return;
  if (mode == BattleMode::CreateOrJoinRoom) {
    auto rules = GameSharingData::ins()->_GamingNormalSettings;
    if (rules && rules->OverCondition == 2) return;
  }
  // The display is refreshed on every 31st call that gets this far, not every frame.
  if (++_TickCountForCheckResultTypeTime <= 30) return;
  _TickCountForCheckResultTypeTime = 0;
  const int elapsed = ResultTypeCurrentTime;
  // A negative elapsed time counts as 0, so with a total of 120 a value of -3 still leaves 120.
  const int left = ResultTypeMaxTime - std::max(elapsed, 0);
  WildMeleeMgr::SyncGameTime(elapsed, left);
  if (mode == BattleMode::T1WildMelee) return;
  const auto& bus = Base::Events::ins();
  UITeam2V2Mode* team = mode == BattleMode::Team2V2 ? UITeam2V2Mode::ins() : nullptr;
  if (left <= 10) {
    // The countdown already stands, so only its number changes; creating it and hiding the
    // ordinary display happen on the first pass at 10 or below.
    if (CountDownTimer* timer = result_count_down_Timer.get()) {
      timer->SetLeftTime(left);
      return;
    }
    CreateResultCountDown(left);
    if (mode != BattleMode::Team2V2) bus->FireLua("uib", "SetGameResultTypeTimeVisible", {rt::Variant(false)});
    if (team) team->SetTimerVisible(false);
    return;
  }
  if (CountDownTimer* timer = result_count_down_Timer.get()) {
    // The gap between 10 and 15 keeps the two displays from flickering: a countdown that exists
    // stays up to 14 seconds left and goes only at 15 or more, for instance after the total time
    // has grown.
    if (left < 15) {
      timer->SetLeftTime(left);
      return;
    }
    rt::Object::Destroy(timer->gameObject());
    // The cleared reference lets CreateResultCountDown build a new timer when the time runs low
    // again.
    result_count_down_Timer.reset();
    if (mode != BattleMode::Team2V2) bus->FireLua("uib", "SetGameResultTypeTimeVisible", {rt::Variant(true)});
    if (team) team->SetTimerVisible(true);
  }
  if (team) team->SyncTime(elapsed, left);
  if (mode == BattleMode::Team2V2 || mode == BattleMode::T1WildMelee || mode == BattleMode::T1PK) return;
  bus->FireLua("uib", "SyncGameResultTypeTime", {rt::Variant(elapsed), rt::Variant(left)});
}
