#pragma once
// The patcher: the start-up component that keeps the downloaded content in step with the
// installed package. At creation it checks the saved client version against the package's base
// version (throwing away content of versions too old to keep); every frame it watches that the
// scripts confirm their start, and repairs the client and quits when they never do.
//
// While `useLebian` is on (at construction) an outside update service does the updating: the
// local version is the base version and nothing is downloaded here.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include "app/patcher/file_version_list.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/variant.h"

namespace Patches {

class WiseDownload;
class InstallerDownloader;

enum class PatcherErrorCode : int { DL_UNKNOW_ERROR = 1, DL_NET_ERROR = 2, DL_FILE_ERROR = 3 };

// A version text: three decimal integers joined by ".".
class Version {
 public:
  int32_t MainVersion = 1;
  int32_t SubVersion = 7;
  int32_t PatchVersion = 0;
  std::string MD5;
  int32_t FileSize = 0;
  // The text it was parsed from.
  std::string version;

  // False with `error` set when the text has fewer than three pieces or a piece is not a
  // 32-bit integer; the numbers read before the bad piece stay set.
  bool Parse(std::string_view text, std::string* error = nullptr);
  int64_t GetVersionLong() const {
    return int64_t(MainVersion) * 1'000'000'000'000LL + int64_t(SubVersion) * 1'000'000LL + PatchVersion;
  }
  bool Match(const Version& other) const {
    return MainVersion == other.MainVersion && SubVersion == other.SubVersion && PatchVersion == other.PatchVersion;
  }
  bool WillForceUpdate(const Version& other) const {
    return MainVersion != other.MainVersion || SubVersion != other.SubVersion;
  }
  int CompareTo(const Version& other) const {
    if (Match(other)) return 0;
    return GetVersionLong() > other.GetVersionLong() ? 1 : -1;
  }
  std::string GetString() const;
};

// The version manifest of one distribution channel.
struct MAX_VERSION {
  std::string Version;
  std::string MD5;
  int32_t FileSize = 5000;
  std::string Url;
  std::string RollBackUrl;
  std::string FileVersionListMD5;

  bool IsLegal() const { return Version.size() > 4 && !MD5.empty() && FileSize > 0 && Url.size() > 5; }
  // Reads the manifest's JSON object: keys that are missing keep the defaults, unknown keys are
  // ignored, a null text reads as empty. False with `error` set for text that is not a JSON
  // object, a text key holding another kind of value, or a `FileSize` that is not a 32-bit
  // whole number.
  static bool FromJson(std::string_view text, MAX_VERSION& out, std::string& error);
};

class Patcher : public rt::ScriptBehaviour {
 public:
  static Patcher* ins() { return ins_.get(); }
  // The text of the last download error.
  static inline std::string LastErrorStr;
  // The client updates itself from the web base (the scripts then switch the outside updater off
  // and run the version check after the splash); set by the host's patch road.
  static inline bool UpdateFromWebBase = false;

  // Set once the scripts confirmed their start; the restart clears it.
  bool _LuaHasResponseOK = false;
  // Game time at creation.
  float time = 0;
  std::optional<Version> base_version;
  // The greater of the local and the server's version text after the last good check.
  std::string max_version;
  // The package's base version is at least the saved one: the base version then stands for the
  // local version.
  bool IsNewerFirm = false;
  rt::Coroutine co_check_current_max_version;
  std::string _current_server_version_;
  std::optional<MAX_VERSION> _MAX_VERSION;
  rt::Coroutine check_version_info;
  // The verification's shared state: the status table (one checker per server entry, by
  // identity) and the package's files by name, with what the workers need to know. The workers
  // hold it weakly, so a run that dropped it tells its late workers to stop.
  struct VerifyTables {
    std::mutex lock;
    std::map<const FileVersion*, FileVersionChecker> _thread_tags;
    std::map<std::string, std::shared_ptr<FileVersion>> _fsfirm_files;
    std::atomic<bool> wrongPackageCopy{false};
    bool useLebian = false;
    CheckResult status = CheckResult::Unknown;
    std::string patchRoot;
  };
  std::shared_ptr<VerifyTables> _thread_tags;
  // A verification found a wrong patch copy of a package file.
  bool WillRebotClient = false;
  bool CheckMD5 = false;
  rt::Coroutine co_checkdownload_task;
  // The file download in progress.
  std::unique_ptr<WiseDownload> downTask;
  // The full installer's download in progress.
  std::unique_ptr<InstallerDownloader> _install;
  // Files still to download (largest first) and the server's list they came from.
  std::vector<std::shared_ptr<FileVersion>> invalid_file_list;
  std::optional<FileVersionList> file_version_list;
  // The package's own file list; none: the built-in text asset (hosts that ship it elsewhere, and
  // tests, set it).
  std::optional<std::string> packageFileList;

