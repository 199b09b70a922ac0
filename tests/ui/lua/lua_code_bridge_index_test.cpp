// The script facade's index: every function the scripts may call, with how many arguments it takes,
// against what the type registry holds, and the binding's refusal of every call outside a
// function's argument counts or with arguments of the wrong kind.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "runtime/engine/type_registry.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

// Holds a hand-kept table of the facade's functions against the type registry and against the live
// Lua binding. One test folds the registry's overloads into a fewest and a most argument count per
// name and compares both sets in both directions. The other turns every entry into script calls
// that must be refused: one argument too many, one too few, or tables in place of values. Adding,
// removing or changing a facade function therefore means changing its entry too, or the first test
// fails.
struct Entry {
  // Must match the registered name letter for letter, unusual spellings such as
  // AppalicationQuitGame included, because it is both the key for the registry lookup and the text
  // of the script call.
  const char* name;
  // Fewest arguments over all forms of the function, with optional ones left out: 3 for
  // CreateEffect, which takes 3 or 4.
  int minArgs;
  // Most arguments over all forms, optional ones counted. Counts strictly between the two are not
  // tried by the tests: for Share, with 4 to 6, the calls made have 3, 6 and 7 arguments.
  int maxArgs;
  // False where a table fits the arguments (a host reference of any kind, a script table, a list).
  bool typed = true;
};

