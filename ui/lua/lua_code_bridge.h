#pragma once
// The static facade the scripts call. Each function checks that the manager it forwards to exists
// and otherwise does nothing or returns a neutral value; argument counts and types are checked by
// the binding before a function runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/singleton.h"
#include "runtime/engine/variant.h"
#include "runtime/math/vector.h"

namespace rt {
template <class T>
class TypeBuilder;
class Animator;
class AsyncOperation;
class GameObject;
class RectTransform;
class Sprite;
class Text;
class Texture2D;
class Transform;
namespace lua {
class LuaTable;
}
}  // namespace rt
class MsgStream;
class Stopwatch;

class LuaCodeBridge : public Singleton<LuaCodeBridge> {
 public:
  // ---- state ----
  // Map ids queued for the room (sent and cleared by the battle facade).
  static inline std::vector<std::string> _my_map;
  // A variable of the scripts', read and written by them only.
  static inline uint8_t is_toutiao = 5;
  // The one stopwatch the scripts share (GStartStopWatch / GStopStopWatch); made stopped.
  static Stopwatch& g_sw();

  // ---- user interface and scene objects ----
  // Splits at every occurrence of the one character (a UTF-16 code unit); empty pieces stay.
  static std::vector<std::string> StringSplit(const std::string& str, int split);
  // Does nothing.
  static void EventsFire(const std::string& ns, const std::string& event_name);
  // Plays "AssetBundles/videos/" + videoName full-screen (black, no controls); a name that is
  // empty or leaves its folder plays nothing.
  static void PlayVideo(const std::string& videoName);
  // The transform's screen rectangle at the area-click watcher: the callback hears true for each
  // tap inside it and false for each tap outside; returns the registration id.
  static int RegisterAreaClick(rt::Transform* transf, std::function<void(bool)> callback);
  static void UnRegisterAreaClick(int id);
  // Moves the UI rectangle back inside the screen with 20 reference units to spare.
  static void UIPosCorrect(rt::Transform* transf);
  static void BuildNewPos(rt::Transform* transf, rt::Vector3 targetPos, rt::Vector3 offset);
  // The sound tables the scripts fill (see AudioEffectInfo and AudioMgr).
  static void ClearAudioInfos();
  static void RegisterAudioInfo(int audioEventInt, const std::string& path, const std::string& name, int inQueue,
                                float delayTime);
  static void RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName,
                                     float fDelay);
  static void PlayUISound(const std::string& sAudioClipName);
  // New empty battle messages for the scripts to fill: LUA_MSG/none and CUSTOM_CMD/lua_msg.
  static std::shared_ptr<MsgStream> CreateMsgLuaMsg();
  static std::shared_ptr<MsgStream> CreateMsgLuaMsgCustom();
  // A clone of `obj` under `parent` (keeping its world position when `stay`); null for null.
  static rt::GameObject* GameObjectInstantiate(rt::GameObject* obj, rt::Transform* parent, bool stay);
  static void GameObjectDestroy(rt::GameObject* obj);
  static bool TransformDestroyFirstChild(rt::Transform* obj);
  static bool TransformDestroyChild(rt::Transform* obj, int index);
  static rt::Transform* TransformTryGetChild(rt::Transform* obj, int index);
  static void ForceRebuildLayoutImmediate(rt::RectTransform* layoutRoot);
  // An instance of the effect `effectPath` of `folder` under `parent` (world position kept); with
  // `uniform` its local position and scale are reset. Null without the effects loader or effect.
  static rt::GameObject* CreateEffect(const std::string& folder, const std::string& effectPath, rt::Transform* parent,
                                      bool uniform = false);
  // The length of the first clip of the animator's controller named `clipName`; 0 otherwise.
  static float GetClipLength(rt::Animator* animator, const std::string& clipName);
  // A new empty list of strings (lists cross as sequence tables).
  static std::vector<std::string> NewListString();
  // True for nil and for a destroyed host object.
  static bool IsNativeNil(const rt::Variant& user_data);
  static void EvalLuaScript(const std::string& lua);

  // ---- settings and application (lua_code_bridge_settings.cpp) ----
  // Each quality setter stores the level and "QualitySetting" (1 Low, 2 Normal, 3 Ultimate),
  // with a Settings instance only.
  static void SetSettingsQualityLevelLow();
  static void SetSettingsQualityLevelNormal();
  static void SetSettingsQualityLevelUltimate();
  // The current quality level as a number; 3 without a Settings instance.
  static int SettingsGetQualityLevel();
  // The touch controls re-read their modes and placements from the preferences.
  static void SettingsSyncMovementUI();
  static void SettingsSyncCancelFire();
  static void SettingsSyncDrop();
  static void SetJoyStickPos();
  static void SetSettingsAlphaValue(float alpha);
  // Sets Settings' music volume and the main camera's audio source volume.
  static void SetSettingMusicVolume(float volume);
  static void SetSettingEffectVolume(float volume);
  // The stored volumes, applied only while their switch ("music_on", "music_effect_on") is 1.
  static void SetScaleMusicVolume(float scale);
  static void SetScaleEffectVolume(float scale);
  static void ResumeMusicAndEffectVolume();
  // The switches of Settings; setting does nothing and reading gives false without one.
  static void SettingsChatVoice(bool boo);
  static bool SettingsGetChatVoice();
  static void SettingsFacial(bool boo);
  static bool SettingsGetFacial();
  static void SetTargetFrameRate(int targetFrameRate);
  static void SetVSyncCount(int vSyncCount);
  // Opens an http or https address (the web-site setting for none); other schemes are logged and
  // not opened.
  static void OpenForceUpdateURL(bool quit, std::string_view url);
  static void OpenURL(std::string_view url);
  static void Quit();
  static void AppalicationQuitGame();
  static void QuitGame();
  static bool HasQuitDialog();
  // The address OpenURL uses when the scripts pass none (the game's web site).
  static constexpr const char* kWebSite = "https://www.example.com/";
  static inline std::string web_site_url = kWebSite;
  static void DescribeSettings(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- battle (lua_code_bridge_battle.cpp) ----
  // A message the scripts built (their own LUA_MSG or lua_msg among them) to the room, when the
  // battle facade exists; nothing for none.
  static void BattleServerSend(std::shared_ptr<MsgStream> msg);
  // Nothing without the battle facade; else the emote plays here (through the room client) and
  // goes to the room.
  static void BattleUseFacial(int64_t uuid, const std::string& facial_ani);
  // Custom rooms, each only with a game manager: the owner's rules (also to the server), the start
  // of loading (networked only), the host change announcement (with the battle facade).
  static void GameMgrSendJoinOrCreateRoomSettingDoneNormal(bool map_1, bool map_2, bool map_3, bool map_4,
                                                           int result_type, int result_value, int kill_score,
                                                           int king_score, bool is_room_open);
  static void GameMgrSendJoinOrCreateRoomSettingDoneParkour(int result_time, int revive_type, int revive_time,
                                                            bool is_room_open, int roundnum);
  static void GameMgrSendJoinOrCreateStartLoading();
  static void GameMsgSendJoinOrCreateChangeHost();
  // A mode's preloading panel finished: the first-level request, in the matching mode only.
  static void GameMgrTeam2V2PreLoadingDone();
  static void GameMgrTeam1PreLoadingDone();
  static void GameMgrParkourPreLoadingDone();
  static void GameMgrMeleePKPreLoadingDone();
  static bool IsInRoom(int64_t uuid);
  static void BattleServerTryDisconnected(bool ignore_any_error);
  // "RandomJoinOrCreate", "CreateOrJoinRoom", ... : the game manager's battle mode by name.
  static std::string GetBattleMode();
  // -1 without the battle facade.
  static int BattleServerPingg();
  static void SetBattleMode(int mode);
  static bool IsLoadingMap();
  // Queues a map id of the player's own while networked; GameMgrEndPushMap sends the ids that are
  // whole numbers above 0 (messages 36 and custom 17) and clears the queue.
  static void GameMgrStartPushMyMap(std::string_view uuid);
  static void GameMgrEndPushMap();
  static void RefreshCharacterMiscSet();
  // The rewards the account server computed, to the room (networked, with the battle facade).
  static void SendPlayerGameOverReward(int64_t uuid, int gen_coin, int gen_exp, int t1_score, int t1_score_gen,
                                       int exp_multi, float coin_extra = 0);
  static void SendPlayerGameOverPassReward(int64_t uuid, int pass_score_gen_now, int battle_box_coin_gen, int t1_score,
                                           int t1_score_gen, int multi);
  // Into the local synced player's character (nothing without one).
  static void SetLocalPlayerSyncSeasonScore(int t1_score, int t1_score_gen);
  static void SetLocalPlayerSyncReward(int gen_coin, int gen_exp, int exp_multi, float coin_extra = 0);
  static void SetLocalPlayerSyncPassReward(int pass_score_gen_now, int battle_box_coin_gen, int multi);
  // Into the first character of the game manager's list with that uuid.
  static void SetAIPlayerSyncReward(int64_t uuid, int gen_coin, int gen_exp);
  static void ForceGameOver();
  static void _StopAutomaticChangeCameraAndStillFollow();
  static void _BtnChangeCameraFollowPlayer();
  static void _StartMultiTouch();
  static void _StopMultiTouch();
  static void DescribeBattle(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- menu scene (lua_code_bridge_menu.cpp): nothing outside the menu scene ----
  static rt::GameObject* GetAttackTargetHead();
  static void GameLoginStartSpawnWeapons();
  static void GameLoginRemoveSpawnWeapons();
  // Values of the flat key:value text (its last pair also without a final ",") as 0-based weapon
  // indices; a value that is not a whole number throws (a script error), indices outside the
  // weapon table are left out with a log line.
  static std::vector<int32_t> SpawnWeaponList(const std::string& json);
  static void GameLoginSetSpawnWeapons(const std::string& json);
  static void GameLoginSetTargetPlayerJointRendererVisible(int16_t visibleValue);
  static void GameLoginTrySetTargetPlayerJointRendererVisible();
  static void GameLoginLoadTargetPlayerSkinPart(int partId, const std::string& skinId);
  static void GameLoginLoadSelfPlayerSkinPart(int partId, const std::string& skinId);
  static void GameLoginRemoveTargetSkinComponent();
  // False outside the menu scene.
  static bool SetPlayerJointRenderVisible(int16_t visibleValue);
  static void GameLoginSetSignPostVisible(bool isVisible);
  static bool SetCanGoNextScene(bool visible);
  static void GameLoginHideNotify();
  static void GameLoginResumeNotify();
  // The light from depth 20, the movement controls below 19.
  static void SetMainCityCameraDepth(int depth);
  static void SetMainCityCameraEulerAngleY(float angle);
  // Puts a registered player under placement point `pos`, keeping its local placement.
  static void SetPlayerPos(int pos, int64_t playerId);
  static void CreateLoginSceneLocalPlayer();
  static void CreateLoginSceneAIPlayer();
  static void RemoveLoginSceneLocalPlayer();
  static void RemoveLoginSceneAIPlayer();
  static void SetActiveAllCameras(bool activeState);
  static void GoGameLogin();
  // The local character in the stored own skins (none in a battle); always true.
  static bool ReadSkinFromStaticData();
  static bool ClearSelfSkin();
  static bool LoadLobbySceneSkin(const std::string& part, const std::string& resId);
  static void DescribeMenu(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- skin gallery (lua_code_bridge_gallery.cpp) ----
  static void GoSceneSkinGallery();
  static bool AddNewFillbackGround(float posx, float posy, float posz);
  static bool AddNewSkinGallery(float posx, float posy, float posz);
  static bool SetCubePos(float posx, float posy, float posz);
  static bool AddNewNPC(const std::string& npcname);
  static void ResetSkinGalleryNpcControllers();
  static void SkinGallerySetSpriteVisible(int statueid, int index, int visible);
  static void SkinGallerySetSetSceneSprite(int statueid, int index, const std::string& path, const std::string& name);
  static void SkinGalleryAddSpriteEffect(int statueid, int index, const std::string& path, const std::string& name,
                                         float x, float y, float z);
  static void SkinGalleryDeleteSpriteAllEffect(int statueid, int index);
  static void DescribeGallery(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- mode entry and tutorial (lua_code_bridge_modes.cpp) ----
  // Each stores the room's address for the battle scene, sets the modes the battle scene reads,
  // drops any previous battle connection and loads "GameLobby".
  static void GameSelectorCreateRoom(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                     int token);
  static void GameSelectorJoinRoom(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                   int token);
  static void GameSelectorJoinOrCreateRoom(const std::string& ip, int port, const std::string& rid,
                                           const std::string& vid, int token);
  static void GameSelectorTeam1(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                int token);
  static void GameSelectorParkour(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                  int token);
  static void GameSelectorTeam2V2Go(int id_in_room, const std::string& ip, int port, const std::string& rid,
                                    const std::string& vid, int token);
  static void GameSelectorWildMelee(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                    int token, int blackHoleDuration);
  // Keeps the seat number of the last selector.
  static void GameSelectorMeleePK(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                  int token, int blackHoleDuration);
  static void SetNextGameSelectorAutoRandomJoinRoom();
  // Each ignores an empty id.
  static void GoMapPreviewWithGuide(const std::string& uuid);
  static void SetNeedReportGuideEvent(bool needReport);
  // The level-unlock guide for the button `name`.
  static void ShowLvLockGuide(const std::string& name);
  static bool CheckNeedReportGuideEvent();
  // The story run's clock and the offline HUD's stars; each does nothing (or gives 0) without
  // the race manager or the HUD.
  static void OfflineModeGoOfflineMapPreview(const std::string& mapid);
  static void DownloadOfflineModeMap(const std::string& mapid);
  static void GameOfflineModeReloadMapAndRevivePlayer();
  static void DecreaseOfflineModeTime(int time);
  static void SetOfflineEndTime(int time);
  static void SetOfflineStarFillamount(int index, float precent);
  static float GetOfflineTime();
  static void ParkourBackToLastOfflineTime();
  static void ParkourOfflineModeEnableTimeCount(int mode, int way);
  // Revives the local racer of the story run at once.
  static void ParkourRevivePlayerStoryMode();
  static void DescribeModes(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- map editor (lua_code_bridge_map_editor.cpp) ----
  // Entry and auto-save. Local ids and save names pass the editor utilities' file-name checks.
  static bool MapEditorHasAutoRecover();
  static bool MapEditorHasAutoRecover_YES();
  static void MapEditorHasAutoRecover_NO();
  static bool MapEditorRequestEditLocalMap(const std::string& id);
  static bool MapEditorMapRemove(const std::string& id);
  static void MapEditorGoMapEditor(int theme_id, int mode);
  static void MapEditorSettingQuit();
  static void MapEditorSettingSave(bool isUGCMap);
  static void MapEditorTrySetCurrentName(const std::string& str);
  static void MapEditorTrySetCurrentBrief(const std::string& str);
  static void MapEditorTrySetCurrentNameBrief(const std::string& name, const std::string& brief);
  static std::string MapEditorTyrGetCurrentEditName();
  static std::string MapEditorTryGetCurrentBrief();
  // Whether the editor scene's object root exists.
  static bool MapEditorIsMapEditor();
  // Open, not empty, nothing overlapping (the refusal's reason stays with the editor).
  static bool MapEditorIsMapEditorAndCanGoPreview();
  // Local map files; the readers answer nil for a missing or unreadable map.
  static bool MapEditorModifyLocalMapName(const std::string& map_id, const std::string& map_name);
  static bool MapEditorModifyLocalMapBrief(const std::string& map_id, const std::string& map_brief);
  static rt::Variant MapEditorGetLocalMapName(const std::string& map_id);
  static rt::Variant MapEditorGetLocalMapBrief(const std::string& map_id);
  static bool MapEditorIsLocalMapValid(const std::string& map_id);
  static bool MapEditorIsLocalMapExist(const std::string& map_id);
  static void MapEditorUpdateLocalMapTargetTime(const std::string& map_id, const std::string& time);
  // A passing tip on the editor's overlay panel while it is open.
  static void MapEditorShowTips(const std::string& txt);
  // Publishing: cb(ok, new id) for the edited map; cb(code, new id or nil) for a local file (0
  // published, 1 missing or not a map or refused, 2 empty or unreadable).
  static void MapEditorSettingPublish(std::function<void(bool, std::string)> cb);
  static void MapEditorGeneralPublishLocal(const std::string& map_id, std::function<void(int, rt::Variant)> cb);
  static void MapEditorInnerPublishLocal(const std::string& map_id, std::function<void(int, rt::Variant)> cb);
  static void MapEditorPublishUGC(const std::string& map_id, std::function<void(int, rt::Variant)> cb);
  static void MapEditorRequestUploadCloudMap(const std::string& map_id, std::function<void(std::string)> cb);
  static void MapEditorStartDownloadToLocalMapFile(const std::string& url, const std::string& save_name,
                                                   std::function<void(std::string, int)> cb);
  static void MapEditorGoMapPreview(const std::string& uuid);
  static std::string MapEditorGetCurrentMapPreviewUUID();
  static void DescribeMapEditor(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- text helpers (lua_code_bridge_text.cpp) ----
  // Texts are UTF-8 here and counted in UTF-16 units; a cut through a surrogate pair gives
  // U+FFFD. Counts that size a result above kMaxSpaces raise a script error.
  static constexpr int kMaxSpaces = 4096;
  static std::string EncodeStringToBase64(std::string_view str);
  static std::string DecodeBase64ToString(std::string_view str);
  static int EncodeCRC32(const std::vector<uint8_t>& bytes);
  static int EncodeCRC32Text(std::string_view str);
  static std::string GetCharFromString(std::string_view str, int i);
  static int GetStringLength(std::string_view str);
  static std::string GetSubString(std::string_view str, int start, int length);
  static std::string GetSubStringToEnd(std::string_view str, int start);
  static int GetNameStringLength(std::string_view str);
  static int GetStringLengthIgnoreCode(std::string_view str);
  static std::string FromatUserName(std::string_view str);
  static std::string ProcessPlayerName(std::string_view name);
  static bool CheckAge(std::string_view str);
  static bool CheckInvalidChar(std::string_view str);
  static int CheckPassword(std::string_view pwd);
  static std::string CheckUnsupportCharacter(rt::Text* textText, std::string_view txt);
  static std::string GetSpace(int num);
  static std::string StringInsertSpace(std::string_view source, int spaceNum);
  static std::string StringInsertNoBreakingSpace(std::string_view source, int spaceNum);
  static std::string Int2BinaryString(int val);
  static bool ValidBinaryFlag(int val, int power);
  static std::string GetI2LocTeam(std::string_view teamName, const std::vector<rt::Variant>& args);
  static void InitSensitiveWord(const std::string& path, const std::string& name);
  static void SensitiveWordsCheck(std::string_view words, std::function<void(bool)> cb);
  static void UIPanelSpringFestival2018ListXXXSplit(std::string_view json,
                                                    std::function<void(std::string, std::string, int, bool)> cb);
  static void DescribeText(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- time, counters, tasks and callbacks (lua_code_bridge_time.cpp) ----
  static bool IsSameDay(int t1, int t2);
  static bool IsSameDayUTC_8_Hour(int t1, int t2);
  static bool IsSameDayUTC_N_Hour(int t1, int t2, int time_zone);
  static int GetDiffDays(int cur, int last);
  static int GetWeekUTC_8_Hour(int t1, int time_zone = 28800);
  static int GetCurrentServerTimeWeek(int time_zone = 28800);
  static int GetCurrentServerWeekPassTime(int time_zone = 28800);
  static bool IsSameWeekCurrentServerTime(int t, int time_zone = 28800);
  // "2019-02-05" for "YYMMDD", "2019-02-05   13:07:00" for "YYMMDDHHMMSS", at UTC+8; another
  // type gives "". A timestamp that is not a number raises a script error.
  static std::string GetDateFromTimeStamp(std::string_view timeStamp, std::string_view type);
  static std::string GetTimeFormat00_00_00(float time_milsecond);
  static void GStartStopWatch();
  static double GStopStopWatch();
  static std::shared_ptr<Stopwatch> StartStopWatch();
  static double StopStopWatch(std::shared_ptr<Stopwatch> userdata);
  // At least min and below max; min when max <= min.
  static int GetOneRandom(int min, int max);
  static void AddGameModeNumOfTime(int key, int times);
  static int GetGameModeNumOfTime(int key);
  static void MainThreadStartHeartBeat(int interval);
  static void MainThreadStopHeartBeat();
  static void MainThreadResumeHeartBeat();
  static void PostPerFrameTask(std::function<void()> task);
  static void CallVoidFuncVoid(std::function<void()> cb);
  static bool TryCallVoidFuncVoid(std::function<void()> cb);
  static void DescribeTime(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- scene loading (lua_code_bridge_scenes.cpp) ----
  // Only scenes the scene table or the package holds load; other names log an error.
  static void LoadLevel(const std::string& name);
  static std::shared_ptr<rt::AsyncOperation> LoadLevelAsync(const std::string& name);
  static void LoadLevelNameAdditive(const std::string& name);
  static void LoadLevelIndex(int index);
  static void LoadLevelIndexAdditive(int index);
  static void DescribeScenes(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- account requests (lua_code_bridge_rpc.cpp) ----
  // Answers reach "ON_RPC_RESPONSE_JSON_JSON"(id, text): the JSON of an ok answer, else "".
  static void SendRequestJsonJson(int id, const std::string& service, const std::string& method,
                                  const std::string& json);
  // The same with nil in place of "" for an answer that is not ok.
  static void SendRequestJsonJsonNIL(int id, const std::string& service, const std::string& method,
                                     const std::string& json);
  // Answers reach "ON_RPC_RESPONSE_JSON_PB"(id, bytes), or (id) alone without bytes.
  static void SendRequestPB(int id, const std::string& service, const std::string& method, const std::string& json);
  // Answers the server's request `id` with a JSON body (sent only while connected).
  static void SendResponseJson(int id, const std::string& json);
  static bool RpcClientIsConnected();
  // -1 while not connected.
  static int GetRpcRTT();
  static void TryCheckGatewayStatus();
  static void RpcClientSetTrustMeString(const std::string& str);
  static void GatewayServerDisable();
  static void RpcClientTryDisconnected();
  // The numeric text of an account id typed as digits or as "qmv" + digits (any case); nil
  // otherwise.
  static rt::Variant AccountGetValidUUID(const std::string& str);
  static void ON_SWITCH_LOGIN_OK(const std::string& old_uuid, const std::string& new_uuid);
  static void DescribeAccountRequests(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- start-up: the splash, the patcher and the resources manager ----
  static void ShowSplashFilm();
  // The scripts confirm their start (also while the outside updater is on).
  static void PatcherLuaResponseOK();
  static void PatcherRepairClient();
  // The patcher's version check, verification, download run and installer download; nothing
  // (false) without a patcher or while the outside updater is on.
  static void PatcherCheckVersion(bool back_ground);
  static void PatcherCheckFile(bool check_md5);
  static bool PatcherStartUpdate(const std::string& url_pre);
  static void PatcherStartInstallerDownload();
  // A sweep of unused assets at the end of the next frame.
  static void ResourcesMgrTieupMmeoryWithAsync();
  static void DescribeShell(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- platform SDK, analytics and ads (lua_code_bridge_sdk.cpp) ----
  // adapter class name -> (setting -> value), both levels as texts; a value that is not a table
  // raises a script error before anything is handed over. Only the first non-empty one counts.
  static void InitSDKByConfig(const rt::lua::LuaTable& luaTable);
  static bool IsConfigAD();
  // Each stops the ad manager's running ad routines and loads and shows one ad of its kind.
  static void ADShowReward();
  static void ADShowFullScreen();
  static void ADShowBanner();
  static void ADShowInterstitial();
  // Fixed answers: no ad service of their own.
  static bool InitADConfig(const std::string& config);
  static void InitSDK();
  static void VideoADLoad(int pos);
  static bool VideoADHasCached();
  static bool VideoADHasCachedByType(int adType);
  static void VideoADShow(int pos);
  static void ShowRewardAd();
  static void IntelligentLoad(bool value, int interval);
  static void SetGameInfo(const std::string& gameId, const std::string& gameName, const std::string& zoneId,
                          const std::string& zoneName);
  // Role reports: once per role id (an empty one is skipped).
  static void LoginOKMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                            int64_t loginOk_time);
  static void CreateRoleMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                               int64_t loginOk_time);
  static void RoleLevelUpMorvel(const std::string& roleId, const std::string& roleName, int roleLv,
                                int64_t lvUpTimeTicks);
  static void OnUserLogin(int platform, const std::string& openId, const std::string& roleId, int worldId);
  // Each event type once until the sent list is cleared.
  static void OnQXEvent(const std::string& eventType, const std::string& eventData, int policyType,
                        bool isCollectBaseData);
  // "1002" for the first launch, else "1001".
  static void Launch(bool isFirst);
  static int GetPlatformID();
  // {"text","image","title","targetUrl"} without white space, the default image for none.
  static std::string ShareParams(const std::string& title, const std::string& text, const std::string& targetUrl,
                                 const std::string& imgUrl);
  static void Share(int platName, const std::string& title, const std::string& text, const std::string& targetUrl,
                    const std::string& imgUrl, int type);
  static inline std::string share_default_image = "https://www.example.com/share.png";
  // Download sources 15 and 20.
  static bool IsTouTiaoPlatform();
  static bool IsOfficialAPP();
  // The SDK's extension function that binds the account type (called with "type" = "12").
  static constexpr const char* kBindAccountTypeFunction = "bindAccountType";
  static void SDKTryBindedAccountTouTiao();
  static void TTSD_Init();
  static void TTSD_SetUserUniqueID(const std::string& uuid);
  static void TTSD_SetPurchase(int payAmount);
  static bool IsInstallQQ();
  static bool IsInstallWX();
  static void BindUUID(const std::string& uuid);
  // A number outside the permission list (0 to 24) gives false and a log line.
  static bool HasGetPermission(int permission);
  static bool RequestPermissionSequence(const std::vector<int32_t>& permissions);
  // On Android; a failing installer call is logged.
  static void InstallApk(const std::string& fullPath);
  static std::string GetDeciveID();
  static void SetLogEnabel(bool value);
  static void DescribeSdk(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- voice chat: no voice service, so fixed answers but the volume scale and the room hooks ----
  static void SetVolumeScaleRate(float value);
  static void EnterRoom();
  static void ExitRoom();
  static void Uninit();
  static void SetMicVolume(float value);
  static void SetSpeakerVolume(float value);
  static void SetVoiceType(int type);
  static void SetMgrType(int type);
  static void SetRoomID(const std::string& roomID);
  static bool EnableMic(bool value);
  static bool EnableSpeaker(bool value);
  static int GetMicState();
  static int GetSpeakerState();
  static int VoiceMgrType();
  static void DescribeVoice(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- batch tools of the inner editor (lua_code_bridge_map_batch.cpp): MapEditorUtils' own,
  // registered as they are; each acts only inside the application's data and cache folders ----
  static void DescribeMapBatch(rt::TypeBuilder<LuaCodeBridge>& t);

  // ---- map and text pictures (lua_code_bridge_map_capture.cpp) ----
  // Map pictures reach the callback as a sprite of the requested size (nil when none was made);
  // a missing callback or id, or a size of 0 or less, asks for nothing and calls nothing.
  using SpriteCallback = std::function<void(rt::Sprite*)>;
  static void MapCaptureAsyncGetSprite(const std::string& uuid, SpriteCallback cb, int width, int height,
                                       bool showWeapon = false);
  static void MapCaptureAsyncGetSpriteMapTmp(const std::string& uuid, SpriteCallback cb, int width, int height);
  static void MapCaptureAsyncGetSpriteCurrentEditMap(SpriteCallback cb, int width, int height);
  static void MapCaptureTryAsyncGetSpriteCurrentEditMap(SpriteCallback cb, int width, int height);
  static void MapCaptureClearAllTask();
  static constexpr const char* kDefaultTextImageContent = "123456789";
  static void CaptureTextImage(const std::string& uuid, std::function<void(rt::Texture2D*)> cb, int width, int height,
                               const std::string& content = kDefaultTextImageContent);
  // Stacks the given sprites' textures (last first) under `txtTex` into one picture in the
  // screenshot folder; false when the storage permission is missing (it is asked for) or nothing
  // could be stacked.
  static bool MapCaptureAllUgcMap(rt::Texture2D* txtTex, rt::Sprite* sprite1, rt::Sprite* sprite2,
                                  rt::Sprite* sprite3, rt::Sprite* sprite4, rt::Sprite* sprite5);
  static void DescribeMapCapture(rt::TypeBuilder<LuaCodeBridge>& t);

  std::string ToString() const { return "LuaCodeBridge"; }
};
