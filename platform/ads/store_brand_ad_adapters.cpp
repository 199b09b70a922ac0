/*
 * Registers the twelve store-brand adapters with the engine's type registry. One macro gives each
 * class the common setters and the six ad callbacks under their method names, so that they can be
 * found by text at run time.
 */
#include "platform/ads/store_brand_ad_adapters.h"

#include "runtime/engine/type_registry.h"

// A callback added to StoreBrandADMgr has to be listed here too.
#define STORE_BRAND_TYPE(C)                     \
  RT_TYPE(C, rt::ScriptBehaviour) {             \
    ADS_SETTERS(C);                             \
    t.Method("OnADLoadOk", &C::OnADLoadOk);     \
    t.Method("OnADLoadFail", &C::OnADLoadFail); \
    t.Method("OnADShow", &C::OnADShow);         \
    t.Method("OnADClose", &C::OnADClose);       \
    t.Method("OnADComplete", &C::OnADComplete); \
    t.Method("OnADClicked", &C::OnADClicked);   \
  }

STORE_BRAND_TYPE(HuaweiBannerADMgr)
STORE_BRAND_TYPE(HuaweiInterADMgr)
STORE_BRAND_TYPE(HuaweiRewardADMgr)
STORE_BRAND_TYPE(OPPOBannerADMgr)
STORE_BRAND_TYPE(OPPOInterADMgr)
STORE_BRAND_TYPE(OPPORewardADMgr)
STORE_BRAND_TYPE(VivoBannerADMgr)
STORE_BRAND_TYPE(VivoInterADMgr)
STORE_BRAND_TYPE(VivoRewardADMgr)
STORE_BRAND_TYPE(XiaomiBannerADMgr)
STORE_BRAND_TYPE(XiaomiInterADMgr)
STORE_BRAND_TYPE(XiaomiRewardADMgr)
