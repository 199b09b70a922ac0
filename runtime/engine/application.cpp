/*
 * Keeps the facts about the application, the device and the quality settings in one process-wide
 * state, which the static getters and setters read and replace. The state is built on first use,
 * with path defaults taken from the environment or from where the executable lies, and the static
 * reset builds it anew. Setters store what they are given, except that the quality level is
 * clamped. Quit and OpenURL just record the request for others to read. No lock is taken here, so
 * threads that share this state need their own ordering.
 */
#include "runtime/engine/application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "runtime/engine/statics.h"

namespace rt {
namespace {

// Follows the Linux link /proc/self/exe, so the result does not depend on the working directory.
// If the link cannot be read, the error code is set instead of an exception thrown, and "." is
// returned.
std::string ExecutableDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : p.parent_path().string();
}

// An empty variable counts as unset: XDG_DATA_HOME is tried first, then HOME, then a folder beside
// the executable.
std::string DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/brawler";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/brawler";
  return ExecutableDir() + "/data";
}

// The fallback is a sibling of the executable's folder: a program in /opt/game/bin gets
// /opt/game/bin/../package, that is /opt/game/package.
std::string DefaultPackagePath() {
  if (const char* env = std::getenv("RT_PACKAGE_DIR"); env && *env) return env;
  return ExecutableDir() + "/../package";
}

// Must test the same condition as DefaultPackagePath, or messages would name the wrong source for
// the path.
std::string DefaultPackageOrigin() {
  if (const char* env = std::getenv("RT_PACKAGE_DIR"); env && *env) return "RT_PACKAGE_DIR";
  return "next to the program";
}

// The initialisers run for each new AppState, so a reset reads the environment again rather than
// bringing back the first paths.
struct AppState {
  std::string persistentDataPath = DefaultDataPath();
  std::string packagePath = DefaultPackagePath();
  std::string packageOrigin = DefaultPackageOrigin();
  std::string temporaryCachePath = (std::filesystem::temp_directory_path() / "brawler-cache").string();
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  SystemLanguage language = SystemLanguage::English;
  std::string version = "1.0.0";
  std::string identifier = "com.brawler.client";
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  int targetFrameRate = -1;
  bool runInBackground = false;
  bool quitRequested = false;
  int quitExitCode = 0;
  std::string quitReason;
  std::vector<std::string> openedURLs;
  std::map<int, std::function<void()>> lowMemory;
  int nextToken = 0;

  int memoryMb = 4096;
  std::string deviceModel = "Desktop";
  std::string deviceName = "desktop";
  std::string deviceUniqueId = "00000000000000000000000000000000";
  std::string operatingSystem = "Linux";
  int graphicsMemoryMb = 1024;
  bool supportsGyroscope = false;

  int qualityLevel = 2;
  int vSyncCount = 0;
  int antiAliasing = 0;
  SkinWeights skinWeights = SkinWeights::TwoBones;
};

// Getters that return a reference point into this object: the caller sees later changes through it
// and must copy the string to keep the old value.
AppState& S() {
  static AppState s;
  return s;
}

// Replacing the whole state also drops the low-memory listeners, the recorded URLs and the quit
// request, and tokens start again at 1.
RT_STATIC_RESET(Application, { S() = AppState{}; });

}  // namespace

const std::string& Application::persistentDataPath() { return S().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { S().persistentDataPath = std::move(path); }
const std::string& Application::packagePath() { return S().packagePath; }
void Application::SetPackagePath(std::string path, std::string origin) {
  S().packagePath = std::move(path);
  S().packageOrigin = std::move(origin);
}
const std::string& Application::packagePathOrigin() { return S().packageOrigin; }

std::string Application::CheckPackageFolder() {
  const std::string& path = S().packagePath;
  std::string problem;
  struct stat st {};
  // The first check that fails gives the text, and errno is read straight after the failing call,
  // before another call can change it. Both R_OK and X_OK are needed: listing a folder takes read
  // permission, reaching the files in it takes execute permission.
  if (path.empty())
    problem = "is not set";
  else if (::stat(path.c_str(), &st) != 0)
    problem = errno == ENOENT ? "does not exist" : std::strerror(errno);
  else if (!S_ISDIR(st.st_mode))
    problem = "is not a folder";
  else if (::access(path.c_str(), R_OK | X_OK) != 0)
    problem = std::string("cannot be read: ") + std::strerror(errno);
  if (problem.empty()) return {};
  // A missing /opt/p taken from the variable gives "the package folder /opt/p (RT_PACKAGE_DIR)
  // does not exist".
  return "the package folder " + path + " (" + S().packageOrigin + ") " + problem;
}
std::string Application::streamingAssetsPath() { return S().packagePath; }
const std::string& Application::temporaryCachePath() { return S().temporaryCachePath; }
RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform p) { S().platform = p; }
bool Application::isMobilePlatform() {
  return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}
