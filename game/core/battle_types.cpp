/*
 * Registers the battle enumerations and the level record with the type registry. BattleModeName
 * looks names up in that same registration, so a mode added to the enumeration also has to be
 * listed here to get a name.
 */
#include "game/core/battle_types.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(BattleMode) {
  RT_ENUM_VALUES(t, BattleMode, RandomJoinOrCreate, CreateOrJoinRoom, Team2V2, Team1, T1WildMelee, Guide, T1PK);
}
RT_TYPE(BattleEntryMode) {
  RT_ENUM_VALUES(t, BattleEntryMode, Illegal, T1Melee, T1Parkour, CreateRoom, T2V2, T1WildMelee, T1MeleePK, Max);
}
RT_TYPE(MapGameMode) { RT_ENUM_VALUES(t, MapGameMode, Normal, Parkour, Share, Creation); }
RT_TYPE(BossType) { RT_ENUM_VALUES(t, BossType, _None, _3V1, _4VNPC); }
RT_TYPE(LoadMapInfo) {
  t.Field("mapIndex", &LoadMapInfo::mapIndex);
  t.Field("kingId", &LoadMapInfo::kingId);
  t.Field("customsId", &LoadMapInfo::customsId);
}

const char* BattleModeName(BattleMode mode) {
  const std::string* name = rt::TypeOf<BattleMode>()->EnumName(int64_t(mode));
  // The returned pointer refers to the registry's string, so the caller must not free it.
  return name ? name->c_str() : "";
}
