#pragma once
// A character's identity, colour and what its body feels: ground and wall contacts and the timers
// the body systems advance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/combat/role_ability.h"
#include "runtime/engine/component.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

namespace rt {
class AudioClip;
class AudioSource;
class ParticleSystem;
class Transform;
}  // namespace rt
class MsgStream;
class PlayerRootScript;
class PlayerTerrainCollisionDetector;
class KingHead;

enum class KingType : int { None0 = 0, Red1 = 1, Gold2 = 2, Purple3 = 3 };

class PlayerInfo : public rt::MonoBehaviour {
 public:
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
  rt::Ref<KingHead> kingHead;
  float disFromTerrainFactor = 0;
  rt::Vector3 verticalTerrainDirNormal;
  rt::Color myColor{0.9019608f, 0.74509805f, 0, 1};
  rt::Color myEffectColor{1, 0.92156863f, 0.015686275f, 1};
  int32_t layer = 0;
  bool isLeft = false;
  std::string characterName;
  int32_t team_index = 0;
  int32_t id_in_room = 0;
  std::string _uuid = "0";
  int64_t _luuid = 0;
  int32_t skinid = -1;
  int32_t specialSkinid = -1;
  uint8_t mbase_info_colorId = 1;
  std::shared_ptr<RoleAbility> role;
  // Server time in whole seconds of the last credited kill.
  int64_t last_kill_timestamp = 0;
  int32_t kill_num = 0;
  int32_t kill_num_not_die = 0;
  int32_t continue_kill_num = 0;
  int32_t score = 0;
  KingType king_type = KingType::None0;
  // Levels won in a row, and in the whole battle.
  int32_t king_ids_num = 0;
  int32_t king_ids_num_total = 0;
  int32_t color_id = 1;
  bool CanTakeDamage = true;
  float timeForPlayerDropFromSky = 2;
  float timeForPlayerTouchTerrained = 0;
  float timeIntervalForLastJump = 0;
  float timeForPlayerStanded = 0;
  float timeVertialTerrain = 1;
  rt::Vector3 down_001{0, -0.01f, 0};
  std::vector<rt::Ref<rt::ParticleSystem>> cache;
  bool cacheLooked = false;
};