// Grouped as the scripts' documentation groups them.
const Entry kIndex[] = {
    // user interface and scene objects
    {"StringSplit", 2, 2},
    {"EventsFire", 2, 2},
    {"PlayVideo", 1, 1},
    {"RegisterAreaClick", 2, 2},
    {"UnRegisterAreaClick", 1, 1},
    {"UIPosCorrect", 1, 1},
    {"BuildNewPos", 3, 3},
    {"ClearAudioInfos", 0, 0},
    {"RegisterAudioInfo", 5, 5},
    {"RegisterSingletonAudio", 3, 3},
    {"PlayUISound", 1, 1},
    {"CreateMsgLuaMsg", 0, 0},
    {"CreateMsgLuaMsgCustom", 0, 0},
    {"GameObjectInstantiate", 3, 3},
    {"GameObjectDestroy", 1, 1},
    {"TransformDestroyFirstChild", 1, 1},
    {"TransformDestroyChild", 2, 2},
    {"TransformTryGetChild", 2, 2},
    {"ForceRebuildLayoutImmediate", 1, 1},
    {"CreateEffect", 3, 4},
    {"GetClipLength", 2, 2},
    {"NewListString", 0, 0},
    {"IsNativeNil", 1, 1, false},
    {"EvalLuaScript", 1, 1},
    // battle
    {"BattleServerSend", 1, 1},
    {"BattleServerTryDisconnected", 1, 1},
    {"BattleUseFacial", 2, 2},
    {"GetBattleMode", 0, 0},
    {"BattleServerPingg", 0, 0},
    {"SetBattleMode", 1, 1},
    {"IsLoadingMap", 0, 0},
    {"GameMgrSendJoinOrCreateRoomSettingDoneNormal", 9, 9},
    {"GameMgrSendJoinOrCreateRoomSettingDoneParkour", 5, 5},
    {"GameMgrStartPushMyMap", 1, 1},
    {"GameMgrEndPushMap", 0, 0},
    {"GameMgrSendJoinOrCreateStartLoading", 0, 0},
    {"GameMsgSendJoinOrCreateChangeHost", 0, 0},
    {"RefreshCharacterMiscSet", 0, 0},
    {"GameMgrTeam2V2PreLoadingDone", 0, 0},
    {"GameMgrTeam1PreLoadingDone", 0, 0},
    {"GameMgrParkourPreLoadingDone", 0, 0},
    {"GameMgrMeleePKPreLoadingDone", 0, 0},
    {"IsInRoom", 1, 1},
    {"SendPlayerGameOverReward", 6, 7},
    {"SendPlayerGameOverPassReward", 6, 6},
    {"SetLocalPlayerSyncSeasonScore", 2, 2},
    {"SetLocalPlayerSyncReward", 3, 4},
    {"SetLocalPlayerSyncPassReward", 3, 3},
    {"SetAIPlayerSyncReward", 3, 3},
    {"ForceGameOver", 0, 0},
    {"_StopAutomaticChangeCameraAndStillFollow", 0, 0},
    {"_BtnChangeCameraFollowPlayer", 0, 0},
    {"_StartMultiTouch", 0, 0},
    {"_StopMultiTouch", 0, 0},
    // mode entry and tutorial
    {"GameSelectorCreateRoom", 5, 5},
    {"GameSelectorJoinRoom", 5, 5},
    {"GameSelectorJoinOrCreateRoom", 5, 5},
    {"GameSelectorTeam1", 5, 5},
    {"GameSelectorParkour", 5, 5},
    {"GameSelectorTeam2V2Go", 6, 6},
    {"GameSelectorWildMelee", 6, 6},
    {"GameSelectorMeleePK", 6, 6},
    {"SetNextGameSelectorAutoRandomJoinRoom", 0, 0},
    {"GoMapPreviewWithGuide", 1, 1},
    {"SetNeedReportGuideEvent", 1, 1},
    {"CheckNeedReportGuideEvent", 0, 0},
    {"ShowLvLockGuide", 1, 1},
    {"OfflineModeGoOfflineMapPreview", 1, 1},
    {"DownloadOfflineModeMap", 1, 1},
    {"GameOfflineModeReloadMapAndRevivePlayer", 0, 0},
    {"DecreaseOfflineModeTime", 1, 1},
    {"SetOfflineEndTime", 1, 1},
    {"SetOfflineStarFillamount", 2, 2},
    {"GetOfflineTime", 0, 0},
    {"ParkourBackToLastOfflineTime", 0, 0},
    {"ParkourOfflineModeEnableTimeCount", 1, 2},
    {"ParkourRevivePlayerStoryMode", 0, 0},
    // account requests
    {"SendRequestJsonJson", 4, 4},
    {"SendRequestJsonJsonNIL", 4, 4},
    {"SendRequestPB", 4, 4},
    {"SendResponseJson", 2, 2},
    {"RpcClientIsConnected", 0, 0},
    {"GetRpcRTT", 0, 0},
    {"TryCheckGatewayStatus", 0, 0},
    {"RpcClientSetTrustMeString", 1, 1},
    {"GatewayServerDisable", 0, 0},
    {"RpcClientTryDisconnected", 0, 0},
    {"AccountGetValidUUID", 1, 1},
    {"ON_SWITCH_LOGIN_OK", 2, 2},
    // settings and application
    {"SetSettingsQualityLevelLow", 0, 0},
    {"SetSettingsQualityLevelNormal", 0, 0},
    {"SetSettingsQualityLevelUltimate", 0, 0},
    {"SettingsGetQualityLevel", 0, 0},
    {"SettingsSyncMovementUI", 0, 0},
    {"SettingsSyncCancelFire", 0, 0},
    {"SettingsSyncDrop", 0, 0},
    {"SetJoyStickPos", 0, 0},
    {"SetSettingsAlphaValue", 1, 1},
    {"SetSettingMusicVolume", 1, 1},
    {"SetSettingEffectVolume", 1, 1},
    {"SetScaleMusicVolume", 1, 1},
    {"SetScaleEffectVolume", 1, 1},
    {"ResumeMusicAndEffectVolume", 0, 0},
    {"SettingsChatVoice", 1, 1},
    {"SettingsGetChatVoice", 0, 0},
    {"SettingsFacial", 1, 1},
    {"SettingsGetFacial", 0, 0},
    {"SetTargetFrameRate", 1, 1},
    {"SetVSyncCount", 1, 1},
    {"OpenForceUpdateURL", 2, 2},
    {"OpenURL", 1, 1},
    {"Quit", 0, 0},
    {"AppalicationQuitGame", 0, 0},
    {"QuitGame", 0, 0},
    {"HasQuitDialog", 0, 0},
    // text helpers
    {"EncodeStringToBase64", 1, 1},
    {"DecodeBase64ToString", 1, 1},
    {"EncodeCRC32", 1, 1},
    {"GetCharFromString", 2, 2},
    {"GetStringLength", 1, 1},
    {"GetSubString", 2, 3},
    {"GetNameStringLength", 1, 1},
    {"GetStringLengthIgnoreCode", 1, 1},
    {"FromatUserName", 1, 1},
    {"ProcessPlayerName", 1, 1},
    {"CheckAge", 1, 1},
    {"CheckInvalidChar", 1, 1},
    {"CheckPassword", 1, 1},
    {"CheckUnsupportCharacter", 2, 2},
    {"GetSpace", 1, 1},
    {"StringInsertSpace", 2, 2},
    {"StringInsertNoBreakingSpace", 2, 2},
    {"Int2BinaryString", 1, 1},
    {"ValidBinaryFlag", 2, 2},
    {"GetI2LocTeam", 2, 2},
    {"InitSensitiveWord", 2, 2},
    {"SensitiveWordsCheck", 2, 2},
    {"UIPanelSpringFestival2018ListXXXSplit", 2, 2},
    // time, counters, tasks and callbacks
    {"IsSameDay", 2, 2},
    {"IsSameDayUTC_8_Hour", 2, 2},
    {"IsSameDayUTC_N_Hour", 3, 3},
    {"GetDiffDays", 2, 2},
    {"GetWeekUTC_8_Hour", 1, 2},
    {"GetCurrentServerTimeWeek", 0, 1},
    {"GetCurrentServerWeekPassTime", 0, 1},
    {"IsSameWeekCurrentServerTime", 1, 2},
    {"GetDateFromTimeStamp", 2, 2},
    {"GetTimeFormat00_00_00", 1, 1},
    {"GStartStopWatch", 0, 0},
    {"GStopStopWatch", 0, 0},
    {"StartStopWatch", 0, 0},
    {"StopStopWatch", 1, 1},
    {"GetOneRandom", 2, 2},
    {"AddGameModeNumOfTime", 2, 2},
    {"GetGameModeNumOfTime", 1, 1},
    {"MainThreadStartHeartBeat", 1, 1},
    {"MainThreadStopHeartBeat", 0, 0},
    {"MainThreadResumeHeartBeat", 0, 0},
    {"PostPerFrameTask", 1, 1},
    {"CallVoidFuncVoid", 1, 1},
    {"TryCallVoidFuncVoid", 1, 1},
    // menu scene
    {"GetAttackTargetHead", 0, 0},
    {"GameLoginStartSpawnWeapons", 0, 0},
    {"GameLoginRemoveSpawnWeapons", 0, 0},
    {"GameLoginSetSpawnWeapons", 1, 1},
    {"GameLoginSetTargetPlayerJointRendererVisible", 1, 1},
    {"GameLoginTrySetTargetPlayerJointRendererVisible", 0, 0},
    {"GameLoginLoadTargetPlayerSkinPart", 2, 2},
    {"GameLoginLoadSelfPlayerSkinPart", 2, 2},
    {"GameLoginRemoveTargetSkinComponent", 0, 0},
    {"SetPlayerJointRenderVisible", 1, 1},
    {"GameLoginSetSignPostVisible", 1, 1},
    {"SetCanGoNextScene", 1, 1},
    {"GameLoginHideNotify", 0, 0},
    {"GameLoginResumeNotify", 0, 0},
    {"SetMainCityCameraDepth", 1, 1},
    {"SetMainCityCameraEulerAngleY", 1, 1},
    {"SetPlayerPos", 2, 2},
    {"CreateLoginSceneLocalPlayer", 0, 0},
    {"CreateLoginSceneAIPlayer", 0, 0},
    {"RemoveLoginSceneLocalPlayer", 0, 0},
    {"RemoveLoginSceneAIPlayer", 0, 0},
    {"SetActiveAllCameras", 1, 1},
    {"GoGameLogin", 0, 0},
    {"ReadSkinFromStaticData", 0, 0},
    {"ClearSelfSkin", 0, 0},
    {"LoadLobbySceneSkin", 2, 2},
    // menu scene: the skin gallery
    {"GoSceneSkinGallery", 0, 0},
    {"AddNewFillbackGround", 3, 3},
    {"AddNewSkinGallery", 3, 3},
    {"SetCubePos", 3, 3},
    {"AddNewNPC", 1, 1},
    {"ResetSkinGalleryNpcControllers", 0, 0},
    {"SkinGallerySetSpriteVisible", 3, 3},
    {"SkinGallerySetSetSceneSprite", 4, 4},
    {"SkinGalleryAddSpriteEffect", 7, 7},
    {"SkinGalleryDeleteSpriteAllEffect", 2, 2},
    // map editor
    {"MapEditorHasAutoRecover", 0, 0},
    {"MapEditorHasAutoRecover_YES", 0, 0},
    {"MapEditorHasAutoRecover_NO", 0, 0},
    {"MapEditorRequestEditLocalMap", 1, 1},
    {"MapEditorMapRemove", 1, 1},
    {"MapEditorGoMapEditor", 2, 2},
    {"MapEditorSettingQuit", 0, 0},
    {"MapEditorSettingSave", 0, 1},
    {"MapEditorTrySetCurrentName", 1, 1},
    {"MapEditorTrySetCurrentBrief", 1, 1},
    {"MapEditorTrySetCurrentNameBrief", 2, 2},
    {"MapEditorTyrGetCurrentEditName", 0, 0},
    {"MapEditorTryGetCurrentBrief", 0, 0},
    {"MapEditorIsMapEditor", 0, 0},
    {"MapEditorIsMapEditorAndCanGoPreview", 0, 0},
    {"MapEditorModifyLocalMapName", 2, 2},
    {"MapEditorModifyLocalMapBrief", 2, 2},
    {"MapEditorGetLocalMapName", 1, 1},
    {"MapEditorGetLocalMapBrief", 1, 1},
    {"MapEditorIsLocalMapValid", 1, 1},
    {"MapEditorIsLocalMapExist", 1, 1},
    {"MapEditorUpdateLocalMapTargetTime", 2, 2},
    {"MapEditorShowTips", 1, 1},
    {"MapEditorSettingPublish", 1, 1},
    {"MapEditorGeneralPublishLocal", 2, 2},
    {"MapEditorInnerPublishLocal", 2, 2},
    {"MapEditorPublishUGC", 2, 2},
    {"MapEditorRequestUploadCloudMap", 2, 2},
    {"MapEditorStartDownloadToLocalMapFile", 3, 3},
    {"MapEditorGoMapPreview", 1, 1},
    {"MapEditorGetCurrentMapPreviewUUID", 0, 0},
    // scene loading
    {"LoadLevel", 1, 1},
    {"LoadLevelAsync", 1, 1},
    {"LoadLevelNameAdditive", 1, 1},
    {"LoadLevelIndex", 1, 1},
    {"LoadLevelIndexAdditive", 1, 1},
    // start-up: the splash, the patcher, the resources manager
    {"ShowSplashFilm", 0, 0},
    {"PatcherLuaResponseOK", 0, 0},
    {"PatcherRepairClient", 0, 0},
    {"PatcherCheckVersion", 1, 1},
    {"PatcherCheckFile", 1, 1},
    {"PatcherStartUpdate", 1, 1},
    {"PatcherStartInstallerDownload", 0, 0},
    {"ResourcesMgrTieupMmeoryWithAsync", 0, 0},
    // platform SDK, analytics and ads
    {"InitSDKByConfig", 1, 1, false},
    {"IsConfigAD", 0, 0},
    {"ADShowReward", 0, 0},
    {"ADShowFullScreen", 0, 0},
    {"ADShowBanner", 0, 0},
    {"ADShowInterstitial", 0, 0},
    {"InitADConfig", 1, 1},
    {"InitSDK", 0, 0},
    {"VideoADLoad", 0, 1},
    {"VideoADHasCached", 0, 0},
    {"VideoADHasCachedByType", 1, 1},
    {"VideoADShow", 0, 1},
    {"ShowRewardAd", 0, 0},
    {"IntelligentLoad", 2, 2},
    {"SetGameInfo", 4, 4},
    {"LoginOKMorvel", 4, 4},
    {"CreateRoleMorvel", 4, 4},
    {"RoleLevelUpMorvel", 4, 4},
    {"OnUserLogin", 3, 4},
    {"OnQXEvent", 4, 4},
    {"Launch", 1, 1},
    {"GetPlatformID", 0, 0},
    {"Share", 4, 6},
    {"IsTouTiaoPlatform", 0, 0},
    {"IsOfficialAPP", 0, 0},
    {"SDKTryBindedAccountTouTiao", 0, 0},
    {"TTSD_Init", 0, 0},
    {"TTSD_SetUserUniqueID", 1, 1},
    {"TTSD_SetPurchase", 1, 1},
    {"IsInstallQQ", 0, 0},
    {"IsInstallWX", 0, 0},
    {"BindUUID", 1, 1},
    {"HasGetPermission", 1, 1},
    {"RequestPermissionSequence", 1, 1, false},
    {"InstallApk", 1, 1},
    {"GetDeciveID", 0, 0},
    {"SetLogEnabel", 1, 1},
    // voice chat
    {"SetVolumeScaleRate", 1, 1},
    {"EnterRoom", 0, 0},
    {"ExitRoom", 0, 0},
    {"Uninit", 0, 0},
    {"SetMicVolume", 1, 1},
    {"SetSpeakerVolume", 1, 1},
    {"SetVoiceType", 1, 1},
    {"SetMgrType", 1, 1},
    {"SetRoomID", 1, 1},
    {"EnableMic", 1, 1},
    {"EnableSpeaker", 1, 1},
    {"GetMicState", 0, 0},
    {"GetSpeakerState", 0, 0},
    {"VoiceMgrType", 0, 0},
    // map editor: the inner editor's batch tools
    {"ClearBatchPublishInfo", 0, 0},
    {"ExportBatchPublishInfo", 2, 2},
    {"SaveMapToDir", 3, 3},
    {"SaveMapJsonToDir", 2, 2},
    {"DeleteDir", 1, 1},
    {"ReadStringFromFile", 1, 1},
    {"CreateMapCommentsTargetFile", 2, 2},
    {"ExportOneMapComment", 3, 3},
    {"ExportWeaponInfo", 4, 4},
    {"ExportLuaMapConfig", 2, 2},
    // map editor: map and text pictures
    {"MapCaptureAsyncGetSprite", 4, 5},
    {"MapCaptureAsyncGetSpriteMapTmp", 4, 4},
    {"MapCaptureAsyncGetSpriteCurrentEditMap", 3, 3},
    {"MapCaptureTryAsyncGetSpriteCurrentEditMap", 3, 3},
    {"MapCaptureClearAllTask", 0, 0},
    {"CaptureTextImage", 4, 5},
    {"MapCaptureAllUgcMap", 6, 6},
};

