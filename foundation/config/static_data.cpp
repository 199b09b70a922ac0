/*
 * Keeps the session's data in static fields that the scripts fill piece by piece and the game
 * reads back. Skin ids gather in per-slot lists, for the own player or in a record per uuid, and
 * the dressing functions hand a finished record to a hook that applies it to a character. A record
 * must exist before its parts are set, since the setters ignore an unknown one. Hooks are tested
 * before use, so the state also works before they are put in.
 */
#include "foundation/config/static_data.h"

#include <algorithm>
#include <charconv>

#include "foundation/core/script_host.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"

RT_STATIC_RESET(StaticData, { StaticData::ResetDefaults(); });

namespace {

// Must equal the size of SkinIdLists, as IsSkinSlot guards the indexing of those arrays.
constexpr int kSkinSlots = 21;

bool IsSkinSlot(int type) { return type > 0 && type < kSkinSlots; }

// Does no range check, so callers test `type` first; a negative one would turn into a huge index.
// The list is made on the first id, which is why a null slot means that none was given.
void AddTo(SkinIdLists& lists, int type, const std::string& id) {
  auto& slot = lists[size_t(type)];
  if (!slot) slot = std::make_shared<std::vector<std::string>>();
  slot->push_back(id);
}

void AddOnce(std::vector<int32_t>& ids, int32_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

// Expands the same field list that declares the fields, so a field added there is reset too.
// `uuid` is outside the list and needs its own line; `hooks` is left alone, so the functions put
// in at start survive a reset.
void StaticData::ResetDefaults() {
#define STATIC_DATA_RESET(type, field, def) field = def;
  STATIC_DATA_FIELDS(STATIC_DATA_RESET)
#undef STATIC_DATA_RESET
  uuid.reset();
}

bool StaticData::SetSelfSkinId(int type, const std::string& id) {
  if (!IsSkinSlot(type)) return false;
  AddTo(type_to_id, type, id);
  return true;
}

bool StaticData::SetTempSkin(int type, const std::string& id) {
  if (!IsSkinSlot(type)) return false;
  AddTo(type_to_id_temp, type, id);
  return true;
}

// Hands out the stored list itself: ids added later show up in it, while a clear only drops the
// slot's pointer and leaves the caller's list as it was.
std::shared_ptr<std::vector<std::string>> StaticData::GetSelfSkinId(int type) {
  return IsSkinSlot(type) ? type_to_id[size_t(type)] : nullptr;
}

// The 3D ids decide, not the temporary lists: after SetTempSkin alone this still returns the owned
// lists, until Set3dTempSkin adds an id.
const SkinIdLists& StaticData::GetSelfSkins() { return s_tempSkinIds.empty() ? type_to_id : type_to_id_temp; }

void StaticData::Set3dSkinId(int32_t skinId) { AddOnce(s_SkinIds, skinId); }
void StaticData::Set3dTempSkin(int32_t skinId) { AddOnce(s_tempSkinIds, skinId); }

// `isTemp` is written only when temporary ids exist, so the caller must set it to false
// beforehand.
const std::vector<int32_t>& StaticData::Get3dSkinIds(bool& isTemp) {
  if (!s_tempSkinIds.empty()) {
    isTemp = true;
    return s_tempSkinIds;
  }
  return s_SkinIds;
}

void StaticData::ClearSelfSkinid() {
  type_to_id = {};
  s_SkinIds.clear();
}

void StaticData::ClearTempSkin() {
  type_to_id_temp = {};
  s_tempSkinIds.clear();
}

void StaticData::OnSwitchLoginOK(const std::string&, const std::string&) { type_to_id = {}; }

// The number and the text change together or not at all: "12a" is refused and the earlier id stays
// in both. The hook runs last so that it finds the new id in place.
void StaticData::SetUUID(const std::string& luauuid) {
  int64_t value = 0;
  const char* end = luauuid.data() + luauuid.size();
  auto [ptr, ec] = std::from_chars(luauuid.data(), end, value);
  if (luauuid.empty() || ec != std::errc() || ptr != end) {
    rt::Debug::LogError("SetUUID error " + luauuid);
    return;
  }
  luuid = value;
  uuid = std::make_shared<std::string>(luauuid);
  if (hooks.ownIdSet) hooks.ownIdSet();
}

void StaticData::SetColorID(uint8_t nColorId) {
  colorId = nColorId;
  if (hooks.recolourSelf) hooks.recolourSelf(nColorId);
}

// An unset hook counts as no battle server, which allows loading.
bool StaticData::CanLoadSkin() { return !(hooks.battleServerExists && hooks.battleServerExists()); }

bool StaticData::SelfControllerExiting() { return hooks.selfExists && hooks.selfExists(); }

void StaticData::SetHeadWord(const std::string& id, const std::string& words) {
  HeadWord[id] = words;
  hasSetWord = true;
}

void StaticData::BackToLogin() { rt::SceneManager::LoadScene("GameLogin"); }

// Replaces an existing record without a log line. The dressed status in OtherUsed is untouched, so
// a uuid already dressed as temporary stays so until it is removed.
void StaticData::CreateNewPlayerSKinInfo(const std::string& uuid) {
  otherPlayerSkinInfo[uuid] = std::make_shared<PlayerSkinInfo>();
}

void StaticData::AddOtherPlayerSkinInfo(const std::string& uuid, std::shared_ptr<PlayerSkinInfo> playerSkinInfo) {
  // Passes a copy of the pointer, because it is still needed below when the uuid is already
  // present.
  auto [it, added] = otherPlayerSkinInfo.emplace(uuid, playerSkinInfo);
  if (!added) {
    rt::Debug::LogWarning("AddOtherPlayerSkinInfo: replacing the skin record of " + uuid);
    it->second = std::move(playerSkinInfo);
  }
}

void StaticData::SetPlayerSkinInfoPart(const std::string& uuid, int type, const std::string& id) {
  auto it = otherPlayerSkinInfo.find(uuid);
  // The pointer is tested as well, since AddOtherPlayerSkinInfo stores whatever it is given, null
  // included.
  if (it == otherPlayerSkinInfo.end() || !it->second) return;
  // Unlike the own skins, slot 0 is accepted here.
  if (type < 0 || type >= int(it->second->typetoid.size())) return;
  AddTo(it->second->typetoid, type, id);
}

void StaticData::SetPlayerInfoVisible(const std::string& uuid, bool visible) {
  auto it = otherPlayerSkinInfo.find(uuid);
  if (it != otherPlayerSkinInfo.end() && it->second) it->second->LineRendererVisible = visible;
}

void StaticData::SetPlayerJointVisibleVue(const std::string& uuid, int16_t visibleValue) {
  auto it = otherPlayerSkinInfo.find(uuid);
  if (it != otherPlayerSkinInfo.end() && it->second) it->second->JointRenderVisibleVue = visibleValue;
}

void StaticData::RemoveOtherPlayerSkinInfo(const std::string& uuid) {
  otherPlayerSkinInfo.erase(uuid);
  // Dropping the status as well lets the uuid be dressed again if it comes back after a temporary
  // dressing.
  OtherUsed.erase(uuid);
}

void StaticData::RemoveAllPlayerSkinInfo() {
  otherPlayerSkinInfo.clear();
  OtherUsed.clear();
}

// Walks the slots in order: slot 1 with a, b and slot 2 with b, an empty id and c give a, b, c.
std::vector<std::string> StaticData::GetPlayerSkins(const std::string& uuid) {
  std::vector<std::string> out;
  auto it = otherPlayerSkinInfo.find(uuid);
  if (it == otherPlayerSkinInfo.end() || !it->second) return out;
  for (const auto& list : it->second->typetoid) {
    if (!list) continue;
    for (const std::string& id : *list)
      if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

void StaticData::SetPlayerSkin(const std::string& uuid, bool isTemp) {
  auto status = OtherUsed.find(uuid);
  if (status != OtherUsed.end() && status->second && status->second->m_HasUpdateSkin) return;
  auto record = otherPlayerSkinInfo.find(uuid);
  if (record == otherPlayerSkinInfo.end() || !record->second || !hooks.dressPlayer) return;
  // The record is held: the dressing may not drop it, but keep it alive regardless.
  const std::shared_ptr<PlayerSkinInfo> info = record->second;
  // A failed dressing records no status, so a later call can try again.
  if (!hooks.dressPlayer(uuid, *info)) return;
  std::shared_ptr<PlayerSkinStatus>& st = OtherUsed[uuid];
  if (!st) st = std::make_shared<PlayerSkinStatus>();
  st->m_IsUsed = true;
  // With false, later calls dress the character again; with true, the test at the top turns them
  // away.
  st->m_HasUpdateSkin = isTemp;
}

void StaticData::SetPlayerSingleSkin(PlayerRootScript* controller) {
  if (!singleSkinInfo || !hooks.dressCharacter) return;
  const std::shared_ptr<PlayerSkinInfo> info = singleSkinInfo;
  hooks.dressCharacter(controller, *info);
}

// Starts from a fresh record so that parts of an earlier skin don't mix in. It is in place before
// the event goes out, because the setters do nothing without one.
void StaticData::LoadSingleSkinInfo(int32_t skinId) {
  // The scripts fill the record through the three setters below.
  singleSkinInfo = std::make_shared<PlayerSkinInfo>();
  if (ScriptHost* host = ScriptHost::Current())
    host->CallGlobalEvent("Misc", "LOAD_SINGLE_SKIN_INFO", {rt::Variant(skinId)});
}

void StaticData::SetSingleSkinInfoPart(int type, const std::string& id) {
  if (!singleSkinInfo || type < 0 || type >= int(singleSkinInfo->typetoid.size())) return;
  AddTo(singleSkinInfo->typetoid, type, id);
}

void StaticData::SetSingleSkinInfoVisible(bool visible) {
  if (singleSkinInfo) singleSkinInfo->LineRendererVisible = visible;
}

void StaticData::SetSingleJointRenderVisible(int16_t visibleValue) {
  if (singleSkinInfo) singleSkinInfo->JointRenderVisibleVue = visibleValue;
}

void StaticData::SetAIData(int32_t id_in_room, int64_t uuid, int32_t base_info_head_type,
                           const std::string& base_info_name, const std::string& characterName, int32_t base_info_sex,
                           int32_t base_info_lv, int32_t battle_season_t1_score, const std::string& base_achieve,
                           uint8_t base_info_color_id, bool is_skin_temp, const std::string& skinIdsJson,
                           int32_t aiIndex) {
  auto d = std::make_shared<AIPlayerStaticData>();
  d->id_in_room = id_in_room;
  d->uuid = uuid;
  d->base_info_head_type = base_info_head_type;
  d->base_info_name = base_info_name;
  d->characterName = characterName;
  d->base_info_sex = base_info_sex;
  d->base_info_lv = base_info_lv;
  d->battle_season_t1_score = battle_season_t1_score;
  d->base_achieve = base_achieve;
  d->base_info_color_id = base_info_color_id;
  d->is_skin_temp = is_skin_temp;
  d->skinIdsJson = skinIdsJson;
  d->aiIndex = aiIndex;
  // Without a list the names passed in stay, and no warning is logged.
  if (const std::vector<std::string>* names = hooks.robotNames ? hooks.robotNames() : nullptr) {
    // The scripts' uuids should fall inside the list; one that does not keeps its own names.
    int64_t at = uuid - kFirstRobotUuid;
    // Bot uuid 173688 gives index 2, the third name, which then serves as both names.
    if (at >= 0 && at < int64_t(names->size())) {
      d->base_info_name = (*names)[size_t(at)];
      d->characterName = (*names)[size_t(at)];
    } else {
      rt::Debug::LogWarning("SetAIData: bot uuid " + std::to_string(uuid) + " has no English name");
    }
  }
  // A second call for the same seat replaces the record; holders of the old one keep it unchanged.
  AIPlayerDict[id_in_room] = std::move(d);
}

std::shared_ptr<AIPlayerStaticData> StaticData::GetAIData(int32_t id_in_room) {
  auto it = AIPlayerDict.find(id_in_room);
  return it == AIPlayerDict.end() ? nullptr : it->second;
}

// The fallback 1 can't be told from a real index of 1. A seat such as 5 gives 1 even when it has a
// record.
int32_t StaticData::GetAIConfigIndex(int32_t id_in_room) {
  if (id_in_room < 1 || id_in_room > 4) return 1;
  auto d = GetAIData(id_in_room);
  return d ? d->aiIndex : 1;
}

// Afterwards GetAIData returns null for each seat and GetAIConfigIndex falls back to 1.
void StaticData::ClearAIData() {
  hasAiPlayer = false;
  AIPlayerDict.clear();
  ai_entry_mode = 0;
}
