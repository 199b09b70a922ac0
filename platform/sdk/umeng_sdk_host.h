#pragma once
// The analytics adapter: starts the analytics service once per host component and forwards
// events to it. Reports are dropped unless a live host has started the service.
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

  bool hasRun = false;

  static inline std::shared_ptr<UmengAgent> agent;
  // A build setting (24 lower-case hexadecimal digits issued by the service).
  static inline std::string appKey = "000000000000000000000000";
  static inline rt::Ref<UmengSDKHost> ins_;

 private:
  static bool Started();
};
