#pragma once
// The session state on this device: the own profile, own skins, other players' skin records met
// in a room, the bots seated in the room, battle result flags for the scripts and the patcher's
// verdict. The scripts fill most of it after login.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config/ai_player_static_data.h"
#include "foundation/config/player_skin_info.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class PlayerRootScript;

enum class CheckResult : int { Unknown = 0, NeedForceUpdate = 1, NeedHotUpdate = 2, DoNot = 3 };

class StaticData {
 public:
  // The first bot uuid; bot names are looked up at uuid minus this.
  static constexpr int64_t kFirstRobotUuid = 173686;

#define STATIC_DATA_FIELDS(X)                                        \
  X(bool, splash_has_play, false)                                    \
  X(int32_t, head, 0)                                                \
  X(std::string, name, "")                                           \
  X(std::string, battle_name, "")                                    \
  X(int32_t, sex, 0)                                                 \
  X(int32_t, lv, 0)                                                  \
  X(std::string, achieve, "")                                        \
  X(int32_t, battle_season_t1_score, 100)                            \
  X(int32_t, battle_season_map_lv, 1)                                \
  X(int32_t, map_pool_num, 0)                                        \
  X(int64_t, luuid, 0)                                               \
  X(uint8_t, colorId, 0)                                             \
  X(int32_t, myRank, 0)                                              \
  X(bool, t1melee_kill_1, false)                                     \
  X(bool, t1melee_continue_kill_3, false)                            \
  X(bool, t2v2_team_win, false)                                      \
  X(bool, t2v2_team_lost, false)                                     \
  X(bool, t2v2_kill_1, false)                                        \
  X(bool, t2v2_continue_kill_3, false)                               \
  X(bool, t2v2_continue_kill2more_3, false)                          \
  X(bool, t2v2_team_friend_win, false)                               \
  X(int32_t, sphere_gen_num, 1)                                      \
  X(int32_t, sphere_gen_pos, 1)                                      \
  X(int32_t, sphere_gen_radius, 2)                                   \
  X(int32_t, sphere_gen_min, 40)                                     \
  X(int32_t, sphere_gen_duration, 10)                                \
  X(float, sphere_move_speed, 1.0f)                                  \
  X(int32_t, sphere_bound, 10)                                       \
  X(int32_t, TeamReliveMaxCount, 2)                                  \
  X(CheckResult, ClientVersionHotUpdateStatus, CheckResult::Unknown) \
  X(std::vector<int32_t>, s_SkinIds, {})                             \
  X(SkinIdLists, type_to_id, {})                                     \
  X(std::vector<int32_t>, s_tempSkinIds, {})                         \
  X(SkinIdLists, type_to_id_temp, {})                                \
  X(HeadWordMap, HeadWord, {})                                       \
  X(bool, hasSetWord, false)                                         \
  X(bool, LineRendererVisible, true)                                 \
  X(int16_t, JointRenderVisibleVue, 63)                              \
  X(SkinInfoMap, otherPlayerSkinInfo, {})                            \
  X(SkinStatusMap, OtherUsed, {})                                    \
  X(RigidbodyList, rigidbodies, {})                                  \
  X(std::shared_ptr<PlayerSkinInfo>, singleSkinInfo, {})             \
  X(int32_t, ai_entry_mode, 0)                                       \
  X(bool, hasAiPlayer, false)                                        \
  X(AIPlayerMap, AIPlayerDict, {})

  using HeadWordMap = std::map<std::string, std::string>;
  using SkinInfoMap = std::map<std::string, std::shared_ptr<PlayerSkinInfo>>;
  using SkinStatusMap = std::map<std::string, std::shared_ptr<PlayerSkinStatus>>;
  using AIPlayerMap = std::map<int32_t, std::shared_ptr<AIPlayerStaticData>>;
  // Null until the scripts set it; entries test false once their bodies are destroyed.
  using RigidbodyList = std::shared_ptr<std::vector<rt::Ref<rt::Rigidbody>>>;

#define STATIC_DATA_DECLARE(type, field, def) static inline type field = def;
  STATIC_DATA_FIELDS(STATIC_DATA_DECLARE)
#undef STATIC_DATA_DECLARE
  // Null until SetUUID takes a valid text.
  static inline std::shared_ptr<std::string> uuid;

  static void ResetDefaults();

