#pragma once
// The gateway bridge (static). Its battle half holds the battle session to the relay: entering the
// room, the heartbeat, and the battle messages sent and received wrapped in A2A_PlumeMsg. Its
// account half (gate session, request table, push router) completes this class.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "foundation/containers/ring_queue.h"

class MsgStream;
namespace google::protobuf {
class Message;
}
namespace account {
class BattleResultDetailResult;
class GeneralReward;
class PlayerBaseInfo;
class PlayerWelfareInfo;
}  // namespace account
namespace battle {
class A2A_PlumeMsg;
class MP2C_FirstEnterMap;
class MP2C_GamerEnterMap;
class MP2C_KickGamer;
class MP2C_MapChange;
class MP2C_SwitchHost;
class MP2C_SyncAllMaps;
class MP2C_SyncMapServer;
}  // namespace battle
class RpcRespone;

// Opcodes of the battle-road records (the uint16 of the session packet header).
namespace BattleOpcode {
inline constexpr uint16_t MP2C_SyncMapServer = 152;
inline constexpr uint16_t C2MP_EnterMapReq = 153;
inline constexpr uint16_t MP2C_EnterMapAck = 154;
inline constexpr uint16_t MP2C_FirstEnterMap = 155;
inline constexpr uint16_t MP2C_GamerEnterMap = 156;
inline constexpr uint16_t C2MP_HeartBeatReq = 157;
inline constexpr uint16_t MP2C_HeartBeatAck = 158;
inline constexpr uint16_t MP2C_KickGamer = 159;
inline constexpr uint16_t GamerInfo = 168;
inline constexpr uint16_t MapInfo = 169;
inline constexpr uint16_t C2MP_Actor_Killed = 184;
inline constexpr uint16_t GamerBundle = 192;
inline constexpr uint16_t MP2C_MapChange = 194;
inline constexpr uint16_t C2G_StartQuickMatch = 206;
inline constexpr uint16_t C2MH_CancleMatch = 208;
inline constexpr uint16_t GameBaseConfig = 233;
inline constexpr uint16_t A2A_PlumeMsg = 246;
inline constexpr uint16_t MP2C_SwitchHost = 248;
inline constexpr uint16_t MP2C_SyncAllMaps = 249;
inline constexpr uint16_t C2MP_PostBattleStatisticReq = 250;
inline constexpr uint16_t MP2C_PostBattleStatisticAck = 251;
inline constexpr uint16_t PostBattleStatisticData = 252;
}  // namespace BattleOpcode

class ETGateBridge {
 public:
  // A framework session as the battle half uses it. The session framework provides the TCP one;
  // tests plug in a recording one.
  class Session {
   public:
    virtual ~Session() = default;
    virtual bool IsDisposed() const = 0;
    // One-way send of one record.
    virtual void Send(uint16_t opcode, const google::protobuf::Message& message) = 0;
    // A request; `done` runs on the game thread with the answer, or with null when the call failed.
    virtual void Call(uint16_t opcode, const google::protobuf::Message& request,
                      std::function<void(const google::protobuf::Message* answer)> done) = 0;
    virtual void Dispose() = 0;
    // Runs `action` once when the session is disposed, for whatever reason (at once when it
    // already was). A session that never ends on its own (a test's) may ignore it.
    virtual void AddDisposeListener(std::function<void()> action) { (void)action; }
  };
  // Opens a session to an address text ("host:port"); installed by the session framework. Null
  // (no framework) or a null result leaves the battle offline.
  static inline std::function<std::shared_ptr<Session>(const std::string& address)> CreateSession;

  // ---- account half: state ----
  // The realm session of the last realm login (kept open after its answer, closed at the end of
  // the next gate login or by the next realm login).
  static inline std::shared_ptr<Session> RealmSession;
  // The gate address and key of the last realm answer.
  static inline std::string GateAddress;
  static inline int64_t GateKey = 0;
  // The session holder: the one gate session of the account servers (set by the gate login).
  static inline std::shared_ptr<Session> GateSession;
  // Real time (s) an unanswered heartbeat is waited for before the gate counts as lost: a gate
  // that keeps the connection but stops answering would otherwise hold every request for ever.
  static inline float HeartBeatTimeOut = 15;
  // Real time since start-up (s) when the application last lost focus, or when the bridge started.
  static inline float FocusTime = 0;

