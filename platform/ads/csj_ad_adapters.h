/*
 * Builds the four adapters from two layers of templates, with each class supplying its own
 * constants. CSJADMgrBase names the object, binds the bridge and answers ready queries;
 * CSJExpressADMgr adds the load, show and callbacks for banner and native. The rewarded and
 * full-screen classes derive from the lower layer directly, because their shows return an answer
 * and their closes can ask for a reward. The application id has to be set before InitSDK, and the
 * ad unit id before a load.
 */
#pragma once
// The CSJ network's banner, native, rewarded and full-screen adapters, all over the static bridge
// com.qmv.csjsdk.CSJAdBridge.
#include <string>

#include "platform/ads/cad_manager.h"

inline constexpr const char* kCSJAdBridge = "com.qmv.csjsdk.CSJAdBridge";

// What the four share: the application id, the bridge handle, the start of the SDK.
template <class T>
class CSJADMgrBase : public CADManager<T> {
 public:
  // Empty until SetAPPKEY runs; InitSDK passes on whatever it holds at that moment.
  std::string APPID;
  // Stays null if there is no current activity, and then loads do nothing and shows and ready
  // queries answer false.
  rt::AndroidJavaObject _ttADJC;

  void Awake() override {
    CADManager<T>::Awake();
    // The base Awake runs first; after this, name() gives the adapter's class name in error
    // prefixes.
    this->NameObject(T::kClassName);
  }
  void SetAPPKEY(const std::string& key) override { APPID = key; }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }
  // One ready query serves both questions; each concrete adapter supplies it by overriding
  // HasCachedAll.
  bool HasCached() override { return this->HasCachedAll(); }
  void InitSDK() override {
    // Set first because Bind reads it to decide whether to call "enableDebug" at all.
    this->m_IsDebug = rt::Debug::isDebugBuild();
    ADAdapterCore::BindSteps s;
    s.bridgeClass = kCSJAdBridge;
    // "bind" needs the activity, so without one Bind stops before it makes a handle.
    s.stopWithoutActivity = true;
    s.enableDebug = ADAdapterCore::BindSteps::Debug::WhenDebug;
    s.noHandleLine = "[TTADMgr] init sdk fail.";
    s.start = [this](rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity) {
      // kTitle is wrapped in a std::string, so the bridge call gets the same argument type as for
      // APPID.
      bridge.CallStatic("bind", activity, APPID, std::string(T::kTitle));
    };
    // Init failures are warnings here. The handle may already exist by then, so a set _ttADJC
    // doesn't prove that "bind" succeeded.
    s.failed = [](const std::string& m) { rt::Debug::LogWarning("[TTADMgr] init sdk fail: " + m); };
    this->Bind(_ttADJC, s);
  }

 protected:
  // A ready query; a failure is logged with `prefix` and answers false.
  bool Ready(const char* method, const std::string& prefix) {
    if (!_ttADJC) return false;
    bool ready = false;
    // A failing query is logged and leaves ready false, so callers see it as no ad.
    ADAdapterCore::Guarded(ADAdapterCore::Level::Error, prefix, [&] { ready = _ttADJC.CallStatic<bool>(method); });
    return ready;
  }
};

// Banner and native share their callbacks.
template <class T>
class CSJExpressADMgr : public CSJADMgrBase<T> {
 public:
  std::string ADUINT;
  // Used by the next ADLoad; an ad that is already loaded isn't affected.
  void SetPOSID(const std::string& key) override { ADUINT = key; }
  // The argument is ignored, since banner and native ads are loaded by ad unit alone.
  void ADLoad(const std::string&) override {
    if (!this->_ttADJC) return;
    ADAdapterCore::Guarded(ADAdapterCore::Level::Plain,
                           this->name() + "ADLoad Error: ", [&] { this->_ttADJC.CallStatic(T::kLoad, ADUINT); });
  }
  bool ADShow() override {
    // Settles a leftover completion even if the bridge is missing or the show then fails.
    ADAdapterCore::ADShow();
    if (!this->_ttADJC) return false;
    // These show calls return nothing, so the absence of an exception is taken as acceptance,
    // which also opens the count for a new completion.
    return this->Accepted(ADAdapterCore::Guarded(
        ADAdapterCore::Level::Error, this->name() + " ADShow Error:", [&] { this->_ttADJC.CallStatic(T::kShow); }));
  }
  bool HasCachedAll() override { return this->Ready(T::kReady, this->name() + "[HasCachedAll] error: "); }

