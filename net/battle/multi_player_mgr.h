#pragma once
// The room client of a battle scene: the registries that turn the ids of battle messages into
// live objects (synced players by seat; synced objects, synced level objects and breakable blocks
// by id), the spawn-id counter, the host's spawns and its transform batch.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/battle_types.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class MsgStream;
class PlayerRootScript;
class AIPlayerStaticData;
class PhysicalBrokenClip;
class SyncableMapObject;
class SyncableObject;
class SyncablePlayer;
class SyncableSnake;
enum class SnakeSpawnType : int32_t;

class MultiPlayerMgr : public rt::ScriptBehaviour {
 public:
  static MultiPlayerMgr* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;

  // ---- scoreboard ----
  // The scoreboard rows to the scripts, highest score first.
  void SyncScore();
  // The scoreboard refresh: when the rank list exists, its rows, then the rows for the scripts
  // (those only with a room client).
  static void SyncKingIds();
  std::vector<rt::Ref<PlayerRootScript>> _sort_list;
  // The local player's row at the last refresh; -1 before.
  int32_t selfLastIndex = -1;

  // ---- emotes ----
  // The local player picked an emote: counted in the game manager when `uuid` is the local
  // player's, then played.
  void SendUseFacial(int64_t uuid, const std::string& facial_ani);
  // Plays an emote over every character of that player: below 1000000 an emoji of the seat, from
  // 1000000 on a head-words phrase; a new one stops the player's previous one. A name that is not
  // a decimal number plays nothing and logs.
  void PlayFacial(int64_t send_uuid, const std::string& facialName);
  // The running emote routine by player.
  std::map<int64_t, rt::Coroutine> PlayFacialCoroutines;

  // Adds under the player's seat unless that seat is taken.
  void AddSyncPlayer(SyncablePlayer* p);
  void RemoveSyncPlayer(SyncablePlayer* p);
  bool HasSyncPlayer(SyncablePlayer* p) const;
  // The synced player of that seat, or null.
  SyncablePlayer* GetSyncPlayer(int seat) const;
  // The first registered synced player whose character belongs to player `uuid`, or null.
  SyncablePlayer* GetSyncPlayerWithUUID(int64_t uuid) const;

  // An id already registered: the entry is replaced; otherwise with `AutoGenId` the object first
  // gets the next spawn id. Then it is added under its id.
  void AddSyncObject(SyncableObject* o, bool AutoGenId);
  void RemoveSyncObject(SyncableObject* o);
  bool HasSyncObject(SyncableObject* o) const;
  SyncableObject* GetSyncObject(int id) const;
  // Adds, or replaces the entry of the same id.
  void AddSyncMapObject(SyncableMapObject* o);
  void RemoveSyncMapObject(SyncableMapObject* o);
  bool HasSyncMapObject(SyncableMapObject* o) const;
  SyncableMapObject* GetSyncMapObject(int id) const;
  // The first registration of a spawn id wins; the block then takes the id.
  void AddDestroyPiece(PhysicalBrokenClip* block, int spawnId);
  PhysicalBrokenClip* GetDestroyPiece(int spawnId) const;
  // Snakes by spawn id: adding replaces the entry of the same id.
  void AddSyncSnake(SyncableSnake* s);
  void RemoveSyncSnake(SyncableSnake* s);
  bool HasSyncSnake(SyncableSnake* s) const;
  // A break the host decided: networked it goes to the room (the sender applied it already);
  // offline it is applied here at once.
  void SendGameDestroyPiece(int spawnId, rt::Vector3 force, float multiplier, bool networkForce);
  // Applies a decided break to the block registered under the id; nothing for an unknown id.
  void SyncGameDestroyPiece(int spawnId, rt::Vector3 force, float multiplier, bool networkForce);
  // Empties the level registries before a level load (blocks still alive are made kinematic
  // first); synced players stay.
  void ClearWhenLoadScene();

