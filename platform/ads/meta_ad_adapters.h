/*
 * Builds four MetaAd adapters from layered templates and adds the MPGCM adapter beside them.
 * MetaAdADMgrBase<T> does the binding, loading, showing and ready check; MetaAdKeyedADMgr and
 * MetaAdVideoKindADMgr supply the key, the placement and the load log lines; the final classes
 * supply constants and the named callbacks. InitSDK has to bind the bridge before a load or show
 * can reach it. ADShow on an adapter with nothing ready starts a load and answers false.
 */
#pragma once
// The MetaAd network's banner, full-screen, interstitial and rewarded adapters over the static
// bridge com.qmv.metaad.MetaAdBridge, and the MPGCM rewarded adapter over
// com.quirn.sdk.mpgcm.MPGCMADBridge. Both ask the bridge whether an ad is ready.
#include <string>

#include "platform/ads/cad_manager.h"

inline constexpr const char* kMetaAdBridge = "com.qmv.metaad.MetaAdBridge";
inline constexpr const char* kMPGCMADBridge = "com.quirn.sdk.mpgcm.MPGCMADBridge";
// The network's application key of this build.
inline constexpr const char* kMetaAdAppKey = "5102";

// T has to offer BindKey, Placement and LoadLines besides its constants. They are not virtual but
// reached through static_cast<T*>, so an adapter that lacks one fails to compile. MetaAdKeyedADMgr
// and MetaAdVideoKindADMgr provide them for the adapters here.
template <class T>
class MetaAdADMgrBase : public CADManager<T> {
 public:
  rt::AndroidJavaObject _plugin;
  // Handed to ADLoad when ADShow finds nothing ready; the ADLoad below leaves its argument unnamed
  // and sends the bridge only the placement.
  std::string _userId = "user123";

  void Awake() override {
    CADManager<T>::Awake();
    this->NameObject(T::kClassName);
  }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }

  void InitSDK() override {
    this->m_IsDebug = rt::Debug::isDebugBuild();
    ADAdapterCore::BindSteps s;
    s.bridgeClass = kMetaAdBridge;
    s.enableDebug = ADAdapterCore::BindSteps::Debug::Always;
    s.start = [this](rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity) {
      // The key is fetched when the lambda runs, so one set through SetAPPKEY after the bind no
      // longer reaches the bridge.
      bridge.CallStatic("bind", activity, static_cast<T*>(this)->BindKey());
    };
    // Captures nothing: the level and the text are constants of T.
    s.failed = [](const std::string& m) { ADAdapterCore::Write(T::kErrorLevel, T::kInitError + m); };
    this->Bind(_plugin, s);
  }
  void ADLoad(const std::string&) override {
    // Logged before the bridge check, so the lines appear even for a load that never leaves the
    // adapter.
    static_cast<T*>(this)->LoadLines();
    if (!_plugin) return;
    // Load failures are logged at Plain for every adapter; T::kErrorLevel covers only init, show
    // and the ready check.
    ADAdapterCore::Guarded(ADAdapterCore::Level::Plain, T::kLoadError,
                           [&] { _plugin.CallStatic(T::kLoad, static_cast<T*>(this)->Placement()); });
  }
  bool ADShow() override {
    if (T::kShowLogsName) rt::Debug::Log(this->name() + " ADShow");
    ADAdapterCore::ADShow();
    if (!_plugin) return false;
    // With nothing ready, this call only starts a load. The false tells the caller that no ad
    // appeared, and a later ADShow has to ask again once the load is through.
    if (!HasCached()) {
      this->ADLoad(_userId);
      return false;
    }
    // The show call gives no answer of its own, so Accepted gets what Guarded reports about the
    // call.
    return this->Accepted(ADAdapterCore::Guarded(T::kErrorLevel, T::kShowError, [&] { _plugin.CallStatic(T::kShow); }));
  }
  bool HasCached() override {
    if (!_plugin) return false;
    // Stays false when the bridge call fails, which makes ADShow load again instead of showing.
    bool ready = false;
    ADAdapterCore::Guarded(T::kErrorLevel, T::kReadyError, [&] { ready = _plugin.CallStatic<bool>(T::kReady); });
    return ready;
  }

 protected:
  // Common body of the four show callbacks; T::kShowCallback is only the name written to the debug
  // log.
  void Shown() {
    this->DebugLog(T::kShowCallback);
    this->FireShow("ADVIDEO_SHOW");
  }
  // Closes without a reward. The rewarded adapter does not use it and fires FireCloseWithReward
  // itself.
  void Closed() {
    this->DebugLog(T::kCloseCallback);
    this->FireClose("ADVIDEO_CLOSE");
  }
};