// Members every registered class carries, not facade functions.
const std::set<std::string> kClassMembers = {"New", "ToString"};

class FacadeIndexTest : public ScriptFacadeTest {
 protected:
  // Builds the text of a call with the same value in each place: Call("GetSubString", 4, "1")
  // gives LuaCodeBridge.GetSubString(1, 1, 1, 1). With argc 0 the brackets stay empty, which is a
  // valid call for a function without arguments.
  static std::string Call(const char* name, int argc, const char* value) {
    std::string s = std::string("LuaCodeBridge.") + name + "(";
    // The separator goes before every value but the first, so none is left hanging at the end.
    for (int i = 0; i < argc; ++i) s += std::string(i ? ", " : "") + value;
    return s + ")";
  }
};

// Compares both ways, since either direction alone would miss something: a stale entry in the
// table, or a newly registered function that nobody listed.
TEST_F(FacadeIndexTest, TheIndexAndTheRegistryHoldTheSameFunctionsWithTheSameCounts) {
  const rt::TypeInfo* type = rt::TypeOf<LuaCodeBridge>();
  // An assertion and not an expectation, because the pointer is dereferenced right below.
  ASSERT_NE(type, nullptr);
  // The registry's static functions by name: the fewest and the most arguments over their forms.
  std::map<std::string, std::pair<int, int>> registered;
  for (const rt::MethodInfo& m : type->methods()) {
    // Leaves only what a script calls as LuaCodeBridge.Name(...): instance methods, non-public
    // ones and constructors are skipped, and so are the members that belong to the class itself.
    if (!m.isStatic || !m.isPublic || m.isConstructor || kClassMembers.count(m.name)) continue;
    // Each overload arrives as its own MethodInfo. The first one seen for a name stores its
    // counts; for a later one try_emplace changes nothing and returns the existing entry with
    // fresh false.
    auto [it, fresh] = registered.try_emplace(m.name, int(m.requiredArgs()), int(m.params.size()));
    if (!fresh) {
      // Widens the stored range to take in this overload. Forms with 2 and 3 arguments end as {2,
      // 3}, and so does a single form whose third argument is optional, so the table need not say
      // which of the two a function uses.
      it->second.first = std::min(it->second.first, int(m.requiredArgs()));
      it->second.second = std::max(it->second.second, int(m.params.size()));
    }
  }
  // Collects the names for two purposes: spotting a name listed twice, and the reverse comparison
  // after the loop.
  std::set<std::string> indexed;
  for (const Entry& e : kIndex) {
    // The insertion is part of the check itself: second is false when the name was already there.
    // The loop carries on after a failure, so one run reports all the bad entries.
    EXPECT_TRUE(indexed.insert(e.name).second) << e.name << " is twice in the index";
    auto it = registered.find(e.name);
    if (it == registered.end()) {
      ADD_FAILURE() << e.name << " is not registered";
      // Skips the count comparison, which would otherwise dereference the end iterator.
      continue;
    }
    // Both counts are compared at once, so a function that gains an optional argument fails here
    // until its maxArgs is raised.
    EXPECT_EQ(it->second, std::make_pair(e.minArgs, e.maxArgs)) << e.name;
  }
  // The other direction: anything registered that passed the filter must have an entry. The counts
  // need no second look, as names found on both sides were compared above.
  for (const auto& [name, counts] : registered)
    EXPECT_TRUE(indexed.count(name)) << name << " is registered but missing from the index";
  // The scripts' own variable and the class's own entries.
  EXPECT_NE(type->FindMember("is_toutiao"), nullptr);
  // Constructors were filtered out of the map, so their presence is checked separately.
  EXPECT_FALSE(type->constructors().empty());
}

