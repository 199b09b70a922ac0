#pragma once
// The session's own account and the switches other parts read about it.
#include <cstdint>
#include <string>

class StaticData {
 public:
  static inline int64_t luuid = 0;
  static inline std::string uuid;
  static inline bool LineRendererVisible = true;
  static inline int16_t JointRenderVisibleVue = 63;

  // Takes the account id as text; a text that is not a 64-bit integer is logged and ignored.
  static void SetUUID(const std::string& luauuid);
};