// Banner and interstitial: the network's app key and a placement id of their own.
template <class T>
class MetaAdKeyedADMgr : public MetaAdADMgrBase<T> {
 public:
  std::string AppKey = kMetaAdAppKey;
  // Has no default, unlike ADUINT of the video kinds, so SetPOSID has to run before ADLoad for a
  // placement to reach the bridge.
  std::string PosID;

  void SetAPPKEY(const std::string& key) override { AppKey = key; }
  void SetPOSID(const std::string& key) override { PosID = key; }
  const std::string& BindKey() const { return AppKey; }
  const std::string& Placement() const { return PosID; }
  void LoadLines() const {
    rt::Debug::Log(this->name() + " loadAd");
    // Decided at compile time, so no null pointer is ever passed to Log. The banner writes two
    // lines per load, the interstitial, whose kLoadLine is null, just the one above.
    if constexpr (T::kLoadLine != nullptr) rt::Debug::Log(T::kLoadLine);
  }

 protected:
  // The show-failed callbacks pass the bridge's text on.
  void ShowFailed(const std::string& code_message) {
    // Without m_WhenLoadFailIsReload a failed show ends here and raises no event.
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail(code_message);
  }
};

// Full screen and rewarded video: the application id and a placement id.
template <class T>
class MetaAdVideoKindADMgr : public MetaAdADMgrBase<T> {
 public:
  std::string APPID = "1233804362";
  // Taken from T, so full screen starts with "999000001" and rewarded video with "999000000" until
  // SetPOSID replaces it.
  std::string ADUINT = T::kDefaultADUINT;

  void SetAPPKEY(const std::string& key) override { APPID = key; }
  void SetPOSID(const std::string& key) override { ADUINT = key; }
  const std::string& BindKey() const { return APPID; }
  const std::string& Placement() const { return ADUINT; }
  void LoadLines() const {
    // There is no name line here as in MetaAdKeyedADMgr, so a full-screen load, with a null
    // kLoadLine, logs nothing at this point.
    if constexpr (T::kLoadLine != nullptr) rt::Debug::Log(T::kLoadLine);
  }

 protected:
  // Changes no state: whatever text the bridge reports is logged as an error, and only if InitSDK
  // found a debug build.
  void InitResult(const std::string& error) {
    if (this->m_IsDebug) rt::Debug::LogError(error);
  }
  // The load-failed callbacks pass a fixed text, not the bridge's.
  void LoadFailed() {
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail("ADVideoLoadFail");
  }
};

class MetaAdBannerADMgr : public MetaAdKeyedADMgr<MetaAdBannerADMgr> {
 public:
  static constexpr const char* kClassName = "MetaAdBannerADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::MetaAdBanner;
  static constexpr EADStyle kStyle = EADStyle::Banner;
  static constexpr const char* kLoad = "adLoadBannerAd";
  static constexpr const char* kShow = "adShowBannerAd";
  static constexpr const char* kReady = "hasBannerAdCachedFinished";
  // Banner and interstitial report init, show and ready failures at Error; the two video kinds use
  // Plain.
  static constexpr Level kErrorLevel = Level::Error;
  static constexpr const char* kInitError = "MetaAdBannerADMgr init error: ";
  static constexpr const char* kLoadError = "MetaAdBannerADMgr ADLoad Error: ";
  static constexpr const char* kShowError = "MetaAdBannerADMgr ADShow Error:";
  static constexpr const char* kReadyError = "MetaAdBannerADMgr HasCached Error:";
  static constexpr bool kShowLogsName = true;
  static constexpr const char* kShowCallback = "MetaAdBannerAdShow";
  static constexpr const char* kCloseCallback = "MetaAdBannerAdClosed";
  static constexpr const char* kLoadLine = "MetaAdBannerADMgr loadAd";

