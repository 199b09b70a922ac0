#pragma once
// Offline single-map play. (This holds the map text the mode loads next; the mode itself comes
// with offline play.)
#include <string>

#include "runtime/engine/component.h"

namespace OfflineMode {

class GameOfflineMode : public rt::ScriptBehaviour {
 public:
  // The map document text that the offline single-map mode loads next ("" for none).
  static inline std::string LoadMapJson;
};

}  // namespace OfflineMode
