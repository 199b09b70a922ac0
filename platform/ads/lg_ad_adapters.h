/*
 * Puts the binding, show, ready and load-result logic of two video adapters into LGADMgrBase<T>,
 * which reads the bridge method names and log texts from constants of T. Each adapter adds its own
 * placement field with the SetPOSID and ADLoad that use it. InitSDK fills _lgADJC; before that,
 * loads stop after their log line and ADShow and the ready checks answer false. The show, close
 * and complete handlers come from the base classes.
 */
#pragma once
// The LG network's full-screen and rewarded adapters over the static bridge
// com.frostpike.lgsdkbridge.LGSdkBridge. A skipped ad counts as a completed one.
#include <string>

#include "platform/ads/cad_manager.h"

inline constexpr const char* kLGSdkBridge = "com.frostpike.lgsdkbridge.LGSdkBridge";
// The network's application id of this build; a configuration may replace it.
inline constexpr const char* kLGAppId =
    "UG9uZGxhcmsgTEcgYXBwbGljYXRpb24gaWQ6IHRoZSBuZXR3b3JrIGdpdmVzIGVhY2ggZ2FtZSBvbmU7IHRoaXMgYnVpbGQgY2FycmllcyBpdHMgb3duIGZpeGVkIGtleSEhLi4ueHg=";

template <class T>
class LGADMgrBase : public VideoPatternCallbacks<CADManager<T>> {
 public:
  std::string APPID = kLGAppId;
  rt::AndroidJavaObject _lgADJC;

  void Awake() override {
    CADManager<T>::Awake();
    this->NameObject(T::kClassName);
  }
  void SetAPPKEY(const std::string& key) override { APPID = key; }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }

  void InitSDK() override {
    // The this-> is needed in this template: the member lives in a base that depends on T, where a
    // plain name would not be looked up.
    this->m_IsDebug = rt::Debug::isDebugBuild();
    ADAdapterCore::BindSteps s;
    s.bridgeClass = kLGSdkBridge;
    s.stopWithoutActivity = true;
    s.enableDebug = ADAdapterCore::BindSteps::Debug::WhenDebug;
    // APPID is read when the lambda runs, so SetAPPKEY has to come before the bind to have an
    // effect.
    s.start = [this](rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity) {
      bridge.CallStatic("bind", activity, APPID, std::string("Pondlark"));
    };
    s.failed = [this](const std::string& m) { rt::Debug::LogWarning(this->name() + " init sdk fail: " + m); };
    this->Bind(_lgADJC, s);
  }
  bool ADShow() override {
    rt::Debug::Log(T::kShowLine);
    if (!_lgADJC) return false;
    // Takes the bridge's own yes or no. It stays false when the call fails, so Accepted is told of
    // a show only if the bridge confirmed one.
    bool shown = false;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Error, this->name() + " ADShow Error:", [&] {
      shown = _lgADJC.template CallStatic<bool>(T::kShow);
    });
    return this->Accepted(shown);
  }
  bool HasCached() override { return HasCachedAll(); }
  bool HasCachedAll() override {
    if (!_lgADJC) return false;
    bool ready = false;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Error, this->name() + "[HasCachedAll] error: ", [&] {
      ready = _lgADJC.template CallStatic<bool>(T::kReady);
    });
    return ready;
  }

  void OnADLoadOk() {
    this->FireLoadOk("ADVIDEO_LOAD_SUCCESS");
    this->DebugLog("OnADLoadOk");
  }
  void OnADLoadFail(const std::string& code_message) {
    // Listeners get this fixed text; the bridge's message goes to DebugLog alone, whether or not
    // the event fires.
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail("ADVideoLoadFail");
    this->DebugLog(code_message);
  }
  void OnADSkiped() {
    this->DebugLog("OnADSkiped");
    // A skip runs the same handler as a full viewing, so whatever follows completion follows a
    // skip too.
    this->OnADComplete();
  }
};

class LGFullscreenADMgr : public LGADMgrBase<LGFullscreenADMgr> {
 public:
  static constexpr const char* kClassName = "LGFullscreenADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::LGFullscreen;
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr const char* kShow = "showFullScreenAd";
  static constexpr const char* kReady = "hasFullScreenCachedFinished";
  static constexpr const char* kShowLine = "LG Full ADShow";

  // Default placement, replaced by SetPOSID and read at each ADLoad, so a change takes effect with
  // the next load.
  std::string ADUINTFULL = "936588300";
  void SetPOSID(const std::string& key) override { ADUINTFULL = key; }
  void ADLoad(const std::string& userId) override;
};

class LGRewardADMgr : public LGADMgrBase<LGRewardADMgr> {
 public:
  static constexpr const char* kClassName = "LGRewardADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::LGReward;
  static constexpr EADStyle kStyle = EADStyle::RewardVideo;
  static constexpr const char* kShow = "showVideoAd";
  static constexpr const char* kReady = "hasVideoCachedFinished";
  static constexpr const char* kShowLine = "LG Reward ADShow:";

  std::string ADUINTREWARD = "936588269";
  void SetPOSID(const std::string& key) override { ADUINTREWARD = key; }
  void ADLoad(const std::string& userId) override;
};
