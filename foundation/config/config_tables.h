#pragma once
// Static tuning tables: data assets of the bundle "config", one asset per table (or per index).
// Every type here is registered, so a table asset names it ("type": "ConfigShield") and its
// fields are filled by the record reader; a table type made empty has the defaults below.
#include <map>
#include <string>
#include <vector>

#include "foundation/containers/serializable_dictionary.h"
#include "runtime/assets/data_asset.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class ConfigBase : public rt::DataAsset {};

class ConfigApp : public ConfigBase {
 public:
  bool useDebugMode = false;
  bool useLegacyHotUpdate = false;
};

class ConfigBoss : public ConfigBase {
 public:
  int32_t _3V1BossHp = 0;
  int32_t _3V1BossBloodBars = 0;
  int32_t _3V1NoneBossHp = 0;
  int32_t _3V1NoneBossBloodBars = 0;
  int32_t _4VNPCBossHp = 0;
  int32_t _4VNPCBossBloodBars = 0;
  int32_t _4VNPCNoneBossHp = 0;
  int32_t _4VNPCNoneBossBloodBars = 0;
  int32_t _4VNPCKillScore = 0;
  int32_t _3V1KillScore = 0;
};

class ConfigExample : public ConfigBase {
 public:
  float x = 3;
  float y = 2;
  float z = 1;
};

class ConfigGeneral : public ConfigBase {
 public:
  float WeaponThrowHitVelocity = 0;
  float PunchForceFactorAttacter = 0;
  float PunchForceFactorDefender = 0;
  float PunchCd = 0;
  float BulletAudioFactor = 0;
  float ThrowAudioFactor = 0;
  float NormalModeFirstGenWeapon = 0;
  float NormalModeSpawnWeaponInterval = 0;
  float NormalModeWeaponClearTime = 0;
  float ParkourModeFirstGenWeapon = 0;
  float ParkourModeSpawnWeaponInterval = 0;
  float ParkourModeWeaponClearTime = 0;
  float TeamModeFirstGenWeapon = 0;
  float TeamModeSpawnWeaponInterval = 0;
  float TeamModeWeaponClearTime = 0;
  float WildMeleeModeFirstGenWeapon = 0;
  float WildMeleeModeSpawnWeaponInterval = 0;
  float WildMeleeModeWeaponClearTime = 0;
  float MeleePKModeFirstGenWeapon = 0;
  float MeleePKModeSpawnWeaponInterval = 0;
  float MeleePKModeWeaponClearTime = 0;
  float GuideModeWeaponClearTime = 0;
  rt::Array<int32_t> loginSceneSpawnWeaponIds;
  rt::Array<int32_t> PreloadingWeaponId;
};

class ConfigGuideExtra : public ConfigBase {
 public:
  int32_t _GuideThrowAngleMin = 0;
  int32_t _GuideThrowAngleMax = 0;
  int32_t _GuideThrowAngleTarget = 0;
};

class ConfigMapEditor : public ConfigBase {
 public:
  float AutoSaveInterval = 10;
};

class ConfigMapEditorTheme : public ConfigBase {
 public:
  int32_t id = 0;
  std::string name;
  std::string brief;
  bool need_bg_effect = false;
  rt::Array<int32_t> weapon_id;
  rt::Array<int32_t> decorate_id;
  rt::Array<int32_t> object_id;
};

class ConfigMapEditorThemeRoot : public ConfigBase {
 public:
  rt::Array<int32_t> themes_ids;
};

struct NpcData {
  int32_t posId = 0;
  int32_t weaponId = 0;
  int32_t skinId = 0;
  int32_t ai = 0;
  int32_t hp = 0;
  bool npcFixedPosition = false;
};

class ConfigNPC : public ConfigBase {
 public:
  std::vector<NpcData> npcList;
};

class ConfigNet : public ConfigBase {};

// A colour id and its character material.
class MaterialConfig : public SerializableKVP<int32_t, rt::Ref<rt::Material>> {};
class MaterialKVP : public SerializableDictionary<int32_t, rt::Ref<rt::Material>, MaterialConfig> {};
// The stored form of a MaterialKVP: its list of pairs.
struct MaterialKVPData {
  std::vector<MaterialConfig> m_KVList;
};

class ConfigPlayerMaterial : public ConfigBase {
 public:
  MaterialKVP m_Materials;
  // The material of colour id `id`; null when missing.
  rt::Material* GetMaterial(int id);
};

class ConfigRoundText : public ConfigBase {
 public:
  rt::Array<std::string> texts;
  // A text drawn uniformly; "" for an empty list (tables come from downloads, so the range is
  // guarded rather than trusted).
  std::string Gen() const;
};

