#pragma once
// The analytics adapter: starts the analytics service once per host component and forwards
// events, the user level, level starts, finishes and failures and item use to it. Reports are
// dropped unless a live host has started the service.
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/engine/component.h"

// The analytics service's engine wrapper. The service is outside the client: without an agent
// (the desktop host) nothing is sent; tests install a recorder.
class UmengAgent {
 public:
  virtual ~UmengAgent() = default;
  virtual void Start(const std::string& appKey, const std::string& channel) = 0;
  virtual void SetLogEnabled(bool enabled) = 0;
  virtual void Event(const std::string& id) = 0;
  virtual void Event(const std::string& id, const std::string& label) = 0;
  // Agents that only count events need not take these.
  virtual void SetUserLevel(const std::string& /*level*/) {}
  virtual void StartLevel(const std::string& /*level*/) {}
  virtual void FinishLevel(const std::string& /*level*/) {}
  virtual void FailLevel(const std::string& /*level*/) {}
  virtual void Use(const std::string& /*item*/, int32_t /*amount*/, double /*price*/) {}
};

class UmengSDKHost : public rt::ScriptBehaviour {
 public:
  static UmengSDKHost* ins() { return ins_.get(); }
  // Channel 4 never starts the service.
  void Awake() override;
  void Start() override { ins_ = this; }
  void OnDestroy() override;

  // Once per component: the service with the app key and the channel "App_Android", then its log.
  void Run();
  // An event with `id`, with `label` when it is not empty.
  static void Event(const std::string& id, const std::string& label);
  // The user level, then one use of the item "测试道具" (count 1, price 1.0).
  static void SetUserLevel(const std::string& lv);
  // Level reports by name; an empty name reports nothing.
  static void StartLevel(const std::string& levelName);
  static void FinishLevel(const std::string& levelName);
  static void FailLevel(const std::string& levelName);
  // By index: nothing at all.
  static void StartLevel(int32_t) {}
  static void EndLevel(int32_t) {}
  static void UseItem(const std::string& itemId, int32_t itemCount, double price);

  bool hasRun = false;

  static inline std::shared_ptr<UmengAgent> agent;
  // A build setting (24 lower-case hexadecimal digits issued by the service).
  static inline std::string appKey = "000000000000000000000000";
  static inline rt::Ref<UmengSDKHost> ins_;

 private:
  static bool Started();
};

// A component whose hooks do nothing.
class UMengLevelInspeator : public rt::ScriptBehaviour {};
