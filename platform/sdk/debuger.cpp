/*
 * Selects an id pair by DevConfig's server platform and keeps it in statics that the reset block
 * returns to their starting values.
 */
#include "platform/sdk/debuger.h"

#include "foundation/config/dev_config.h"
#include "runtime/engine/statics.h"

RT_STATIC_RESET(Debuger, {
  Debuger::BuglyAppIDForiOS = Debuger::kReleaseIOS;
  Debuger::BuglyAppIDForAndroid = Debuger::kDefaultAndroid;
  Debuger::hasInit = false;
});

void Debuger::InitSDK() {
  const ServerPlatform p = DevConfig::_ServerPlatform();
  if (p != ServerPlatform::ServerDev && p != ServerPlatform::ServerQA && p != ServerPlatform::ServerTencentDev) {
    const bool release = p == ServerPlatform::ServerRelease;
    BuglyAppIDForiOS = release ? kReleaseIOS : kTestIOS;
    BuglyAppIDForAndroid = release ? kReleaseAndroid : kTestAndroid;
  }
  // Set on both paths, also when the ids stay untouched.
  hasInit = true;
}
