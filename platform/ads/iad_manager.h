#pragma once
// What the ad manager calls on every adapter.
#include <string>

#include "platform/ads/ad_types.h"

class IADManager {
 public:
  virtual void SetAPPKEY(const std::string& key) = 0;
  virtual void SetPOSID(const std::string& key) = 0;
  virtual EADStyle ADStyle() const = 0;
  virtual EADSDKType SDKType() const = 0;
  // Binds the adapter to its Java bridge and starts the network's SDK.
  virtual void InitSDK() = 0;
  // Asks for an ad; the outcome comes back later as a callback.
  virtual void ADLoad(const std::string& userId) = 0;
  // False when nothing could be asked of the network.
  virtual bool ADShow() = 0;
  // Takes a shown banner away.
  virtual void ADClose() = 0;
  // An ad is ready to show, answered at once.
  virtual bool HasCached() = 0;

 protected:
  ~IADManager() = default;
};
