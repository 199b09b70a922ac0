#pragma once
// The game manager of a battle scene: the battle's mode, its characters, the level loaded and the
// queue of pending level changes, and the flags of a level's life (waiting for start, play
// started, kills locked, round over). Exactly one per battle scene, reached through `ins`.
// (This holds the manager's state and life cycle; the level series, match start, kills, results,
// spawning and custom-room work complete it.)
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "foundation/core/static_event.h"
#include "game/core/battle_types.h"
#include "game/core/edge_box_gaming.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class BattleMapStatistic;
class MsgStream;
class GameMgrExtensionBase;
class ConfigBoss;
class CountDownTimer;
class Follow;
class IFollow;
class ParkourCameraSlider;
class PlayerRootScript;
class SceneLevelBackwardsRenderer;
class SceneLevelInfo;
class SyncMapObjectParkourRevivePoint;

class GameMgr : public rt::ScriptBehaviour {
 public:
  GameMgr();

  // ---- class-wide state (survives the scene) ----
  // The game manager of the live battle scene, or null.
  static GameMgr* ins() { return ins_.get(); }
  // Set by the scripts before the battle scene loads; back to CreateOrJoinRoom when the instance goes.
  static inline BattleMode mode = BattleMode::RandomJoinOrCreate;
  // The entry the user chose; back to Illegal when the instance goes.
  static inline BattleEntryMode EntryMode = BattleEntryMode::Illegal;
  // Spectating may start (two against two).
  static inline bool CanEnterWatchMode = false;
  // Characters left alive at which a level is decided (0 while a boss level object exists).
  static inline int LeftPlayerToStartNextGame = 1;
  // Raised with the new value whenever GameHasStartForMap is assigned, before it is stored.
  static inline StaticEvent<bool> GameHasStartEvent;
  // Raised (with true) by the room client after a level change is handled; cleared with the instance.
  static inline StaticEvent<bool> BattleLoadingFinishEvent;
  static bool IsTeam2V2() { return mode == BattleMode::Team2V2; }

  // ---- battle state ----
  bool IsInLobby = true;
  bool IsWaitingGameStart = true;
  bool _gameHasStartForMap = false;
  // From the start of a level change until play starts again: kills and level requests are ignored.
  bool KillLocking = false;
  bool HasSendChangeMap = false;
  bool has_run_game_round_over = false;
  BossType _BossType = BossType::_None;

  // Play runs on the current level. Assigning raises GameHasStartEvent first.
  bool GameHasStartForMap() const { return _gameHasStartForMap; }
  void GameHasStartForMap(bool value);

  // ---- characters (owned by the room client) ----
  // Every character of the battle, in seat order after each level load.
  std::vector<rt::Ref<PlayerRootScript>> characterAllList;
  // The characters still alive on the current level.
  std::vector<rt::Ref<PlayerRootScript>> characterWhoIsNotDeath;
  // The character in boss form, set by it.
  rt::Ref<PlayerRootScript> BossController;

  // ---- level loading ----
  std::deque<LoadMapInfo> needLoadMapIndexQueue;
  // 0, else the scene index of a level whose load must not be disturbed.
  int ProtectMapIndex = 0;
  LoadMapInfo mLoadMapInfo;
  bool loadMapDone = true;
  bool removeMapDone = false;
  rt::Ref<SceneLevelInfo> oldSceneLevelInfo;
  // Scene indices of the level scenes loaded additively.
  std::vector<int> loadedMapIndexs;
  // Account uuid of the character that killed the boss; 0 for none.
  int64_t OverrideKingUUID = 0;

  // ---- match start ----
  // The team intro of the level: `isShowTeam` is true for ShowTime seconds of scaled time.
  rt::Coroutine c;
  bool isShowTeam = false;
  // The custom room's start countdown, when running.
  rt::Coroutine _co_CoJoinOrCreateStartCountDown;
  // A custom room's start waits for its countdown.
  bool WaitingJoinOrCreateStart = false;
  // The countdown was started in this battle scene (never cleared).
  bool CoWaitingJoinOrCreateStartLocking = false;
  // Set by the room client when the local player joins a custom room whose battle runs already.
  bool WillCheckWhenEnterRoom = false;

