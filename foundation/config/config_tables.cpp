/*
 * Registers the data tables and their nested records with the type registry, and implements the
 * tables that look things up or draw at random. The registrations connect a stored asset to a C++
 * object: the type is found by its name and its registered fields are filled from the record.
 * Tables that own a dictionary register a property that converts it to and from a plain list of
 * pairs. Beside them stand a weighted draw of level numbers, where RandomLevelList::Init sets the
 * total that GenRandom draws against, and the built-in bot manifest with its test for emptiness.
 */
#include "foundation/config/config_tables.h"

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/math/random.h"
#include "runtime/render/material.h"

RT_STATIC_RESET(RandomLevelList, { RandomLevelList::total = 0; });
RT_STATIC_RESET(ConfigTable, { ConfigTable::hasInit = false; });

std::string ConfigRoundText::Gen() const {
  if (texts.empty()) return "";
  return texts[size_t(rt::Random::Range(0, int(texts.size())))];
}

// Fills both directions from the one list, and a later entry overwrites an earlier one with the
// same key. With (1, A) and (1, B), index 1 gives B while both names still give 1. A repeated call
// adds to the dictionaries without clearing them, so names gone from scenes would remain.
void ConfigScene::Init() {
  for (const SceneInfo& s : scenes) {
    sceneNameDict[s.index] = s.name;
    sceneIndexDict[s.name] = s.index;
  }
  built_ = true;
}

int ConfigScene::GetSceneIndex(const std::string& name) {
  // The dictionaries are built on the first lookup; a change to scenes after that is not seen
  // until Init runs again.
  if (!built_) Init();
  auto it = sceneIndexDict.find(name);
  return it == sceneIndexDict.end() ? -1 : it->second;
}

const std::string* ConfigScene::GetSceneName(int index) {
  if (!built_) Init();
  auto it = sceneNameDict.find(index);
  // The pointer leads into the table's own dictionary, so it must not outlive the table.
  return it == sceneNameDict.end() ? nullptr : &it->second;
}

rt::Material* ConfigPlayerMaterial::GetMaterial(int id) {
  // The dictionary can be absent altogether, which is answered like an unknown id.
  if (!m_Materials.KVDic()) return nullptr;
  auto it = m_Materials.KVDic()->find(id);
  return it == m_Materials.KVDic()->end() ? nullptr : it->second.get();
}

rt::Color ConfigTagColor::GetColor(int index) const {
  if (index < 0 || size_t(index) >= m_tagColors.size()) return rt::Color(0.5f, 0.5f, 0.5f, 1);
  return m_tagColors[size_t(index)];
}

bool ConfigWeaponAimer::HasWeapon(int index) const {
  // Indexes count from 1, hence the comparison with > instead of >=: with three entries, index 3
  // reads the last one and index 4 is refused.
  if (index <= 0 || size_t(index) > weaponIndex.size()) return false;
  return weaponIndex[size_t(index - 1)];
}

const std::vector<int>& RandomLevelList::data1() {
  // (level, weight) for levels 0 to 91; the first three are left out of the draw.
  static const std::vector<int> data = [] {
    // A flat list in which pair i has its level at position 2i and its weight at 2i + 1. Both
    // loops below rely on that layout and start at i = 3, which is position 6, level 3 with weight
    // 200.
    std::vector<int> d = {0, 20, 1, 30, 2, 50, 3, 200, 4, 150, 5, 300, 6, 500};
    for (int level = 7; level <= 91; ++level) {
      d.push_back(level);
      d.push_back(250);
    }
    return d;
  }();
  return data;
}

// Sums the weights of the levels that take part: 200 + 150 + 300 + 500 for levels 3 to 6 and 85
// times 250 for levels 7 to 91, 22400 in all. The sum restarts from zero, so calling it again does
// no harm.
void RandomLevelList::Init(int num_of_levels) {
  const auto& d = data1();
  total = 0;
  for (size_t i = 3; i * 2 + 1 < d.size(); ++i) total += d[i * 2 + 1];
  int pairs = int(d.size() / 2);
  // The list holds 92 pairs. An argument of 0 skips the comparison, and a mismatch is only logged;
  // the total stays as computed.
  if (num_of_levels != 0 && num_of_levels != pairs)
    rt::Debug::LogError(" error of random level datas  check config table in RandomLevelList  level_num=" +
                        std::to_string(num_of_levels) + "  data.length=" + std::to_string(d.size()));
}