  // A request handler: the request's JSON and the callback that it answers once (or never).
  using RequestCallback = std::function<void(const std::shared_ptr<RpcRespone>&)>;
  using RequestHandler = std::function<void(const std::string& json, RequestCallback cb)>;
  // A route: the method, and the service the request must name too ("" for any).
  struct RequestKey {
    std::string method;
    std::string service;
    friend bool operator<(const RequestKey& a, const RequestKey& b) {
      return a.method != b.method ? a.method < b.method : a.service < b.service;
    }
  };
  // The request table; the statics' reset puts back DefaultRequestHandlers().
  static std::map<RequestKey, RequestHandler> DefaultRequestHandlers();
  static std::map<RequestKey, RequestHandler> RequestHandlers;

  // A new answer record as every handler starts it: an empty protocol record, ok and time-out
  // false.
  static std::shared_ptr<RpcRespone> NewAnswer();

  // What a gate call completes with: the answer, or null when there is no gate session or the
  // call failed (an error answer, the session closing first, an answer of another type).
  using CallDone = std::function<void(const google::protobuf::Message* answer)>;

  // ---- account half: operations ----
  // The realm login to `ip` ("host:port"), not waited for: reports Connecting, then Connected
  // with the gate address and key stored, or ConnectFaild.
  static void Connect(const std::string& ip);
  // The gate login ("login"): answers the profile as the scripts' JSON, or {"ret":3} with ok
  // false, time-out true and the status Disconnected. The JSON is not read.
  static void Login(const std::string& json, RequestCallback cb);
  // "trust_me": the JSON text goes unchanged to the realm; ok with "00000000" when accepted.
  static void Verify(const std::string& json, RequestCallback cb);
  // The gate session exists and is not disposed.
  static bool IsGateConnected();
  // One-way send on the gate session (plain and actor messages alike); dropped silently while
  // not connected.
  static void SendMsgToGate(const google::protobuf::Message& message);
  // A call on the gate session; without one, `done` runs at once with null and nothing is sent.
  static void CallToGate(const google::protobuf::Message& request, CallDone done);
  // The gate session's end hook: the held session goes and the status becomes Disconnected.
  static void OnGateDisconnect();
  // In a networked battle: focus back more than 10 s of real time after the last battle
  // heartbeat leaves the battle (KickSelf). Elsewhere nothing.
  static void OnApplicationFocusChange(bool focus);
  // Runs the handler of (method, service), or of the method for any service; a request without
  // one is never answered.
  static void SendRequest(const std::string& service, const std::string& method, const std::string& json,
                          RequestCallback cb);
  // The player's profile as the scripts' flat JSON object (80 members, fixed order).
  static std::string GetDataPlayerBaseInfo(const account::PlayerBaseInfo& info);
  // "feedback": the suggestion and contact go one way to the gate; answered at once.
  static void FeedBack(const std::string& json, RequestCallback cb);

  // ---- account half: data-service requests (the JSON forms the scripts read) ----
  // "modify_name": {"name"} sent as its first 20 UTF-16 units; {"ret","name"}, or "3".
  static void ReName(const std::string& json, RequestCallback cb);
  // "modify_skin_color": {"colorId","type"}; {"ret","colorId","role_lock"} and, for type 1 with a
  // rewarded skin, the first skin as "general_reward" and "skin_list"; or "3".
  static void ChagneColor(const std::string& json, RequestCallback cb);
  // "modify_sex" {"sex"} and "modify_age" {"age"}: {"ret","sex"} / {"ret","age"}, or "3".
  static void ModifySex(const std::string& json, RequestCallback cb);
  static void ModifyAge(const std::string& json, RequestCallback cb);
  // "done" of "welfare.new_guide": type 2 and id 9 send the guide state one way and answer
  // {"ret":1,"guide_":0} (gate or not); other steps {"ret":0}; a bad request "3". Answers before
  // it returns.
  static void SwitchGuideState(const std::string& json, RequestCallback cb);

