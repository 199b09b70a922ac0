#pragma once
// What the gate login attaches to each gate session: the heartbeat that keeps it alive, and the
// listener whose action runs when the session ends. Both live and die with their session.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/battle/et_gate_bridge.h"

class HeartBeatComponent : public std::enable_shared_from_this<HeartBeatComponent> {
 public:
  int32_t HeartBeatInterval = 5;
  // Unscaled seconds since the last heartbeat started.
  float HeartBeatTimer = 0;
  // A heartbeat call is in flight; no second one starts.
  bool HeartBeatLock = false;

  explicit HeartBeatComponent(std::weak_ptr<ETGateBridge::Session> session) : session_(std::move(session)) {}

  // One frame of `unscaledDelta` seconds. A heartbeat unanswered for ETGateBridge::HeartBeatTimeOut
  // seconds of real time fails as a failed call does.
  void Update(float unscaledDelta);

  // Attaches a component to `session`; each frame ticks it until the session is disposed.
  static std::shared_ptr<HeartBeatComponent> Attach(const std::shared_ptr<ETGateBridge::Session>& session);
  // The frame tick of every live component (an engine hook runs it at the start of each frame).
  static void UpdateAll();
  static const std::vector<std::shared_ptr<HeartBeatComponent>>& Live() { return live_; }

 private:
  void Beat();
  // The heartbeat's failure road: the session goes, the holder is cleared when it held it.
  void Fail();
  std::weak_ptr<ETGateBridge::Session> session_;
  float startedAt_ = 0;  // real time when the heartbeat in flight started
  bool failed_ = false;
  static inline std::vector<std::shared_ptr<HeartBeatComponent>> live_;
  friend struct HeartBeatComponentReset;
};

class SessionListenComponent {
 public:
  // Runs `DestoryAction` once when `session` ends, for whatever reason.
  static void Attach(ETGateBridge::Session& session, std::function<void()> DestoryAction);
};
