#include "net/battle/et_gate_bridge.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "account.pb.h"
#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "app/scene/scene_mgr.h"
#include "battle.pb.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/core/events.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "proto/opcode_table.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

RT_STATIC_RESET(ETGateBridge, {
  ETGateBridge::CreateSession = nullptr;
  ETGateBridge::BattleServerSession.reset();
  ETGateBridge::BattleAdress.clear();
  ETGateBridge::RealmId = 0;
  ETGateBridge::Host = 0;
  ETGateBridge::PlumeMsgQueue.clear();
  ETGateBridge::IsBattleSessionActivelyDispose = false;
  ETGateBridge::LastHeartBeatTime = 0;
  ETGateBridge::RealmSession.reset();
  ETGateBridge::GateAddress.clear();
  ETGateBridge::GateKey = 0;
  ETGateBridge::GateSession.reset();
  ETGateBridge::HeartBeatTimeOut = 15;
  ETGateBridge::FocusTime = 0;
  ETGateBridge::RequestHandlers = ETGateBridge::DefaultRequestHandlers();
});

namespace {

constexpr const char* kLoginScene = "GameLogin";
constexpr const char* kTitle = "提示";

// Numbers of a match-found push: the mode's key for the daily play count and the scripts' method.
struct MatchMode {
  int key;
  const char* method;
};
MatchMode MatchModeOf(int32_t gameMode) {
  switch (gameMode) {
    case 0:
      return {1, "T1_MeleeMatchSuccess"};
    case 1:
      return {3, "T1_ParkourMatchSuccess"};
    case 2:
      return {4, "T1_WildMeleeMatchSuccess"};
    case 3:
      return {5, "T1_Team1V1MatchSuccess"};
    default:
      return {0, ""};
  }
}

// A join-room or new-player body built here: the header as a relayed message has it, the reader
// past it, so the room client reads the body as it reads a received one.
std::shared_ptr<MsgStream> LocalCustomCmd(CustomMsgType type) {
  auto msg = MsgStream::Create(MsgType::CUSTOM_CMD, type);
  msg->Skip(3);
  return msg;
}

}  // namespace

bool ETGateBridge::IsBattleserverConnected() { return BattleServerSession && !BattleServerSession->IsDisposed(); }

void ETGateBridge::ConnectToBattleServer() {
  IsBattleSessionActivelyDispose = false;
  // A session still held is closed quietly: the client is leaving it for the new one, nothing
  // was lost (its listener no longer finds it held).
  if (auto old = std::move(BattleServerSession)) {
    BattleServerSession.reset();
    old->Dispose();
  }
  auto session = CreateSession ? CreateSession(BattleAdress) : nullptr;
  if (!session) {
    rt::Debug::LogError("ETGateBridge: cannot open a battle session to \"" + BattleAdress + "\"");
    return;
  }
  BattleServerSession = session;
  PlumeMsgQueue.clear();
  battle::C2MP_EnterMapReq enter;
  enter.set_realmid(RealmId);
  // The answer's fields are not examined; a failed call leaves the session without its listener.
  std::weak_ptr<Session> entered = session;
  session->Call(BattleOpcode::C2MP_EnterMapReq, enter, [entered](const google::protobuf::Message* answer) {
    std::shared_ptr<Session> s = entered.lock();
    if (!answer || !s || s != BattleServerSession) return;
    s->AddDisposeListener([entered] {
      // Only the session the client holds counts as lost; one it let go was closed on purpose.
      std::shared_ptr<Session> gone = entered.lock();
      if (gone && gone == BattleServerSession) OnBattleSessionDispose();
    });
  });
}

void ETGateBridge::DisConnectToBattleServer() {
  IsBattleSessionActivelyDispose = true;
  if (auto session = std::move(BattleServerSession)) {
    BattleServerSession.reset();
    session->Dispose();
  }
  PlumeMsgQueue.clear();
}

