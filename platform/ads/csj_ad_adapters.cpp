/*
 * Implements the parts in which the four CSJ adapters differ, together with their method tables.
 * Rewarded and full-screen ads follow the same path: load, show, a completion that sets the flag,
 * and a close that turns it into a reward request. Their shows use the yes or no that the bridge
 * returns, while the banner and native shows in the header count any call that doesn't throw.
 * Bridge calls run through Guarded, so a Java failure becomes a log line and a false or missing
 * result.
 */
#include "platform/ads/csj_ad_adapters.h"

#include "runtime/engine/type_registry.h"

using Level = ADAdapterCore::Level;

void CSJBannerADMgr::ADClose() {
  if (!_ttADJC) return;
  // Only asks the bridge to close; the close trigger is fired by OnADClose.
  Guarded(Level::Error, name() + " ADClose Error:", [&] { _ttADJC.CallStatic("closeBanner"); });
}

void CSJBannerADMgr::OnADLoadFail(const std::string& code_message) {
  // Forwards the network's own message, unlike the rewarded and full-screen adapters, which send a
  // fixed text.
  if (m_WhenLoadFailIsReload) FireLoadFail(code_message);
  DebugLog(code_message);
}

void CSJNativeADMgr::OnADLoadFail(const std::string& code_message) {
  if (m_WhenLoadFailIsReload) FireLoadFail(code_message);
  // Logged as an error in every build, where the banner writes a debug line only.
  rt::Debug::LogError("CSJ Express Load Faill :" + code_message);
}

// The reward and full-screen loads and shows had no handler of their own: a failing call is
// contained as the other calls are.
void CSJRewardADMgr::ADLoad(const std::string& userId) {
  if (!_ttADJC) return;
  // The only one of the four loads that hands the caller's user id to the bridge.
  Guarded(Level::Plain, name() + "ADLoad Error: ", [&] { _ttADJC.CallStatic("loadAd", ADUINTREWARD, 2, userId); });
}

bool CSJRewardADMgr::ADShow() {
  if (!_ttADJC) return false;
  // Starts as false so that a call that throws counts as a refused show.
  bool shown = false;
  Guarded(Level::Error, name() + " ADShow Error:", [&] { shown = _ttADJC.CallStatic<bool>("showAd"); });
  // The base ADShow isn't called here, so a completion left from an earlier ad is settled only
  // once the bridge accepts a new show; a refused one leaves it pending.
  return Accepted(shown);
}

bool CSJRewardADMgr::HasCachedAll() { return Ready("hasCachedFinished", "[CSJ Reward HasCachedAll] error: "); }

void CSJRewardADMgr::TTADLoadOk() { DebugLog("TTADLoadOk"); }
void CSJRewardADMgr::TTADLoadFail(const std::string&) {
  if (m_WhenLoadFailIsReload) FireLoadFail("ADVideoLoadFail");
}
void CSJRewardADMgr::TTADVideoShow() {
  DebugLog("TTADVideoShow");
  FireShow("ADVIDEO_SHOW");
}
void CSJRewardADMgr::TTADVideoClose() {
  DebugLog("TTADVideoClose");
  // With TTADVideoComplete before it, this fires the close trigger and then queues one reward
  // request; without it, only the close trigger fires.
  FireCloseWithReward("ADVIDEO_CLOSE");
}
void CSJRewardADMgr::TTADVideoComplete() {
  DebugLog("TTADVideoComplete");
  FireComplete("ADVideoComplete");
}
void CSJRewardADMgr::TTADClicked() { DebugLog("TTADClicked"); }

// The user id is ignored, as the full-screen call takes none.
void CSJFullscreenADMgr::ADLoad(const std::string&) {
  if (!_ttADJC) return;
  Guarded(Level::Plain, name() + "ADLoad Error: ", [&] { _ttADJC.CallStatic("loadFullScreenAd", ADUINTFULL, 2); });
}

bool CSJFullscreenADMgr::ADShow() {
  if (!_ttADJC) return false;
  bool shown = false;
  Guarded(Level::Error, name() + " ADShow Error:", [&] { shown = _ttADJC.CallStatic<bool>("showFullScreenAd"); });
  // Written before Accepted, so a reward request settled there comes after this line. A call that
  // threw also logs "False".
  rt::Debug::Log(shown ? "True" : "False");
  return Accepted(shown);
}

bool CSJFullscreenADMgr::HasCachedAll() {
  return Ready("hasFullScreenCachedFinished", "[CSJ FullScreen HasCachedAll] error: ");
}

