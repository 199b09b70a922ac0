/*
 * Gives the scripts the shared login flag as a field and as a property computed from it; a static
 * reset puts it back to false.
 */
#include "app/startup/account.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(Account, { Game::Account::_HasLogin = false; });

RT_TYPE(Game::Account, rt::ScriptBehaviour) {
  t.StaticField("_HasLogin", &Game::Account::_HasLogin);
  t.StaticProperty(
      "HasLogin", +[] { return Game::Account::HasLogin(); });
}
