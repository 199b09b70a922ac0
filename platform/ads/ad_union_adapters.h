/*
 * Drives three ad kinds through one set of steps, with the differences supplied as constants by
 * each adapter class. ADUnionADMgrBase binds the bridge and wraps its load, ready and show calls;
 * ADUnionVideoADMgrBase adds the show-or-load decision and the callback steps that the
 * interstitial and the video share. Set the application id before InitSDK, since binding reads it,
 * and the position id before the load that should use it. Until InitSDK has made the handle, loads
 * do nothing and ready queries and shows answer false.
 */
#pragma once
// The maker's ad-union banner, interstitial and rewarded adapters over the static bridge
// com.qmv.adunion.AdUnionBridge. The interstitial and the video check readiness before showing.
#include <string>

#include "platform/ads/cad_manager.h"

inline constexpr const char* kAdUnionBridge = "com.qmv.adunion.AdUnionBridge";

// T is the adapter itself and must supply kClassName, kSDKType, kStyle, kDefaultPOSID, kLoad,
// kShow and kReady, as well as LogName and LoadErrorPrefix.
template <class T>
class ADUnionADMgrBase : public CADManager<T> {
 public:
  std::string APPID = "2195";
  std::string VIDEO_POSID = T::kDefaultPOSID;
  // Null until Bind fills it; the load, ready and show paths test it first.
  rt::AndroidJavaObject _plugin;

  void Awake() override {
    CADManager<T>::Awake();
    // Runs after the base Awake and gives the object the adapter's class name, which log lines
    // built from name() then carry.
    this->NameObject(T::kClassName);
  }
  // Takes effect only if called before InitSDK, because the id is handed over in the "bind" call.
  void SetAPPKEY(const std::string& key) override { APPID = key; }
  // Read again at every load, so a change applies from the next ADLoad on.
  void SetPOSID(const std::string& key) override { VIDEO_POSID = key; }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }

  void InitSDK() override {
    // Must come before Bind, which passes this flag to "enableDebug".
    this->m_IsDebug = rt::Debug::isDebugBuild();
    ADAdapterCore::BindSteps s;
    s.bridgeClass = kAdUnionBridge;
    // Makes the "enableDebug" call in release builds too, where it passes false.
    s.enableDebug = ADAdapterCore::BindSteps::Debug::Always;
    s.noHandleLine = "Can't find AdUnionBridge";
    // Bind runs this before it returns. If "bind" throws, the failure is logged but _plugin stays
    // set, so later loads and shows still reach the bridge.
    s.start = [this](rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity) {
      bridge.CallStatic("bind", activity, APPID);
    };
    s.failed = [this](const std::string& m) { rt::Debug::LogError(T::LogName(this->name()) + " init error: " + m); };
    this->Bind(_plugin, s);
  }
  // The argument is ignored; the position id alone selects the ad. A failing call is logged and
  // not reported to the caller.
  void ADLoad(const std::string&) override {
    rt::Debug::Log(T::LogName(this->name()) + " loadAd");
    if (!_plugin) return;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Plain, T::LoadErrorPrefix(this->name()),
                           [&] { _plugin.CallStatic(T::kLoad, VIDEO_POSID); });
  }

 protected:
  // The ready query; a failure is logged with `prefix` and answers false.
  bool Ready(const std::string& prefix) {
    if (!_plugin) return false;
    // Stays false if the call throws before it can assign an answer.
    bool ready = false;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Error, prefix, [&] { ready = _plugin.CallStatic<bool>(T::kReady); });
    return ready;
  }
  // True means that the bridge call did not throw, not that an ad is on screen. Callers check
  // _plugin beforehand.
  bool ShowCall(const std::string& errorPrefix) {
    return ADAdapterCore::Guarded(ADAdapterCore::Level::Error, errorPrefix, [&] { _plugin.CallStatic(T::kShow); });
  }
};

class ADUnionBannerADMgr : public ADUnionADMgrBase<ADUnionBannerADMgr> {
 public:
  static constexpr const char* kClassName = "ADUnionBannerADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::ADUnionBanner;
  static constexpr EADStyle kStyle = EADStyle::Banner;
  static constexpr const char* kDefaultPOSID = "8508";
  static constexpr const char* kLoad = "adLoadBanner";
  static constexpr const char* kShow = "adShowBanner";
  static constexpr const char* kReady = "hasBannerCachedFinished";
  static std::string LogName(const std::string& objectName) { return objectName; }
  static std::string LoadErrorPrefix(const std::string& objectName) { return objectName + "ADLoad Error: "; }

  bool ADShow() override;
  // The bridge has one ready query for the banner, so both questions get the same answer.
  bool HasCached() override { return HasCachedAll(); }
  bool HasCachedAll() override { return Ready(name() + "[HasCachedAll] error: "); }

  void OnADLoadOk();
  void OnADLoadFail(const std::string& code_message);
  void OnADShow();
  void OnADClose();
  void OnADComplete();
  void OnADClicked();
};

// Interstitial and video: the show loads instead when nothing is ready.
template <class T>
class ADUnionVideoADMgrBase : public ADUnionADMgrBase<T> {
 public:
  std::string _userId = "user123";

  static std::string LogName(const std::string&) { return T::kClassName; }
  static std::string LoadErrorPrefix(const std::string&) { return std::string(T::kClassName) + " ADLoad Error: "; }

