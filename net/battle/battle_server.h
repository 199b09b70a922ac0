#pragma once
// The battle server facade: the one door to the battle relay. It answers whether the battle is
// networked and whether this client is the host (offline play is always host), sends battle
// messages, hands received ones to the message loop, drives the heartbeat, and closes the battle
// connection when its battle scene ends. One per battle scene.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/static_event.h"
#include "runtime/engine/component.h"

class MsgStream;
class CustomMsgObject;

class BattleServer : public rt::ScriptBehaviour {
 public:
  enum class BattleGameMode : int { Normal = 0, StoryMode = 1 };
  // A transfer hint that senders pass; every send ignores it.
  enum class NetTransferrType : int { Udp = 0, UdpReliable = 1, Tcp = 2 };

  // ---- static state ----
  // The live instance, or null.
  static BattleServer* ins() { return ins_.get(); }
  static bool HasInstance() { return bool(ins_); }
  // Raised each time the host flag is assigned, after it is stored.
  static inline StaticEvent<> HostChangeEvent;
  // Set by the scripts before a battle scene loads; kept across scenes.
  static inline BattleGameMode battlemode = BattleGameMode::Normal;
  // Cleared when an instance starts.
  static inline bool DoNotShowNetError = false;
  // Pings of the older TCP transport not answered yet (its receive thread counts answers off).
  static inline std::atomic<int> pingMsgNum{0};

  // ---- per instance ----
  bool ishost = false;
  bool IgnoreAnyError = false;
  // The value of Ping2, refreshed each frame for display.
  int32_t ShowPing2 = 0;
  // Scene setting: connect at start and act as host without a match (test scenes).
  bool TestBattleServer = false;

  // True while the battle session is connected.
  static bool IsNetwork();
  // True when an instance holds the host flag; without an instance, true exactly when not networked.
  static bool IsHost();
  // Stores the flag in the instance (when there is one), then raises HostChangeEvent either way.
  static void IsHost(bool value);
  void SetHost() { IsHost(true); }
  void KickHost() { IsHost(false); }

  // Hands the message to the battle session, which drops it while not connected.
  void Send(const std::shared_ptr<MsgStream>& msg);
  void Send(const std::shared_ptr<MsgStream>& msg, NetTransferrType type);
  // Nothing for null; otherwise as Send (the relay forwards every message to the other clients).
  void Broadcast(const std::shared_ptr<MsgStream>& msg);
  // For a given object: the message it encodes, then Send.
  void Send(CustomMsgObject* obj);
  void Broadcast(CustomMsgObject* obj);
  // The oldest received battle message, or null.
  std::shared_ptr<MsgStream> PickOneMsg();
  // Starts the battle session to the address of the last match-found push; the arguments are not used.
  void Connect(const std::string& ip, int port, int64_t room_id, const std::string& token);
  // Closes the battle session as the client's own decision; the argument is not used.
  void DisConnected(bool ignore_ui);
  // When networked and an instance exists: stores the argument in IgnoreAnyError, then DisConnected.
  static void TryDisconnected(bool ignore_any_error);
  static void SetDoNotShowNetError() { DoNotShowNetError = true; }
  static BattleGameMode GetBattleMode() { return battlemode; }
  static void SetBattleMode(BattleGameMode mode) { battlemode = mode; }
  // The battle connection's ping in milliseconds; the battle session measures none, so 0.
  int32_t Ping2() const { return 0; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<BattleServer> ins_;
  friend struct BattleServerReset;
};
