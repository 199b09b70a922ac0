#pragma once
// Whether the player has logged in: the scripts write the flag, the client only reads it.
#include "runtime/engine/component.h"

namespace Game {

class Account : public rt::ScriptBehaviour {
 public:
  static inline bool _HasLogin = false;
  static bool HasLogin() { return _HasLogin; }
  bool has_login = false;
};

}  // namespace Game
