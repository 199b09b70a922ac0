#pragma once
// The static facade the scripts call. Each function checks that the manager it forwards to exists
// and otherwise does nothing or returns a neutral value; argument counts and types are checked by
// the binding before a function runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/singleton.h"
#include "runtime/engine/variant.h"
#include "runtime/math/vector.h"

namespace rt {
template <class T>
class TypeBuilder;
class Animator;
class GameObject;
class RectTransform;
class Transform;
}  // namespace rt
class MsgStream;

class LuaCodeBridge : public Singleton<LuaCodeBridge> {
 public:
  // ---- state ----
  // Map ids queued for the room (sent and cleared by the battle facade).
  static inline std::vector<std::string> _my_map;
  // A variable of the scripts', read and written by them only.
  static inline uint8_t is_toutiao = 5;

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
  static void RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName, float fDelay);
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

  // ---- settings (sound) ----
  // Sets Settings' music volume and the main camera's audio source volume.
  static void SetSettingMusicVolume(float volume);
  static void SetSettingEffectVolume(float volume);
  // The current quality level as a number; 3 without a Settings instance.
  static int SettingsGetQualityLevel();
  // The voice-chat switch of Settings; setting it does nothing and reading gives false without one.
  static void SettingsChatVoice(bool boo);
  static bool SettingsGetChatVoice();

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
  static void DescribeBattle(rt::TypeBuilder<LuaCodeBridge>& t);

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

  // ---- tutorial and map preview (lua_code_bridge_guide.cpp) ----
  // Each ignores an empty id.
  static void GoMapPreviewWithGuide(const std::string& uuid);
  static void MapEditorGoMapPreview(const std::string& uuid);
  static std::string MapEditorGetCurrentMapPreviewUUID();
  static void SetNeedReportGuideEvent(bool needReport);
  static bool CheckNeedReportGuideEvent();
  static void DescribeGuide(rt::TypeBuilder<LuaCodeBridge>& t);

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

  std::string ToString() const { return "LuaCodeBridge"; }
};
