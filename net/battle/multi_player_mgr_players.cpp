// The room client's players: the room state of a join and each newcomer, the queue of players
// whose characters wait for the level, and the creation of one character per seat.
#include <algorithm>
#include <string>

#include "account/bridge/head_displays.h"
#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "foundation/config/ai_player_static_data.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "foundation/config/player_skin_info.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/wild_melee_mgr.h"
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

// Without a game manager the answer is no, and SyncNewPlayerEnterRoom then queues a newcomer
// rather than creating it.
bool InLobby() {
  GameMgr* mgr = GameMgr::ins();
  return mgr && mgr->IsInLobby;
}

// An empty list gives "[]"; the ids 3 and 7 give "[3,7]", with the comma placed before each id but
// the first.
std::string JsonArray(const std::vector<int32_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

// A player's line for the preloading panels, by battle mode.
struct PreloadingLine {
  int32_t seat = 0, sex = 0, head = 0, lv = 0, score = 0;
  std::string battleName, name, achieve, uuid, skinIds;
  uint8_t colour = 0;
};

// The values are told apart by position alone, so their order has to match what the panels expect.
// 2v2 gets all eleven; the parkour form has a shorter list of its own, without colour, uuid and
// skins. The remaining modes, and a random room on a normal map, send nothing.
void Announce(const PreloadingLine& l) {
  Params full{rt::Variant(l.seat), rt::Variant(l.sex),     rt::Variant(l.head),    rt::Variant(l.battleName),
              rt::Variant(l.name), rt::Variant(l.lv),      rt::Variant(l.achieve), rt::Variant(int32_t(l.colour)),
              rt::Variant(l.uuid), rt::Variant(l.skinIds), rt::Variant(l.score)};
  switch (GameMgr::mode) {
    case BattleMode::Team2V2:
      Fire("uib", "SyncTeam2V2PreLoadingPlayerInfo", full);
      break;
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      // Cuts the last value, the score, which this event does not carry. A value added to the list
      // has to go behind the tenth or this cut will drop the wrong one.
      full.resize(10);
      Fire("uib", "SyncTeam1PreLoadingPlayerInfo", full);
      break;
    case BattleMode::RandomJoinOrCreate:
      if (ParkourMap())
        Fire("uib", "SyncParkourPreLoadingPlayerInfo",
             {rt::Variant(l.seat), rt::Variant(l.sex), rt::Variant(l.head), rt::Variant(l.battleName),
              rt::Variant(l.name), rt::Variant(l.lv), rt::Variant(l.achieve), rt::Variant(l.score)});
      break;
    default:
      break;
  }
}

// The braces fill PreloadingLine in the order of its declaration: seat, sex, head, level, score,
// then the texts. Five of them are plain integers, so reordering the fields there would swap
// values here without a compile error.
void AnnouncePreloading(const PlayerInfo& in, const std::string& skinIds) {
  Announce({in.id_in_room, in.base_info_sex, in.base_info_head_type, in.base_info_lv, in.t1_score, in.characterName,
            in.base_info_name, in.base_achieve, std::to_string(in.luuid()), skinIds, in.base_info_colorId()});
}

void AnnouncePreloading(const MultiPlayerMgr::CachePlayerInfo& c) {
  Announce({c.id_in_room, c.base_info_sex, c.base_info_head_type, c.base_info_lv, c.battle_season_t1_score,
            c.characterName, c.base_info_name, c.base_achieve, std::to_string(c.uuid), c.skinIdsJson,
            c.base_info_color_id});
}

void EnsureSkinStatus(const std::string& uuid) {
  // The lookup creates an empty entry for a new uuid, which the next line fills. A status that
  // exists is kept, and with it its m_HasSyncServer mark.
  std::shared_ptr<PlayerSkinStatus>& st = StaticData::OtherUsed[uuid];
  if (!st) st = std::make_shared<PlayerSkinStatus>();
}

void ShowHeadName(PlayerRootScript* p) {
  if (::HeadIcon* icon = p ? p->HeadIcon.get() : nullptr) icon->ShowName();
}

}  // namespace

