#include "game/core/battle_types.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(BattleMode) {
  t.Value("RandomJoinOrCreate", BattleMode::RandomJoinOrCreate);
  t.Value("CreateOrJoinRoom", BattleMode::CreateOrJoinRoom);
  t.Value("Team2V2", BattleMode::Team2V2);
  t.Value("Team1", BattleMode::Team1);
  t.Value("T1WildMelee", BattleMode::T1WildMelee);
  t.Value("Guide", BattleMode::Guide);
  t.Value("T1PK", BattleMode::T1PK);
}
RT_TYPE(BattleEntryMode) {
  t.Value("Illegal", BattleEntryMode::Illegal);
  t.Value("T1Melee", BattleEntryMode::T1Melee);
  t.Value("T1Parkour", BattleEntryMode::T1Parkour);
  t.Value("CreateRoom", BattleEntryMode::CreateRoom);
  t.Value("T2V2", BattleEntryMode::T2V2);
  t.Value("T1WildMelee", BattleEntryMode::T1WildMelee);
  t.Value("T1MeleePK", BattleEntryMode::T1MeleePK);
  t.Value("Max", BattleEntryMode::Max);
}
RT_TYPE(MapGameMode) {
  t.Value("Normal", MapGameMode::Normal);
  t.Value("Parkour", MapGameMode::Parkour);
  t.Value("Share", MapGameMode::Share);
  t.Value("Creation", MapGameMode::Creation);
}
RT_TYPE(BossType) {
  t.Value("_None", BossType::_None);
  t.Value("_3V1", BossType::_3V1);
  t.Value("_4VNPC", BossType::_4VNPC);
}
RT_TYPE(LoadMapInfo) {
  t.Field("mapIndex", &LoadMapInfo::mapIndex);
  t.Field("kingId", &LoadMapInfo::kingId);
  t.Field("customsId", &LoadMapInfo::customsId);
}

const char* BattleModeName(BattleMode mode) {
  const std::string* name = rt::TypeOf<BattleMode>()->EnumName(int64_t(mode));
  return name ? name->c_str() : "";
}
