#pragma once
// Facts about the application and the device it runs on. All settable so tests can pose as any device.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rt {

enum class RuntimePlatform {
  LinuxPlayer,
  WindowsPlayer,
  OSXPlayer,
  Android,
  IPhonePlayer,
  LinuxEditor,
  WindowsEditor,
  OSXEditor
};

enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Unknown
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
 public:
  // Folder for files the application writes (settable; default under the user's data folder).
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // The installed package folder: built-in resources, package scenes, bundles (default `package/` next to
  // the executable; the RT_PACKAGE_DIR environment variable or SetPackagePath override it).
  static const std::string& packagePath();
  // `origin` says where the path came from, for messages ("--package-dir", "set by the host").
  static void SetPackagePath(std::string path, std::string origin = "set by the host");
  // Where packagePath() came from: the SetPackagePath origin, "RT_PACKAGE_DIR" or "next to the program".
  static const std::string& packagePathOrigin();
  // Empty when the package folder is there and readable; otherwise one sentence naming the folder,
  // where that path came from and what is wrong ("does not exist", "is not a folder", errno text).
  static std::string CheckPackageFolder();
  // The folder of the packaged copies of bundles ("AssetBundles/…" lies below it): the package folder.
  static std::string streamingAssetsPath();
  static const std::string& temporaryCachePath();

  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform p);
  static bool isMobilePlatform();
  static bool isEditor();
  static SystemLanguage systemLanguage();
  static void SetSystemLanguage(SystemLanguage l);
  static const std::string& version();
  static void SetVersion(std::string v);
  static const std::string& identifier();
  static void SetIdentifier(std::string id);
  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability r);
  static bool isFocused();
  static bool isPlaying() { return true; }

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool runInBackground();
  static void SetRunInBackground(bool on);

  // Quit is recorded; the host checks quitRequested() after each frame and exits. `reason` is
  // what the host prints (empty: nothing).
  static void Quit(int exitCode = 0, std::string reason = {});
  static bool quitRequested();
  static int quitExitCode();
  static const std::string& quitReason();
  // OpenURL is recorded (no browser here).
  static void OpenURL(const std::string& url);
  static const std::vector<std::string>& openedURLs();

  // Raised on the game thread when the host reports memory pressure.
  static int AddLowMemoryListener(std::function<void()> fn);
  static void RemoveLowMemoryListener(int token);
};

// Raises the low-memory listeners (the host calls it through the engine).
void RaiseLowMemory();

class SystemInfo {
 public:
  // In MB; 0 means unknown.
  static int systemMemorySize();
  static void SetSystemMemorySize(int mb);
  static const std::string& deviceModel();
  static void SetDeviceModel(std::string model);
  static const std::string& deviceName();
  static void SetDeviceName(std::string name);
  static const std::string& deviceUniqueIdentifier();
  static void SetDeviceUniqueIdentifier(std::string id);
  static const std::string& operatingSystem();
  static void SetOperatingSystem(std::string os);
  static int processorCount();
  static int graphicsMemorySize();
  static void SetGraphicsMemorySize(int mb);
  // A desktop has none; tests may pose as a phone that has one.
  static bool supportsGyroscope();
  static void SetSupportsGyroscope(bool on);
  static const std::string& graphicsDeviceName();
};

// How many bone weights a skinned mesh vertex blends.
enum class SkinWeights { OneBone = 1, TwoBones = 2, FourBones = 4, Unlimited = 255 };

class QualitySettings {
 public:
  static int GetQualityLevel();
  static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
  static const std::vector<std::string>& names();
  static int vSyncCount();
  static void SetVSyncCount(int n);
  static int antiAliasing();
  static void SetAntiAliasing(int n);
  static SkinWeights skinWeights();
  static void SetSkinWeights(SkinWeights w);
};

}  // namespace rt