// Takes the first free slot: with slots 0 and 1 in use, slot 2 is marked and layer 22 returned.
// When no slot is free the answer is layer 20, and nothing new is marked.
int MultiPlayerMgr::GetAvailableLayer() {
  for (size_t i = 0; i < mLayers.size(); ++i)
    if (!mLayers[i]) {
      mLayers[i] = true;
      return 20 + int(i);
    }
  return 20;
}

void MultiPlayerMgr::ResetLayer(int layer) {
  // Layers outside the pool are ignored. Layer 22 frees slot 2, the reverse of GetAvailableLayer.
  if (layer >= 20 && layer < 20 + int(mLayers.size())) mLayers[size_t(layer - 20)] = false;
}

int MultiPlayerMgr::GetLazyCreatePlayerNumByTeamId(int team) const {
  (void)team;
  if (!GameMgr::IsTeam2V2()) return 0;
  return int(std::count_if(lazyCreatePlayers.begin(), lazyCreatePlayers.end(),
                           [](const LazyCreatePlayerInfo& p) { return p.id >= 1 && p.id <= 4; }));
}

namespace {

rt::Routine EscapeCheck(float seconds) {
  // Waits in real time, so a changed time scale does not stretch the delay. Both managers are
  // looked up only afterwards, because they may have gone in the meantime.
  co_await rt::WaitForSecondsRealtime(seconds);
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  GameMgr* mgr = GameMgr::ins();
  if (!room || !mgr) co_return;
  SyncablePlayer* self = room->LocalPlayerSync.get();
  PlayerRootScript* own = self ? self->controller.get() : nullptr;
  if (TeamKeeper* keeper = own ? own->teamHolder.get() : nullptr) {
    const int opponents = keeper->id == 1 ? 2 : 1;
    int present = 0;
    for (const auto& ref : mgr->characterAllList)
      if (PlayerRootScript* p = ref.get())
        if (const TeamKeeper* k = p->teamHolder.get(); k && k->id == opponents) ++present;
    // A full opposing team is two players, less those present, those still queued and those
    // already counted as having left. With one present and nobody queued or gone, 2 - 1 - 0 - 0 =
    // 1 reports a single escape; with none present it is 2 and the whole team is reported.
    const int missing =
        2 - present - room->GetLazyCreatePlayerNumByTeamId(opponents) - room->GetTeamLeavePlayer(opponents);
    if (missing == 1)
      Fire("uib", "PlayerEscape2v2");
    else if (missing >= 2)
      Fire("uib", "PlayerEscapeAll2v2");
  }
  // Runs even when the local player has no character or team yet, unlike the count above.
  mgr->CheckLeftOneTeam();
}

}  // namespace

void MultiPlayerMgr::CheckEscapeInTeam2V2(float seconds) { StartRoutine(EscapeCheck(seconds)); }

bool MultiPlayerMgr::ApplyPlayerCommand(MsgStream& m) {
  GameMgr* mgr = GameMgr::ins();
  switch (m.CustomType()) {
    case CustomMsgType::join_room:
      rt::Debug::LogError("CustomMsgType.join_room");
      // Has to come before SendPlayerInfo, which sends nothing until self_id_in_room holds the
      // seat read here.
      SyncSelfPlayerEnterRoom(m);
      SendPlayerInfo();
      return true;
    case CustomMsgType::new_player_enter:
      SyncNewPlayerEnterRoom(m);
      // Only the host sends the statistics, so the room gets one set rather than one from each
      // client.
      if (BattleServer::IsHost() && mgr) mgr->SendGameStatisticsSync();
      // The newcomer has none of the profiles sent before it came: each client sends its own again.
      SendPlayerInfo();
      if (mgr && GameMgr::mode == BattleMode::CreateOrJoinRoom) {
        mgr->SendJoinOrCreateRoomSettingDone();
        if (mgr->IsInLobby) mgr->JoinOrCreateRoomMemberNumChange();
      }
      return true;
    default:
      return false;
  }
}

