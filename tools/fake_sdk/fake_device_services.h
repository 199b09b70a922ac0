#pragma once
// The Java side of the device services, push, insight and attribution, installed as fake
// classes under their full names. Permission requests are answered as scripted by a message
// {callbackName, what} to "PT_ThirdNoticer"/"ThirdListener", as is the update query; the media
// scanner copies each file into a gallery folder; there is no package installer unless scripted.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fakesdk {

struct DeviceScript {
  // Permission names the user grants when asked (others are denied).
  std::vector<std::string> grants;
  // What "requestGetPermission" itself answers (whether the request was put up).
  bool requestShown = true;
  // The update query's answer text.
  std::string lebianAnswer = "0";
  // The package installer's answer; none: there is no installer on this host (false).
  std::optional<bool> installAnswer;
  bool installThrows = false;
  std::string imei = "860000000000001";
  bool imeiThrows = false;
  // Where the media scanner copies pictures; "" for a fresh folder under the temporary folder.
  std::filesystem::path galleryDir;
  bool pushMissing = false;     // no push bridge class
  bool insightMissing = false;  // no insight bridge class
  bool aliasAccepted = true;
  int32_t setTagAnswer = 0;
};

class FakeDeviceServices {
 public:
  // Installs the player class with an activity (kept when there is one) and every class.
  static void Install(DeviceScript script = {});
  static DeviceScript& script();
  // The gallery folder and the files the scanner copied into it, in order.
  static std::filesystem::path galleryDir();
  static std::vector<std::filesystem::path> gallery();
  // Aliases the push bridge holds now.
  static std::vector<std::string> aliases();
  // Permissions granted so far.
  static bool granted(const std::string& permission);

  static constexpr const char* kPushBridge = "com.brask.qmv.getui.HGTPushBridge";
  static constexpr const char* kInsightBridge = "com.brask.qmv.getui.ginsight.HGInsightBridge";
  static constexpr const char* kAttribution = "com.brask.qmv.applog.AppLogBridge";
  static constexpr const char* kInstaller = "com.brask.qmvsdk.common.InstallApk";
  static constexpr const char* kMobileInfo = "com.brask.qmvsdk.common.MobileInfoUtil";
  static constexpr const char* kScanner = "android.media.MediaScannerConnection";
};

}  // namespace fakesdk
