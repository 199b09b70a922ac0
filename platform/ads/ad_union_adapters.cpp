/*
 * Holds the banner's show and callbacks, and the method tables of the three ad-union adapters. A
 * callback writes a debug line, fires a manager trigger through ADAdapterCore, or does both. The
 * tables bind text names to methods, and the interstitial and video methods they point to are
 * defined inline in the header.
 */
#include "platform/ads/ad_union_adapters.h"

#include "runtime/engine/type_registry.h"

bool ADUnionBannerADMgr::ADShow() {
  rt::Debug::Log("Adunion adShowBanner");
  // Clears a completion left over from the previous ad; its false result is ignored because the
  // base step shows nothing itself.
  ADAdapterCore::ADShow();
  if (!_plugin) return false;
  // The show counts as accepted when the bridge call returns without an exception.
  return Accepted(ShowCall(name() + " ADShow Error:"));
}

void ADUnionBannerADMgr::OnADLoadOk() {
  FireLoadOk("ADVIDEO_LOAD_SUCCESS");
  DebugLog("OnADLoadOk");
}
void ADUnionBannerADMgr::OnADLoadFail(const std::string& code_message) {
  // The trigger carries a fixed text; the network's own message goes only to the debug line.
  if (m_WhenLoadFailIsReload) FireLoadFail("ADVideoLoadFail");
  DebugLog(code_message);
}
void ADUnionBannerADMgr::OnADShow() {
  DebugLog("OnADShow");
  FireShow("ADVIDEO_SHOW");
}
// The close trigger, as every other banner fires it.
void ADUnionBannerADMgr::OnADClose() {
  DebugLog("OnADClose");
  // The plain close leaves m_IsCompleted set after a completion. The next ADShow clears it,
  // without a reward request, since the banner keeps the default MakesRewardRequests.
  FireClose("ADVIDEO_CLOSE");
}
void ADUnionBannerADMgr::OnADComplete() {
  DebugLog("OnADComplete");
  FireComplete("ADVideoComplete");
}
void ADUnionBannerADMgr::OnADClicked() { DebugLog("OnADClicked"); }

RT_TYPE(ADUnionBannerADMgr, rt::ScriptBehaviour) {
  ADS_SETTERS(ADUnionBannerADMgr);
  // The text is a separate key, so renaming the C++ method doesn't change the name it is looked up
  // by.
  t.Method("OnADLoadOk", &ADUnionBannerADMgr::OnADLoadOk);
  t.Method("OnADLoadFail", &ADUnionBannerADMgr::OnADLoadFail);
  t.Method("OnADShow", &ADUnionBannerADMgr::OnADShow);
  t.Method("OnADClose", &ADUnionBannerADMgr::OnADClose);
  t.Method("OnADComplete", &ADUnionBannerADMgr::OnADComplete);
  t.Method("OnADClicked", &ADUnionBannerADMgr::OnADClicked);
}

RT_TYPE(ADUnionInterstitialADMgr, rt::ScriptBehaviour) {
  using C = ADUnionInterstitialADMgr;
  ADS_SETTERS(C);
  t.Method("AdUnionInitResult", &C::AdUnionInitResult);
  t.Method("AdInterstitialLoaded", &C::AdInterstitialLoaded);
  t.Method("AdInterstitialShow", &C::AdInterstitialShow);
  t.Method("AdInterstitialClick", &C::AdInterstitialClick);
  t.Method("AdInterstitialClosed", &C::AdInterstitialClosed);
  t.Method("AdInterstitialComplete", &C::AdInterstitialComplete);
  t.Method("AdInterstitialShowFail", &C::AdInterstitialShowFail);
  t.Method("AdInterstitialLoadFailed", &C::AdInterstitialLoadFailed);
}

RT_TYPE(ADUnionVideoADMgr, rt::ScriptBehaviour) {
  using C = ADUnionVideoADMgr;
  ADS_SETTERS(C);
  t.Method("AdUnionInitResult", &C::AdUnionInitResult);
  t.Method("AdUnionVideoAdLoaded", &C::AdUnionVideoAdLoaded);
  t.Method("AdUnionVideoAdShow", &C::AdUnionVideoAdShow);
  t.Method("AdUnionVideoAdClick", &C::AdUnionVideoAdClick);
  t.Method("AdUnionVideoAdClosed", &C::AdUnionVideoAdClosed);
  t.Method("AdUnionVideoAdComplete", &C::AdUnionVideoAdComplete);
  t.Method("AdUnionVideoAdShowFail", &C::AdUnionVideoAdShowFail);
  t.Method("AdUnionVideoAdFailed", &C::AdUnionVideoAdFailed);
}