// The message holds the level, the own seat and then the players already in the room. With nobody
// else there the own character is created at once. Otherwise it joins the queue, and others are
// created or queued as their flag says.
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
      // A seat with an AI record is a bot; the message itself does not say so.
      const bool bot = StaticData::GetAIData(seat) != nullptr;
      if (createNow) {
        CreatePlayer(seat, false, uuid, colour, false, bot);
      } else {
        lazyCreatePlayers.push_back({seat, false, uuid, colour, bot});
        rt::Debug::LogError("lazyCreatePlayers");
      }
    }
    // The local player is queued behind the others. If the room is in the lobby, the
    // SyncLoadSceneLevel call below empties the queue straight away; with a level running, the
    // player waits for a later LazyAddPlayers.
    lazyCreatePlayers.push_back({self_id_in_room, true, StaticData::luuid, StaticData::colorId, false});
    rt::Debug::LogError("lazyCreatePlayers");
    GameMgr* mgr = GameMgr::ins();
    if (info.mapIndex > 0 && ParkourMap()) {
      UIPopMsg::Show("当前处于观战中");
      if (mgr) {
        // Stays set until CreatePlayer makes the local character, which ends the viewing and moves
        // the camera to it.
        mgr->parkour_mode_viewer = true;
        mgr->EnableParkourCameraSlider();
      }
    }
    if (info.mapIndex > 0 && GameMgr::mode == BattleMode::CreateOrJoinRoom && mgr) {
      mgr->WillCheckWhenEnterRoom = true;
    }
  }
  // Has to come last: its lobby path creates the players queued above, and its level path relies
  // on the own seat and the queue being settled.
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
  // Only arms the "entered" notice. It goes out later from ApplyProfile, once a profile has
  // brought a name to show.
  AddToBroadCastEnterRoomDict(seat);
}

void MultiPlayerMgr::LazyAddPlayers() {
  // The queue is moved out and emptied before the first creation, so the loop walks a list of its
  // own, whatever happens to the member meanwhile.
  const std::vector<LazyCreatePlayerInfo> queued = std::move(lazyCreatePlayers);
  lazyCreatePlayers.clear();
  for (const LazyCreatePlayerInfo& p : queued) CreatePlayer(p.id, p.isLocal, p.uuid, p.colorId, false, p.isAIRebot);
  SyncKingIds();
}