  void MetaAdBannerAdShow(const std::string&) { Shown(); }
  void MetaAdBannerAdClick(const std::string&) { DebugLog("MetaAdBannerAdClick"); }
  void MetaAdBannerAdClosed() { Closed(); }
  void MetaAdBannerAdShowFail(const std::string& code_message) { ShowFailed(code_message); }
};

// Its failure texts say "MetaAdInterADMgr", not the class name, which matters when searching a log
// for this adapter.
class MetaAdInterstitialADMgr : public MetaAdKeyedADMgr<MetaAdInterstitialADMgr> {
 public:
  static constexpr const char* kClassName = "MetaAdInterstitialADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::MetaAdInter;
  static constexpr EADStyle kStyle = EADStyle::Interstitial;
  static constexpr const char* kLoad = "adLoadInterAd";
  static constexpr const char* kShow = "adShowInterAd";
  static constexpr const char* kReady = "hasInterAdCachedFinished";
  static constexpr Level kErrorLevel = Level::Error;
  static constexpr const char* kInitError = "MetaAdInterADMgr init error: ";
  static constexpr const char* kLoadError = "MetaAdInterADMgr ADLoad Error: ";
  static constexpr const char* kShowError = "MetaAdInterADMgr ADShow Error:";
  static constexpr const char* kReadyError = "MetaAdInterADMgr HasCached Error:";
  static constexpr bool kShowLogsName = true;
  static constexpr const char* kShowCallback = "MetaAdInterAdShow";
  static constexpr const char* kCloseCallback = "MetaAdInterAdClosed";
  static constexpr const char* kLoadLine = nullptr;

  void MetaAdInterAdShow(const std::string&) { Shown(); }
  void MetaAdInterAdClick(const std::string&) { DebugLog("MetaAdInterAdClick"); }
  void MetaAdInterAdClosed() { Closed(); }
  void MetaAdInterAdShowFail(const std::string& code_message) { ShowFailed(code_message); }
};

// Its failure texts say "MetaAdFullADMgr", while the object itself is named "MetaAdFullscreenMgr".
class MetaAdFullscreenMgr : public MetaAdVideoKindADMgr<MetaAdFullscreenMgr> {
 public:
  static constexpr const char* kClassName = "MetaAdFullscreenMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::MetaAdFull;
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr const char* kDefaultADUINT = "999000001";
  static constexpr const char* kLoad = "adLoadFullAd";
  static constexpr const char* kShow = "adShowFullAd";
  static constexpr const char* kReady = "hasFullAdCachedFinished";
  static constexpr Level kErrorLevel = Level::Plain;
  static constexpr const char* kInitError = ">-------MetaAdFullADMgr init Exception: ";
  static constexpr const char* kLoadError = "MetaAdFullADMgr ADLoad Exception: ";
  static constexpr const char* kShowError = "MetaAdFullADMgr ADShow Exception: ";
  static constexpr const char* kReadyError = "MetaAdFullADMgr HasCached Exception: ";
  static constexpr bool kShowLogsName = false;
  static constexpr const char* kShowCallback = "MetaAdFullAdShow";
  static constexpr const char* kCloseCallback = "MetaAdFullAdClosed";
  static constexpr const char* kLoadLine = nullptr;

  void MetaFullAdInitResult(const std::string& error) { InitResult(error); }
  void MetaAdFullAdLoaded(const std::string&) { DebugLog("MetaAdFullAdLoaded"); }
  void MetaAdFullAdShow(const std::string&) { Shown(); }
  void MetaAdFullAdClick(const std::string&) { DebugLog("MetaAdFullAdClick"); }
  void MetaAdFullAdClosed() { Closed(); }
  // A skip has an event of its own here, whereas the LG adapters turn it into a completion.
  void MetaAdFullAdSkip() { FireSkiped("ADVIDEO_SKIP"); }
  void MetaAdFullAdFailed(const std::string&) { LoadFailed(); }
};