  // Welfare and rewards. "info" of "welfare.info" (the text is not read): the welfare state, or
  // {"ret":-1} with ok false. "open"/"open2" of "welfare.treasure_chest" {"type","id"}: the
  // chest's reward, or {"ret":-1} with ok false. The others answer ok false with the empty text
  // on failure: "lottery", "see_ad_reward", "sign" {"type"}, "tick" {"check_online_reward": a
  // boolean}, "gen_reward" {"id"}, "get_level_pass_reward" {"id"}.
  static void WelfareInfo(const std::string& json, RequestCallback cb);
  static void OpenTreasureChest(const std::string& json, RequestCallback cb);
  static void DrawLottery(const std::string& json, RequestCallback cb);
  static void SeeAdReward(const std::string& json, RequestCallback cb);
  static void Sign(const std::string& json, RequestCallback cb);
  static void Tick(const std::string& json, RequestCallback cb);
  static void GetOnlineReward(const std::string& json, RequestCallback cb);
  static void GetLevelPassReward(const std::string& json, RequestCallback cb);
  // A reward's three forms: keyed (skins by id; logs the reward), single (the first skin, the
  // role part) and list (skins and their shop ids as arrays; logs the reward).
  static nlohmann::ordered_json GetGeneralReward(const account::GeneralReward& reward);
  static nlohmann::ordered_json GetGeneralReward1(const account::GeneralReward& reward);
  static nlohmann::ordered_json GetGeneralReward2(const account::GeneralReward& reward);
  // The welfare state: "ret":1, then its 35 fields by their keys in field order.
  static nlohmann::ordered_json WelfareJson(const account::PlayerWelfareInfo& info);
  static std::string GetWelfareInfo(const account::PlayerWelfareInfo& info);

  // Skins and the shop. "update_skin_list" (a JSON array of ids) answers {"ret":0,"list":TEXT}
  // and nothing at all on failure; "skin_package" (an account id as decimal text);
  // "buy_skin_batch" and "divide_skin" {"list": {id: count}}; "ppx_buy_one" {"id","type",
  // "record_id"}; "ppx_unlock_shop"; "ppx_ad_get_reward" {"id"}.
  static void UpdateSkinList(const std::string& json, RequestCallback cb);
  static void RequestSkinPackage(const std::string& text, RequestCallback cb);
  static void BuySkinBatch(const std::string& json, RequestCallback cb);
  static void DivideSkin(const std::string& json, RequestCallback cb);
  static void PPXBuyOne(const std::string& json, RequestCallback cb);
  static void PPXUnlockShop(const std::string& json, RequestCallback cb);
  static void PPXAdGetReward(const std::string& json, RequestCallback cb);

  // Battle results. "post_battle_statistic" (13 integer keys) goes to the battle server: ok with
  // "" once it answered; ok false without a battle session, for a bad request (nothing sent) or
  // a failed call. "battle_result_detail" {"uuid": decimal text, "mode", optional counts}: the
  // result's JSON, or "" with ok true.
  static void PostBattleStatistic(const std::string& json, RequestCallback cb);
  static void BattleResultDetail(const std::string& json, RequestCallback cb);
  static std::string GeBattleResultDetailResultJson(const account::BattleResultDetailResult& result);

  // The requests answered on the client itself with fixed JSON.
  static void GetDatas(const std::string& json, RequestCallback cb);
  static void AddOnlineDays(const std::string& json, RequestCallback cb);
  static void FlollowList(const std::string& json, RequestCallback cb);
  static void FansList(const std::string& json, RequestCallback cb);
  static void UpdateSignStatus(const std::string& json, RequestCallback cb);
  static void ActivityInfo(const std::string& json, RequestCallback cb);
  static void Goods(const std::string& json, RequestCallback cb);
  static void RequestMailList(const std::string& json, RequestCallback cb);

  // ---- battle half: state ----
  static inline std::shared_ptr<Session> BattleServerSession;
  // The relay's address from the last match-found push.
  static inline std::string BattleAdress;
  // The room's id from the last match-found push.
  static inline int64_t RealmId = 0;
  // The account id of the room's host, as last pushed.
  static inline int64_t Host = 0;
  // Received battle messages waiting for the message loop (a ring: steady traffic allocates nothing).
  static inline RingQueue<std::shared_ptr<MsgStream>> PlumeMsgQueue;
  // Set before the client closes the session itself, so that is not reported as a lost connection.
  static inline bool IsBattleSessionActivelyDispose = false;
  // Real time since start-up (seconds) when the last heartbeat started.
  static inline float LastHeartBeatTime = 0;