// Builds the character in a fixed order: layer, identity, registration with the room and the game,
// the local player's extras, then profile and skins. Returns null, with nothing registered, when
// the round or race has already been settled or the character has no info record.
PlayerRootScript* MultiPlayerMgr::CreatePlayer(int id, bool local, int64_t uuid, uint8_t colorId, bool force_move_to,
                                               bool isAIRebot) {
  GameMgr* mgr = GameMgr::ins();
  if (mgr && mgr->has_run_game_round_over) return nullptr;
  if (ParkourGameMgr* race = ParkourGameMgr::ins(); race && race->_has_process_game_result) return nullptr;
  PlayerRootScript* p = MiscLoader::InstantiateCharacter("room client");
  if (!p || !p->info) {
    // A character without its info record could not be identified or found again, so it is
    // destroyed here.
    if (p) rt::Object::Destroy(p->gameObject());
    return nullptr;
  }
  rt::GameObject* go = p->gameObject();
  PlayerInfo* in = p->info.get();

  const int layer = GetAvailableLayer();
  // The colliders' own objects get the same layer as the root, and info keeps the number.
  // RemovePlayer later hands the layer back to the pool.
  go->SetLayer(layer);
  for (auto* c : go->GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(layer);
  in->layer = layer;

  // The record is found by seat and wins over the arguments: its uuid and colour are used in place
  // of those passed in.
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
    // Only the identity is known at this point; name, head and level come from StaticData, a kept
    // profile or a later message.
    in->SetLuuid(uuid);
    in->SetUuid(std::to_string(uuid));
    in->id_in_room = id;
  }
  // A bot's record names its player.
  const int64_t who = in->luuid();
  const std::string whoText = std::to_string(who);

  go->SetActive(true);
  if (SyncablePlayer* sync = p->syncPlayer.get()) {
    // The seat is set before the object is registered, because GetSyncPlayer later looks
    // characters up by seat.
    sync->id = id;
    AddSyncPlayer(sync);
  }
  if (mgr) mgr->AddPlayer(p);
  if (force_move_to && mgr) mgr->ForceSyncPlayerStatus(p);

  if (local) {
    go->SetName(std::string(go->name()) + "Local");
    LocalPlayer = go;
    p->SetHasControl();
    if (PlayerHealth* health = p->health.get()) health->WarmRedAlert();
    LocalPlayerSync = p->syncPlayer;
    // Ends the viewing that SyncSelfPlayerEnterRoom began: the camera follows the new character
    // and the flag is cleared, so the message appears once.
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
    // team_index takes the head value, as it does in the kept-profile branch below and in
    // ApplyProfile; the three have to stay alike.
    in->team_index = StaticData::head;
    in->base_info_sex = StaticData::sex;
    in->base_info_lv = StaticData::lv;
    in->base_achieve = StaticData::achieve;
    in->t1_score = StaticData::battle_season_t1_score;
    in->color_id = StaticData::colorId;
  }

  // A negative uuid is enough to get the AI, even when the caller did not mark the player as a
  // bot.
  if (isAIRebot || uuid < 0) go->AddComponent<SimpleAI2>()->Initialize(p);
  // Nobody can be hurt while a custom room waits in its lobby.
  if (GameMgr::mode == BattleMode::CreateOrJoinRoom && InLobby()) in->CanTakeDamage = false;
  if (SyncablePlayer* sync = p->syncPlayer.get()) sync->SetActive(true);
  if (GameMgr::IsTeam2V2()) {
    TeamKeeper* keeper = p->teamHolder.get();
    if (!keeper) p->teamHolder = keeper = go->AddComponent<TeamKeeper>();
    // Seats 1 and 2 are team 1, the others team 2. EscapeCheck finds the opponents by this id.
    keeper->id = id == 1 || id == 2 ? 1 : 2;
  }

  // Skins and the preloading panels' line.
  if (local) {
    // The own skin parts come with the character's skin loading.
    bool temp = false;
    AnnouncePreloading(*in, JsonArray(StaticData::Get3dSkinIds(temp)));
  } else if (auto cached = _cache_player_info.find(id); cached != _cache_player_info.end()) {
    // The seat's profile came before its character and was kept by ApplyProfile. It is applied
    // now, over whatever the identity step set, and stays in the map, where BroadcastLeaveRoom can
    // still find the name.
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
    ShowHeadName(p);
    AnnouncePreloading(*in, c.skinIdsJson);
  } else if (LuaMgr* scripts = LuaMgr::ins(); scripts && !SkinHasRequest.contains(who)) {
    // No profile has come yet, so the scripts are asked for the worn skins. SkinHasRequest is
    // marked so that creating the same player again does not ask twice.
    EnsureSkinStatus(whoText);
    scripts->CallGetPlayerWearingSkin(whoText, false);
    SkinHasRequest[who] = true;
  }

  // There is one character per player id: when the same player is created again, the earlier
  // character is destroyed and the new one takes its entry.
  rt::Ref<PlayerRootScript>& entry = PlayerList[who];
  if (entry && entry.get() != p) rt::Object::Destroy(entry->gameObject());
  entry = p;
  // Called after the entry is stored, so the new character is already in PlayerList when the kings
  // are worked out.
  SyncKingIds();
  if (GameMgr::mode == BattleMode::CreateOrJoinRoom && InLobby() && !local)
    Fire("ui", "GameMgr_PlayerIn", {rt::Variant(whoText)});
  return p;
}

