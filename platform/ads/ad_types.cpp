/*
 * Registers the members of the two ad enums with the type registry and uses that registration to
 * turn an ad kind into text for logs.
 */
#include "platform/ads/ad_types.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(EADSDKType) {
  // A member left out of this list gets its number in logs instead of its name.
  RT_ENUM_VALUES(t, EADSDKType, None, GADReward, GADInterstitial, GADBanner, LGReward, LGFullscreen, FBReward,
                 FBInterstitial, FBBanner, CSJReward, CSJFullscreen, CSJBanner, CSJNative, DYInterstitial, DYBanner,
                 DYReward, ADUnionInterstitial, ADUnionVideo, ADUnionBanner, IronSourceInterstitial, IronSourceVideo,
                 GDTReward, GDTInter, GDTBanner, VivoReward, VivoInter, VivoBanner, OppoReward, OppoInter, OppoBanner,
                 HuaweiReward, HuaweiInter, HuaweiBanner, XiaomiReward, XiaomiInter, XiaomiBanner, MetaAdVideo,
                 MetaAdFull, MetaAdBanner, MetaAdInter);
}

RT_TYPE(EADStyle) { RT_ENUM_VALUES(t, EADStyle, None, Banner, Interstitial, RewardVideo, FullScreenVideo); }

std::string EADSDKTypeName(EADSDKType type) {
  if (const rt::TypeInfo* info = rt::TypeOf<EADSDKType>())
    if (const std::string* name = info->EnumName(int64_t(type))) return *name;
  // Also reached when the enum has no type info at all; GADReward would then print as "101".
  return std::to_string(int32_t(type));
}