int RandomLevelList::GenRandom() {
  const auto& d = data1();
  // Until Init has run the total is 0, so r is 0 and the loop stops at its first pair, level 3.
  int r = total > 0 ? rt::Random::Range(0, total) : 0;
  int sum = 0;
  for (size_t i = 3; i * 2 + 1 < d.size(); ++i) {
    sum += d[i * 2 + 1];
    // The first level whose running sum reaches r is taken: r = 300 passes level 3 at 200 and
    // stops at level 4, where the sum is 350.
    if (sum >= r) return d[i * 2];
  }
  return 0;
}

// Has no fields, but must be registered as the base of the tables: ConfigLoader::LoadOrEmpty makes
// an empty table only for a type assignable to ConfigBase.
RT_TYPE(ConfigBase, rt::DataAsset) {}

RT_TYPE(ConfigApp, ConfigBase) {
  t.Field("useDebugMode", &ConfigApp::useDebugMode);
  t.Field("useLegacyHotUpdate", &ConfigApp::useLegacyHotUpdate);
}

RT_TYPE(ConfigBoss, ConfigBase) {
  t.Field("_3V1BossHp", &ConfigBoss::_3V1BossHp);
  t.Field("_3V1BossBloodBars", &ConfigBoss::_3V1BossBloodBars);
  t.Field("_3V1NoneBossHp", &ConfigBoss::_3V1NoneBossHp);
  t.Field("_3V1NoneBossBloodBars", &ConfigBoss::_3V1NoneBossBloodBars);
  t.Field("_4VNPCBossHp", &ConfigBoss::_4VNPCBossHp);
  t.Field("_4VNPCBossBloodBars", &ConfigBoss::_4VNPCBossBloodBars);
  t.Field("_4VNPCNoneBossHp", &ConfigBoss::_4VNPCNoneBossHp);
  t.Field("_4VNPCNoneBossBloodBars", &ConfigBoss::_4VNPCNoneBossBloodBars);
  t.Field("_4VNPCKillScore", &ConfigBoss::_4VNPCKillScore);
  t.Field("_3V1KillScore", &ConfigBoss::_3V1KillScore);
}

RT_TYPE(ConfigExample, ConfigBase) {
  t.Field("x", &ConfigExample::x);
  t.Field("y", &ConfigExample::y);
  t.Field("z", &ConfigExample::z);
}

// The strings are the field names used in the stored asset, so odd spellings such as
// PunchForceFactorAttacter must stay as they are unless the assets change with them.
RT_TYPE(ConfigGeneral, ConfigBase) {
  using G = ConfigGeneral;
  t.Field("WeaponThrowHitVelocity", &G::WeaponThrowHitVelocity);
  t.Field("PunchForceFactorAttacter", &G::PunchForceFactorAttacter);
  t.Field("PunchForceFactorDefender", &G::PunchForceFactorDefender);
  t.Field("PunchCd", &G::PunchCd);
  t.Field("BulletAudioFactor", &G::BulletAudioFactor);
  t.Field("ThrowAudioFactor", &G::ThrowAudioFactor);
  t.Field("NormalModeFirstGenWeapon", &G::NormalModeFirstGenWeapon);
  t.Field("NormalModeSpawnWeaponInterval", &G::NormalModeSpawnWeaponInterval);
  t.Field("NormalModeWeaponClearTime", &G::NormalModeWeaponClearTime);
  t.Field("ParkourModeFirstGenWeapon", &G::ParkourModeFirstGenWeapon);
  t.Field("ParkourModeSpawnWeaponInterval", &G::ParkourModeSpawnWeaponInterval);
  t.Field("ParkourModeWeaponClearTime", &G::ParkourModeWeaponClearTime);
  t.Field("TeamModeFirstGenWeapon", &G::TeamModeFirstGenWeapon);
  t.Field("TeamModeSpawnWeaponInterval", &G::TeamModeSpawnWeaponInterval);
  t.Field("TeamModeWeaponClearTime", &G::TeamModeWeaponClearTime);
  t.Field("WildMeleeModeFirstGenWeapon", &G::WildMeleeModeFirstGenWeapon);
  t.Field("WildMeleeModeSpawnWeaponInterval", &G::WildMeleeModeSpawnWeaponInterval);
  t.Field("WildMeleeModeWeaponClearTime", &G::WildMeleeModeWeaponClearTime);
  t.Field("MeleePKModeFirstGenWeapon", &G::MeleePKModeFirstGenWeapon);
  t.Field("MeleePKModeSpawnWeaponInterval", &G::MeleePKModeSpawnWeaponInterval);
  t.Field("MeleePKModeWeaponClearTime", &G::MeleePKModeWeaponClearTime);
  t.Field("GuideModeWeaponClearTime", &G::GuideModeWeaponClearTime);
  t.Field("loginSceneSpawnWeaponIds", &G::loginSceneSpawnWeaponIds);
  t.Field("PreloadingWeaponId", &G::PreloadingWeaponId);
}