// The player may still be queued, may have a character, or may be unknown here; the last case
// changes nothing. After the round is over the characters are left standing.
void MultiPlayerMgr::RemovePlayer(int seat) {
  GameMgr* mgr = GameMgr::ins();
  if (mgr && mgr->has_run_game_round_over) return;
  // Without this the next LazyAddPlayers would create a character for a player who has gone.
  auto queued = std::find_if(lazyCreatePlayers.begin(), lazyCreatePlayers.end(),
                             [seat](const LazyCreatePlayerInfo& p) { return p.id == seat; });
  if (queued != lazyCreatePlayers.end()) lazyCreatePlayers.erase(queued);
  SyncablePlayer* sync = GetSyncPlayer(seat);
  if (!sync) return;
  RemoveSyncPlayer(sync);
  PlayerRootScript* p = sync->controller.get();
  // Counted while the character still exists, because the count reads its name and team.
  if (GameMgr::IsTeam2V2() && p) AddUpTeamLeavePlayer(p);
  rt::GameObject* go = sync->gameObject();
  // Returns the layer to the pool, so that the next CreatePlayer can take it.
  ResetLayer(go->layer());
  if (p && p->info) {
    const int64_t uuid = p->info->luuid();
    if (auto entry = PlayerList.find(uuid); entry != PlayerList.end()) {
      StaticData::RemoveOtherPlayerSkinInfo(std::to_string(uuid));
      PlayerList.erase(entry);
    }
  }
  // Comes after the steps that read the seat, layer, team and uuid from this character. The king
  // and room displays are refreshed only after that.
  rt::Object::Destroy(go);
  SyncKingIds();
  WildMeleeMgr::SyncRoomInfo();
}

void MultiPlayerMgr::AddUpTeamLeavePlayer(PlayerRootScript* p) {
  // A player whose name never arrived is not counted, nor is one without a team. The number is
  // what EscapeCheck subtracts, so a departure counted here is not reported as an escape again.
  if (!p || !p->info || p->info->base_info_name.empty()) return;
  const TeamKeeper* keeper = p->teamHolder.get();
  if (keeper && keeper->id != 0) ++mTeamLeaveNum[keeper->id];
}

int MultiPlayerMgr::GetTeamLeavePlayer(int team) const {
  // Uses find rather than the index operator, so asking about a team nobody has left gives 0 and
  // adds no entry.
  auto it = mTeamLeaveNum.find(team);
  return it == mTeamLeaveNum.end() ? 0 : it->second;
}

// Takes the name from the seat's character, or else from the kept profile. A profile applied
// directly to a character is not kept, so this has to run before RemovePlayer takes the character
// away.
void MultiPlayerMgr::BroadcastLeaveRoom(int seat) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr || mgr->has_run_game_round_over) return;
  const BattleMode mode = GameMgr::mode;
  auto unsupported = [mode] { rt::Debug::LogError(std::string("unsuport mode=") + BattleModeName(mode)); };
  SyncablePlayer* sync = GetSyncPlayer(seat);
  PlayerRootScript* p = sync ? sync->controller.get() : nullptr;
  if (p && p->info) {
    switch (mode) {
      case BattleMode::Guide:
        unsupported();
        return;
      default:
        Fire("uib", "PlayerLeaveRoom", {rt::Variant(p->info->base_info_name)});
        return;
    }
  }
  // On a parkour map a player without a character leaves without a notice.
  if (ParkourMap()) return;
  auto cached = _cache_player_info.find(seat);
  if (cached == _cache_player_info.end()) return;
  switch (mode) {
    case BattleMode::CreateOrJoinRoom:
      // Custom rooms show the base name of a player without a character; the default case below
      // shows the character name.
      Fire("uib", "PlayerLeaveRoom", {rt::Variant(cached->second.base_info_name)});
      return;
    case BattleMode::Guide:
      unsupported();
      return;
    default:
      Fire("uib", "PlayerLeaveRoom", {rt::Variant(cached->second.characterName)});
      return;
  }
}