  bool useLebian() const { return mUseLb; }
  void setUseLebian(bool on) { mUseLb = on; }

  // Folders and files, all below the persistent data folder.
  static std::string __BASE_VERSION__();
  static std::string WriteablePath();
  static std::string PatchRootDir();
  static std::string VersionListCacheFileName();
  static std::string EnginePath();
  // The installer download's folder.
  static std::string InstallRootDir();

  // The local version text: the base version while `useLebian` is on, else the saved one (the
  // base version, saved, when none is). The running patcher's switch decides.
  static std::string GetVersion();
  // "main.sub" of GetVersion(); "x.x" when it does not parse.
  static std::string GetVersionWebPre();
  // The base version parsed (kept after the first call), or none when it does not parse.
  std::optional<Version> GetBaseVersion();
  std::optional<Version> GetCurrentVersion();
  // The version text the checks and the download URLs use.
  std::string LocalVersionText();

  // Starts the version check unless one runs (its handle is co_check_current_max_version); the flag has no
  // effect. The result goes to the gateway supervisor and to the scripts. With the switch off it
  // fetches the channel's manifest from the gateway web base and compares its version with the
  // local one.
  void CheckVersion(bool back_ground);

  // Starts the verification of the patch folder against the server's file list unless one runs.
  void CheckFileVersionList(bool check_md5);
  // The server's file list of the newer of the local and the server's version.
  std::string ServerFileListUrl();
  // Worker threads of the next verifications; 0: VerifyWorkerCount of this machine (a benchmark
  // sets 1 to compare).
  int verifyWorkerCount = 0;
  // The verification's worker threads for a machine of `cores` processor cores.
  static int VerifyWorkerCount(int cores) { return std::max(6, 2 * cores); }
  // Entry i of `sorted` goes to list i mod `workers`.
  static std::vector<std::vector<std::shared_ptr<FileVersion>>> DealToWorkers(
      const std::vector<std::shared_ptr<FileVersion>>& sorted, int workers);

  // Starts the download run of `invalid_file_list` from `url_pre` + "/patch_android/" + folder
  // version; false, doing nothing, without files, list, manifest or base URL, or while a run or a
  // file download exists. Downloads wait in staging; the patch folder changes only once all
  // arrived, in one journalled apply.
  bool StartUpdate(const std::string& url_pre);
  // Paths whose arrival needs a restart: scripts, the package list, the bundle manifest, engine.
  static bool ForceCheckMD5(const std::string& file);
  // The folder version of the server's files: the server's version when it is at least the
  // local one, else the local one (a text that does not parse counts as 1.7.0).
  std::string FolderVersion();

  // Starts the full installer's download from the manifest's address into InstallRootDir().
  void StartInstallerDownload();
  // The application came back from pause: an installer opened and left tells the scripts.
  void OnApplicationPause(bool paused) override;

  // The scripts confirm their start: the watchdog stops.
  void LuaResponseOK();
  // Throws away everything downloaded: the saved version goes back to the base version, the
  // local stores and the patch folder are deleted. Without `slice` the scripts hear of it, and a
  // client without scripts quits.
  void RepairClient(bool slice);
  // Saves the version reached by patching (not while a new package is demanded).
  void CheckSaveVersionInfo();

  static std::string ToFileSizeString(int size);
  // The same for sizes beyond 32 bits (the sum of a list).
  static std::string SizeText(int64_t size);
  static void MakeLastError(PatcherErrorCode code, const std::string& text);

  Patcher();
  ~Patcher() override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The creation check of the saved version against the base version.
  void CheckVersionFolder();
  rt::Routine CheckVersionRoutine();
  rt::Routine CheckFileVersionListRoutine();
  static void FileCheckThreadTask(std::weak_ptr<VerifyTables> tables, std::vector<std::shared_ptr<FileVersion>> list);
  void JoinVerifyWorkers();
  void RaiseEvent(const char* name, std::vector<rt::Variant> args = {});
  // Compares a good manifest's version with the local text; none when the local text does not
  // parse (the client is then repaired).
  std::optional<CheckResult> CompareWithServer(const Version& server, const std::string& localText);
  void ReportCheckResult(CheckResult result);
  // The installer's size still to fetch, as the scripts show it.
  std::string RemainingInstallerSizeText() const;
  void Watchdog();
  rt::Routine DownloadRoutine(std::string url_pre);
  void InstallerRelay();
  void TerminateInstaller();
  static void DeletePatchFolder();

  bool mUseLb = true;
  bool watchdogFired_ = false;
  std::vector<std::thread> verifyWorkers_;
  // Files of this verification's list that wait in staging (kept across failed runs).
  std::vector<std::string> stagedFiles_;
  static inline rt::Ref<Patcher> ins_;
};

}  // namespace Patches
