/*
 * Drives three ad formats through one template: GDTADMgrBase<T> holds the ids, the bridge handle
 * and the load, show and ready logic, while each adapter supplies its bridge method names and
 * types as constants of T. InitSDK has to bind _plugin first; until then loading does nothing, and
 * showing and the ready checks answer false. Results come back through the On... methods, which
 * log them and, apart from clicks, pass them to the Fire... calls.
 */
#pragma once
// The GDT network's banner, interstitial and rewarded adapters over the static bridge
// com.vusk.gdtsdkbridge.GDTADBridge. Their objects bear the names the ad manager gives them.
#include <string>

#include "platform/ads/cad_manager.h"

inline constexpr const char* kGDTADBridge = "com.vusk.gdtsdkbridge.GDTADBridge";

template <class T>
class GDTADMgrBase : public CADManager<T> {
 public:
  std::string APPID = "1101152570";
  // T is still incomplete when it derives from this template; this compiles because a member
  // initializer is instantiated only when a constructor needs it.
  std::string POSID = T::kDefaultPOSID;
  rt::AndroidJavaObject _plugin;

  void SetAPPKEY(const std::string& key) override { APPID = key; }
  void SetPOSID(const std::string& key) override { POSID = key; }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }

  void InitSDK() override {
    this->m_IsDebug = rt::Debug::isDebugBuild();
    ADAdapterCore::BindSteps s;
    s.bridgeClass = kGDTADBridge;
    s.enableDebug = ADAdapterCore::BindSteps::Debug::Always;
    s.noHandleLine = "Can't find GDTADBridge";
    // APPID is read when the lambda runs, so a key set after the bind no longer reaches the
    // bridge.
    s.start = [this](rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity) {
      bridge.CallStatic("bind", activity, APPID, std::string("TEST"));
    };
    s.failed = [this](const std::string& m) { rt::Debug::LogError(this->name() + " init error: " + m); };
    this->Bind(_plugin, s);
  }
  void ADLoad(const std::string& userId) override {
    if (!_plugin) return;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Plain, this->name() + " ADLoad Error: ", [&] {
      // Chosen at compile time: the rewarded adapter calls loadRewardAd(POSID, userId), the banner
      // just loadBanner(POSID).
      if constexpr (T::kLoadTakesUser)
        _plugin.CallStatic(T::kLoad, POSID, userId);
      else
        _plugin.CallStatic(T::kLoad, POSID);
    });
  }
  bool ADShow() override {
    // Comes before the bridge check, so the base step also runs for a show that then returns
    // false.
    ADAdapterCore::ADShow();
    if (!_plugin) return false;
    // The show call yields no answer of its own, so the result rests on what Guarded reports about
    // the call.
    return this->Accepted(ADAdapterCore::Guarded(
        ADAdapterCore::Level::Error, this->name() + " ADShow Error:", [&] { _plugin.CallStatic(T::kShow); }));
  }
  bool HasCached() override { return HasCachedAll(); }
  bool HasCachedAll() override {
    if (!_plugin) return false;
    // Starts false, so a call that fails before the assignment counts as not ready.
    bool ready = false;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Error, this->name() + "[HasCachedAll] error: ", [&] {
      ready = _plugin.CallStatic<bool>(T::kReady);
    });
    return ready;
  }

  void OnADLoadOk() {
    this->FireLoadOk("ADVIDEO_LOAD_SUCCESS");
    this->DebugLog("OnADLoadOk");
  }
  void OnADLoadFail(const std::string& code_message) {
    // The bridge's text goes on unchanged, but only when m_WhenLoadFailIsReload is set; DebugLog
    // gets it either way.
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail(code_message);
    this->DebugLog(code_message);
  }
  void OnADShow() {
    this->DebugLog("OnADShow");
    this->FireShow("");
  }
  void OnADClose() {
    this->DebugLog("OnADClose");
    this->FireClose("ADVIDEO_CLOSE");
  }
  void OnADComplete() {
    this->DebugLog("OnADComplete");
    this->FireComplete("");
  }
  void OnADClicked() { this->DebugLog("OnADClicked"); }
};

// The only one of the three that overrides ADClose.
class GDTBannerADMgr : public GDTADMgrBase<GDTBannerADMgr> {
 public:
  static constexpr EADSDKType kSDKType = EADSDKType::GDTBanner;
  static constexpr EADStyle kStyle = EADStyle::Banner;
  static constexpr const char* kDefaultPOSID = "4080052898050840";
  static constexpr const char* kLoad = "loadBanner";
  static constexpr bool kLoadTakesUser = false;
  static constexpr const char* kShow = "showBanner";
  static constexpr const char* kReady = "hasBannerCachedFinished";
  void ADClose() override;
};

class GDTInterADMgr : public GDTADMgrBase<GDTInterADMgr> {
 public:
  static constexpr EADSDKType kSDKType = EADSDKType::GDTInter;
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr const char* kDefaultPOSID = "4080298282218338";
  static constexpr const char* kLoad = "loadInter";
  static constexpr bool kLoadTakesUser = false;
  static constexpr const char* kShow = "showInter";
  static constexpr const char* kReady = "hasInterCachedFinished";
};

class GDTRewardADMgr : public GDTADMgrBase<GDTRewardADMgr> {
 public:
  static constexpr EADSDKType kSDKType = EADSDKType::GDTReward;
  static constexpr EADStyle kStyle = EADStyle::RewardVideo;
  static constexpr const char* kDefaultPOSID = "2090845242931421";
  static constexpr const char* kLoad = "loadRewardAd";
  // Makes ADLoad send the user id as a second argument.
  static constexpr bool kLoadTakesUser = true;
  static constexpr const char* kShow = "showRewardAd";
  static constexpr const char* kReady = "hasCachedFinished";
};