bool Application::isEditor() {
  auto p = S().platform;
  return p == RuntimePlatform::LinuxEditor || p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}
SystemLanguage Application::systemLanguage() { return S().language; }
void Application::SetSystemLanguage(SystemLanguage l) { S().language = l; }
const std::string& Application::version() { return S().version; }
void Application::SetVersion(std::string v) { S().version = std::move(v); }
const std::string& Application::identifier() { return S().identifier; }
void Application::SetIdentifier(std::string id) { S().identifier = std::move(id); }
NetworkReachability Application::internetReachability() { return S().reachability; }
void Application::SetInternetReachability(NetworkReachability r) { S().reachability = r; }
bool Application::isFocused() { return true; }
int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
bool Application::runInBackground() { return S().runInBackground; }
void Application::SetRunInBackground(bool on) { S().runInBackground = on; }
// Returns to the caller, which keeps running. A second call overwrites the exit code and reason of
// the first; just the static reset clears the request.
void Application::Quit(int exitCode, std::string reason) {
  S().quitRequested = true;
  S().quitExitCode = exitCode;
  S().quitReason = std::move(reason);
}
bool Application::quitRequested() { return S().quitRequested; }
int Application::quitExitCode() { return S().quitExitCode; }
const std::string& Application::quitReason() { return S().quitReason; }
void Application::OpenURL(const std::string& url) { S().openedURLs.push_back(url); }
const std::vector<std::string>& Application::openedURLs() { return S().openedURLs; }
int Application::AddLowMemoryListener(std::function<void()> fn) {
  // Incremented before use, so the first token is 1 and a caller can keep 0 for "not registered".
  int token = ++S().nextToken;
  S().lowMemory.emplace(token, std::move(fn));
  return token;
}
void Application::RemoveLowMemoryListener(int token) { S().lowMemory.erase(token); }
void RaiseLowMemory() {
  // Listeners may add or remove listeners while they run, which could invalidate an iterator into
  // the live map. The copy prevents that, but a listener removed during the round is still called
  // in it, and one added waits for the next. Calls go in token order, which is the order of
  // registration.
  auto copy = S().lowMemory;
  for (auto& [token, fn] : copy) fn();
}

int SystemInfo::systemMemorySize() { return S().memoryMb; }
void SystemInfo::SetSystemMemorySize(int mb) { S().memoryMb = mb; }
const std::string& SystemInfo::deviceModel() { return S().deviceModel; }
void SystemInfo::SetDeviceModel(std::string m) { S().deviceModel = std::move(m); }
const std::string& SystemInfo::deviceName() { return S().deviceName; }
void SystemInfo::SetDeviceName(std::string n) { S().deviceName = std::move(n); }
const std::string& SystemInfo::deviceUniqueIdentifier() { return S().deviceUniqueId; }
void SystemInfo::SetDeviceUniqueIdentifier(std::string id) { S().deviceUniqueId = std::move(id); }
const std::string& SystemInfo::operatingSystem() { return S().operatingSystem; }
void SystemInfo::SetOperatingSystem(std::string os) { S().operatingSystem = std::move(os); }
// The standard library may return 0 when the count is unknown, so callers must not divide by it
// unchecked.
int SystemInfo::processorCount() { return int(std::thread::hardware_concurrency()); }
int SystemInfo::graphicsMemorySize() { return S().graphicsMemoryMb; }
void SystemInfo::SetGraphicsMemorySize(int mb) { S().graphicsMemoryMb = mb; }
bool SystemInfo::supportsGyroscope() { return S().supportsGyroscope; }
void SystemInfo::SetSupportsGyroscope(bool on) { S().supportsGyroscope = on; }
const std::string& SystemInfo::graphicsDeviceName() {
  static const std::string name = "Software Rasteriser";
  return name;
}

int QualitySettings::GetQualityLevel() { return S().qualityLevel; }
void QualitySettings::SetQualityLevel(int level, bool) {
  // Clamps to the indices of names(): with three names, -1 becomes 0 and 5 becomes 2. The second
  // parameter is ignored, and vSync, anti-aliasing and skin weights stay as they were.
  int n = int(names().size());
  S().qualityLevel = level < 0 ? 0 : (level >= n ? n - 1 : level);
}
const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> n = {"Low", "Medium", "High"};
  return n;
}
int QualitySettings::vSyncCount() { return S().vSyncCount; }
void QualitySettings::SetVSyncCount(int n) { S().vSyncCount = n; }
int QualitySettings::antiAliasing() { return S().antiAliasing; }
void QualitySettings::SetAntiAliasing(int n) { S().antiAliasing = n; }
SkinWeights QualitySettings::skinWeights() { return S().skinWeights; }
void QualitySettings::SetSkinWeights(SkinWeights w) { S().skinWeights = w; }

}  // namespace rt
