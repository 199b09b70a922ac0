#pragma once
// The ad manager: the configured adapters by SDK type and in priority order, loads ahead of time,
// the show routine that waits for a ready ad of one style, and the seven ad events.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/singleton.h"
#include "platform/ads/iad_manager.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/object.h"

struct ADMgrInfo {
  IADManager* _adMgr = nullptr;
  // The adapter's component, so a destroyed adapter reads as absent.
  rt::Ref<rt::Object> component;
  IADManager* adapter() const { return component ? _adMgr : nullptr; }
};

// A list of (type, msg) callbacks called in the order they were added.
class ADEvent {
 public:
  using Callback = std::function<void(EADSDKType, const std::string&)>;
  int Add(Callback cb);
  void Remove(int token);
  void Invoke(EADSDKType type, const std::string& msg) const;
  size_t size() const { return list_.size(); }

 private:
  std::vector<std::pair<int, Callback>> list_;
  int next_ = 1;
};

class ADMgr : public SingletonComponent<ADMgr> {
 public:
  // The configuration: adapter class name -> (setter name -> text), in priority order.
  using Config = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

  static inline const std::string DEFAULT_USER = "UUID";

  ADEvent OnADLoadOk, OnADLoadFail, OnADShow, OnADClose, OnADComplete, OnADClicked, OnADSkiped;
  std::vector<int32_t> mAllADType;
  static inline std::map<EADSDKType, ADMgrInfo> mAdMgrDic;
  static inline bool mHasInitSDK = false;

  void Start() override;

  void InitSDK(const Config& jsonConfig);
  void InitSDK(const std::string& jsonConfig);
  static bool IsConfigAD();

  void ADShowBanner();
  void ADShowFullScreen();
  void ADShowReward();
  void ADShowInterstitial();
  // 1 banner, 2 full screen, 3 reward, 4 interstitial.
  void ADShow(int32_t type);

  // -1: every network without a ready ad; another type: that network.
  void ADLoad(int32_t sdkType);
  void LoadAD(EADSDKType sdkType, const std::string& userId);
  bool HasCahced(EADSDKType sdkType, EADStyle style);
  bool HasCachedByType(EADSDKType sdkType) { return HasCahced(sdkType, EADStyle::None); }
  bool HasCached(int32_t adStyle);
  bool HasCachedByStyle(EADStyle style);
  bool ShowADByADType(EADSDKType sdkType);
  const ADMgrInfo* TryGetOneAD(EADSDKType sdkType, EADStyle style);
  EADStyle GetADStyle(EADSDKType sdkType);
  void ADForceClose(EADSDKType sdkType);
  bool ParseConfig(const std::string& config);
  void InitSDKByType(EADSDKType sdkType);

  // A new scene object named after the class with that adapter on it; null for a name outside the
  // adapter registry.
  static IADManager* CreateADMgrByClass(const std::string& className);
  // The adapter classes by name, and the setters a configuration may call.
  static bool IsAdapterClass(const std::string& className);
  static bool IsConfigSetter(const std::string& setterName);
  // The JSON form's text as the configuration; false (with a log line) when it is no JSON object.
  static bool ParseJsonConfig(const std::string& text, Config& out);

  void TriggerADLoadOk(EADSDKType type, const std::string& msg) { OnADLoadOk.Invoke(type, msg); }
  void TriggerADLoadFail(EADSDKType type, const std::string& msg) { OnADLoadFail.Invoke(type, msg); }
  void TriggerADShow(EADSDKType type, const std::string& msg) { OnADShow.Invoke(type, msg); }
  void TriggerADClose(EADSDKType type, const std::string& msg) { OnADClose.Invoke(type, msg); }
  void TriggerADClicked(EADSDKType type, const std::string& msg) { OnADClicked.Invoke(type, msg); }
  void TriggerADSkiped(EADSDKType type, const std::string& msg) { OnADSkiped.Invoke(type, msg); }
  void TriggerADComplete(EADSDKType type, const std::string& msg);

  // The manager's start has run: a configuration before it is refused.
  bool started() const { return started_; }

 private:
  bool Apply(const Config& config);
  void ApplyEntry(const std::string& className, const std::vector<std::pair<std::string, std::string>>& setters);
  void Register(IADManager* adapter, rt::Object* component, bool appendToOrder);
  void LoadOne(EADSDKType type);
  void StartShow(EADStyle style);
  rt::Routine ShowRoutine(EADStyle style);
  void ADShowBase(EADStyle style);
  // One pass over the priority order; true when an ad was shown.
  bool ShowWalk(EADStyle style);
  bool started_ = false;
};