RT_TYPE(ConfigGuideExtra, ConfigBase) {
  t.Field("_GuideThrowAngleMin", &ConfigGuideExtra::_GuideThrowAngleMin);
  t.Field("_GuideThrowAngleMax", &ConfigGuideExtra::_GuideThrowAngleMax);
  t.Field("_GuideThrowAngleTarget", &ConfigGuideExtra::_GuideThrowAngleTarget);
}

RT_TYPE(ConfigMapEditor, ConfigBase) { t.Field("AutoSaveInterval", &ConfigMapEditor::AutoSaveInterval); }

RT_TYPE(ConfigMapEditorTheme, ConfigBase) {
  using T = ConfigMapEditorTheme;
  t.Field("id", &T::id);
  t.Field("name", &T::name);
  t.Field("brief", &T::brief);
  t.Field("need_bg_effect", &T::need_bg_effect);
  t.Field("weapon_id", &T::weapon_id);
  t.Field("decorate_id", &T::decorate_id);
  t.Field("object_id", &T::object_id);
}

RT_TYPE(ConfigMapEditorThemeRoot, ConfigBase) { t.Field("themes_ids", &ConfigMapEditorThemeRoot::themes_ids); }

// Registered without ConfigBase because it is no table of its own, only an element of
// ConfigNPC::npcList.
RT_TYPE(NpcData) {
  t.Field("posId", &NpcData::posId);
  t.Field("weaponId", &NpcData::weaponId);
  t.Field("skinId", &NpcData::skinId);
  t.Field("ai", &NpcData::ai);
  t.Field("hp", &NpcData::hp);
  t.Field("npcFixedPosition", &NpcData::npcFixedPosition);
}
RT_TYPE(ConfigNPC, ConfigBase) { t.Field("npcList", &ConfigNPC::npcList); }
// Even without fields the registration is needed, since the loader looks a table type up by name.
RT_TYPE(ConfigNet, ConfigBase) {}

RT_TYPE(MaterialConfig) {
  t.Field("m_Key", &MaterialConfig::m_Key);
  t.Field("m_Value", &MaterialConfig::m_Value);
}
RT_TYPE(MaterialKVPData) { t.Field("m_KVList", &MaterialKVPData::m_KVList); }
RT_TYPE(ConfigPlayerMaterial, ConfigBase) {
  // Stored as its list of pairs; the lookup map is rebuilt from a new list.
  t.Property(
       "m_Materials",
       [](const ConfigPlayerMaterial& c) { return MaterialKVPData{PairsOf<MaterialConfig>(c.m_Materials)}; },
       [](ConfigPlayerMaterial& c, const MaterialKVPData& d) { c.m_Materials = DictionaryOf<MaterialKVP>(d.m_KVList); })
      .Serialized();
}

RT_TYPE(ConfigRoundText, ConfigBase) {
  t.Field("texts", &ConfigRoundText::texts);
  t.Method("Gen", &ConfigRoundText::Gen);
}

RT_TYPE(SceneInfo) {
  t.Field("index", &SceneInfo::index);
  t.Field("name", &SceneInfo::name);
}
// The lookup dictionaries and built_ are not registered, so an asset supplies scenes alone and the
// first lookup derives the rest.
RT_TYPE(ConfigScene, ConfigBase) {
  t.Field("scenes", &ConfigScene::scenes);
  t.Method("GetSceneIndex", &ConfigScene::GetSceneIndex);
}

RT_TYPE(ConfigShield, ConfigBase) {
  t.Field("_ShieldCd", &ConfigShield::_ShieldCd);
  t.Field("_ShieldTime", &ConfigShield::_ShieldTime);
  t.Field("_ShieldHp", &ConfigShield::_ShieldHp);
}