  // ---- own skins ----
  // False for a type outside 1..20; duplicates are kept.
  static bool SetSelfSkinId(int type, const std::string& id);
  static bool SetTempSkin(int type, const std::string& id);
  // Null when the slot is empty or the type is outside 1..20.
  static std::shared_ptr<std::vector<std::string>> GetSelfSkinId(int type);
  // The temporary lists while a 3D skin is being tried on, else the owned ones.
  static const SkinIdLists& GetSelfSkins();
  // Add unless already there.
  static void Set3dSkinId(int32_t skinId);
  static void Set3dTempSkin(int32_t skinId);
  static const std::vector<int32_t>& Get3dSkinIds(bool& isTemp);
  static void ClearSelfSkinid();
  static void ClearTempSkin();
  static void OnSwitchLoginOK(const std::string& old_uuid, const std::string& new_uuid);
  static void OnLoginOk(const std::string& uuid) { (void)uuid; }

  // ---- own profile ----
  // A text that is not a 64-bit integer is logged and ignored.
  static void SetUUID(const std::string& luauuid);
  // Also recolours the local character, when there is one, on its own layer.
  static void SetColorID(uint8_t nColorId);
  static void SetHeadWord(const std::string& id, const std::string& words);
  static bool HasSetWord() { return hasSetWord; }
  static void SetLineRendererVisible(bool visible) { LineRendererVisible = visible; }
  static void SetJointRendererVisibleVue(int16_t visibleValue) { JointRenderVisibleVue = visibleValue; }
  // True while the local character exists.
  static bool SelfControllerExiting();
  // True while no battle server facade exists (outside battle scenes).
  static bool CanLoadSkin();
  static void BackToLogin();
  static CheckResult GetClientVersionHotUpdateStatus() { return ClientVersionHotUpdateStatus; }

  // ---- other players' skins ----
  static void CreateNewPlayerSKinInfo(const std::string& uuid);
  // An existing record of that uuid is replaced, with a log line.
  static void AddOtherPlayerSkinInfo(const std::string& uuid, std::shared_ptr<PlayerSkinInfo> playerSkinInfo);
  // Adds when the record exists and 0 <= type < 21.
  static void SetPlayerSkinInfoPart(const std::string& uuid, int type, const std::string& id);
  static void SetPlayerInfoVisible(const std::string& uuid, bool visible);
  static void SetPlayerJointVisibleVue(const std::string& uuid, int16_t visibleValue);
  static void RemoveOtherPlayerSkinInfo(const std::string& uuid);
  static void RemoveAllPlayerSkinInfo();
  // Distinct non-empty ids over part types 0 to 20, first occurrence kept.
  static std::vector<std::string> GetPlayerSkins(const std::string& uuid);
  // Dresses the first of the game manager's characters with that uuid from its record and stores
  // the resulting joint mask there. With `isTemp` the uuid is dressed once until its record goes.
  static void SetPlayerSkin(const std::string& uuid, bool isTemp);

  // ---- single skin (tutorial NPCs) ----
  static void LoadSingleSkinInfo(int32_t skinId);
  static void SetSingleSkinInfoPart(int type, const std::string& id);
  static void SetSingleSkinInfoVisible(bool visible);
  static void SetSingleJointRenderVisible(int16_t visibleValue);
  // Dresses `controller` from the single-skin record, as SetPlayerSkin does.
  static void SetPlayerSingleSkin(PlayerRootScript* controller);

  // ---- bots ----
  static void SetAIData(int32_t id_in_room, int64_t uuid, int32_t base_info_head_type,
                        const std::string& base_info_name, const std::string& characterName, int32_t base_info_sex,
                        int32_t base_info_lv, int32_t battle_season_t1_score, const std::string& base_achieve,
                        uint8_t base_info_color_id, bool is_skin_temp, const std::string& skinIdsJson, int32_t aiIndex);
  static std::shared_ptr<AIPlayerStaticData> GetAIData(int32_t id_in_room);
  // The record's table index for seats 1 to 4 with a record; 1 otherwise.
  static int32_t GetAIConfigIndex(int32_t id_in_room);
  static void ClearAIData();

  // What the session state asks of the folders above, put in by them at start. Unset: no
  // character, no battle server, no English bot names.
  struct Hooks {
    // Recolours the local character with the colour id on its own layer, when it and its info exist.
    void (*recolourSelf)(uint8_t colorId);
    // The local character exists.
    bool (*selfExists)();
    // A battle server facade exists.
    bool (*battleServerExists)();
    // Dresses from the record the first of the game manager's characters with a skin and info whose
    // uuid is `uuid`; false when there is no game manager or no such character.
    bool (*dressPlayer)(const std::string& uuid, PlayerSkinInfo& record);
    // Dresses a live character that has a skin and info from the record; false otherwise.
    bool (*dressCharacter)(PlayerRootScript* controller, PlayerSkinInfo& record);
    // The English bot names, or null when not read.
    const std::vector<std::string>* (*robotNames)();
    // A valid own account id was stored: the menu scene's character is made anew for it.
    void (*ownIdSet)();
  };
  static inline Hooks hooks{};
};
