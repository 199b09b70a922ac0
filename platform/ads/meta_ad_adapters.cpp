/*
 * Implements the MPGCM rewarded adapter and registers the callbacks of the five adapters declared
 * in the header. Readiness has two sources: HasCached answers from _init, which the bridge's
 * messages raise and lower, while HasCachedAll asks the bridge. InitSDK has to run before ADShow,
 * which needs both the bridge handle and the activity kept at binding. The MPGCM... callbacks then
 * turn the bridge's messages into Fire... events.
 */
#include "platform/ads/meta_ad_adapters.h"

#include <charconv>

#include "runtime/engine/type_registry.h"

void MPGCMRewardADMgr::Awake() {
  CADManager<MPGCMRewardADMgr>::Awake();
  NameObject("MPGCMRewardADMgr");
}

void MPGCMRewardADMgr::InitSDK() {
  m_IsDebug = rt::Debug::isDebugBuild();
  BindSteps s;
  s.bridgeClass = kMPGCMADBridge;
  s.stopWithoutActivity = true;
  s.enableDebug = BindSteps::Debug::OneTrue;
  // Points at the member that ADShow later hands to showVideoAd, so binding has to fill it before
  // the first show.
  s.keepActivity = &_currentActivity;
  s.start = [this](rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity) {
    bridge.CallStatic("bind", activity, APPID, std::string("Pondlark"));
  };
  s.failed = [this](const std::string& m) { rt::Debug::LogWarning(name() + " init sdk fail: " + m); };
  Bind(_ttADJC, s);
}

// Tells whether the SDK has started, not whether an ad is loaded: ADLoad does nothing in this
// adapter, so there is no load to wait for.
bool MPGCMRewardADMgr::HasCached() {
  rt::Debug::Log(fmt::format("{} HasCached:{}", name(), _init ? "True" : "False"));
  return _init;
}

bool MPGCMRewardADMgr::HasCachedAll() {
  if (!_ttADJC) return false;
  bool ready = false;
  Guarded(Level::Error,
          name() + "[HasCachedAll] error: ", [&] { ready = _ttADJC.CallStatic<bool>("hasCachedFinished"); });
  return ready;
}

bool MPGCMRewardADMgr::ADShow() {
  if (!_ttADJC) return false;
  int32_t placement = 0;
  const char* begin = ADUINTREWARD.data();
  const char* end = begin + ADUINTREWARD.size();
  // from_chars accepts no leading blank or plus sign, and stop marks the first character it did
  // not use.
  auto [stop, ec] = std::from_chars(begin, end, placement);
  // The whole text must be one int32. "999000000" is used up to its end and passes; "12a" stops at
  // the "a", "3000000000" is out of range, and both are refused before the bridge is called.
  if (ADUINTREWARD.empty() || ec != std::errc() || stop != end) {
    rt::Debug::LogError(fmt::format("{} ADShow Error: the placement \"{}\" is no integer", name(), ADUINTREWARD));
    return false;
  }
  // Stays false if the bridge call fails, so only a confirmed show counts.
  bool shown = false;
  Guarded(Level::Error, name() + " ADShow Error:", [&] {
    shown = _ttADJC.CallStatic<bool>("showVideoAd", _currentActivity, placement);
  });
  return Accepted(shown);
}

void MPGCMRewardADMgr::MPGCMInit(const std::string& code) {
  rt::Debug::Log("MPGCMRewardADMgr MPGCMInit code : " + code);
  // An exact match; another code is logged and leaves _init as it was.
  if (code == "success") {
    _init = true;
    rt::Debug::Log("MPGCMRewardADMgr 初始化成功");
  }
}

void MPGCMRewardADMgr::MPGCMADVideoShow() {
  DebugLog("MPGCMADVideoShow");
  FireShow("ADVIDEO_SHOW");
}

// The bridge's text ee goes only to the log; the event carries the fixed "ADVIDEO_CLOSE".
void MPGCMRewardADMgr::MPGCMADVideoClose(const std::string& ee) {
  rt::Debug::Log("MPGCMRewardADMgr MPGCMADVideoClose " + ee);
  DebugLog("MPGCMADVideoClose");
  FireCloseWithReward("ADVIDEO_CLOSE");
}

void MPGCMRewardADMgr::MPGCMADVideoComplete(const std::string& ee) {
  rt::Debug::Log("MPGCMRewardADMgr MPGCMADVideoComplete " + ee);
  DebugLog("MPGCMADVideoComplete");
  FireComplete("ADVideoComplete");
}