RT_TYPE(ConfigTagColor, ConfigBase) {
  t.Field("m_tagColors", &ConfigTagColor::m_tagColors);
  t.Method("GetColor", &ConfigTagColor::GetColor);
}

RT_TYPE(ConfigWeaponAimer, ConfigBase) {
  t.Field("weaponIndex", &ConfigWeaponAimer::weaponIndex);
  t.Method("HasWeapon", &ConfigWeaponAimer::HasWeapon);
}

RT_TYPE(CAIBehaviorBase) { t.Field("duration", &CAIBehaviorBase::duration); }
RT_TYPE(CChaseBehavior, CAIBehaviorBase) {}
RT_TYPE(CPickUpBehavior, CAIBehaviorBase) {}
// The inherited duration belongs to the idle state as a whole; each leaf is a CAIBehaviorBase with
// a separate duration of its own.
RT_TYPE(CIdleBehavior, CAIBehaviorBase) {
  t.Field("idleLeafDuration", &CIdleBehavior::idleLeafDuration);
  t.Field("idleLeafRunLDuration", &CIdleBehavior::idleLeafRunLDuration);
  t.Field("idleLeafRunRDuration", &CIdleBehavior::idleLeafRunRDuration);
  t.Field("idleLeafAttackLDuration", &CIdleBehavior::idleLeafAttackLDuration);
  t.Field("idleLeafAttackRDuration", &CIdleBehavior::idleLeafAttackRDuration);
}
RT_TYPE(RangeF) {
  t.Field("min", &RangeF::min);
  t.Field("max", &RangeF::max);
}
RT_TYPE(CAttackBehavior) {
  t.Field("beatInterval", &CAttackBehavior::beatInterval);
  t.Field("shootInterval", &CAttackBehavior::shootInterval);
  t.Field("singleShootRange", &CAttackBehavior::singleShootRange);
  t.Field("multiShootRange", &CAttackBehavior::multiShootRange);
  t.Field("mulitBulletRange", &CAttackBehavior::mulitBulletRange);
  t.Field("aimRange", &CAttackBehavior::aimRange);
}
RT_TYPE(CSearchBehavior) {
  t.Field("guardArea", &CSearchBehavior::guardArea);
  t.Field("guardAreaS", &CSearchBehavior::guardAreaS);
  t.Field("weaponCheckArea", &CSearchBehavior::weaponCheckArea);
}
RT_TYPE(RayConfig) {
  t.Field("offset", &RayConfig::offset);
  t.Field("MaxLength", &RayConfig::MaxLength);
  t.Field("color", &RayConfig::color);
}
RT_TYPE(CRunBehavior) {
  t.Field("hRayConfig", &CRunBehavior::hRayConfig);
  t.Field("vRayConfig", &CRunBehavior::vRayConfig);
  t.Field("farRayConfig", &CRunBehavior::farRayConfig);
}
// Embedded in ConfigAI as config, not loaded by itself. A section added to the struct has to be
// registered here to be filled from an asset.
RT_TYPE(ConfigAIMainfest) {
  t.Field("idleStateConfig", &ConfigAIMainfest::idleStateConfig);
  t.Field("chaseStateConfig", &ConfigAIMainfest::chaseStateConfig);
  t.Field("searchStateConfig", &ConfigAIMainfest::searchStateConfig);
  t.Field("attackStateConfig", &ConfigAIMainfest::attackStateConfig);
  t.Field("runStateConfig", &ConfigAIMainfest::runStateConfig);
  t.Field("pickUpWeaponConfig", &ConfigAIMainfest::pickUpWeaponConfig);
}
// Lists the enum's members by name, so a new condition must be added here as well as in the enum.
RT_TYPE(EFacialCondition) {
  RT_ENUM_VALUES(t, EFacialCondition, None, Win, Lose, DeadBecauseOfMember, DeadBecauseOfEnemy, KillEnemy, KillMember,
                 IdleTimeOut);
}
RT_TYPE(FacialInfo) {
  t.Field("m_Key", &FacialInfo::m_Key);
  t.Field("m_Value", &FacialInfo::m_Value);
}
RT_TYPE(FacialInfoKVPData) { t.Field("m_KVList", &FacialInfoKVPData::m_KVList); }
RT_TYPE(ConfigAI, ConfigBase) {
  t.Field("config", &ConfigAI::config);
  // Stored as its list of pairs, like the material table.
  t.Property(
       "facialBehavior",
       [](const ConfigAI& c) {
         FacialInfoKVPData d;
         // The list is held by pointer and so are its entries. A missing list gives an empty
         // record, null entries are dropped, and the pairs are copied, so the result shares no
         // FacialInfo with the table.
         if (c.facialBehavior.m_KVList)
           for (const auto& kvp : *c.facialBehavior.m_KVList)
             if (kvp) d.m_KVList.push_back(*kvp);
         return d;
       },
       [](ConfigAI& c, const FacialInfoKVPData& d) {
         // Starting from a fresh object discards everything the old one held. The list is then
         // allocated even when no pairs arrive, so after this m_KVList is not null.
         c.facialBehavior = FacialInfoKVP{};
         c.facialBehavior.m_KVList = std::make_shared<std::vector<std::shared_ptr<FacialInfo>>>();
         for (const FacialInfo& kvp : d.m_KVList)
           c.facialBehavior.m_KVList->push_back(std::make_shared<FacialInfo>(kvp));
       })
      .Serialized();
}

