// The room client's players: the room state of a join and each newcomer, the queue of players
// whose characters wait for the level, and the creation of one character per seat.
#include <string>

#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/ai_player_static_data.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "characters/skins/player_skin_info.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/physics/collider.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/lua_mgr.h"

namespace {

using Params = Base::Events::Params;

void Fire(const char* group, const char* name, Params params = {}) {
  Base::Events::ins()->FireLua(group, name, params);
}

bool ParkourMap() { return GameSelector::map_game_mode == MapGameMode::Parkour; }

bool InLobby() {
  GameMgr* mgr = GameMgr::ins();
  return mgr && mgr->IsInLobby;
}

std::string JsonArray(const std::vector<int32_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

// The preloading panels' line of a player, by battle mode.
void AnnouncePreloading(const PlayerInfo& in, const std::string& skinIds) {
  const int32_t seat = in.id_in_room;
  const std::string uuid = std::to_string(in.luuid());
  Params full{rt::Variant(seat),           rt::Variant(in.base_info_sex),   rt::Variant(in.base_info_head_type),
              rt::Variant(in.characterName), rt::Variant(in.base_info_name), rt::Variant(in.base_info_lv),
              rt::Variant(in.base_achieve),  rt::Variant(int32_t(in.base_info_colorId())), rt::Variant(uuid),
              rt::Variant(skinIds),          rt::Variant(in.t1_score)};
  switch (GameMgr::mode) {
    case BattleMode::Team2V2: Fire("uib", "SyncTeam2V2PreLoadingPlayerInfo", full); break;
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      full.resize(10);
      Fire("uib", "SyncTeam1PreLoadingPlayerInfo", full);
      break;
    case BattleMode::RandomJoinOrCreate:
      if (ParkourMap())
        Fire("uib", "SyncParkourPreLoadingPlayerInfo",
             {rt::Variant(seat), rt::Variant(in.base_info_sex), rt::Variant(in.base_info_head_type),
              rt::Variant(in.characterName), rt::Variant(in.base_info_name), rt::Variant(in.base_info_lv),
              rt::Variant(in.base_achieve), rt::Variant(in.t1_score)});
      break;
    default: break;
  }
}

void EnsureSkinStatus(const std::string& uuid) {
  std::shared_ptr<PlayerSkinStatus>& st = StaticData::OtherUsed[uuid];
  if (!st) st = std::make_shared<PlayerSkinStatus>();
}

}  // namespace

int MultiPlayerMgr::GetAvailableLayer() {
  for (size_t i = 0; i < mLayers.size(); ++i)
    if (!mLayers[i]) {
      mLayers[i] = true;
      return 20 + int(i);
    }
  return 20;
}

void MultiPlayerMgr::ResetLayer(int layer) {
  if (layer >= 20 && layer < 20 + int(mLayers.size())) mLayers[size_t(layer - 20)] = false;
}

bool MultiPlayerMgr::ApplyPlayerCommand(MsgStream& m) {
  GameMgr* mgr = GameMgr::ins();
  switch (m.CustomType()) {
    case CustomMsgType::join_room:
      rt::Debug::LogError("CustomMsgType.join_room");
      SyncSelfPlayerEnterRoom(m);
      // The own profile follows with the room's profiles.
      return true;
    case CustomMsgType::new_player_enter:
      SyncNewPlayerEnterRoom(m);
      if (BattleServer::IsHost() && mgr) mgr->SendGameStatisticsSync();
      if (mgr && GameMgr::mode == BattleMode::CreateOrJoinRoom) {
        mgr->SendJoinOrCreateRoomSettingDone();
        if (mgr->IsInLobby) mgr->JoinOrCreateRoomMemberNumChange();
      }
      return true;
    default: return false;
  }
}

void MultiPlayerMgr::SyncSelfPlayerEnterRoom(MsgStream& msg) {
  LoadMapInfo info;
  info.mapIndex = msg.Int();
  info.kingId = msg.Int();
  info.customsId = msg.Long();
  self_id_in_room = msg.Int();
  const int n = msg.Byte();
  if (n == 0) {
    CreatePlayer(self_id_in_room, true, StaticData::luuid, StaticData::colorId, false, false);
  } else {
    for (int i = 0; i < n; ++i) {
      const int64_t uuid = msg.Long();
      const int seat = msg.Byte();
      const bool createNow = msg.Bool();
      const uint8_t colour = uint8_t(msg.Byte());
      const bool bot = StaticData::GetAIData(seat) != nullptr;
      if (createNow) {
        CreatePlayer(seat, false, uuid, colour, false, bot);
      } else {
        lazyCreatePlayers.push_back({seat, false, uuid, colour, bot});
        rt::Debug::LogError("lazyCreatePlayers");
      }
    }
    lazyCreatePlayers.push_back({self_id_in_room, true, StaticData::luuid, StaticData::colorId, false});
    rt::Debug::LogError("lazyCreatePlayers");
    GameMgr* mgr = GameMgr::ins();
    if (info.mapIndex > 0 && ParkourMap()) {
      UIPopMsg::Show("当前处于观战中");
      if (mgr) {
        mgr->parkour_mode_viewer = true;
        mgr->EnableParkourCameraSlider();
      }
    }
    if (info.mapIndex > 0 && GameMgr::mode == BattleMode::CreateOrJoinRoom && mgr) {
      mgr->WillCheckWhenEnterRoom = true;
    }
  }
  SyncLoadSceneLevel(info, true);
}

void MultiPlayerMgr::SyncNewPlayerEnterRoom(MsgStream& msg) {
  const int seat = msg.Int();
  const int64_t uuid = msg.Long();
  const uint8_t colour = uint8_t(msg.Byte());
  const bool bot = StaticData::GetAIData(seat) != nullptr;
  if (InLobby()) {
    CreatePlayer(seat, false, uuid, colour, false, bot);
  } else {
    lazyCreatePlayers.push_back({seat, false, uuid, colour, bot});
    // Only a join's queueing is an error-level line; a newcomer's is an ordinary one.
    rt::Debug::Log("lazyCreatePlayers");
  }
  // The seat's "entered" notice comes with the room's profiles.
}

void MultiPlayerMgr::LazyAddPlayers() {
  const std::vector<LazyCreatePlayerInfo> queued = std::move(lazyCreatePlayers);
  lazyCreatePlayers.clear();
  for (const LazyCreatePlayerInfo& p : queued) CreatePlayer(p.id, p.isLocal, p.uuid, p.colorId, false, p.isAIRebot);
  GameMgr::RefreshRankList();
}

PlayerRootScript* MultiPlayerMgr::CreatePlayer(int id, bool local, int64_t uuid, uint8_t colorId, bool force_move_to,
                                               bool isAIRebot) {
  GameMgr* mgr = GameMgr::ins();
  if (mgr && mgr->has_run_game_round_over) return nullptr;
  if (ParkourGameMgr* race = ParkourGameMgr::ins(); race && race->has_process_game_result) return nullptr;
  PlayerRootScript* p = MiscLoader::InstantiateCharacter("room client");
  if (!p || !p->info) {
    if (p) rt::Object::Destroy(p->gameObject());
    return nullptr;
  }
  rt::GameObject* go = p->gameObject();
  PlayerInfo* in = p->info.get();

  const int layer = GetAvailableLayer();
  go->SetLayer(layer);
  for (auto* c : go->GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(layer);
  in->layer = layer;

  if (std::shared_ptr<AIPlayerStaticData> bot = StaticData::GetAIData(id)) {
    PlayerRootScript::SetColor(p, bot->base_info_color_id, layer);
    in->id_in_room = id;
    in->SetLuuid(bot->uuid);
    in->SetUuid(std::to_string(bot->uuid));
    in->base_info_name = bot->base_info_name;
    in->base_info_head_type = bot->base_info_head_type;
    in->characterName = bot->characterName;
    in->base_info_sex = bot->base_info_sex;
    in->base_info_lv = bot->base_info_lv;
    in->base_achieve = bot->base_achieve;
    in->team_index = 1;
    in->color_id = bot->base_info_color_id;
    in->t1_score = bot->battle_season_t1_score;
    in->battle_season_score = bot->battle_season_t1_score;
  } else {
    PlayerRootScript::SetColor(p, colorId, layer);
    in->SetLuuid(uuid);
    in->SetUuid(std::to_string(uuid));
    in->id_in_room = id;
  }
  // A bot's record names its player.
  const int64_t who = in->luuid();
  const std::string whoText = std::to_string(who);

  go->SetActive(true);
  if (SyncablePlayer* sync = p->syncPlayer.get()) {
    sync->id = id;
    AddSyncPlayer(sync);
  }
  if (mgr) mgr->AddPlayer(p);
  if (force_move_to && mgr) mgr->ForceSyncPlayerStatus(p);

  if (local) {
    go->SetName(std::string(go->name()) + "Local");
    LocalPlayer = go;
    p->SetHasControl();
    LocalPlayerSync = p->syncPlayer;
    if (ParkourMap() && mgr && mgr->parkour_mode_viewer) {
      mgr->EnableParkourCameraFollowCharacter();
      UIPopMsg::Show("已加入游戏");
      mgr->parkour_mode_viewer = false;
    }
    if (BattleServer::IsNetwork())
      if (BattleServer* server = BattleServer::ins())
        server->Send(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_self_has_create));
    in->characterName = StaticData::battle_name;
    in->base_info_name = StaticData::name;
    in->base_info_head_type = StaticData::head;
    in->team_index = StaticData::head;
    in->base_info_sex = StaticData::sex;
    in->base_info_lv = StaticData::lv;
    in->base_achieve = StaticData::achieve;
    in->t1_score = StaticData::battle_season_t1_score;
    in->color_id = StaticData::colorId;
  }

  if (isAIRebot || uuid < 0) go->AddComponent<SimpleAI2>()->Initialize(p);
  if (GameMgr::mode == BattleMode::CreateOrJoinRoom && InLobby()) in->CanTakeDamage = false;
  if (SyncablePlayer* sync = p->syncPlayer.get()) sync->SetActive(true);
  if (GameMgr::IsTeam2V2()) {
    TeamKeeper* keeper = p->teamHolder.get();
    if (!keeper) p->teamHolder = keeper = go->AddComponent<TeamKeeper>();
    keeper->id = id == 1 || id == 2 ? 1 : 2;
  }

  // Skins and the preloading panels' line.
  if (local) {
    // The own skin parts come with the character's skin loading.
    bool temp = false;
    AnnouncePreloading(*in, JsonArray(StaticData::Get3dSkinIds(temp)));
  } else if (auto cached = _cache_player_info.find(id); cached != _cache_player_info.end()) {
    const CachePlayerInfo& c = cached->second;
    in->base_info_head_type = c.base_info_head_type;
    in->base_info_name = c.base_info_name;
    in->base_info_sex = c.base_info_sex;
    in->base_info_lv = c.base_info_lv;
    in->base_achieve = c.base_achieve;
    in->team_index = c.base_info_head_type;
    in->characterName = c.characterName;
    in->t1_score = c.battle_season_t1_score;
    PlayerRootScript::SetColor(p, c.base_info_color_id, layer);
    in->is_skin_temp = c.is_skin_temp;
    StaticData::SetPlayerSkin(whoText, false);
    EnsureSkinStatus(whoText);
    // The head name comes with the head displays.
    AnnouncePreloading(*in, c.skinIdsJson);
  } else if (LuaMgr* scripts = LuaMgr::ins(); scripts && !SkinHasRequest.contains(who)) {
    EnsureSkinStatus(whoText);
    scripts->CallGetPlayerWearingSkin(whoText, false);
    SkinHasRequest[who] = true;
  }

  rt::Ref<PlayerRootScript>& entry = PlayerList[who];
  if (entry && entry.get() != p) rt::Object::Destroy(entry->gameObject());
  entry = p;
  GameMgr::RefreshRankList();
  if (GameMgr::mode == BattleMode::CreateOrJoinRoom && InLobby() && !local)
    Fire("ui", "GameMgr_PlayerIn", {rt::Variant(whoText)});
  return p;
}