  // The next local object id: the counter plus 1, kept.
  int32_t AutoGenSpawnIdBaseOnThisMap() { return ++_AutoGenSpawnIdBaseOnThisMap; }
  // Ids above a level's own that its spawners hand out (they count on from the map root with no
  // message); the room's own spawns start above them. Small enough for the int16 transform wire.
  static constexpr int32_t kSpawnerIdRange = 10000;
  // A snake: networked, host only (others return null at once), the next spawn id, the spawn
  // broadcast, then the snake made here; offline it is made directly. `rotation` is the facing;
  // `uuid` and `id_in_room` name the owner (0 without).
  rt::GameObject* RequestSpawnSnake(SnakeSpawnType type, rt::Vector3 position, rt::Vector3 rotation, int64_t uuid,
                                    int id_in_room);
  // Makes snake `type_int` (1 normal, 2 small) at the position looking along the direction and
  // registers it under `id`; a client also raises its spawn counter past the id. Null for another
  // type or a missing template.
  rt::GameObject* SyncSpawnSnake(int id, int type_int, rt::Vector3 position, rt::Vector3 rotation, int64_t uuid,
                                 int id_in_room);
  SyncableSnake* GetSyncSnake(int id) const;
  // Host only: the next spawn id, then SendSpawnObject. Null elsewhere.
  rt::GameObject* RequestSpawnObject(int asset_id, rt::Vector3 position, rt::Vector3 rotation);
  // Networked: host only (others get null at once), the spawn to the room; then, offline too, the
  // object made here (the sender does not receive its own broadcast).
  rt::GameObject* SendSpawnObject(int id, int asset_id, rt::Vector3 position, rt::Vector3 rotation);
  // A client that is not the host moves its spawn-id counter past `id`; then the game manager
  // makes spawn-object template `asset_id` under `id` (a zero `rotation` keeps the template's).
  // Null, with a log line, without a game manager or a template.
  rt::GameObject* SyncSpawnObject(int id, int asset_id, rt::Vector3 position, rt::Vector3 rotation);
  // The host's boss hat decided: the seat turns into the boss, or back into a challenger.
  void SendPlayerChangeToBoss(int id);
  void SendPlayerChangeToBossNormal(int id);
  // Host only. Offline the weapon is spawned at once with the next spawn id and returned; online
  // the server is asked (it answers every client with the id) and null is returned.
  rt::GameObject* RequestSpawnWeapon(int weaponIndex, bool autoGenSpawnId, rt::Vector3 position);
  // The game manager spawns the weapon with that id at the position; null without one.
  rt::GameObject* SyncSpawnWeapon(int object_id, int weaponIndex, rt::Vector3 position);
  // Networked host (with a facade) or offline: the counter goes up, the room is told when
  // networked, and the effect is shown here (type 0 the hole, 1 the warning, 2 the swirl).
  void RequestSpawnBlackHole(rt::Vector3 position, int type);
  void SyncSpawnBlackhole(rt::Vector3 position, int type);
  // The game manager spawns weapon `weaponIndex` (counted from 1) with `spawnId` at the origin; null
  // without a game manager.
  rt::GameObject* OnSpawnWeapon(int weaponIndex, int spawnId);

  // ---- festival costume and head skins ----
  // Dresses a character of seat 1 to 4 in the whole-body festival costume of its seat (its head
  // skin goes first) and hides its joints; other seats log an error.
  static void AddPlayerSkinTotal(PlayerRootScript* p);
  // Takes the costume off, shows the joints and puts the character's head skin back.
  static void ClearPlayerTotalSkin(PlayerRootScript* p);
  // Loads head skin `skinid` (nothing for 0 or below) under the object's head.
  static void AddPlayerSkin(rt::GameObject* obj, int skinid);
  // Destroys every part under the object that carries a render-queue setting.
  static void ClearPlayerSkin(rt::GameObject* obj);
  // The id as at least three digits; 0 and below give "000".
  static std::string iSkinidToString(int id);