  // ---- level clock and host work ----
  // Seconds of scaled time since play started on the level.
  float gameLevelTime = 0;
  float spawnWeaponTime = 0;
  bool firstHasGenWeapon = false;
  float BlackHoleTime = 0;
  bool HasGenerateBlackHolePosition = false;
  bool HasSendBlackHoleEffectLoop = false;
  bool HasSendBlackHoleEntry = false;
  // x is always 0.
  rt::Vector3 BlockHolePosition;
  float leftTwoAudioTimer = -1;
  // Real time of the round over.
  float time_delay_disconnected = 0;

  // ---- round timer ----
  bool _EnableResultTypeCheck = false;
  int _TickCountForCheckResultTypeTime = 0;
  // Seconds elapsed.
  int ResultTypeCurrentTime = 0;
  // Seconds of the round.
  int ResultTypeMaxTime = 0;
  // The big countdown of the round's last seconds, while shown.
  rt::Ref<CountDownTimer> result_count_down_Timer;

  // ---- cameras of the level ----
  bool HasChangeCamera = false;
  bool ParkourModeEnable = false;
  bool m_IsWideView = false;
  // The local user watches a race without a character.
  bool parkour_mode_viewer = false;
  // The battle cameras, the children of "Cameras".
  std::vector<rt::Ref<rt::GameObject>> cameras;
  // The mode cameras now attached.
  std::vector<rt::InterfaceRef<IFollow>> _cameras_parkour;
  // The touch-drag cameras now attached.
  std::vector<rt::Ref<ParkourCameraSlider>> _cameras_parkour_slider;
  // The two spectating cameras and their followers, found when spectating starts.
  rt::Ref<rt::GameObject> BloomCamera, MainCamera;
  rt::Ref<Follow> BloomCameraFollow, MainCameraFollow;
  // The level background that follows the camera on parkour and wide maps.
  rt::Ref<SceneLevelBackwardsRenderer> backGround;
  // Seat (1 to 4) of the character being watched.
  int NowFollowPlayerNameIdInRoom = 0;
  // Spectating moves on to the next seat every 5 s.
  bool NowCameraStatusIsAutomaticChange = false;
  // Presses of the change button since automatic switching last started.
  int clickChangeCameraBtnCount = 0;
  // Watchable characters at the previous press.
  int preCanFollowNum = 0;

  // ---- team and results ----
  int team1Score = 0;
  int team2Score = 0;
  int Team2V2Status[2] = {0, 0};
  // Two-against-two levels started in this battle.
  int team2v2BattleJuShu = 0;
  bool team2V2StartReportData = false;
  int TeamNumFirstRoundOver = 1;
  int PlayerNumFirstRoundOver = 1;
  // The own season score at construction.
  int PlayerAvgSeasonT1Score = 0;
  bool FirstRoundOver = false;
  bool has_check_battle_result_reward = false;
  int UseFacialTimes = 0;
  // The statistics record of the level, or null.
  std::shared_ptr<BattleMapStatistic> mapStatistic;
  bool firstBloodCreate = false;
  bool firstBloodCreateForCurGame = false;

  // ---- other lists ----
  // Weapons spawned in the current level, in spawn order; an entry tests false once destroyed.
  std::vector<rt::Ref<rt::GameObject>> mSpawnWeapons;
  // Spawned objects that did not register as synced.
  std::vector<rt::Ref<rt::GameObject>> mSpawnObjects;
  // The extension hook on the same scene object (offline and preview runners), or null.
  rt::Ref<GameMgrExtensionBase> ext;
  // The boss table, loaded at start in Team1.
  rt::Ref<ConfigBoss> _boss_config;
  bool _BossHasDie = false;

  // ---- set on the battle scene's template ----
  // The round text label of offline play.
  rt::Ref<rt::Text> kingShowText;
  rt::Ref<rt::GameObject> TerrainBox, TerrainWithoutBox, Terrain3;
  // The easing of a carry to a start point, over the seconds since the carry began.
  rt::AnimationCurve MovePlayerCurve = rt::AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Seconds of the team intro.
  float ShowTime = 0;
  EdgeBoxGaming edgebox_gaming;