void ETGateBridge::SendPlumeMsg(const MsgStream* msg) {
  if (!msg || !IsBattleserverConnected()) return;
  // One record for every send (game thread only): its byte block keeps its room, so a steady
  // stream of messages allocates nothing here.
  static battle::A2A_PlumeMsg wrapped;
  if (msg->length() > 0)
    wrapped.mutable_bytes()->assign(reinterpret_cast<const char*>(msg->data()), size_t(msg->length()));
  else
    wrapped.mutable_bytes()->clear();
  BattleServerSession->Send(BattleOpcode::A2A_PlumeMsg, wrapped);
}

void ETGateBridge::HandlePlumeMsg(const battle::A2A_PlumeMsg& msg) {
  const std::string& bytes = msg.bytes();
  // Outside bytes: a message longer than any reader takes, or without its whole header, is not
  // queued (the queue would otherwise hold whatever a peer sends).
  const size_t header = bytes.size() >= 2 && uint8_t(bytes[1]) == uint8_t(MsgType::CUSTOM_CMD) ? 3 : 2;
  if (bytes.size() > size_t(MMStream::MAX_READ_BYTES) || bytes.size() < header) {
    rt::Debug::LogWarning("battle message of " + std::to_string(bytes.size()) + " bytes refused");
    return;
  }
  PlumeMsgQueue.push_back(MsgStream::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())));
}

std::shared_ptr<MsgStream> ETGateBridge::PickOneMsg() {
  if (!IsBattleserverConnected() || PlumeMsgQueue.empty()) return nullptr;
  auto msg = std::move(PlumeMsgQueue.front());
  PlumeMsgQueue.pop_front();
  return msg;
}

void ETGateBridge::BattleServerHeartBeat() {
  const float now = rt::Time::realtimeSinceStartup();
  if (now - LastHeartBeatTime <= 1.0f) return;
  LastHeartBeatTime = now;
  HeartBeat();
}

void ETGateBridge::HeartBeat() {
  if (!IsBattleserverConnected()) return;
  // The answer is not examined, and a failed call is not reported.
  BattleServerSession->Call(BattleOpcode::C2MP_HeartBeatReq, battle::C2MP_HeartBeatReq{},
                            [](const google::protobuf::Message*) {});
}

void ETGateBridge::KickSelf() {
  BattleServer::TryDisconnected(true);
  if (LuaMgr* scripts = LuaMgr::ins())
    scripts->CallGlobalFunction("GLOBAL_ERROR_PHYSICS_CHARACTER", {rt::Variant(int32_t(0))});
  else
    SceneMgr::LoadLevel(kLoginScene);
}

void ETGateBridge::Enqueue(int32_t gameMode, const RequestCallback& cb, bool answerFailure) {
  auto resp = NewAnswer();
  resp->ok = true;
  battle::C2G_StartQuickMatch start;
  start.mutable_config()->set_gamemode(gameMode);
  start.mutable_config()->set_matchtype(0);
  if (answerFailure) {
    try {
      SendMsgToGate(start);
      resp->protocol->set_json("0");
    } catch (const std::exception& e) {
      rt::Debug::LogError(e.what());
      resp->protocol->set_json("3");
    }
  } else {
    SendMsgToGate(start);
    resp->protocol->set_json("0");
  }
  // The match itself comes later, as the match-found push.
  if (cb) cb(resp);
}

void ETGateBridge::MeleeEnqueue(const std::string&, RequestCallback cb) { Enqueue(0, cb, false); }
void ETGateBridge::ParkourEnqueue(const std::string&, RequestCallback cb) { Enqueue(1, cb, false); }
void ETGateBridge::WildmeleeEnqueue(const std::string&, RequestCallback cb) { Enqueue(2, cb, false); }
void ETGateBridge::Team1v1Enqueue(const std::string&, RequestCallback cb) { Enqueue(3, cb, true); }

void ETGateBridge::CancleMatch(const std::string&, RequestCallback cb) {
  auto resp = NewAnswer();
  resp->ok = true;
  try {
    SendMsgToGate(battle::C2MH_CancleMatch{});
    resp->protocol->set_json("0");
  } catch (const std::exception& e) {
    rt::Debug::LogError(e.what());
    resp->protocol->set_json("3");
  }
  if (cb) cb(resp);
}