// Relies on the table having the right counts. If an entry's minArgs were too high or its maxArgs
// too low, a call meant to be refused could fit and actually run the function, and the list
// includes ones such as Quit and DeleteDir.
TEST_F(FacadeIndexTest, CallsOutsideTheCountsOrWithWrongKindsAreRefusedByName) {
  for (const Entry& e : kIndex) {
    // The whole message is compared, so the refusal must name the very function that was called.
    const std::string expected = std::string("invalid arguments to method: LuaCodeBridge.") + e.name;
    // One more than the longest form takes. For a function without arguments this is a single 1.
    EXPECT_EQ(ErrorOf(Call(e.name, e.maxArgs + 1, "1")), expected) << e.name << " with too many";
    // With no required arguments there is no call that is too short. Without this guard argc would
    // be -1, the loop in Call would add nothing, and the resulting empty brackets would be a valid
    // call that runs the function.
    if (e.minArgs > 0) {
      EXPECT_EQ(ErrorOf(Call(e.name, e.minArgs - 1, "1")), expected) << e.name << " with too few";
    }
    // A table is no text, number, flag, host object, callback or vector.
    if (e.maxArgs > 0 && e.typed) {
      // Uses the full count so that the number of arguments fits and the refusal must come from
      // their kind. Functions without arguments are left out because the call would carry no table
      // and go through; entries marked false are left out because there a table is acceptable.
      EXPECT_EQ(ErrorOf(Call(e.name, e.maxArgs, "{}")), expected) << e.name << " with tables";
    }
  }
  // Forms chosen by count or kind still refuse what fits none of them.
  const std::pair<const char*, const char*> forms[] = {
      {"LuaCodeBridge.GetSubString('abc')", "GetSubString"},
      {"LuaCodeBridge.GetSubString('abc', 1, 1, 1)", "GetSubString"},
      {"LuaCodeBridge.GetSubString('abc', true)", "GetSubString"},
      {"LuaCodeBridge.EncodeCRC32(true)", "EncodeCRC32"},
      {"LuaCodeBridge.SetSettingsAlphaValue('dim')", "SetSettingsAlphaValue"},
      {"LuaCodeBridge.SettingsFacial(1)", "SettingsFacial"},  // flags only from booleans
  };
  // These calls are written out by hand because the loop above fills every place with the same
  // value. GetSubString('abc', true), for instance, has a good first argument and a permitted
  // count, so only the boolean can be the cause.
  for (const auto& [call, name] : forms)
    EXPECT_EQ(ErrorOf(call), std::string("invalid arguments to method: LuaCodeBridge.") + name) << call;
  // Positions count from 0: index 2 of 'abcdef' is 'c', and without a third argument the rest of
  // the text is returned.
  EXPECT_EQ(Text("LuaCodeBridge.GetSubString('abcdef', 2)"), "cdef");
  // The third argument is a length, not an end position: three characters from index 2 are 'cde',
  // whereas an end at index 3 would give at most 'cd'.
  EXPECT_EQ(Text("LuaCodeBridge.GetSubString('abcdef', 2, 3)"), "cde");
  EXPECT_EQ(Number("LuaCodeBridge.EncodeCRC32('bytes')"), 0);
}

}  // namespace
}  // namespace uitest
