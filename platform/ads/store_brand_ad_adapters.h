/*
 * Drives four vendors' Java ad bridges through one class template: each concrete adapter is a set
 * of compile-time constants, and StoreBrandADMgr reads them to choose method names, arguments and
 * instance or static calls. InitSDK binds the bridge into _plugin, ADLoad and ADShow call it, and
 * the callbacks update hasCachedFinished and raise the base class's events. SetAPPKEY and SetPOSID
 * just replace stored text, so a key takes effect with the next call that reads it.
 */
#pragma once
// The banner, interstitial and rewarded adapters of four phone makers' ad networks (Huawei, OPPO,
// vivo, Xiaomi). Readiness is kept here from the callbacks; no call asks the bridge.
#include <string>

#include "platform/ads/cad_manager.h"

// What differs between the four networks.
struct StoreBrandNetwork {
  const char* bridgeClass;
  bool instanceBridge;  // an object made with the constructor, else static calls on the class
  const char* initMethod;
  bool initTakesAppId;
};
// Huawei's init method gets the activity alone, so a key given to SetAPPKEY does not reach it.
inline constexpr StoreBrandNetwork kHuaweiAds{"com.vusk.huaweiad.HuaweiAdBridge", true, "initHuaweiAdSDK", false};
inline constexpr StoreBrandNetwork kOPPOAds{"com.vusk.oppoad.OPPOAdBridge", true, "initOppoAdSdk", true};
// The one network here whose bridge is called through static methods; the other three work on an
// object.
inline constexpr StoreBrandNetwork kVivoAds{"com.qmv.vivoad.VivoAdBridge", false, "init", true};
inline constexpr StoreBrandNetwork kXiaomiAds{"com.vusk.xiaomiad.XiaomiAdBridge", true, "initXiaomiAdSDK", true};

// T is the concrete adapter itself. Its constants can be used in member bodies and default
// initialisers, which are instantiated once T is complete, but not in the member declarations,
// because T is still incomplete when it names this class as its base.
template <class T>
class StoreBrandADMgr : public CADManager<T> {
 public:
  std::string APPID = T::kDefaultAPPID;
  std::string POSID = T::kDefaultPOSID;
  // With kStickyReady the first ADLoad sets this and nothing here clears it. Otherwise OnADLoadOk
  // sets it, and both ADLoad and OnADShow clear it.
  bool hasCachedFinished = false;
  rt::AndroidJavaObject _plugin;

  void SetAPPKEY(const std::string& key) override { APPID = key; }
  void SetPOSID(const std::string& key) override { POSID = key; }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }

  void InitSDK() override {
    this->m_IsDebug = true;
    ADAdapterCore::BindSteps s;
    s.bridgeClass = T::kNetwork.bridgeClass;
    s.instanceBridge = T::kNetwork.instanceBridge;
    // The step calls through the _plugin member and not through its first argument, so _plugin
    // must already be filled when Bind runs it. APPID is read at that moment, not when the step is
    // built.
    s.start = [this](rt::AndroidJavaObject&, rt::AndroidJavaObject& activity) {
      if (T::kNetwork.initTakesAppId)
        CallBridge(T::kNetwork.initMethod, activity, APPID);
      else
        CallBridge(T::kNetwork.initMethod, activity);
    };
    s.failed = [this](const std::string& m) { rt::Debug::LogError(this->name() + " init error: " + m); };
    this->Bind(_plugin, s);
  }
  void ADLoad(const std::string&) override {
    // Huawei and OPPO banners count as ready from the first load request on.
    if (T::kStickyReady && !hasCachedFinished) hasCachedFinished = true;
    // Without a bridge no request goes out, but the readiness lines before and after still run.
    if (_plugin)
      ADAdapterCore::Guarded(ADAdapterCore::Level::Plain,
                             this->name() + " ADLoad Error: ", [&] { CallBridge(T::kLoad, POSID); });
    // A new request withdraws the readiness of an earlier ad: true after one load, false after the
    // next ADLoad, true again with the next OnADLoadOk.
    if (!T::kStickyReady) hasCachedFinished = false;
  }
  // The base ADShow runs first, even when there is no bridge. Readiness is not tested here, so a
  // caller that depends on it asks HasCached beforehand. The result tells how the guarded call
  // went; that the ad is on screen is reported by OnADShow.
  bool ADShow() override {
    ADAdapterCore::ADShow();
    if (!_plugin) return false;
    return this->Accepted(ADAdapterCore::Guarded(ADAdapterCore::Level::Error, this->name() + " ADShow Error:", [&] {
      if (T::kShowTakesPOSID)
        CallBridge(T::kShow, POSID);
      else
        CallBridge(T::kShow);
    }));
  }
  void ADClose() override {
    // Only the four banner adapters name a close method. For the others kClose is null and the
    // body is left out at compile time, so ADClose does nothing.
    if constexpr (T::kClose != nullptr) {
      if (!_plugin) return;
      ADAdapterCore::Guarded(ADAdapterCore::Level::Error,
                             this->name() + " ADClose Error:", [&] { CallBridge(T::kClose); });
    }
  }
  bool HasCached() override { return HasCachedAll(); }
  bool HasCachedAll() override { return hasCachedFinished; }

  void OnADLoadOk() {
    if (!T::kStickyReady) hasCachedFinished = true;
    this->FireLoadOk("ADVIDEO_LOAD_SUCCESS");
    this->DebugLog("OnADLoadOk");
  }
  void OnADLoadFail(const std::string& code_message) {
    // The failure event depends on this flag, while DebugLog is called either way. Readiness needs
    // no change: a sticky banner stays ready, and for the rest ADLoad has already cleared it.
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail(code_message);
    this->DebugLog(code_message);
  }
  void OnADShow() {
    this->DebugLog("OnADShow");
    this->FireShow("");
    // Showing uses the ad up, so HasCached stays false until another load succeeds.
    if (!T::kStickyReady) hasCachedFinished = false;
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

 private:
  // The test is a plain if, so both calls must compile for every adapter. With the method name
  // "loadInter", the vivo interstitial goes through CallStatic and the OPPO one through Call on
  // the bridge object.
  template <class... A>
  void CallBridge(const char* method, A&&... args) {
    if (T::kNetwork.instanceBridge)
      _plugin.Call(method, std::forward<A>(args)...);
    else
      _plugin.CallStatic(method, std::forward<A>(args)...);
  }
};