// Marks the seat so that its next profile announces it. 2v2 has no such notice, and on a parkour
// map a newcomer during a level is not announced.
void MultiPlayerMgr::AddToBroadCastEnterRoomDict(int seat) {
  if (GameMgr::mode == BattleMode::Team2V2) return;
  if (GameMgr* mgr = GameMgr::ins(); mgr && !mgr->IsInLobby && ParkourMap()) return;
  mBroadCastEnterRoomDict[seat] = true;
}

void MultiPlayerMgr::CheckNeedBroadCastEnterRoom(int seat) {
  auto armed = mBroadCastEnterRoomDict.find(seat);
  if (armed == mBroadCastEnterRoomDict.end() || !armed->second) return;
  // Cleared before the checks that follow, so one arming gives at most one notice, even when the
  // mode is refused or no name is found.
  armed->second = false;
  const BattleMode mode = GameMgr::mode;
  if (mode == BattleMode::Team2V2 || mode == BattleMode::Guide) {
    rt::Debug::LogError(std::string("unsuport mode=") + BattleModeName(mode));
    return;
  }
  SyncablePlayer* sync = GetSyncPlayer(seat);
  PlayerRootScript* p = sync ? sync->controller.get() : nullptr;
  if (p && p->info) {
    Fire("uib", "PlayerEnterRoom", {rt::Variant(p->info->base_info_name)});
    return;
  }
  if (auto cached = _cache_player_info.find(seat); cached != _cache_player_info.end())
    Fire("uib", "PlayerEnterRoom", {rt::Variant(cached->second.base_info_name)});
}