// Starts from an all-zero manifest and sets only what differs. The two idle attack leaves keep a
// duration of 0, as do both ends of each RangeF.
ConfigAIMainfest ConfigAIMainfest::Create() {
  ConfigAIMainfest m;
  m.idleStateConfig.duration = 3;
  m.idleStateConfig.idleLeafDuration.duration = 3;
  m.idleStateConfig.idleLeafRunLDuration.duration = 3;
  m.idleStateConfig.idleLeafRunRDuration.duration = 3;
  m.chaseStateConfig.duration = 10;
  m.searchStateConfig.guardArea = {20, 20};
  m.searchStateConfig.guardAreaS = {3, 3};
  m.searchStateConfig.weaponCheckArea = {20, 20};
  m.attackStateConfig.beatInterval = 0.1f;
  m.attackStateConfig.shootInterval = 0.3f;
  // Filled by position as offset, MaxLength and color, so the member order of RayConfig must not
  // change.
  m.runStateConfig.hRayConfig = {{0, 0}, 3, rt::Color::red};
  m.runStateConfig.vRayConfig = {{0, 0}, 20, rt::Color::green};
  m.runStateConfig.farRayConfig = {{7, 3}, 20, rt::Color::red};
  m.pickUpWeaponConfig.duration = 10;
  return m;
}

// Compares exactly with zero, which works because a field that no asset has set keeps its default
// of 0. A single other value is enough for false, such as the beatInterval of 0.1 that Create
// sets. A numeric field added to the manifest must be added to this condition too, or a table that
// sets only that field would count as empty.
bool ConfigAIMainfest::IsEmpty() const {
  const CIdleBehavior& i = idleStateConfig;
  const CAttackBehavior& a = attackStateConfig;
  const CSearchBehavior& s = searchStateConfig;
  auto zeroRange = [](const RangeF& r) { return r.min == 0 && r.max == 0; };
  // The colour is left out of the test, so a ray with nothing but a colour still counts as zero.
  auto zeroRay = [](const RayConfig& r) { return r.offset == rt::Vector2::zero && r.MaxLength == 0; };
  return i.duration == 0 && i.idleLeafDuration.duration == 0 && i.idleLeafRunLDuration.duration == 0 &&
         i.idleLeafRunRDuration.duration == 0 && i.idleLeafAttackLDuration.duration == 0 &&
         i.idleLeafAttackRDuration.duration == 0 && chaseStateConfig.duration == 0 &&
         pickUpWeaponConfig.duration == 0 && s.guardArea == rt::Vector2::zero && s.guardAreaS == rt::Vector2::zero &&
         s.weaponCheckArea == rt::Vector2::zero && a.beatInterval == 0 && a.shootInterval == 0 &&
         zeroRange(a.singleShootRange) && zeroRange(a.multiShootRange) && zeroRange(a.mulitBulletRange) &&
         zeroRange(a.aimRange) && zeroRay(runStateConfig.hRayConfig) && zeroRay(runStateConfig.vRayConfig) &&
         zeroRay(runStateConfig.farRayConfig);
}