// The arguments are positional, and Close is nullptr where the bridge has no close method. The
// class body ends without a semicolon, which each use supplies.
#define STORE_BRAND_AD(Class, Network, Type, Style, AppId, PosId, Load, Show, ShowPos, Close, Sticky) \
  class Class : public StoreBrandADMgr<Class> {                                                       \
   public:                                                                                            \
    static constexpr const StoreBrandNetwork& kNetwork = Network;                                     \
    static constexpr EADSDKType kSDKType = EADSDKType::Type;                                          \
    static constexpr EADStyle kStyle = EADStyle::Style;                                               \
    static constexpr const char* kDefaultAPPID = AppId;                                               \
    static constexpr const char* kDefaultPOSID = PosId;                                               \
    static constexpr const char* kLoad = Load;                                                        \
    static constexpr const char* kShow = Show;                                                        \
    static constexpr bool kShowTakesPOSID = ShowPos;                                                  \
    static constexpr const char* kClose = Close;                                                      \
    static constexpr bool kStickyReady = Sticky;                                                      \
  }

// ADLoad marks this banner ready and calls loadBanner with POSID; ADShow passes POSID to
// showBanner as well, because ShowPos is true.
STORE_BRAND_AD(HuaweiBannerADMgr, kHuaweiAds, HuaweiBanner, Banner, "", "j1pcnpx5tu", "loadBanner", "showBanner", true,
               "closeBanner", true);
STORE_BRAND_AD(HuaweiInterADMgr, kHuaweiAds, HuaweiInter, FullScreenVideo, "", "teste9ih9j0rc3", "loadInterAd",
               "showInterAd", true, nullptr, false);
// Unlike the two Huawei adapters above, the show call carries no POSID; the id goes out with
// loadAd only.
STORE_BRAND_AD(HuaweiRewardADMgr, kHuaweiAds, HuaweiReward, RewardVideo, "", "e7hm5vx799", "loadAd", "showAd", false,
               nullptr, false);
STORE_BRAND_AD(OPPOBannerADMgr, kOPPOAds, OppoBanner, Banner, "3705524", "23211", "loadBanner", "showBanner", false,
               "closeBanner", true);
STORE_BRAND_AD(OPPOInterADMgr, kOPPOAds, OppoInter, FullScreenVideo, "3705524", "23212", "loadInter", "showInter",
               false, nullptr, false);
STORE_BRAND_AD(OPPORewardADMgr, kOPPOAds, OppoReward, RewardVideo, "3705524", "23234", "loadVideoAd", "playVideo",
               false, nullptr, false);
// The vivo and Xiaomi banners are not sticky, so unlike the Huawei and OPPO ones they become ready
// only through OnADLoadOk.
STORE_BRAND_AD(VivoBannerADMgr, kVivoAds, VivoBanner, Banner, "", "", "loadBannerAd", "showBannerAd", false,
               "closeBannerAd", false);
STORE_BRAND_AD(VivoInterADMgr, kVivoAds, VivoInter, FullScreenVideo, "", "", "loadInter", "showInter", false, nullptr,
               false);
STORE_BRAND_AD(VivoRewardADMgr, kVivoAds, VivoReward, RewardVideo, "", "", "loadReward", "showReward", false, nullptr,
               false);
STORE_BRAND_AD(XiaomiBannerADMgr, kXiaomiAds, XiaomiBanner, Banner, "2882303761517411490",
               "802e356f1726f9ff39c69308bfd6f06a", "loadBanner", "showBanner", false, "closeBanner", false);
STORE_BRAND_AD(XiaomiInterADMgr, kXiaomiAds, XiaomiInter, FullScreenVideo, "2882303761517411490",
               "1d576761b7701d436f5a9253e7cf9572", "loadInterAd", "showInterAd", false, nullptr, false);
STORE_BRAND_AD(XiaomiRewardADMgr, kXiaomiAds, XiaomiReward, RewardVideo, "2882303761517411490",
               "17853953c5adafd100f24cd747edd6b7", "loadAd", "showAd", false, nullptr, false);

#undef STORE_BRAND_AD