namespace {

// One player's profile as a message or a bot record gives it.
struct Profile {
  int64_t uuid = 0;
  int32_t seat = 0;
  int32_t head = 0;
  std::string name, battleName;
  int32_t sex = 0, lv = 0;
  std::string achieve;
  int32_t season = 0;
  uint8_t colour = 0;
  bool temp = false;
  std::string skinIds;
};

// The seat's character, when it has an info record.
PlayerRootScript* CharacterOfSeat(const MultiPlayerMgr& room, int seat) {
  SyncablePlayer* sync = room.GetSyncPlayer(seat);
  PlayerRootScript* p = sync ? sync->controller.get() : nullptr;
  return p && p->info ? p : nullptr;
}

// A profile to the seat's character, or kept for the seat until the character exists; then the
// preloading panels hear it and the seat's "entered" notice is due. `cachedSkinsTemp`: the skins
// of a kept profile are applied as temporary ones (a bot's). Nothing when the seat's character
// holds another seat.
void ApplyProfile(MultiPlayerMgr& room, const Profile& f, bool cachedSkinsTemp) {
  const std::string uuidText = std::to_string(f.uuid);
  PlayerRootScript* p = CharacterOfSeat(room, f.seat);
  if (!p) {
    MultiPlayerMgr::CachePlayerInfo c;
    c.uuid = f.uuid;
    c.id_in_room = f.seat;
    c.base_info_head_type = f.head;
    c.base_info_name = f.name;
    c.characterName = f.battleName;
    c.base_info_sex = f.sex;
    c.base_info_lv = f.lv;
    c.base_achieve = f.achieve;
    // The score is held between 0 and 50000: 60000 is kept as 50000 and -5 as 0. Both fields get
    // the same value.
    c.battle_season_t1_score = c.bs_t1_score = std::clamp(f.season, 0, 50000);
    c.base_info_color_id = f.colour;
    c.is_skin_temp = f.temp;
    c.skinIdsJson = f.skinIds;
    StaticData::SetPlayerSkin(uuidText, cachedSkinsTemp);
    EnsureSkinStatus(uuidText);
    // Has to come before the record is moved into the map, since the move takes its texts away.
    AnnouncePreloading(c);
    room._cache_player_info[f.seat] = std::move(c);
    // Comes after the record is stored, because the notice reads the name from that map when the
    // seat has no character.
    room.CheckNeedBroadCastEnterRoom(f.seat);
    return;
  }
  PlayerInfo* in = p->info.get();
  if (in->id_in_room != f.seat) return;
  in->base_info_head_type = f.head;
  in->base_info_name = f.name;
  in->characterName = f.battleName;
  in->base_info_sex = f.sex;
  in->base_info_lv = f.lv;
  in->base_achieve = f.achieve;
  in->team_index = f.head;
  // The upper limit for a live character is 300000, so a score of 60000 stays whole here.
  in->t1_score = std::clamp(f.season, 0, 300000);
  // The colour setter is not used: the role's abilities stay.
  in->color_id = f.colour;
  in->is_skin_temp = f.temp;
  StaticData::SetPlayerSkin(uuidText, false);
  EnsureSkinStatus(uuidText);
  ShowHeadName(p);
  MultiPlayerMgr::SyncKingIds();
  WildMeleeMgr::SyncRoomInfo();
  const auto status = StaticData::OtherUsed.find(uuidText);
  // Decides whether to ask the scripts for skins. A repeated profile with temp false is stopped by
  // SkinHasRequest. One with temp true asks again and sets m_HasSyncServer, which then stops
  // further requests. A uuid of 0 or less does not ask.
  const bool synced = status != StaticData::OtherUsed.end() && status->second && status->second->m_HasSyncServer;
  if (LuaMgr* scripts = LuaMgr::ins();
      f.uuid > 0 && scripts && (!MultiPlayerMgr::SkinHasRequest.contains(f.uuid) || f.temp) && !synced) {
    MultiPlayerMgr::SkinHasRequest[f.uuid] = true;
    scripts->CallGetPlayerWearingSkin(uuidText, f.temp);
    if (status != StaticData::OtherUsed.end() && status->second) status->second->m_HasSyncServer = f.temp;
  }
  // The braces follow PreloadingLine's field order. The score is the limited one from the info
  // record, not the raw season value.
  Announce({f.seat, f.sex, f.head, f.lv, in->t1_score, f.battleName, f.name, f.achieve, uuidText, f.skinIds, f.colour});
  room.CheckNeedBroadCastEnterRoom(f.seat);
}

}  // namespace

// Reads the fields in exactly the order SendPlayerInfo writes them; a field added to one has to be
// added at the same place in the other.
void MultiPlayerMgr::SyncPlayerInfo(MsgStream& msg) {
  Profile f;
  f.uuid = msg.Long();
  f.seat = msg.Byte();
  // Ids below 1 are dropped before the skin records are touched. Bots come in through
  // SyncAIPlayerInfo, which has no such check.
  if (f.uuid < 1) return;
  const std::string uuidText = std::to_string(f.uuid);
  f.head = msg.Int();
  f.name = msg.String();
  f.battleName = msg.String();
  f.sex = msg.Byte();
  f.lv = msg.Int();
  f.achieve = msg.String();
  // ApplyProfile makes the same test, but only after the loop below would have written the skin
  // parts, so it is made here first.
  if (PlayerRootScript* p = CharacterOfSeat(*this, f.seat); p && p->info->id_in_room != f.seat) return;
  const int16_t joints = msg.Short();
  // The worn skins by part, kept for the player as they arrive.
  const int n = msg.Byte();
  StaticData::CreateNewPlayerSKinInfo(uuidText);
  for (int i = 0; i < n; ++i) {
    const int32_t part = msg.Int();
    // Zero characters at the end of the text are cut off, so that only the id itself is stored.
    std::string id = msg.String();
    while (!id.empty() && id.back() == '\0') id.pop_back();
    StaticData::SetPlayerSkinInfoPart(uuidText, part, id);
  }
  f.season = msg.Int();
  f.colour = msg.Byte();
  f.temp = msg.Bool();
  std::vector<int32_t> ids(msg.Byte());
  for (int32_t& id : ids) id = msg.Int();
  // Turned into text because the panels and the kept profile carry the skins as one string.
  f.skinIds = JsonArray(ids);
  StaticData::SetPlayerJointVisibleVue(uuidText, joints);
  ApplyProfile(*this, f, false);
}