void CSJFullscreenADMgr::TTFullADLoadOk() { DebugLog("TTFullADLoadOk"); }
void CSJFullscreenADMgr::TTFullADLoadFail(const std::string&) {
  if (m_WhenLoadFailIsReload) FireLoadFail("ADVideoLoadFail");
}
void CSJFullscreenADMgr::TTFullADVideoShow() {
  DebugLog("TTFullADVideoShow");
  FireShow("ADVIDEO_SHOW");
}
void CSJFullscreenADMgr::TTFullADVideoClose() {
  DebugLog("TTFullADVideoClose");
  FireCloseWithReward("ADVIDEO_CLOSE");
}
void CSJFullscreenADMgr::TTFullADVideoComplete() {
  DebugLog("TTFullADVideoComplete");
  FireComplete("ADVideoComplete");
}
// A skip is treated as a completion: it sets m_IsCompleted, so the following close asks for a
// reward. If the network also reports a completion, FireComplete lets only the first of the two
// reach the manager.
void CSJFullscreenADMgr::TTFullADVideoSkip() {
  DebugLog("TTFullADVideoSkip");
  TTFullADVideoComplete();
}
void CSJFullscreenADMgr::TTFullADVideoClicked() { DebugLog("TTFullADVideoClicked"); }

RT_TYPE(CSJBannerADMgr, rt::ScriptBehaviour) {
  ADS_SETTERS(CSJBannerADMgr);
  // OnADLoadFail is the adapter's own method; the other five callbacks are inherited from
  // CSJExpressADMgr.
  t.Method("OnADLoadOk", &CSJBannerADMgr::OnADLoadOk);
  t.Method("OnADLoadFail", &CSJBannerADMgr::OnADLoadFail);
  t.Method("OnADShow", &CSJBannerADMgr::OnADShow);
  t.Method("OnADClose", &CSJBannerADMgr::OnADClose);
  t.Method("OnADComplete", &CSJBannerADMgr::OnADComplete);
  t.Method("OnADClicked", &CSJBannerADMgr::OnADClicked);
}
RT_TYPE(CSJNativeADMgr, rt::ScriptBehaviour) {
  ADS_SETTERS(CSJNativeADMgr);
  t.Method("OnADLoadOk", &CSJNativeADMgr::OnADLoadOk);
  t.Method("OnADLoadFail", &CSJNativeADMgr::OnADLoadFail);
  t.Method("OnADShow", &CSJNativeADMgr::OnADShow);
  t.Method("OnADClose", &CSJNativeADMgr::OnADClose);
  t.Method("OnADComplete", &CSJNativeADMgr::OnADComplete);
  t.Method("OnADClicked", &CSJNativeADMgr::OnADClicked);
}
// These callback names carry a TTAD prefix, so they can't be swapped with the banner and native
// names.
RT_TYPE(CSJRewardADMgr, rt::ScriptBehaviour) {
  ADS_SETTERS(CSJRewardADMgr);
  t.Method("TTADLoadOk", &CSJRewardADMgr::TTADLoadOk);
  t.Method("TTADLoadFail", &CSJRewardADMgr::TTADLoadFail);
  t.Method("TTADVideoShow", &CSJRewardADMgr::TTADVideoShow);
  t.Method("TTADVideoClose", &CSJRewardADMgr::TTADVideoClose);
  t.Method("TTADVideoComplete", &CSJRewardADMgr::TTADVideoComplete);
  t.Method("TTADClicked", &CSJRewardADMgr::TTADClicked);
}
RT_TYPE(CSJFullscreenADMgr, rt::ScriptBehaviour) {
  ADS_SETTERS(CSJFullscreenADMgr);
  t.Method("TTFullADLoadOk", &CSJFullscreenADMgr::TTFullADLoadOk);
  t.Method("TTFullADLoadFail", &CSJFullscreenADMgr::TTFullADLoadFail);
  t.Method("TTFullADVideoShow", &CSJFullscreenADMgr::TTFullADVideoShow);
  t.Method("TTFullADVideoClose", &CSJFullscreenADMgr::TTFullADVideoClose);
  t.Method("TTFullADVideoComplete", &CSJFullscreenADMgr::TTFullADVideoComplete);
  // Only the full-screen adapter has a skip callback.
  t.Method("TTFullADVideoSkip", &CSJFullscreenADMgr::TTFullADVideoSkip);
  t.Method("TTFullADVideoClicked", &CSJFullscreenADMgr::TTFullADVideoClicked);
}
