#pragma once
// The DY network's banner, interstitial and rewarded adapters, which talk to no SDK here and keep
// their readiness in one flag, and the DY platform's screen-record facade.
#include <string>

#include "platform/ads/cad_manager.h"

template <class T>
class DYADMgrBase : public VideoPatternCallbacks<CADManager<T>> {
 public:
  std::string APPID;
  std::string ADUINTID;
  bool isLoaded = false;

  void Awake() override {
    CADManager<T>::Awake();
    this->NameObject(T::kClassName);
  }
  void SetAPPKEY(const std::string& key) override { APPID = key; }
  void SetPOSID(const std::string& key) override { ADUINTID = key; }
  EADSDKType SDKType() const override { return T::kSDKType; }
  EADStyle ADStyle() const override { return T::kStyle; }
  void InitSDK() override { this->m_IsDebug = T::kDebug; }

  void OnADLoadFail(const std::string& code_message) {
    if (this->m_WhenLoadFailIsReload) this->FireLoadFail("ADVideoLoadFail");
    this->DebugLog(code_message);
  }
};

class DYBanner : public DYADMgrBase<DYBanner> {
 public:
  static constexpr const char* kClassName = "DYBanner";
  static constexpr EADSDKType kSDKType = EADSDKType::DYBanner;
  static constexpr EADStyle kStyle = EADStyle::Banner;
  static constexpr bool kDebug = true;

  // Fires the show trigger yet reports failure, so the manager goes on to the next banner.
  bool ADShow() override;
  bool HasCached() override { return isLoaded; }
  bool HasCachedAll() override { return isLoaded; }

  void OnADLoadOk();
  void OnBannerLoaded();
  void OnAdError(int32_t id, const std::string& str);
};

class DYInterstitial : public DYADMgrBase<DYInterstitial> {
 public:
  static constexpr const char* kClassName = "DYInterstitial";
  static constexpr EADSDKType kSDKType = EADSDKType::DYInterstitial;
  static constexpr EADStyle kStyle = EADStyle::FullScreenVideo;
  static constexpr bool kDebug = false;

  bool ADShow() override;
  bool HasCached() override { return false; }
  bool HasCachedAll() override { return false; }

  void OnADLoadOk();
  void CreateAD() {}
  void Destroy();
};

class DYReward : public DYADMgrBase<DYReward> {
 public:
  static constexpr const char* kClassName = "DYReward";
  static constexpr EADSDKType kSDKType = EADSDKType::DYReward;
  static constexpr EADStyle kStyle = EADStyle::RewardVideo;
  static constexpr bool kDebug = true;

  void ADLoad(const std::string&) override { isLoaded = true; }
  bool ADShow() override { return false; }
  bool HasCached() override { return isLoaded; }
  bool HasCachedAll() override { return isLoaded; }

  void OnADLoadOk() { DebugLog("OnADLoadOk"); }
  void OnADLoadFail(const std::string& code_message);
  void OnADClose();
};

// Screen recording, sharing and a home-screen shortcut of the DY platform: nothing on Android.
class DYMgr {
 public:
  static void StartRecord();
  static void StopRecord() {}
  static void StarkShare(bool) {}
  static void CreateShortcut() {}
};