struct SceneInfo {
  int32_t index = 0;
  std::string name;
};

class ConfigScene : public ConfigBase {
 public:
  std::vector<SceneInfo> scenes;
  // -1 when unknown.
  int GetSceneIndex(const std::string& name);
  // Null when unknown.
  const std::string* GetSceneName(int index);
  void Init();

 private:
  bool built_ = false;
  std::map<int, std::string> sceneNameDict;
  std::map<std::string, int> sceneIndexDict;
};

class ConfigShield : public ConfigBase {
 public:
  float _ShieldCd = 10;
  float _ShieldTime = 4;
  int32_t _ShieldHp = 100;
};

class ConfigTagColor : public ConfigBase {
 public:
  std::vector<rt::Color> m_tagColors;
  // Grey past the end and, since tables are downloaded, for a negative index too.
  rt::Color GetColor(int index) const;
};

class ConfigWeaponAimer : public ConfigBase {
 public:
  rt::Array<bool> weaponIndex;
  // Entry index - 1; false for 0 or less and past the end.
  bool HasWeapon(int index) const;
};

// Bot behaviour tables.
struct CAIBehaviorBase {
  float duration = 0;
};
struct CChaseBehavior : CAIBehaviorBase {};
struct CPickUpBehavior : CAIBehaviorBase {};
struct CIdleBehavior : CAIBehaviorBase {
  CAIBehaviorBase idleLeafDuration;
  CAIBehaviorBase idleLeafRunLDuration;
  CAIBehaviorBase idleLeafRunRDuration;
  CAIBehaviorBase idleLeafAttackLDuration;
  CAIBehaviorBase idleLeafAttackRDuration;
};
struct RangeF {
  float min = 0;
  float max = 0;
};
struct CAttackBehavior {
  float beatInterval = 0;
  float shootInterval = 0;
  RangeF singleShootRange;
  RangeF multiShootRange;
  RangeF mulitBulletRange;
  RangeF aimRange;
};
struct CSearchBehavior {
  rt::Vector2 guardArea;
  rt::Vector2 guardAreaS;
  rt::Vector2 weaponCheckArea;
};
struct RayConfig {
  rt::Vector2 offset;
  float MaxLength = 0;
  rt::Color color;
};
struct CRunBehavior {
  RayConfig hRayConfig;
  RayConfig vRayConfig;
  RayConfig farRayConfig;
};
struct ConfigAIMainfest {
  CIdleBehavior idleStateConfig;
  CChaseBehavior chaseStateConfig;
  CSearchBehavior searchStateConfig;
  CAttackBehavior attackStateConfig;
  CRunBehavior runStateConfig;
  CPickUpBehavior pickUpWeaponConfig;

  // The built-in manifest of a bot without a table. It sets no shooting ranges.
  static ConfigAIMainfest Create();
  // True for a manifest with every value zero (a table that carries none).
  bool IsEmpty() const;
};

// When a bot shows an emoji.
enum class EFacialCondition : int32_t {
  None = 0,
  Win = 1,
  Lose = 2,
  DeadBecauseOfMember = 3,
  DeadBecauseOfEnemy = 4,
  KillEnemy = 5,
  KillMember = 6,
  IdleTimeOut = 7,
};
// The emoji ids of one condition; "0" or "" stands for no emoji.
class FacialInfo : public SerializableKVP<EFacialCondition, std::vector<std::string>> {};
class FacialInfoKVP : public SerializableDictionary<EFacialCondition, std::vector<std::string>, FacialInfo> {};
// The stored form of a FacialInfoKVP: its list of pairs.
struct FacialInfoKVPData {
  std::vector<FacialInfo> m_KVList;
};

class ConfigAI : public ConfigBase {
 public:
  ConfigAIMainfest config;
  FacialInfoKVP facialBehavior;
};

// A built-in weighted list of level numbers.
class RandomLevelList {
 public:
  static const std::vector<int>& data1();
  static inline int32_t total = 0;
  static void Init(int num_of_levels);
  static int GenRandom();
};

class ConfigTable {
 public:
  static inline bool hasInit = false;
  virtual ~ConfigTable() = default;
  // Tables that read their rows override this; the base has nothing to read.
  virtual void Load(const std::string& param1, const std::string& param2) {
    (void)param1;
    (void)param2;
  }
  // A table needs no set-up beyond the flag InitNormal sets.
  void Init() {}
  void InitNormal() { hasInit = true; }
  template <class T>
  static std::shared_ptr<T> Create(const std::string& param1, const std::string& param2) {
    auto t = std::make_shared<T>();
    t->Load(param1, param2);
    return t;
  }
};

class Configs {
 public:
  static constexpr bool EnableServerControllMapChange = true;
};