  // Weapon `weaponIndex` (counted from 1) made from its pick-up template with synced id `spawnId`,
  // on the weapons layer, living the mode's clear time; null for an index of 0 or less or a
  // missing template.
  rt::GameObject* SpawnWeapon(int weaponIndex, int spawnId, rt::Vector3 spawnPosition);
  // Seconds a spawned weapon lives in this battle's mode.
  float GetWeaponClearTime() const;
  // Destroys the spawned weapons still alive and empties the list.
  void ClearSpawnWeapons();
  // Object `asset_id` of the old-resources templates with synced id `id`, living 240 s; a zero
  // `rotation` keeps the template's rotation. Null when there is no such template.
  rt::GameObject* SpawnObject(int id, int asset_id, rt::Vector3 position, rt::Vector3 rotation);
  // Destroys the spawned objects still alive that the room client does not own, and empties the list.
  void ClearSpawnObjects();
  // Registers `ret` with the room client under `id` when it (or a parent or child) carries a synced
  // component; false otherwise or without a room client.
  bool CheckSpawnObjectSyncable(rt::GameObject* ret, int id);

  // ResultTypeMaxTime minus the elapsed time (a negative elapsed time counts as 0).
  int GetBattleLeftTime() const;
  int GetCurrentTeam2V2BattleJuShu() const { return team2v2BattleJuShu; }
  // The information of the most recently loaded level, or null.
  SceneLevelInfo* topSceneLevelInfo() const;

  // The first other character (by uuid) of `my`'s team that is alive, or null.
  static PlayerRootScript* GetAliveTeamMember(PlayerRootScript* my);
  // The same for the local character (the one with the account's uuid while none is local); null
  // without it.
  static PlayerRootScript* GetMyAliveTeamMember();
  // The uuid of the first other character of `my`'s team, alive or not; "" when none.
  static std::string GetTeamMemberId(PlayerRootScript* my);
  // The user-map id of the level being played, in decimal.
  std::string GetCurrentCustomId() const { return std::to_string(mLoadMapInfo.customsId); }
  void StartLeftTowAudioEffectTimer() { leftTwoAudioTimer = 10; }
  void StopLeftTowAudioEffectTimer() { leftTwoAudioTimer = -1; }
  // Each adds one multi-kill moment to the level's statistics, when there are any.
  void BattleMapStaticDoubleKill();
  void BattleMapStaticTrippleKill();

  // ---- kills (every client runs them for every death) ----
  // The death of `playerToKill`: credits the last attacker, pays crown bonuses, fires the kill
  // feed, records the death and decides whether the level is over. `force` (a player who left)
  // counts no statistics. Offline an ordinary level ends in slow motion and nothing is scored.
  void KillPlayer(PlayerRootScript* playerToKill, bool force);
  // One credited kill (true) or map kill (false) in the level's statistics.
  void BattleMapStatisticKillNum(bool killByPlayer);
  // The boss of a three-against-one level died; `killByDamager` when `damager` is credited.
  void Boss3V1Die(PlayerRootScript* damager, bool killByDamager);
  // `ctrl` is the level's king.
  void KingOfNormalBattle(PlayerRootScript* ctrl);
  // Two against two: every living character is king of the level.
  void KingOfTeam2v2();
  void CheckFirstBlood();
  // Asks the server to end the battle.
  void SendGameRoundOverOnly();
  // After 1.5 s of real time the time scale is 1 again.
  rt::Routine ResumeTimeScale();
  // The non-player boss was killed by the character of account id `uuid`.
  void Boss4VNPCDie(int64_t uuid);
  // Two against two: a team without characters scores 0; the battle ends when a team is gone.
  void CheckLeftOneTeam();
  // Calls the scripts' "GetFollowingShip": true when it answers 3.
  static bool IsTeamMemberFriend(const std::string& uuid);
  void BattleMapStatisticPlayerWin();
  void BattleMapStatisticBossWin();
  // One racer finished after `arriveTime` seconds (whole seconds are summed).
  void BattleMapStatisticParkourArrive(float arriveTime);