// Differs from the full-screen adapter in its events: it reports completion and closes through the
// reward path.
class MetaAdVideoADMgr : public MetaAdVideoKindADMgr<MetaAdVideoADMgr> {
 public:
  static constexpr const char* kClassName = "MetaAdVideoADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::MetaAdVideo;
  static constexpr EADStyle kStyle = EADStyle::RewardVideo;
  static constexpr const char* kDefaultADUINT = "999000000";
  static constexpr const char* kLoad = "adLoadVideoAd";
  static constexpr const char* kShow = "adShowVideoAd";
  static constexpr const char* kReady = "hasVideoAdCachedFinished";
  static constexpr Level kErrorLevel = Level::Plain;
  static constexpr const char* kInitError = "MetaAdVideoADMgr init Exception: ";
  static constexpr const char* kLoadError = "MetaAdVideoADMgr ADLoad Exception: ";
  static constexpr const char* kShowError = "MetaAdVideoADMgr ADShow Exception: ";
  static constexpr const char* kReadyError = "MetaAdVideoADMgr HasCached Exception: ";
  static constexpr bool kShowLogsName = true;
  static constexpr const char* kShowCallback = "MetaAdVideoAdShow";
  static constexpr const char* kCloseCallback = "MetaAdVideoAdClosed";
  static constexpr const char* kLoadLine = "MetaAdVideoADMgr loadAd";

  void MetaAdInitResult(const std::string& error) { InitResult(error); }
  void MetaAdVideoAdLoaded(const std::string&) { DebugLog("MetaAdVideoAdLoaded"); }
  void MetaAdVideoAdShow(const std::string&) { Shown(); }
  void MetaAdVideoAdClick(const std::string&) { DebugLog("MetaAdVideoAdClick"); }
  void MetaAdVideoAdClosed() {
    DebugLog("MetaAdVideoAdClosed");
    // Used in place of Closed(), whose plain FireClose would leave the reward out of the close
    // event.
    FireCloseWithReward("ADVIDEO_CLOSE");
  }
  void MetaAdVideoAdComplete(const std::string&) {
    DebugLog("MetaAdVideoAdComplete");
    FireComplete("ADVideoComplete");
  }
  void MetaAdVideoAdShowFail(const std::string&) {}
  void MetaAdVideoAdFailed(const std::string&) { LoadFailed(); }

 protected:
  bool MakesRewardRequests() const override { return true; }
};

// Derives straight from CADManager, since its show call needs an activity and an integer
// placement, which MetaAdADMgrBase does not pass. It reports the same SDK type as
// MetaAdVideoADMgr, so the type alone does not tell the two apart.
class MPGCMRewardADMgr : public CADManager<MPGCMRewardADMgr> {
 public:
  std::string APPID = "1233804362";
  // Kept as text and not checked by SetPOSID; a value that is no integer comes to light only in
  // ADShow, which logs it and returns false.
  std::string ADUINTREWARD = "999000000";
  rt::AndroidJavaObject _ttADJC;
  // Filled through BindSteps::keepActivity during InitSDK and passed to the bridge at each show.
  rt::AndroidJavaObject _currentActivity;
  // Raised by MPGCMInit("success") and lowered by MPGCMADLoadFail for the two errors that mean the
  // SDK is not started. HasCached returns it as it is.
  bool _init = false;

  void Awake() override;
  void SetAPPKEY(const std::string& key) override { APPID = key; }
  void SetPOSID(const std::string& key) override { ADUINTREWARD = key; }
  EADSDKType SDKType() const override { return EADSDKType::MetaAdVideo; }
  EADStyle ADStyle() const override { return EADStyle::RewardVideo; }
  void InitSDK() override;
  // The ad is fetched by the bridge when it is shown.
  void ADLoad(const std::string&) override {}
  bool ADShow() override;
  bool HasCached() override;
  bool HasCachedAll() override;

  void MPGCMInit(const std::string& code);
  void MPGCMADVideoShow();
  void MPGCMADVideoClose(const std::string& ee);
  void MPGCMADVideoComplete(const std::string& ee);
  void MPGCMADLoadFail(const std::string& error);
  void MPGCMADLoadOk() { DebugLog("MPGCMADLoadOk"); }
  void MPGCMADClicked() { DebugLog("MPGCMADClicked"); }

 protected:
  bool MakesRewardRequests() const override { return true; }
};
