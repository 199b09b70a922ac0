#pragma once
// The scripts' door to the maker's account SDK. What is built so far: the list of analytics
// event types already sent, which a restart or an account switch empties.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SDKButtJoint {
 public:
  // The single instance, made on first use.
  static SDKButtJoint& Instance();

  int32_t m_initCode = -1;
  std::vector<std::string> m_sendEvents;

  int32_t InitCode() const { return m_initCode; }
  // Every event type may be sent again.
  void ClearCached() { m_sendEvents.clear(); }

 private:
  static inline std::unique_ptr<SDKButtJoint> _instance;
  friend struct SDKButtJointReset;
};
