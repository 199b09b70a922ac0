/*
 * Holds the load calls of the two LG adapters, which differ in bridge method and arguments, and
 * registers the callbacks of both. Each load logs first, so the line appears even when InitSDK has
 * not bound _lgADJC and nothing is asked of the bridge.
 */
#include "platform/ads/lg_ad_adapters.h"

#include "runtime/engine/type_registry.h"

void LGFullscreenADMgr::ADLoad(const std::string&) {
  rt::Debug::Log(name() + " ADLoad:");
  if (!_lgADJC) return;
  Guarded(Level::Error, name() + " ADLoad Error: ", [&] { _lgADJC.CallStatic("loadFullScreenAd", ADUINTFULL, 2); });
}

void LGRewardADMgr::ADLoad(const std::string& userId) {
  rt::Debug::Log(name() + " ADLoad:");
  if (!_lgADJC) return;
  // Unlike the full-screen load, this one sends userId as a last argument.
  Guarded(Level::Error,
          name() + " ADLoad Error: ", [&] { _lgADJC.CallStatic("loadVideoAd", ADUINTREWARD, 2, userId); });
}

// Expands to a whole RT_TYPE block, so both adapters expose the same callback names.
#define LG_TYPE(C)                              \
  RT_TYPE(C, rt::ScriptBehaviour) {             \
    ADS_SETTERS(C);                             \
    t.Method("OnADLoadOk", &C::OnADLoadOk);     \
    t.Method("OnADLoadFail", &C::OnADLoadFail); \
    t.Method("OnADShow", &C::OnADShow);         \
    t.Method("OnADClose", &C::OnADClose);       \
    t.Method("OnADComplete", &C::OnADComplete); \
    t.Method("OnADClicked", &C::OnADClicked);   \
    t.Method("OnADSkiped", &C::OnADSkiped);     \
  }

LG_TYPE(LGFullscreenADMgr)
LG_TYPE(LGRewardADMgr)