  // ---- battle half: operations ----
  // Opens the battle session to BattleAdress and enters the room RealmId.
  static void ConnectToBattleServer();
  // Closes the battle session as the client's own decision; the received queue is emptied.
  static void DisConnectToBattleServer();
  // True while a battle session is held and the framework has not disposed it.
  static bool IsBattleserverConnected();
  // Sends the message's written bytes wrapped in A2A_PlumeMsg; nothing for null or while not
  // connected (no error, no queueing).
  static void SendPlumeMsg(const MsgStream* msg);
  static void SendPlumeMsg(const std::shared_ptr<MsgStream>& msg) { SendPlumeMsg(msg.get()); }
  // The oldest received battle message, or null; null without touching the queue while not connected.
  static std::shared_ptr<MsgStream> PickOneMsg();
  // Once per frame: starts a heartbeat when more than 1 s of real time has passed since the last.
  static void BattleServerHeartBeat();
  // A received A2A_PlumeMsg: its bytes become one battle message at the end of the queue.
  static void HandlePlumeMsg(const battle::A2A_PlumeMsg& msg);
  // Leaves the battle as after a fatal error: the connection is dropped, then the scripts hear
  // "GLOBAL_ERROR_PHYSICS_CHARACTER" (0), or without them the menu scene loads.
  static void KickSelf();

  // ---- battle half: matchmaking (request handlers; the JSON is not read) ----
  // Queue for a match of game mode 0 to 3 on the gate session; answered "0" at once, sent or not.
  static void MeleeEnqueue(const std::string& json, RequestCallback cb);
  static void ParkourEnqueue(const std::string& json, RequestCallback cb);
  static void WildmeleeEnqueue(const std::string& json, RequestCallback cb);
  static void Team1v1Enqueue(const std::string& json, RequestCallback cb);
  // Leaves the queue; "0", or "3" when sending fails.
  static void CancleMatch(const std::string& json, RequestCallback cb);

  // ---- battle half: the room pushes (the push table's kinds 31-38) ----
  // Match found: keeps the relay's address and the room id, counts a play of the mode and hands
  // the room to the scripts as a server request (service "lTeam").
  static void MP2C_SyncMapServer(const battle::MP2C_SyncMapServer& msg);
  // This client is in the room: the others (not the own entry) and the stage become a join-room
  // body, applied at once, and the own profile goes to the room. Dropped without the own entry or
  // without a room client.
  static void MP2C_FirstEnterMap(const battle::MP2C_FirstEnterMap& msg);
  // Another player entered: a new-player body, queued behind the relayed messages.
  static void MP2C_GamerEnterMap(const battle::MP2C_GamerEnterMap& msg);
  // The bodies the two pushes become, as the room client reads them (the header of a relayed
  // command, the reader past it). The join-room body lists the other players, each to be made
  // later; null when the push lacks the own entry.
  static std::shared_ptr<MsgStream> FirstEnterJoinRoom(const battle::MP2C_FirstEnterMap& msg);
  static std::shared_ptr<MsgStream> GamerEnterNewPlayer(const battle::MP2C_GamerEnterMap& msg);
  // Not acted on.
  static void MP2C_MapChange(const battle::MP2C_MapChange& msg);
  // The host changed: this client becomes host (again), or stops being it.
  static void MP2C_SwitchHost(const battle::MP2C_SwitchHost& msg);
  // The room's custom maps: each is fetched into the map store; a failure offers only the way
  // back to the menu.
  static void MP2C_SyncAllMaps(const battle::MP2C_SyncAllMaps& msg);
  // Put out of the room: the connection is closed and the user is told.
  static void MP2C_KickGamer(const battle::MP2C_KickGamer& msg);
  // The battle session went without the client closing it: the connection is closed and the
  // user is told; both buttons lead back to the menu (and the scripts hear "game"/"quit").
  static void OnBattleSessionDispose();

  // The bridge's start: the eight room pushes go on the push table (in the table's order), and
  // the daily play counters start a new day when it is one. OnEnd removes the same eight.
  static void OnStart();
  static void OnEnd();

 private:
  static void HeartBeat();
  static void Enqueue(int32_t gameMode, const RequestCallback& cb, bool answerFailure);
  // Both buttons of the lost-session and kick dialogs.
  static void LeaveBattleToLogin();
};
