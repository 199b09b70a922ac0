/*
 * Gives the GDT banner its close call and registers the callbacks of the three GDT adapters under
 * string names.
 */
#include "platform/ads/gdt_ad_adapters.h"

#include "runtime/engine/type_registry.h"

void GDTBannerADMgr::ADClose() {
  // Closing before InitSDK has bound the bridge is a silent no-op.
  if (!_plugin) return;
  Guarded(Level::Error, name() + " ADClose Error:", [&] { _plugin.CallStatic("closeBanner"); });
}

// Shared by the three types, so a callback added here is registered for each of them.
#define GDT_CALLBACKS(C)                      \
  ADS_SETTERS(C);                             \
  t.Method("OnADLoadOk", &C::OnADLoadOk);     \
  t.Method("OnADLoadFail", &C::OnADLoadFail); \
  t.Method("OnADShow", &C::OnADShow);         \
  t.Method("OnADClose", &C::OnADClose);       \
  t.Method("OnADComplete", &C::OnADComplete); \
  t.Method("OnADClicked", &C::OnADClicked)

RT_TYPE(GDTBannerADMgr, rt::ScriptBehaviour) { GDT_CALLBACKS(GDTBannerADMgr); }
RT_TYPE(GDTInterADMgr, rt::ScriptBehaviour) { GDT_CALLBACKS(GDTInterADMgr); }
RT_TYPE(GDTRewardADMgr, rt::ScriptBehaviour) { GDT_CALLBACKS(GDTRewardADMgr); }