  void OnADLoadOk() {
    // Fires the load trigger, which the rewarded and full-screen adapters don't do; they only
    // write a debug line.
    this->FireLoadOk("ADVIDEO_LOAD_SUCCESS");
    this->DebugLog("OnADLoadOk");
  }
  void OnADShow() {
    this->DebugLog("OnADShow");
    this->FireShow("");
  }
  void OnADClose() {
    this->DebugLog("OnADClose");
    // A plain close with no reward request, even after OnADComplete. The completed flag then waits
    // for the next ADShow to clear it.
    this->FireClose("ADVIDEO_CLOSE");
  }
  void OnADComplete() {
    this->DebugLog("OnADComplete");
    this->FireComplete("");
  }
  void OnADClicked() { this->DebugLog("OnADClicked"); }
};

// The only CSJ adapter that overrides ADClose; the other three inherit the empty one from
// ADAdapterCore.
class CSJBannerADMgr : public CSJExpressADMgr<CSJBannerADMgr> {
 public:
  static constexpr const char* kClassName = "CSJBannerADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::CSJBanner;
  static constexpr EADStyle kStyle = EADStyle::Banner;
  static constexpr const char* kTitle = "Gorsewood";
  static constexpr const char* kLoad = "loadBanner";
  static constexpr const char* kShow = "showBanner";
  static constexpr const char* kReady = "hasBannerCachedFinished";

  void ADClose() override;
  void OnADLoadFail(const std::string& code_message);
};

class CSJNativeADMgr : public CSJExpressADMgr<CSJNativeADMgr> {
 public:
  static constexpr const char* kClassName = "CSJNativeADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::CSJNative;
  // Reported as a full-screen video although its load, show and callbacks are the ones it shares
  // with the banner.
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr const char* kTitle = "Gorsewood";
  static constexpr const char* kLoad = "loadNativeAd";
  static constexpr const char* kShow = "ShowNativeAD";
  static constexpr const char* kReady = "hasNativeCached";

  void OnADLoadFail(const std::string& code_message);
};

// Takes its user id per load through ADLoad; the callbacks only mark the completion and leave the
// reward request to the close.
class CSJRewardADMgr : public CSJADMgrBase<CSJRewardADMgr> {
 public:
  static constexpr const char* kClassName = "CSJRewardADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::CSJReward;
  static constexpr EADStyle kStyle = EADStyle::RewardVideo;
  static constexpr const char* kTitle = "Pondlark";

  std::string ADUINTREWARD;
  std::string _userID = "user123";

  void SetPOSID(const std::string& key) override { ADUINTREWARD = key; }
  void ADLoad(const std::string& userId) override;
  bool ADShow() override;
  bool HasCachedAll() override;

  void TTADLoadOk();
  void TTADLoadFail(const std::string& code_message);
  void TTADVideoShow();
  void TTADVideoClose();
  void TTADVideoComplete();
  void TTADClicked();

 protected:
  // Read by SettlePendingCompletion only; FireCloseWithReward makes its request without asking
  // this.
  bool MakesRewardRequests() const override { return true; }
};

// Follows the rewarded adapter's steps with its own bridge methods, plus a skip callback that
// counts as a completion.
class CSJFullscreenADMgr : public CSJADMgrBase<CSJFullscreenADMgr> {
 public:
  static constexpr const char* kClassName = "CSJFullscreenADMgr";
  static constexpr EADSDKType kSDKType = EADSDKType::CSJFullscreen;
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr const char* kTitle = "Gorsewood";

  std::string ADUINTFULL;
  std::string _userID = "user123";

  void SetPOSID(const std::string& key) override { ADUINTFULL = key; }
  void ADLoad(const std::string& userId) override;
  bool ADShow() override;
  bool HasCachedAll() override;

  void TTFullADLoadOk();
  void TTFullADLoadFail(const std::string& code_message);
  void TTFullADVideoShow();
  void TTFullADVideoClose();
  void TTFullADVideoComplete();
  void TTFullADVideoSkip();
  void TTFullADVideoClicked();

 protected:
  // Without this, a completed or skipped ad whose close never arrived would be cleared at the next
  // accepted show with no reward request.
  bool MakesRewardRequests() const override { return true; }
};
