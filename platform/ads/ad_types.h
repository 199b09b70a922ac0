#pragma once
// The numbers that name an ad network's ad kind and the kind of ad.
#include <cstdint>
#include <string>

enum class EADSDKType : int32_t {
  None = -1,
  GADReward = 101,
  GADInterstitial = 102,
  GADBanner = 103,
  LGReward = 201,
  LGFullscreen = 202,
  FBReward = 301,
  FBInterstitial = 302,
  FBBanner = 303,
  CSJReward = 401,
  CSJFullscreen = 402,
  CSJBanner = 403,
  CSJNative = 404,
  DYInterstitial = 411,
  DYBanner = 412,
  DYReward = 413,
  ADUnionInterstitial = 501,
  ADUnionVideo = 502,
  ADUnionBanner = 503,
  IronSourceInterstitial = 601,
  IronSourceVideo = 602,
  GDTReward = 701,
  GDTInter = 702,
  GDTBanner = 703,
  VivoReward = 801,
  VivoInter = 802,
  VivoBanner = 803,
  OppoReward = 901,
  OppoInter = 902,
  OppoBanner = 903,
  HuaweiReward = 1001,
  HuaweiInter = 1002,
  HuaweiBanner = 1003,
  XiaomiReward = 1101,
  XiaomiInter = 1102,
  XiaomiBanner = 1103,
  MetaAdVideo = 1201,
  MetaAdFull = 1202,
  MetaAdBanner = 1203,
  MetaAdInter = 1204,
};

enum class EADStyle : int32_t { None = -1, Banner = 0, Interstitial = 1, RewardVideo = 2, FullScreenVideo = 3 };

// The member name of a type, or its number when it has none ("GDTBanner", "1500").
std::string EADSDKTypeName(EADSDKType type);