  // ---- custom rooms ----
  // Most user-map ids one push message may carry.
  static constexpr size_t kMaxPushedMaps = 3000;
  // Networked only: the owner's free-for-all rules to the server (when `send_to_server`) and the
  // room; the host applies them at once.
  void SendJoinOrCreateRoomSettingDoneNormal(bool map_1, bool map_2, bool map_3, bool map_4, int result_type,
                                             int result_value, int kill_score, int king_score, bool is_room_open,
                                             bool send_to_server);
  void SendJoinOrCreateRoomSettingDoneParkour(int result_time, int revive_type, int revive_time, bool is_room_open,
                                              bool send_to_server, int roundnum);
  // In a custom room: the stored rules to the room again (for a newcomer), not to the server.
  void SendJoinOrCreateRoomSettingDone();
  void SyncJoinOrCreateRoomSettingDoneNormal(MsgStream& msg);
  void SyncJoinOrCreateRoomSettingDoneParkour(MsgStream& msg);
  // Rules with a non-positive key value are ignored whole.
  void ApplyJoinOrCreateRoomSettingNormal(bool map_1, bool map_2, bool map_3, bool map_4, int result_type,
                                          int result_value, int kill_score, int king_score, bool is_room_open);
  void ApplyJoinOrCreateRoomSettingParkour(int result_time, int revive_type, int revive_time, bool is_room_open,
                                           int roundnum);
  // Outside the lobby on a parkour battle: a late joiner watches, and the camera sliders re-read
  // the level's edges.
  void CheckGameSelectorMode();
  // The user-map ids of a push message: each above 0 (a 0 or the end of the data ends the list),
  // the first kMaxPushedMaps, repeats dropped.
  static std::vector<int64_t> ReadPushedMapIds(MsgStream& msg);
  void SyncGameJoinOrCreateRoomPushMap(MsgStream& msg);
  // Fetches each map into the store without loading it; a failure shows a pop-up and keeps the
  // battle.
  void SyncGameJoinOrCreateRoomPushMap(const std::vector<int64_t>& tasks);
  void SendJoinOrCreateStartLoading();
  // Lists the loading players, starts the lobby countdown once per scene, tells the server.
  void SyncJoinOrCreateStartLoading();
  // N real seconds of countdown events, then the first-level request.
  rt::Routine CoJoinOrCreateStartCountDown();
  // A mode's preloading panel finished: the first-level request.
  void Team2V2PreLoadingCountDownDone();
  void Team1PreLoadingCountDownDone();
  void ParkourPreLoadingCountDown();
  void MeleePKPreLoadingCountDonw();
  // The server's battle clock of a timed result.
  void SyncGameSyncTime(int current_second, int max_second);
  // Once: the battle effect "result_count_down" showing `timeLeft`, under the main camera on an
  // expanded map, else at the mode's place above the arena.
  void CreateResultCountDown(int timeLeft);
  void SyncJoinOrCreateChangeHost(MsgStream& msg);
  // Only a kick of the own account in a custom room drops the connection.
  void SyncGameJoinOrCreateRoomKickPlayer(int64_t uuid);
  void JoinOrCreateRoomMemberNumChange();
  // A character of the battle belongs to account `uuid`.
  bool IsInRoom(int64_t uuid) const;

  // ---- parkour revive ----
  // The revive points of the loaded level; entries of destroyed points are dropped on the next
  // search or removal.
  std::vector<rt::Ref<SyncMapObjectParkourRevivePoint>> _parkour_revive_points;
  void ParkourAddRevivePoint(SyncMapObjectParkourRevivePoint* point);
  // Removes every entry that is `point` or whose point is gone; nothing for a null `point`.
  void ParkourRemoveRevivePoint(SyncMapObjectParkourRevivePoint* point);
  // The first live point of synced id `id`, or null.
  SyncMapObjectParkourRevivePoint* GetSyncMapObjectParkourRevivePoint(int id);
  // Waits the custom rules' revive time (1 s without) of real time, then ParkourRevivePlayer.
  rt::Routine CoParkourRevivePlayer(rt::Ref<PlayerRootScript> controller);
  // Back to life at the character's revive point (1.8 above it) or the level's first start point,
  // with full health, the revive effect and the shield. A non-finite target latches 10007.
  void ParkourRevivePlayer(PlayerRootScript* controller);
  // The shield: the defence effect on the hip for 5 s and no damage for 5 s of real time.
  void ParkourCanDamageFalse(PlayerRootScript* controller);
  rt::Routine CancleCanDamage(rt::Ref<PlayerRootScript> who);
  // Every character back to life at the level's first start point, their revive points dropped.
  void ParkourAllPlayerNewGame();
  // Drops the entries of destroyed characters from characterAllList.
  void CheckAllPlayer();

