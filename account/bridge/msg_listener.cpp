/*
 * Turns a received protobuf message into calls of the callbacks registered for it. The message's
 * class name is searched in a table of names whose index is the ListenerType value, and the kind
 * found selects the chain to run. Hook connects this to a network's receive path, and the
 * registrations live in one static table that the static reset empties.
 */
#include "account/bridge/msg_listener.h"

#include <array>
#include <utility>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/netfw/network.h"

struct MsgListenerReset {
  static void Run() { MsgListener::table_.clear(); }
};
RT_STATIC_RESET(MsgListener, { MsgListenerReset::Run(); });

namespace {

// Names by value; the table runs without gaps from 0.
constexpr std::array<std::string_view, 39> kNames = {
    "NULL",
    "NeedDownload",
    "NetDisconnect",
    "G2C_Actor_KickGamer_Ntt",
    "G2C_ForceUpdate",
    "G2C_SyncRankData",
    "G2C_SyncPlayerData",
    "D2C_SettleRank",
    "G2C_SyncBattleData",
    "D2C_InitFriendData",
    "D2C_SyncFriendAdd",
    "D2C_SyncFriendRemove",
    "D2C_SyncFriendPlayerState",
    "D2C_CustomGameInvite",
    "G2C_PlayerEnterGateTeam",
    "G2C_PlayerJoinGateTeam",
    "G2C_PlayerLeaveGateTeam",
    "G2C_SyncGateTeamState",
    "G2C_GateTeamDismiss",
    "D2C_HandleAddLike",
    "G2C_SyncTeamCharacterIDChange",
    "D2C_TalkGet",
    "D2C_GateTeamWorldInvite",
    "G2C_Actor_GateTeamBrocast",
    "BattleNetDisconnect",
    "MP2C_SyncGameState",
    "MP2C_SyncMasterChange",
    "MP2C_SyncPR",
    "MP2C_SyncVehicle",
    "MPC2C_Brocast",
    "MP2C_LeaveGame",
    "MP2C_GamerEnterMap",
    "MP2C_SyncMapServer",
    "MP2C_FirstEnterMap",
    "MP2C_MapChange",
    "MP2C_SwitchHost",
    "MP2C_SyncAllMaps",
    "A2A_PlumeMsg",
    "MP2C_KickGamer",
};
// Checks the count only, not the order: each name must stand at its member's value, as
// "D2C_TalkGet" does at index 21, or messages reach the wrong kind.
static_assert(kNames.size() == size_t(ListenerType::MP2C_KickGamer) + 1);

}  // namespace

std::optional<ListenerType> ListenerTypeOf(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return ListenerType(int32_t(i));
  return std::nullopt;
}

std::string_view ListenerTypeName(ListenerType type) {
  // A negative value turns into a huge size_t, so the one comparison below rejects both ends.
  const auto i = size_t(int32_t(type));
  return i < kNames.size() ? kNames[i] : std::string_view();
}

void MsgListener::Invoke(const Entry& e, const void* arg) {
  // The chain as it was when the message came: registrations made by a callback count from the
  // next message on.
  std::shared_ptr<const Chain> chain = e.chain;
  if (!chain) return;
  // Runs in order of registration; an exception from one callback leaves the later ones uncalled.
  for (const Erased& c : *chain) c.call(c.callback.get(), arg);
}

void MsgListener::Send(const google::protobuf::Message& message) {
  // This is the short name without the proto package, which is the form the table holds.
  const std::string& name = message.GetDescriptor()->name();
  if (name != "G2C_HeartBeat" && name != "MP2C_HeartBeatAck") rt::Debug::Log(name);
  const std::optional<ListenerType> type = ListenerTypeOf(name);
  if (!type) return;
  auto it = table_.find(*type);
  // The erased call casts the pointer back to the registered argument type, so only chains
  // registered for the Message base class may receive it.
  if (it == table_.end() || it->second.argType != std::type_index(typeid(google::protobuf::Message))) return;
  Invoke(it->second, &message);
}

void MsgListener::Hook(rt::net::Network& network) {
  network.SetReceiveHook([](rt::net::Session&, const rt::net::Session::MessagePtr& m) {
    if (m) Send(*m);
  });
}

size_t MsgListener::Count(ListenerType type) {
  auto it = table_.find(type);
  return it == table_.end() || !it->second.chain ? 0 : it->second.chain->size();
}
