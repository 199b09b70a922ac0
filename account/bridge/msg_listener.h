#pragma once
// The push table: every message received on any session (realm, gate or battle) passes through
// Send before the session framework matches answers to calls. A message whose class name is a
// member of ListenerType goes to the callbacks registered for that kind; anything else is only
// logged. The table also carries signals that no message class bears (NeedDownload).
//
// Game thread only: the framework delivers through its synchronisation context, and components
// register at their creation and start.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace google::protobuf {
class Message;
}
namespace rt::net {
class Network;
}

// The push kinds. A member's name is the class name of the message it routes, except the signals.
enum class ListenerType : int32_t {
  NULL_ = 0,          // signal (written NULL in the table of names)
  NeedDownload = 1,   // signal
  NetDisconnect = 2,  // signal
  G2C_Actor_KickGamer_Ntt = 3,
  G2C_ForceUpdate = 4,
  G2C_SyncRankData = 5,
  G2C_SyncPlayerData = 6,
  D2C_SettleRank = 7,
  G2C_SyncBattleData = 8,
  D2C_InitFriendData = 9,
  D2C_SyncFriendAdd = 10,
  D2C_SyncFriendRemove = 11,
  D2C_SyncFriendPlayerState = 12,
  D2C_CustomGameInvite = 13,
  G2C_PlayerEnterGateTeam = 14,
  G2C_PlayerJoinGateTeam = 15,
  G2C_PlayerLeaveGateTeam = 16,
  G2C_SyncGateTeamState = 17,
  G2C_GateTeamDismiss = 18,
  D2C_HandleAddLike = 19,
  G2C_SyncTeamCharacterIDChange = 20,
  D2C_TalkGet = 21,
  D2C_GateTeamWorldInvite = 22,
  G2C_Actor_GateTeamBrocast = 23,
  BattleNetDisconnect = 24,  // signal
  MP2C_SyncGameState = 25,
  MP2C_SyncMasterChange = 26,
  MP2C_SyncPR = 27,
  MP2C_SyncVehicle = 28,
  MPC2C_Brocast = 29,
  MP2C_LeaveGame = 30,
  MP2C_GamerEnterMap = 31,
  MP2C_SyncMapServer = 32,
  MP2C_FirstEnterMap = 33,
  MP2C_MapChange = 34,
  MP2C_SwitchHost = 35,
  MP2C_SyncAllMaps = 36,
  A2A_PlumeMsg = 37,
  MP2C_KickGamer = 38,
};

// The member of that exact name (case counts), or none.
std::optional<ListenerType> ListenerTypeOf(std::string_view name);
// The member's name; "" for a value that is no member.
std::string_view ListenerTypeName(ListenerType type);

// A callback of one argument type. Two callbacks are equal when they call the same function, or
// the same method on the same object, so a new callback object removes the one registered earlier.
template <class T>
class EventCallBack {
 public:
  EventCallBack() = default;
  // A plain function (or static method) that takes the argument.
  template <void (*Fn)(const T&)>
  static EventCallBack Of() {
    return EventCallBack(nullptr, [](void*, const T& a) { Fn(a); });
  }
  // A plain function that takes one record type: a message of that class. The push table calls
  // a kind's callbacks only with messages of the kind's class, so the cast holds; another
  // argument is not passed on.
  template <class R, void (*Fn)(const R&)>
  static EventCallBack OfRecord() {
    return EventCallBack(nullptr, [](void*, const T& a) {
      if (const R* r = dynamic_cast<const R*>(&a)) Fn(*r);
    });
  }
  // A method of `target`.
  template <auto Method, class C>
  static EventCallBack Of(C* target) {
    return EventCallBack(target, [](void* self, const T& a) { (static_cast<C*>(self)->*Method)(a); });
  }

  void operator()(const T& arg) const {
    if (call_) call_(target_, arg);
  }
  explicit operator bool() const { return call_ != nullptr; }
  friend bool operator==(const EventCallBack& a, const EventCallBack& b) {
    return a.target_ == b.target_ && a.call_ == b.call_;
  }

 private:
  using Call = void (*)(void*, const T&);
  EventCallBack(void* target, Call call) : target_(target), call_(call) {}
  void* target_ = nullptr;
  Call call_ = nullptr;
};