void ETGateBridge::MP2C_SyncMapServer(const battle::MP2C_SyncMapServer& msg) {
  BattleAdress = msg.mapadress();
  RealmId = msg.realmid();
  const int32_t now = Utils::GetTimestampSecondsInt();
  nlohmann::ordered_json robots = nlohmann::ordered_json::object();
  for (const battle::GamerInfo& bot : msg.bots()) {
    nlohmann::ordered_json r;
    // The seat goes as the colour too: the scripts colour bots by seat.
    r["colorId"] = bot.idinroom();
    r["timestamp"] = now;
    r["name"] = bot.bundle().name();
    r["head_type"] = 2;
    r["bs_t1_score"] = 10;
    r["sex"] = 2;
    r["uuid"] = bot.accountid();
    r["id_in_room"] = bot.idinroom();
    robots[std::to_string(bot.accountid())] = std::move(r);
  }
  nlohmann::ordered_json room;
  room["vid"] = 0;
  room["timestamp"] = now;
  room["ai_entry_mode"] = 1;
  room["port"] = 666;
  room["ip"] = "127.0.0.1";
  room["token"] = msg.realmid();
  room["rid"] = 666;
  room["robot_list"] = std::move(robots);
  const MatchMode mode = MatchModeOf(msg.config().gamemode());
  if (mode.key) Utils::AddGameModeNumOfTime(mode.key, 1);
  // As if the server asked the scripts; they choose the battle scene, whose runner connects.
  if (LuaMgr* scripts = LuaMgr::ins())
    scripts->CallRpcRequestJSON(0, "lTeam", mode.method,
                                room.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::shared_ptr<MsgStream> ETGateBridge::FirstEnterJoinRoom(const battle::MP2C_FirstEnterMap& msg) {
  const battle::GamerInfo* self = nullptr;
  for (const battle::GamerInfo& g : msg.gamers())
    if (g.accountid() == PlayerData::AccountID) {
      self = &g;
      break;
    }
  if (!self) return nullptr;
  auto body = LocalCustomCmd(CustomMsgType::none);
  body->WriteInt32(msg.curstage()).WriteInt32(0).WriteInt64(int64_t(msg.customsid())).WriteInt32(self->idinroom());
  // A room holds a handful of seats: the count is a byte on the wire, and a push listing more
  // than a byte counts is cut there, so that the count and the entries agree.
  const int others = std::min(msg.gamers_size() - 1, 255);
  body->WriteByte(uint8_t(others));
  int written = 0;
  for (const battle::GamerInfo& g : msg.gamers()) {
    if (&g == self) continue;
    if (written++ == others) break;
    body->WriteInt64(g.accountid()).WriteByte(uint8_t(g.idinroom())).WriteBool(false).WriteByte(uint8_t(g.color()));
  }
  return body;
}

void ETGateBridge::MP2C_FirstEnterMap(const battle::MP2C_FirstEnterMap& msg) {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  if (!room) return;
  std::shared_ptr<MsgStream> body = FirstEnterJoinRoom(msg);
  if (!body) return;
  room->SyncSelfPlayerEnterRoom(*body);
  room->SendPlayerInfo();
}

std::shared_ptr<MsgStream> ETGateBridge::GamerEnterNewPlayer(const battle::MP2C_GamerEnterMap& msg) {
  auto body = LocalCustomCmd(CustomMsgType::new_player_enter);
  body->WriteInt32(msg.gamer().idinroom()).WriteInt64(msg.gamer().accountid()).WriteByte(uint8_t(msg.gamer().color()));
  return body;
}

void ETGateBridge::MP2C_GamerEnterMap(const battle::MP2C_GamerEnterMap& msg) {
  PlumeMsgQueue.push_back(GamerEnterNewPlayer(msg));
}

void ETGateBridge::MP2C_MapChange(const battle::MP2C_MapChange&) {}

void ETGateBridge::MP2C_SwitchHost(const battle::MP2C_SwitchHost& msg) {
  const int64_t previous = Host;
  Host = msg.host();
  const bool mine = Host == PlayerData::AccountID;
  // The relay sent the battle messages still queued before this push: the switch waits behind them
  // as the room's own host command, or a client whose frames run late would take the round's last
  // messages (the host's statistics among them) as the new host and drop them.
  if (!PlumeMsgQueue.empty() && (mine || previous == PlayerData::AccountID)) {
    PlumeMsgQueue.push_back(LocalCustomCmd(mine ? CustomMsgType::you_are_host : CustomMsgType::kick_you_host));
    return;
  }
  if (mine) {
    BattleServer::IsHost(true);
    if (GameMgr* mgr = GameMgr::ins()) mgr->OnHost();
  } else if (previous == PlayerData::AccountID) {
    BattleServer::IsHost(false);
    if (GameMgr* mgr = GameMgr::ins()) mgr->OnKickHost();
  }
}

void ETGateBridge::MP2C_SyncAllMaps(const battle::MP2C_SyncAllMaps& msg) {
  MapHttpTask* task = MapHttpTask::ins();
  if (!task) return;
  for (int64_t id : msg.maps()) {
    const std::string text = std::to_string(id);
    task->TryDownloadOnly(text, nullptr,
                          [text] { UICommonDialog::ShowBackToLogin("地图下载失败 [error " + text + "]"); });
  }
}

void ETGateBridge::LeaveBattleToLogin() {
  SceneMgr::LoadLevel(kLoginScene);
  if (GameMgr* mgr = GameMgr::ins()) {
    Base::Events::ins()->FireLua("game", "quit", {rt::Variant(mgr->GetCurrentCustomId())});
  }
}

void ETGateBridge::MP2C_KickGamer(const battle::MP2C_KickGamer&) {
  DisConnectToBattleServer();
  if (UICommonDialog* dialog = UICommonDialog::ins())
    dialog->ShowOKCancle("您挂机太久已被房主请出房间", LeaveBattleToLogin, LeaveBattleToLogin, kTitle);
}

void ETGateBridge::OnBattleSessionDispose() {
  if (IsBattleSessionActivelyDispose) return;
  DisConnectToBattleServer();
  if (UICommonDialog* dialog = UICommonDialog::ins())
    dialog->ShowOKCancle("您与战斗服断开连接", LeaveBattleToLogin, LeaveBattleToLogin, kTitle);
}

namespace {

// The room pushes in the order the bridge registers and removes them.
template <class Each>
void RoomPushes(Each each) {
  using B = ETGateBridge;
  each(ListenerType::MP2C_SyncMapServer, PushCallBack::OfRecord<battle::MP2C_SyncMapServer, &B::MP2C_SyncMapServer>());
  each(ListenerType::MP2C_FirstEnterMap, PushCallBack::OfRecord<battle::MP2C_FirstEnterMap, &B::MP2C_FirstEnterMap>());
  each(ListenerType::MP2C_MapChange, PushCallBack::OfRecord<battle::MP2C_MapChange, &B::MP2C_MapChange>());
  each(ListenerType::MP2C_SwitchHost, PushCallBack::OfRecord<battle::MP2C_SwitchHost, &B::MP2C_SwitchHost>());
  each(ListenerType::MP2C_SyncAllMaps, PushCallBack::OfRecord<battle::MP2C_SyncAllMaps, &B::MP2C_SyncAllMaps>());
  each(ListenerType::A2A_PlumeMsg, PushCallBack::OfRecord<battle::A2A_PlumeMsg, &B::HandlePlumeMsg>());
  each(ListenerType::MP2C_GamerEnterMap, PushCallBack::OfRecord<battle::MP2C_GamerEnterMap, &B::MP2C_GamerEnterMap>());
  each(ListenerType::MP2C_KickGamer, PushCallBack::OfRecord<battle::MP2C_KickGamer, &B::MP2C_KickGamer>());
}

}  // namespace

void ETGateBridge::OnStart() {
  RoomPushes([](ListenerType type, PushCallBack cb) { MsgListener::AddListener(type, cb); });
  FocusTime = rt::Time::realtimeSinceStartup();
  Utils::InitGameModeNumOfTimes();
}

void ETGateBridge::OnEnd() {
  RoomPushes([](ListenerType type, PushCallBack cb) { MsgListener::RemoveListener(type, cb); });
}