void MultiPlayerMgr::SyncAIPlayerInfo(const AIPlayerStaticData& bot) {
  Profile f;
  f.uuid = bot.uuid;
  f.seat = bot.id_in_room;
  f.head = bot.base_info_head_type;
  f.name = bot.base_info_name;
  f.battleName = bot.characterName;
  f.sex = bot.base_info_sex;
  f.lv = bot.base_info_lv;
  f.achieve = bot.base_achieve;
  f.season = bot.battle_season_t1_score;
  f.colour = bot.base_info_color_id;
  f.temp = bot.is_skin_temp;
  f.skinIds = bot.skinIdsJson;
  // The true makes a bot's skins temporary while its profile waits for a character; once the
  // character exists, ApplyProfile passes false instead.
  ApplyProfile(*this, f, true);
}

// Bot profiles are already on hand, so they take the same path as received ones at once. Those
// whose seat has no character yet are kept until CreatePlayer picks them up.
void MultiPlayerMgr::Start() {
  // A copy: announcing may not change the records, but the loop must not depend on it.
  const StaticData::AIPlayerMap bots = StaticData::AIPlayerDict;
  for (const auto& [seat, bot] : bots)
    if (bot) SyncAIPlayerInfo(*bot);
}

void MultiPlayerMgr::SendPlayerInfo() {
  // Receivers file a profile by its seat, so nothing is sent before there is one above 0.
  if (self_id_in_room <= 0) return;
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  auto msg = MsgStream::Create(MsgType::GAME_PLAYER_INFO, CustomMsgType::none);
  msg->WriteInt64(StaticData::luuid).WriteByte(uint8_t(self_id_in_room)).WriteInt32(StaticData::head);
  msg->Write(StaticData::name).Write(StaticData::battle_name).WriteByte(uint8_t(StaticData::sex));
  msg->WriteInt32(StaticData::lv).Write(StaticData::achieve).WriteInt16(StaticData::JointRenderVisibleVue);
  const SkinIdLists& skins = StaticData::GetSelfSkins();
  // The count goes ahead of the list, so the worn ids are counted first, with the same test as the
  // writing loop. Part 1 with "12" and an empty id and part 3 with "7" give 2, followed by (1,
  // "12") and (3, "7"). If the two tests differed, the receiver would read the rest out of step.
  int worn = 0;
  for (int part = 1; part <= 20; ++part)
    if (const auto& ids = skins[size_t(part)])
      for (const std::string& id : *ids) worn += !id.empty();
  msg->WriteByte(uint8_t(worn));
  for (int part = 1; part <= 20; ++part)
    if (const auto& ids = skins[size_t(part)])
      for (const std::string& id : *ids)
        if (!id.empty()) msg->WriteInt32(part).Write(id);
  msg->WriteInt32(StaticData::battle_season_t1_score).WriteByte(StaticData::colorId);
  bool temp = false;
  // This call also fills in temp, so it has to come before temp is written.
  const std::vector<int32_t>& ids3d = StaticData::Get3dSkinIds(temp);
  msg->WriteBool(temp).WriteByte(uint8_t(ids3d.size()));
  for (int32_t id : ids3d) msg->WriteInt32(id);
  server->Send(msg);
}
