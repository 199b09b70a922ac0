#pragma once
// A character's identity, colour and what its body feels: ground and wall contacts and the timers
// the body systems advance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/combat/role_ability.h"
#include "characters/combat/team_markers.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class MsgStream;
class PlayerRootScript;
class PlayerTerrainCollisionDetector;
class ScreenShocker;

class PlayerInfo : public rt::ScriptBehaviour {
 public:
  // Orderings of the results and the rank list.
  struct ComparerScore {
    int Compare(const PlayerInfo* x, const PlayerInfo* y) const;
  };
  struct CompareDeath {
    int Compare(const PlayerInfo* x, const PlayerInfo* y) const;
  };
  struct CompareScoreDeathUUID {
    int Compare(const PlayerInfo* x, const PlayerInfo* y) const;
  };
  static inline const ComparerScore _ComparerScore{};
  static inline const CompareDeath _CompareDeath{};
  static inline const CompareScoreDeathUUID _CompareompareScoreDeathUUID{};

  // Score for killing a character wearing `type`, and for KillSelf.
  static int CrownBonus(KingType type);

  void Awake() override;
  void Start() override;
  void Update() override;

  // The wall and ground timers become 1, the last-jump timer 0.
  void SetJumping() {
    timeVertialTerrain = 1;
    timeForPlayerTouchTerrained = 1;
    timeIntervalForLastJump = 0;
  }

  const std::string& battle_name() const { return characterName; }
  const std::string& uuid() const { return _uuid; }
  void SetUuid(const std::string& v) { _uuid = v; }
  int64_t luuid() const { return _luuid; }
  void SetLuuid(int64_t v) { _luuid = v; }
  uint8_t base_info_colorId() const { return mbase_info_colorId; }
  // Also makes the role abilities: a new record the first time, re-set afterwards.
  void SetBase_info_colorId(uint8_t v);

  // The statistics record, 40 bytes little-endian without a tag: luuid, kill_num,
  // kill_num_not_die, continue_kill_num, score, king_ids_num (int32 each but the int64 luuid),
  // int64 last_kill_timestamp, int32 king_ids_num_total. The host broadcasts one per character.
  static constexpr int32_t STATISTICS_PACK_TOTAL_SIZE = 40;
  void WriteStatistics(MsgStream& msg) const;
  // Takes a record for this character: one for another luuid is skipped whole and changes
  // nothing; so does a record cut short (it comes from outside), which is left unread.
  void ReadStatistics(MsgStream& msg);

  // Deaths; in the melee PK mode a value above the wild-melee manager's lives is stored as them.
  int32_t DeathNum() const { return death_num; }
  void SetDeathNum(int32_t v);

  // ---- kill bookkeeping, run on every client ----
  // Credits the kill of `who` to this character; false when `who` is missing or this one, or was
  // last hit 3 s or more ago by the real-time clock.
  bool KillSomeone(PlayerRootScript* who);
  // The crown bonus of `who` for this character.
  void KillSelf(PlayerRootScript* who);
  // The level's winner: the room's king score, to the team as well.
  void ImTheKing();
  void Die();
  // "+score" over the torso for 3 s.
  void ShowDeathScore(int score);
  // Waits 1 s, then shows the current crown; nothing starts it.
  rt::Routine DelayShow();
  // Re-derives the crown from the kills without dying and the levels won in a row.
  void SyncKingType();

  rt::Ref<rt::AudioSource> audioSource;
  std::vector<rt::Ref<PlayerTerrainCollisionDetector>> terrainDetector;
  rt::Ref<rt::Transform> playerTransformForTheTop;
  bool isNotAlive = false;
  std::vector<rt::Ref<rt::AudioClip>> onTheTerrainSoundsList;
  rt::Ref<rt::Transform> landParticle;
  rt::Vector3 landPosition;
  bool areOnTheTerrained = false;
  rt::Ref<PlayerRootScript> controller;
  int32_t stepStatus = 0;
  // The scene's screen shaker, looked up at each use.
  ScreenShocker* screenShocker() const;
  rt::Ref<KingHead> kingHead;
  float disFromTerrainFactor = 0;
  int32_t kingCount = 0;
  rt::Vector3 verticalTerrainDirNormal;
  rt::Color myColor{0.9019608f, 0.74509805f, 0, 1};
  rt::Color myEffectColor{1, 0.92156863f, 0.015686275f, 1};
  int32_t layer = 0;
  bool has_play_ani = false;
  bool isLeft = false;
  std::string characterName;
  int32_t team_index = 0;
  int32_t id_in_room = 0;
  int32_t num_final_point = 0;
  int32_t ParkourTotalNum = 0;
  std::string _uuid = "0";
  int64_t _luuid = 0;
  int32_t skinid = -1;
  int32_t specialSkinid = -1;
  std::string base_info_name;
  int32_t base_info_head_type = 0;
  int32_t base_info_sex = 0;
  int32_t base_info_lv = 0;
  std::string base_achieve;
  uint8_t mbase_info_colorId = 1;
  std::shared_ptr<RoleAbility> role;
  // Server time in whole seconds of the last credited kill.
  int64_t last_kill_timestamp = 0;
  int32_t kill_num = 0;
  int32_t kill_num_not_die = 0;
  int32_t continue_kill_num = 0;
  // Streaks of 2 or more that have ended.
  int32_t continue_kill2more_num = 0;
  int32_t score = 0;
  int32_t battle_season_score = 0;
  KingType king_type = KingType::None0;
  int32_t win_level_count = 0;
  // Levels won in a row, and in the whole battle.
  int32_t king_ids_num = 0;
  int32_t king_ids_num_total = 0;
  int32_t death_num = 0;
  // Reward figures of the results.
  int32_t gen_coin = 0, gen_exp = 0, t1_score = 0, t1_score_gen = 0, exp_multi = 0;
  float coin_extra = 0;
  int32_t battle_box_coin_gen = 0, pass_score_gen_now = 0, multi = 0;
  int32_t color_id = 1;
  bool is_skin_temp = false;
  bool hasSyncServer = false;
  int32_t parkour_revive_point_id = -1;
  // Damage below 1000 is accepted (cleared for spawn protection).
  bool CanTakeDamage = true;
  bool has_kill_boss = false;
  float timeForPlayerDropFromSky = 2;
  float timeForPlayerTouchTerrained = 0;
  float timeIntervalForLastJump = 0;
  float timeForPlayerStanded = 0;
  float timeVertialTerrain = 1;
  // The score the last KillSelf added.
  int32_t score_kill_self_delta = 0;
  rt::Vector3 down_001{0, -0.01f, 0};
  std::vector<rt::Ref<rt::ParticleSystem>> cache;
  bool cacheLooked = false;
};
