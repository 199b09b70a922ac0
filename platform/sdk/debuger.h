#pragma once
// Picks the crash reporter's application ids for the build's server environment at start-up.
// No crash reporter runs here and nothing reads the ids.
#include <string>

#include "foundation/core/singleton.h"

class Debuger : public Singleton<Debuger> {
 public:
  // Build settings: the ids the crash-reporting service issued (default, release and test pairs).
  static constexpr const char* kReleaseIOS = "3f9a1c07be";
  static constexpr const char* kReleaseAndroid = "8d24e6b01c";
  static constexpr const char* kTestIOS = "a0c5d7e912";
  static constexpr const char* kTestAndroid = "51be0f3a6d";
  static constexpr const char* kDefaultAndroid = "c7e2049b58";

  static inline std::string BuglyAppIDForiOS = kReleaseIOS;
  static inline std::string BuglyAppIDForAndroid = kDefaultAndroid;
  static inline bool hasInit = false;

  // The release pair on the release servers, the test pair elsewhere; the development, QA and
  // Tencent development servers keep the ids as they are.
  static void InitSDK();
};