  bool HasCached() override { return this->Ready(std::string(T::kClassName) + " HasCached Error:"); }
  // With nothing ready, this starts a load and answers false, so the caller has to ask again
  // later. A pending completion is settled before that check, so even a call that ends in a load
  // can make the previous ad's reward request.
  bool ADShow() override {
    // The video adapter's line is null; the compile-time test removes the log call there, so a
    // null text never reaches it.
    if constexpr (T::kShowLogLine != nullptr) rt::Debug::Log(T::kShowLogLine);
    ADAdapterCore::ADShow();
    if (!this->_plugin) return false;
    if (!HasCached()) {
      this->ADLoad(_userId);
      return false;
    }
    return this->Accepted(this->ShowCall(std::string(T::kClassName) + " ADShow Error:"));
  }

 protected:
  // Lets SettlePendingCompletion ask for the reward when a completed ad's close never arrived.
  bool MakesRewardRequests() const override { return true; }
  void InitResult(const std::string& error, bool always) {
    // The interstitial passes always as true and logs in every build; the video logs only when
    // m_IsDebug is set.
    if (always || this->m_IsDebug) rt::Debug::LogError(error);
  }
  void Loaded(const std::string& line) { this->DebugLog(line); }
  void Shown(const char* line) {
    this->DebugLog(line);
    this->FireShow("ADVIDEO_SHOW");
  }
  void Closed(const char* line) {
    this->DebugLog(line);
    // Asks for a reward only if Completed ran before this close; otherwise just the close trigger
    // fires.
    this->FireCloseWithReward("ADVIDEO_CLOSE");
  }
  void Completed(const char* line) {
    this->DebugLog(line);
    this->FireComplete("ADVideoComplete");
  }
  void ShowFailed(const std::string& posId) {
    // The network could not show the ad it had: the next request loads again.
    rt::Debug::Log(std::string(T::kClassName) + " show failed: " + posId);
  }
  void LoadFailed() {
    // The flag is false by default, so a failed load stays silent unless it has been set.
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail("ADVideoLoadFail");
  }
};

// Its own LogName hides the base version, so load and init lines carry the object's name, while
// LoadErrorPrefix still uses the class name.
class ADUnionInterstitialADMgr : public ADUnionVideoADMgrBase<ADUnionInterstitialADMgr> {
 public:
  static constexpr const char* kClassName = "ADUnionInterstitialADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::ADUnionInterstitial;
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr const char* kDefaultPOSID = "8507";
  static constexpr const char* kLoad = "adLoadInterstitialAd";
  static constexpr const char* kShow = "adShowInterstitialAd";
  static constexpr const char* kReady = "hasInterstitialCachedFinished";
  static constexpr const char* kShowLogLine = "Adunion adShowInterstitialAd";
  // Banner and interstitial name their object in the load line.
  static std::string LogName(const std::string& objectName) { return objectName; }

  void AdUnionInitResult(const std::string& error) { InitResult(error, true); }
  // A finished load writes only a debug line and fires no trigger; readiness is learned by asking
  // HasCached.
  void AdInterstitialLoaded(const std::string& msg) { Loaded("ADUnion FullADLoadOk:" + msg); }
  void AdInterstitialShow(const std::string&) { Shown("ADUnion FullADVideoShow"); }
  void AdInterstitialClick(const std::string&) { DebugLog("ADUnion FullADVideoClicked"); }
  void AdInterstitialClosed() { Closed("ADUnion FullADVideoClose"); }
  void AdInterstitialComplete(const std::string&) { Completed("ADUnion FullADVideoComplete"); }
  void AdInterstitialShowFail(const std::string& posId) { ShowFailed(posId); }
  void AdInterstitialLoadFailed(const std::string&) { LoadFailed(); }
};

// Differs from the interstitial in its constants, its callback names and its quieter init result;
// show, load and reward steps are inherited.
class ADUnionVideoADMgr : public ADUnionVideoADMgrBase<ADUnionVideoADMgr> {
 public:
  static constexpr const char* kClassName = "ADUnionVideoADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::ADUnionVideo;
  static constexpr EADStyle kStyle = EADStyle::RewardVideo;
  static constexpr const char* kDefaultPOSID = "8506";
  static constexpr const char* kLoad = "adLoadVideoAd";
  static constexpr const char* kShow = "adShowVideoAd";
  static constexpr const char* kReady = "hasVideoAdCachedFinished";
  static constexpr const char* kShowLogLine = nullptr;

  void AdUnionInitResult(const std::string& error) { InitResult(error, false); }
  void AdUnionVideoAdLoaded(const std::string& msg) { Loaded("ADUnion Reward LoadOk Msg:" + msg); }
  void AdUnionVideoAdShow(const std::string&) { Shown("ADUnion Reward VideoShow"); }
  void AdUnionVideoAdClick(const std::string&) { DebugLog("ADUnion Reward VideoClicked"); }
  void AdUnionVideoAdClosed() { Closed("ADUnion ADVideoClose"); }
  void AdUnionVideoAdComplete(const std::string&) { Completed("ADUnion Reward VideoComplete"); }
  void AdUnionVideoAdShowFail(const std::string& posId) { ShowFailed(posId); }
  void AdUnionVideoAdFailed(const std::string&) { LoadFailed(); }
};
