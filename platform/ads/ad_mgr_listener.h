#pragma once
// The ad manager's companion: logs every ad event, runs a pending show walk once more after 1 s,
// and lets the adapters' reward requests out at most one every 0.7 s.
#include <deque>
#include <functional>
#include <string>

#include "foundation/core/singleton.h"
#include "platform/ads/ad_types.h"

class ADMgrListener : public SingletonComponent<ADMgrListener> {
 public:
  std::deque<EADSDKType> _requestQueue;
  float m_RewardTime = 0;
  float m_ShowADTime = 0;
  static inline std::function<void()> m_ShowADCallback;

  void Register(std::function<void()> callback);
  void Clear();
  void RequestReward(EADSDKType adSdkType);

  void OnADShow(EADSDKType type, const std::string& msg);
  void OnADClose(EADSDKType type, const std::string& msg);
  void OnADComplete(EADSDKType type, const std::string& msg);
  void OnADLoadFail(EADSDKType type, const std::string& msg);
  void OnADLoadOk(EADSDKType type, const std::string& msg);
  void OnADClicked(EADSDKType type, const std::string& msg);
  void OnADSkiped(EADSDKType type, const std::string& msg);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static void LogEvent(const char* name, EADSDKType type, const std::string& msg);
  int tokens_[7] = {};
  bool subscribed_ = false;
};