  // ---- round over, results and rewards ----
  // Ends the battle once: the host's final statistics and result, every character frozen, the
  // ending effect, and 3 s later the result panel with one event per player.
  void SyncGameRoundOver(bool forceGameOver);
  rt::Routine DelaySyncGameRoundOver(float time, bool forceGameOver);
  // Host only: every player's statistics record to the room.
  void SendGameStatisticsSync();
  // The characters of the battle list that still exist, in the scoreboard's order (best crown first).
  void CharactersByCrown(std::vector<rt::Ref<PlayerRootScript>>& out) const;
  // Not on the host: the host's statistics applied (unknown seats skipped by their size).
  void SyncGameStatisticsSync(MsgStream& msg);
  void SyncGamePlayerOverReward(MsgStream& msg);
  void SyncGamePlayerOverPassReward(MsgStream& msg);
  // Once per battle, at the end of its first level: its players, teams and average season score.
  void CheckPlayerNumFirstRoundOver();
  int _GetMyBattleRank() const;
  int _GetBattlePlayerNum() const;
  // The local result record to the scripts (once per battle), after the bots' records.
  void _CheckBattleResultReward();
  void _CalculateAIResultReward();
  void CalculateWinStatus();
  void ShowRewardBox();
  // The battle effect `effectName` in front of the main camera.
  void LoadEffect(const std::string& effectName);
  // The local player's voice message `fileid` to the room.
  void SendGameVoiceMessage(const std::string& fileid);
  // Another player's voice message, played only with a voice manager and voice chat switched on;
  // in two-against-two only from the local player's team.
  void SyncGameVoiceMessage(int playerId, const std::string& fileid);
  // The level's statistics closed and, on the networked host, handed to the scripts.
  void UploadBattleStatistic();

  // ---- level series (the room client calls these on the server's level messages) ----
  // The server names the next level: slow motion, then the level is changed (queued while a
  // forced load is protected, ignored while another change runs).
  void ChangeSceneLevel(const LoadMapInfo& info);
  // Loads a level at once, without the slow motion (queued changes, boss levels).
  void ChangeSceneLevelForce(const LoadMapInfo& info);
  // The first level of a client that joins a battle running on a level.
  void LoadInitLevel(const LoadMapInfo& info);
  // The boss level is over: networked, asks for the next level with the boss killer's crown.
  void RequestEndLevel(PlayerRootScript* king);
  // Of several queued changes only the newest stays.
  void RemoveUnNecessaryNeedLoadMap();
  void AllCharacterDeathLeftOne(const LoadMapInfo& info);
  void AllCharacterDeathLeftOneForce(const LoadMapInfo& info, int kingId);
  // The level's winner (or winning team) gets one more level won.
  void CalculateWinLevelCount();
  // The scene work of a change: a forced load, or the normal load with the carry.
  void StartMatch(const LoadMapInfo& info, bool movePlayer, bool force);
  void DissarmPlayers();
  void ClearSpawns();
  // 1.5 s of real time, then StartMatch(info, movePlayer, false).
  rt::Routine StartMatchAsyc(LoadMapInfo info, bool movePlayer);
  // 1.6 s of real time, then the round text is empty.
  rt::Routine ClearWinText();

