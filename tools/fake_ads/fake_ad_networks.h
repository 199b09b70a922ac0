#pragma once
// One scripted fake ad network per bridge family (CSJ, GDT, ad union, Huawei, OPPO, Xiaomi, vivo,
// MetaAd, MPGCM, LG), installed under the bridges' full Java class names with their method names
// and argument order. The fakes answer as the networks do: by posting callback names to the scene
// object named after the adapter, on the injected real-time clock. DY has no bridge.
#include <map>
#include <string>
#include <vector>

namespace fakeads {

// How a shown video or interstitial ends. A banner stays up until the game's close call.
enum class Watch { Complete, Skip, SkipThenComplete, ClosedEarly };

// The script of one ad slot (adapter class) and placement id.
struct Script {
  bool fill = true;
  float fillDelay = 0.5f;                          // seconds of real time from the load to its answer
  std::string noFillText = "40020:no ad to show";  // code and message of a no-fill
  bool throwOnLoad = false;
  bool throwOnShow = false;
  bool throwOnReady = false;
  bool showAnswersFalse = false;  // the bridge's bool show answers false (bool shows only)
  Watch watch = Watch::Complete;
  bool lostClose = false;         // the close callback never comes
  bool repeatedComplete = false;  // the completion is reported twice
};

struct Counts {
  int loads = 0;
  int shows = 0;
  int readyQueries = 0;
};

class FakeAdNetworks {
 public:
  // Installs the player class with an activity and every bridge class. The state goes with the
  // engine's statics reset.
  static void Install();
  // The script of an adapter class's slot for a placement id ("" for every placement without one).
  static Script& ScriptFor(const std::string& adapterClass, const std::string& placement = "");
  // The bridge's start call raises a Java exception (one family, by bridge class name).
  static void ThrowOnInit(const std::string& bridgeClass);
  // The MPGCM start answer ("success" unless set).
  static void SetMPGCMInitCode(const std::string& code);
  static Counts CountsFor(const std::string& adapterClass);
  // Every bridge class the fakes install.
  static std::vector<std::string> BridgeClasses();
};

}  // namespace fakeads