void MPGCMRewardADMgr::MPGCMADLoadFail(const std::string& error) {
  rt::Debug::Log("MPGCMRewardADMgr MPGCMADLoadFail " + error);
  // The SDK lost its start: not ready until the next "success".
  if (error == "uninitialized verification" || error == "version not support") _init = false;
  // Does not depend on the flag change above: another error leaves _init alone and still fires the
  // event, with a fixed text in place of the bridge's.
  if (m_WhenLoadFailIsReload) FireLoadFail("ADVideoLoadFail");
}

// The strings are the registered names, separate from the C++ identifiers; renaming a method does
// not change its string.
RT_TYPE(MetaAdBannerADMgr, rt::ScriptBehaviour) {
  using C = MetaAdBannerADMgr;
  ADS_SETTERS(C);
  t.Method("MetaAdBannerAdShow", &C::MetaAdBannerAdShow);
  t.Method("MetaAdBannerAdClick", &C::MetaAdBannerAdClick);
  t.Method("MetaAdBannerAdClosed", &C::MetaAdBannerAdClosed);
  t.Method("MetaAdBannerAdShowFail", &C::MetaAdBannerAdShowFail);
}
RT_TYPE(MetaAdInterstitialADMgr, rt::ScriptBehaviour) {
  using C = MetaAdInterstitialADMgr;
  ADS_SETTERS(C);
  t.Method("MetaAdInterAdShow", &C::MetaAdInterAdShow);
  t.Method("MetaAdInterAdClick", &C::MetaAdInterAdClick);
  t.Method("MetaAdInterAdClosed", &C::MetaAdInterAdClosed);
  t.Method("MetaAdInterAdShowFail", &C::MetaAdInterAdShowFail);
}
RT_TYPE(MetaAdFullscreenMgr, rt::ScriptBehaviour) {
  using C = MetaAdFullscreenMgr;
  ADS_SETTERS(C);
  t.Method("MetaFullAdInitResult", &C::MetaFullAdInitResult);
  t.Method("MetaAdFullAdLoaded", &C::MetaAdFullAdLoaded);
  t.Method("MetaAdFullAdShow", &C::MetaAdFullAdShow);
  t.Method("MetaAdFullAdClick", &C::MetaAdFullAdClick);
  t.Method("MetaAdFullAdClosed", &C::MetaAdFullAdClosed);
  t.Method("MetaAdFullAdSkip", &C::MetaAdFullAdSkip);
  t.Method("MetaAdFullAdFailed", &C::MetaAdFullAdFailed);
}
RT_TYPE(MetaAdVideoADMgr, rt::ScriptBehaviour) {
  using C = MetaAdVideoADMgr;
  ADS_SETTERS(C);
  t.Method("MetaAdInitResult", &C::MetaAdInitResult);
  t.Method("MetaAdVideoAdLoaded", &C::MetaAdVideoAdLoaded);
  t.Method("MetaAdVideoAdShow", &C::MetaAdVideoAdShow);
  t.Method("MetaAdVideoAdClick", &C::MetaAdVideoAdClick);
  t.Method("MetaAdVideoAdClosed", &C::MetaAdVideoAdClosed);
  t.Method("MetaAdVideoAdComplete", &C::MetaAdVideoAdComplete);
  t.Method("MetaAdVideoAdShowFail", &C::MetaAdVideoAdShowFail);
  t.Method("MetaAdVideoAdFailed", &C::MetaAdVideoAdFailed);
}
// This adapter's callbacks carry their own MPGCM names, not the OnAD... names the GDT, LG and DY
// adapters register.
RT_TYPE(MPGCMRewardADMgr, rt::ScriptBehaviour) {
  using C = MPGCMRewardADMgr;
  ADS_SETTERS(C);
  t.Method("MPGCMInit", &C::MPGCMInit);
  t.Method("MPGCMADVideoShow", &C::MPGCMADVideoShow);
  t.Method("MPGCMADVideoClose", &C::MPGCMADVideoClose);
  t.Method("MPGCMADVideoComplete", &C::MPGCMADVideoComplete);
  t.Method("MPGCMADLoadFail", &C::MPGCMADLoadFail);
  t.Method("MPGCMADLoadOk", &C::MPGCMADLoadOk);
  t.Method("MPGCMADClicked", &C::MPGCMADClicked);
}