// What a message push passes: the received record.
using PushCallBack = EventCallBack<google::protobuf::Message>;

class MsgListener {
 public:
  // Chains `callBack` after the kind's earlier ones. Throws std::logic_error when the kind holds
  // callbacks of another argument type.
  template <class T>
  static void AddListener(ListenerType type, EventCallBack<T> callBack) {
    Entry& e = table_[type];
    if (e.chain && e.argType != std::type_index(typeid(T)))
      throw std::logic_error("尝试为事件" + std::string(ListenerTypeName(type)) + "添加不同类型的委托" +
                             CallbackTypeName<T>());
    auto chain = std::make_shared<Chain>(e.chain ? *e.chain : Chain{});
    chain->push_back(Erase(callBack));
    e.argType = std::type_index(typeid(T));
    e.chain = std::move(chain);
  }
  // Removes the last registration equal to `callBack` (nothing when there is none); the kind's
  // entry goes with its last callback. Throws std::logic_error for a kind without an entry, or
  // whose callbacks take another argument type.
  template <class T>
  static void RemoveListener(ListenerType type, EventCallBack<T> callBack) {
    const std::string kind(ListenerTypeName(type));
    auto it = table_.find(type);
    if (it == table_.end()) throw std::logic_error("移除监听错误：" + kind + "没有时间码");
    Entry& e = it->second;
    if (!e.chain || e.chain->empty()) throw std::logic_error("移除监听错误：事件" + kind + "没有对应的委托");
    if (e.argType != std::type_index(typeid(T)))
      throw std::logic_error("移除监听错误：尝试为事件" + kind + "移除不同的类型的委托，移除的对象为" +
                             CallbackTypeName<T>());
    const Erased gone = Erase(callBack);
    auto chain = std::make_shared<Chain>(*e.chain);
    for (auto c = chain->rbegin(); c != chain->rend(); ++c)
      if (c->same(gone)) {
        chain->erase(std::next(c).base());
        break;
      }
    if (chain->empty())
      table_.erase(it);
    else
      e.chain = std::move(chain);
  }

  // Routes one received message by its class name: logs the name (not for the two heartbeat
  // answers), then calls the callbacks of the kind of that name. A callback's exception reaches
  // the caller (the framework's receive path logs it and drops the message).
  static void Send(const google::protobuf::Message& message);
  // Raises a kind directly; the callbacks run when they take this argument type.
  template <class T>
  static void Send(ListenerType type, const T& arg) {
    auto it = table_.find(type);
    if (it == table_.end() || it->second.argType != std::type_index(typeid(T))) return;
    Invoke(it->second, &arg);
  }

  // Puts Send on the receive path of every session of `network`.
  static void Hook(rt::net::Network& network);

  // Callbacks registered for a kind (tests and diagnostics).
  static size_t Count(ListenerType type);

 private:
  // A callback with its argument type erased; `same` compares as EventCallBack's equality does.
  struct Erased {
    std::shared_ptr<void> callback;
    bool (*equal)(const void*, const void*) = nullptr;
    void (*call)(const void*, const void*) = nullptr;
    bool same(const Erased& o) const { return equal == o.equal && equal(callback.get(), o.callback.get()); }
  };
  using Chain = std::vector<Erased>;
  struct Entry {
    std::type_index argType = typeid(void);
    // Replaced, never changed in place: a callback that adds or removes while the chain runs does
    // not disturb the running chain.
    std::shared_ptr<const Chain> chain;
  };

  template <class T>
  static Erased Erase(const EventCallBack<T>& cb) {
    Erased e;
    e.callback = std::make_shared<EventCallBack<T>>(cb);
    e.equal = [](const void* a, const void* b) {
      return *static_cast<const EventCallBack<T>*>(a) == *static_cast<const EventCallBack<T>*>(b);
    };
    e.call = [](const void* c, const void* arg) {
      (*static_cast<const EventCallBack<T>*>(c))(*static_cast<const T*>(arg));
    };
    return e;
  }
  template <class T>
  static std::string CallbackTypeName() {
    return std::string("EventCallBack<") + typeid(T).name() + ">";
  }
  static void Invoke(const Entry& e, const void* arg);

  static inline std::unordered_map<ListenerType, Entry> table_;
  friend struct MsgListenerReset;
};
