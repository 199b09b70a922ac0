#pragma once
// The lives layer of the wild melee (5 lives) and melee PK (3 lives) modes: each player's lives,
// the respawn queue with the host's spawn pick, the request to end the round once at most one
// player has lives left, and the ranks by the time each player's last life ended. What the player
// sees of it the scripts draw from the "uib" events fired here.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/game_mgr_extension_base.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class PlayerRootScript;

class WildMeleeMgr : public rt::ScriptBehaviour {
 public:
  // A player's ranking record.
  struct HeartDetail {
    std::string uuid;  // decimal text of a 64-bit number
    // Server time in whole seconds when the last life ended or the player left; int32 max while
    // the player still has lives.
    int32_t deadTime = INT32_MAX;
    int32_t Rank = 1;  // 1 is best; set by the ranking step

    // Earlier death first; equal times by the uuid read as a signed 64-bit number.
    bool operator<(const HeartDetail& other) const;
  };

  // The manager of the battle scene; in modes 4 and 6 it is fetched from (or added to) the game
  // manager's object on first use. Null in every other mode.
  static WildMeleeMgr* ins();
  // Seconds the final black hole lasts; 10 at start-up, set by the scripts on entering the mode.
  static inline float BlockDurationTime = 10;
  // Forwards the round's whole seconds (elapsed, left) to the scripts.
  static void SyncGameTime(int elapsed, int left);

  // Sends every player's data to the scripts (the local player's once first), adds the players to
  // the lives table and the ranking records, then checks for the round's end.
  static void SyncRoomInfo();
  // One life fewer for `controller` (only once the local data was sent); the last one stamps its
  // death time and, for the local player, hides the controls and shows the result banner.
  static void SomeoneBeKill(PlayerRootScript* controller);
  // Queues `controller` for a respawn 5 s of game time from now, unless it has no lives left.
  void ReliveController(PlayerRootScript* controller);
  // Revives `controller` at spawn point `index` of the newest level and drops the queue's head.
  void RelivePlayer(PlayerRootScript* controller, int index);
  // The host's black hole takes every life left of `controller` at once: the death time to the
  // room, then applied here. Nothing for a player without lives or not in the lives table.
  void SendBlackHoleKillSomeone(PlayerRootScript* controller);
  // A black-hole kill of the player `uuid` (decimal text) at server time `deadTime`: no lives
  // left, the death time stamped (melee PK: the full death count). Unknown uuids change nothing.
  void SyncBlackHoleKillSomeone(const std::string& uuid, int32_t deadTime);
  // The player of seat `id` left the room: out of lives (death time stamped when it had lives),
  // announced, then the round-end check.
  static void PlayerQuitRoom(int id);
  // The server's round over: once per manager, the player with the most lives (the first added
  // among equals) is announced as winner; nothing without one or without its character.
  void SyncGameOver();
  // The player's place, 1 best; ranks are computed on the first call. 1 for an unknown uuid.
  int GetRank(const std::string& uuid);
  // Players in the lives table.
  int Total() const { return int(m_role_heartDic.size()); }

  // Becomes the instance and loads the revival's effects.
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  int32_t MaxHerat = 5;  // lives per player
  // Lives table: uuid to remaining lives, in insertion order; entries are never removed.
  std::vector<std::pair<std::string, int32_t>> m_role_heartDic;
  // Ranking records, in insertion order; never removed.
  std::vector<HeartDetail> m_heartEquelZero;
  int32_t m_deathSeason = 0;  // 1 once a black hole took the local player's lives
  bool hasSendSelf = false;
  bool has_run_game_round_over = false;
  bool m_hasSendForceGameOver = false;
  bool m_hasSortRank = false;
  std::deque<DeadCache> m_deadQueue;  // oldest death first
  std::optional<DeadCache> m_tempDead;
  int32_t m_randomLen = 0;
  int32_t bornIndex = 0;
  int32_t m_lastBornIndex = 0;

 private:
  // The player's data for the scripts; adds the player to the lives table when absent. "" for a
  // character without player information.
  std::string PlayerData(PlayerRootScript* controller);
  int32_t* LivesOf(const std::string& uuid);
  HeartDetail* RecordOf(const std::string& uuid);
  // True when fewer than two players have lives left (an empty table included).
  bool IsOnlyOneLive() const;
  // The host asks the server, one frame later and once, to end the round.
  void JudgeIsGameOver();
  rt::Routine CoSendGameOver();
  // The next spawn point: never the previous pick when the level has two or more.
  int CalculateBornPos();
  // The host's revival: to the room, then here.
  void SendReliveController(PlayerRootScript* controller, int index);
  // The 5 s shield over the revived character.
  void AttachDefenseEffect(PlayerRootScript* controller);

  rt::Coroutine gameOverRoutine_;
  static inline rt::Ref<WildMeleeMgr> ins_;
  friend struct WildMeleeMgrReset;
};