  // ---- level scene loading ----
  // A normal load runs.
  bool IsLoadingMap() const { return !loadMapDone; }
  rt::Routine StartMapSequence(LoadMapInfo info);
  rt::Routine LoadAndRemoveMapForce(LoadMapInfo info);
  rt::Routine LazyInitMapInfo(LoadMapInfo info);
  // Carries `character` (the local one, or a bot on the host) to `target`.
  rt::Routine StartMapSequenceInternal(rt::Vector3 target, rt::Ref<PlayerRootScript> character);
  rt::Routine LoadMap(int index);
  rt::Routine RemoveMap(int index);
  rt::Routine LoadSceneAsync(int index);
  rt::Routine UnLoadSceneAsync(int index);
  // The arrival of the newest level.
  rt::Routine PrepareMapForTravel(rt::Ref<SceneLevelInfo> level, bool comingIn);
  // Unloads every listed scene but the protected one (all of them when `all`).
  rt::Routine UnLoadSceneAll(bool all);
  // A synchronous additive load (on the next frame).
  void LoadScene(int index);
  void UnLoadScene(int index, bool all);

  // ---- match start and host changes ----
  // Every client has the level: the countdown (queued when it names another level).
  void SyncPlayDountDown(const LoadMapInfo& info);
  // Play starts; with `just_check` only a confirmation that play runs on the loaded level.
  void SyncStartGame(const LoadMapInfo& info, bool just_check);
  // This client has just become the host (or lost the role).
  void OnHost();
  void OnKickHost();
  // The player of seat `id` left the room.
  void RemoveCharacter(int id);
  // The room client made a character (null: only the clean-up of destroyed entries).
  void AddPlayer(PlayerRootScript* controller);
  // A character made after the level was loaded goes to its seat's start point.
  void ForceSyncPlayerStatus(PlayerRootScript* controller);
  // Reports "loaded": networked to the server, offline the countdown runs at once.
  void SendPlayCountDown(const LoadMapInfo& info, bool ignoreSelf);
  // Offline only: starts play (while the round is not over).
  void SendStartGame(const LoadMapInfo& info, bool force, bool ignoreSelf);
  void InitMemberWhenGameStart();
  // The local character to its seat's start point.
  void ForceSyncAllPlayerStatus();
  void ReviveAllPlayers(bool just_check);
  void ReFindAllPlayers();
  // At the start of play: the others' skins, the scoreboard and the wild-melee room data.
  static void SyncPlayer();
  // Dresses the other players whose skins are not on yet, or asks the scripts for them once.
  static void SyncCharacterInfo(const std::vector<rt::Ref<PlayerRootScript>>& players);
  // The newest level's start event list, when it has one.
  static void OnCustomEventOnGameStart();
  // The local player's battle figures for the scripts' battle tasks.
  void SendTaskDataToLua();

  // ---- per-frame host work ----
  // Draws the black hole's position: (0, y, z) with y and z whole numbers in [-R, R).
  void SetBlockHolePosition();
  // The round-time display, refreshed on every 31st call.
  void _CheckRstuleTypeTimeUI();

  // ---- battle cameras ----
  // Fills `cameras` with the children of "Cameras", in child order, when it is empty.
  void CheckCameras();
  // Replaces the mode cameras by touch-drag cameras on every battle camera.
  void EnableParkourCameraSlider();
  // Replaces the mode cameras by parkour follow cameras bound to the local player.
  void EnableParkourCameraFollowCharacter();
  // Replaces the mode cameras by wild-melee cameras bound to the local player.
  void EnableWildMileeFollowCamera();
  void LazyCheckEdgeForParkourCameraSlider();
  // Every mode camera re-reads the level's edge box.
  void ResetCameraEdge();
  // A level's map was set up: the plain cameras come back.
  void MapSerialized() { ResetCameraNormal(); }
  // Removes the mode cameras and puts every battle camera back on its plain follower.
  void ResetCameraNormal();

