/*
 * Runs the DY adapters on the isLoaded flag alone: a load callback raises it, and showing a banner
 * or an interstitial lowers it again, so one load serves one show. Failures end in the
 * OnADLoadFail handlers, which fire a fixed event text. The macro and the RT_TYPE blocks at the
 * end register the callbacks under string names.
 */
#include "platform/ads/dy_ad_adapters.h"

#include "runtime/engine/application.h"
#include "runtime/engine/type_registry.h"

bool DYBanner::ADShow() {
  if (isLoaded) {
    // Cleared before OnADShow, so code running inside that callback already sees HasCached()
    // answer false.
    isLoaded = false;
    OnADShow();
  }
  return false;
}

void DYBanner::OnADLoadOk() {
  isLoaded = true;
  FireLoadOk("ADVIDEO_LOAD_SUCCESS");
  DebugLog("OnADLoadOk");
}

void DYBanner::OnBannerLoaded() {
  isLoaded = true;
  OnADLoadOk();
}

// The id reaches only this log line; OnADLoadFail gets the text alone and, when
// m_WhenLoadFailIsReload is set, fires "ADVideoLoadFail" in its place.
void DYBanner::OnAdError(int32_t id, const std::string& str) {
  rt::Debug::Log(fmt::format("DYBanner OnAdError ID:{0}, text:{1}", id, str));
  OnADLoadFail(str);
}

bool DYInterstitial::ADShow() {
  if (!isLoaded) return false;
  isLoaded = false;
  OnADShow();
  return Accepted(true);
}

void DYInterstitial::OnADLoadOk() {
  FireLoadOk("ADVIDEO_LOAD_SUCCESS");
  DebugLog("OnADLoadOk");
}

void DYInterstitial::Destroy() { rt::Debug::Log("销毁插屏AD"); }

void DYReward::OnADLoadFail(const std::string& code_message) {
  DebugLog("code_message:" + code_message);
  if (m_WhenLoadFailIsReload) FireLoadFail("ADVideoLoadFail");
}

void DYReward::OnADClose() {
  // Logged before the close event fires, so the line shows the flag as it stood on entry.
  DebugLog(std::string("OnADClose  m_IsCompleted:") + (m_IsCompleted ? "True" : "False"));
  FireCloseWithReward("ADVIDEO_CLOSE");
}

void DYMgr::StartRecord() {
  // A substring test: "iOS 16.1" matches, and on a system without "iOS" in its name the call does
  // nothing.
  if (rt::SystemInfo::operatingSystem().find("iOS") != std::string::npos)
    rt::Debug::Log("StartRecord  System is IOS..............");
}

// &C:: looks the method up from C, so DYReward registers its own OnADLoadFail, which hides the
// non-virtual one of DYADMgrBase.
#define DY_CALLBACKS(C)                       \
  ADS_SETTERS(C);                             \
  t.Method("OnADLoadOk", &C::OnADLoadOk);     \
  t.Method("OnADLoadFail", &C::OnADLoadFail); \
  t.Method("OnADShow", &C::OnADShow);         \
  t.Method("OnADClose", &C::OnADClose);       \
  t.Method("OnADComplete", &C::OnADComplete); \
  t.Method("OnADClicked", &C::OnADClicked)

RT_TYPE(DYBanner, rt::ScriptBehaviour) {
  DY_CALLBACKS(DYBanner);
  t.Method("OnBannerLoaded", &DYBanner::OnBannerLoaded);
  t.Method("OnAdError", &DYBanner::OnAdError);
}
RT_TYPE(DYInterstitial, rt::ScriptBehaviour) {
  DY_CALLBACKS(DYInterstitial);
  t.Method("CreateAD", &DYInterstitial::CreateAD);
  t.Method("Destroy", &DYInterstitial::Destroy);
}
RT_TYPE(DYReward, rt::ScriptBehaviour) { DY_CALLBACKS(DYReward); }