  // ---- profiles ----
  // The own profile (GAME_PLAYER_INFO) to the room; nothing while the own seat is unknown.
  void SendPlayerInfo();
  // A bot record of the room as a profile: applied to the seat's character, or kept until the
  // character exists; announced to the preloading panels, then the seat's "entered" notice.
  void SyncAIPlayerInfo(const AIPlayerStaticData& bot);
  // Two against two: `seconds` of real time after the team lobby opened, the scripts hear when
  // opponents are missing; then the game manager checks whether one team is left.
  void CheckEscapeInTeam2V2(float seconds);
  // Queued creations of seats 1 to 4 in two against two (either team: a queued player may still
  // join the other side), else 0.
  int GetLazyCreatePlayerNumByTeamId(int team) const;
  // Head names were switched on once, at the first level change of the scene.
  bool HasSetNameInCreateOrJoinRoom = false;
  // A character template placed in the scene is hidden at creation (characters come from the
  // misc loader).
  rt::Ref<rt::GameObject> characterTemplate;
  // Announces every bot record of the room as a profile, in the session's order.
  void Start() override;

  // A level request to the server; nothing while the game manager's kills are locked.
  void SendChangeMap(const LoadMapInfo& info);
  // Networked only: custom load_scene_level {int32 map, int32 king seat, int64 custom map id}.
  void SendLoadSceneLevel(const LoadMapInfo& info);

  // A level decision of the server (or the level of a join when `first`): the lobby, the first
  // level of a battle already running, or the next level.
  void SyncLoadSceneLevel(const LoadMapInfo& info, bool first);
  // Every character of the battle turns back from boss form.
  void TryCancleBooss3V1();

  // ---- room players ----
  // A player's profile kept by seat until its character exists.
  struct CachePlayerInfo {
    int64_t uuid = 0;
    int32_t id_in_room = 0;
    int32_t base_info_head_type = 0;
    std::string base_info_name;
    std::string characterName;
    int32_t base_info_sex = 0;
    int32_t base_info_lv = 0;
    // Limited to 0..50000.
    int32_t battle_season_t1_score = 0;
    std::string base_achieve;
    uint8_t base_info_color_id = 0;
    bool is_skin_temp = false;
    // The 3D skin ids as a JSON array of numbers.
    std::string skinIdsJson;
    int32_t bs_t1_score = 0;
  };
  // By seat; a newer profile replaces the older.
  std::map<int, CachePlayerInfo> _cache_player_info;

  // The room state of a join: own seat, the players present (made now or queued), then the level
  // as the first entry.
  void SyncSelfPlayerEnterRoom(MsgStream& msg);
  // One newcomer: made at once in the lobby, otherwise queued until the level is ready.
  void SyncNewPlayerEnterRoom(MsgStream& msg);
  // Makes every queued player in queue order and empties the queue.
  void LazyAddPlayers();
  // A player left the lobby: its queued creation, registration, layer, skin data and character
  // go, the scoreboard and the wild-melee data are refreshed; a two-against-two leaver with a
  // name and a team is counted. Nothing once the round is over.
  void RemovePlayer(int seat);
  // The leave notice to the scripts, from the seat's character or else its cached profile.
  void BroadcastLeaveRoom(int seat);
  // Arms the seat's "entered" notice (not in two against two, nor on a race outside the lobby).
  void AddToBroadCastEnterRoomDict(int seat);
  // The profile of the seat arrived: an armed notice fires once.
  void CheckNeedBroadCastEnterRoom(int seat);
  // Two against two: a leaver with a name and a team counts for that team.
  void AddUpTeamLeavePlayer(PlayerRootScript* p);
  int GetTeamLeavePlayer(int team) const;
  // A GAME_PLAYER_INFO: applied to the seat's character, or cached until the character exists;
  // announced to the preloading panels. A uuid below 1, or a character of another seat, is ignored.
  void SyncPlayerInfo(MsgStream& msg);
  // Seats whose "entered" notice is still due.
  std::map<int, bool> mBroadCastEnterRoomDict;
  // Two against two: named players that left, by team id.
  std::map<int, int> mTeamLeaveNum;
  // Makes the character of one seat (nothing once the round is over or the race result is in);
  // a second character of one player uuid replaces the first. Null when nothing was made.
  PlayerRootScript* CreatePlayer(int id, bool local, int64_t uuid, uint8_t colorId, bool force_move_to, bool isAIRebot);
  // The first free character layer of 20..29, marked; 20 unmarked when all are taken.
  int GetAvailableLayer();
  void ResetLayer(int layer);