  // ---- spectating ----
  // In 2 s of scaled time, Team1WatchBattle(player).
  void StartCorutine_Team1WatchBattle(PlayerRootScript* player);
  void StartCorutine_Team2V2WatchBattle(PlayerRootScript* player);
  // Starts watching the others after the own character's death (mode Team1).
  void Team1WatchBattle(PlayerRootScript* player);
  // Starts watching the living team-mate (mode Team2V2).
  void Team2V2WatchBattle(PlayerRootScript* player);
  void NowFollowPlayerDie(PlayerRootScript* prs);
  // The player of synced id `id` left the room.
  void NowFollowPlayerForceLeave(int id);
  // The spectating panel's change button.
  void BtnChangeCameraFollowPlayer();
  // Stops automatic switching and keeps watching the current character.
  void StopAutomaticChangeCameraAndStillFollow();
  void Team1WatchBattleOver();
  void Team2V2WatchBattleOver();
  // The seat after `i` in the cycle 1, 2, 3, 4, 1; 1 for any `i` outside 1 to 4.
  static int CheckPlayerIsCanFollow(int i);
  // The first character whose seat is `id_in_room`, or null.
  PlayerRootScript* ComputeIdInRoom2Player(int id_in_room) const;
  // Up to three steps along the seats from `watchId`, stopping at a living other character.
  void RecursionFindFollowPlayer(int& watchId, PlayerRootScript*& player) const;
  // Living characters that are not the own one.
  int NowCanFollowPlayers() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // Back from the background in a networked battle: the server is told so.
  void OnApplicationPause(bool paused) override;

 private:
  // The victim's crown bonus paid to the others when nobody is credited, with the kill feed.
  void PayCrownBonus(PlayerRootScript* victim);
  // The level-end test after a death that counts.
  void CheckLevelEnd(PlayerRootScript* victim);
  void KillPlayerOffline(PlayerRootScript* victim);
  // Offline round end: slow motion and the round text.
  void ShowRoundText();
  // `text` in `color` on the centre line, cleared 1.6 s of real time later.
  void ShowWinText(const std::string& text, rt::Color color);
  // "Effects_gameover", or its English form when the interface language is not 0.
  void ShowGameOverEffect();
  // The boss won the battle.
  void BossWins();
  // The players' records in result order, with their score ranks.
  struct ResultRanks;
  ResultRanks RankResults() const;

  void UpdateParkourHud();
  void UpdateCameraChoice();
  void UpdateWeaponWaves(float dt);
  // On the host while play runs: one normal snake at each ready spawn point of the newest level.
  void UpdateSnakes();
  void UpdateBlackHoles(float dt);
  void UpdateAudioCues(float dt);
  int AliveCount() const;

  rt::Routine Corutine_Team1WatchBattle(rt::Ref<PlayerRootScript> player);
  rt::Routine Corutine_Team2V2WatchBattle(rt::Ref<PlayerRootScript> player);
  rt::Routine Corutine_Team1CameraFollowOthersPlayer(int seat);
  // Looks the two spectating cameras and their followers up; false when one is missing.
  bool FindWatchCameras();
  bool HasWatchCameras() const;
  // Both followers watch `p`'s hip, enabled.
  void WatchHip(PlayerRootScript* p);
  // Disables or enables the wild-melee cameras of both spectating cameras when both carry one.
  void SetWatchWildCameras(bool enable);
  // Destroys every touch-drag camera and every mode camera.
  void DestroyModeCameras();
  // A change that must wait joins the queue, which keeps only the newest.
  void QueueLevelChange(const LoadMapInfo& info);
  void StopJoinOrCreateStartCountDown();
  // Steps 2-9 of a revive; `pointId` < 0 or `checkPositions` false as ParkourAllPlayerNewGame asks.
  void ReviveParkourCharacter(PlayerRootScript* controller, const rt::Vector3& start, bool usePoint,
                              bool checkPositions);
  // The objects marked to go at a scene change shrink away within 1 s.
  static void ShrinkVanishingObjects();
  // The characters in seat order.
  void SortCharactersBySeat();
  // The newest level after the scene work: activated, filled from its map document when it has a
  // loader, numbered, and deactivated again.
  void SetUpNewestLevel(const LoadMapInfo& info, bool reportMissingCustomId);
  // Play starts on `level` (none: in the lobby): the flags, the characters placed (or re-listed)
  // and revived.
  void PlaceAndRevive(SceneLevelInfo* level);
  // The team intro: isShowTeam for ShowTime seconds of scaled time.
  rt::Routine TeamIntro();
  void RestartTeamIntro();
  void StopTeamIntro();

  static inline rt::Ref<GameMgr> ins_;
  friend struct GameMgrReset;
};