  // Players announced before their level was ready, in arrival order.
  std::vector<LazyCreatePlayerInfo> lazyCreatePlayers;
  // Every created character by player uuid.
  std::map<int64_t, rt::Ref<PlayerRootScript>> PlayerList;
  // Which of the layers 20..29 a character holds.
  std::array<bool, 10> mLayers{};
  // Players whose worn skins were asked of the scripts; outlives the battle scene.
  static inline std::map<int64_t, bool> SkinHasRequest;

  // Takes every received battle message and hands its fields to the addressed object. Blocked
  // emotes and a handler's error (logged with the message's type) end the drain for the frame;
  // the messages behind wait for the next.
  void MsgLoop();
  // A script message, whole, to the scripts (group "battle"): LUA_MSG as "ON_MSG_LUA", the custom
  // lua_msg as "ON_MSG_LUA_CUSTOM". A script error is logged, not passed on.
  void SyncMsgLua(MsgStream& msg);
  void SyncMsgLuaCustom(MsgStream& msg);
  // The server's start of play on the loaded level.
  void SyncGameStartGame(const LoadMapInfo& info);
  void Update() override;

  // The local player's seat, numbered from 1; 0 until the room tells it.
  int32_t self_id_in_room = 0;
  rt::Ref<rt::GameObject> LocalPlayer;
  rt::Ref<SyncablePlayer> LocalPlayerSync;
  std::map<int, rt::Ref<SyncablePlayer>> mSyncPlayers;
  // The last level request sent; none before the first.
  std::optional<LoadMapInfo> lastLoadMapInfo;
  std::map<int, rt::Ref<SyncableObject>> mSyncObjects;
  std::map<int, rt::Ref<SyncableMapObject>> mSyncMapObjects;
  std::map<int, rt::Ref<PhysicalBrokenClip>> mDestroyPieces;
  std::map<int, rt::Ref<SyncableSnake>> mSyncSnakes;
  // The last spawn id handed out.
  int32_t _AutoGenSpawnIdBaseOnThisMap = 30;
  // The host's transform batch: unscaled seconds since the last one, and its interval.
  float mSendTime = 0;
  float mSendTimeInterval = 0.1f;
  // The shown black hole, its loop effect and its warning effect.
  rt::Ref<rt::GameObject> blackhole, blackholeeffect1, blackholeeffect2;
  // Entries of one transform batch message.
  static constexpr int kTransformsPerMessage = 41;
  // Entries of a received batch that are applied; the rest of the message is not read.
  static constexpr int kTransformsPerReceive = 59;

  // The host's batch of synced transforms (networked only), at most 41 entries per message.
  void SendTransforms();

  static inline rt::Ref<MultiPlayerMgr> ins_;

 private:
  // One message by its type; false ends the drain for this frame. Handlers may throw.
  bool DispatchMsg(MsgStream& m);
  bool DispatchCustomCmd(MsgStream& m);
  void DispatchGameLogic(MsgStream& m);
  // The message's type by name (and its custom type), for log lines.
  static std::string TypeText(const MsgStream& m);
  // The warning for a level object id no registry holds.
  static bool MissingMapObject(int id);
  // The rest of a throw: start and direction, applied when they are numbers.
  static void ThrowWeapon(SyncablePlayer& s, int spawnId, int index, MsgStream& m);
  // A character's status (custom player_status, or a bot's GAME_AI_PLAYER_STATUS) to its seat.
  void ApplyPlayerStatus(MsgStream& m);
  // A player left: in the lobby the player goes; during play a bot takes the character over.
  void PlayerLeave(int seat);
  // The spawn-id rule of a client that is not the host, for an id it received.
  void MoveSpawnIdPast(int id);
  // The custom commands of the host role and the level flow; false for any other command.
  bool ApplyLevelCommand(MsgStream& m);
  // The custom commands of players joining; false for any other command.
  bool ApplyPlayerCommand(MsgStream& m);
};
