/*
 * Decides at start-up and on request which version the client is at and what has to happen to
 * reach the server's version. Awake compares the saved version with the package's base version and
 * repairs the client when either cannot be read; Update then runs the start watchdog and relays
 * the installer's status. CheckVersion starts a coroutine that fetches the channel's manifest,
 * compares versions and leaves its outcome in max_version, _MAX_VERSION and StaticData's status
 * before reporting it. The later steps read that shared state, so a check has to finish before an
 * update or an installer download can start.
 */
#include "app/patcher/patcher.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <filesystem>

#include "account/bridge/gateway_server.h"
#include "app/patcher/installer_downloader.h"
#include "app/patcher/md5_code.h"
#include "app/patcher/wise_download.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_cache_mgr.h"
#include "foundation/storage/local_storage.h"
#include "foundation/util/utils.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/web/web_request.h"
#include "ui/lua/lua_mgr.h"

#include <algorithm>
#include <limits>

namespace fs = std::filesystem;

// Both values belong to the class, so creating a new Patcher does not put them back by itself.
RT_STATIC_RESET(Patcher, {
  Patches::Patcher::LastErrorStr.clear();
  Patches::Patcher::UpdateFromWebBase = false;
});

namespace Patches {
namespace {

// The preference that holds the saved client version. Under another key GetVersion would find
// nothing on existing installs and fall back to the base version.
constexpr const char* kClientVersionKey = "__client_version__";

// A piece as the platform's integer parse reads it: blanks around it and one sign allowed.
bool ParseInt32(std::string_view piece, int32_t& out) {
  while (!piece.empty() && (std::isspace(static_cast<unsigned char>(piece.front())))) piece.remove_prefix(1);
  while (!piece.empty() && (std::isspace(static_cast<unsigned char>(piece.back())))) piece.remove_suffix(1);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return false;
  // from_chars stops at the first character that is no digit and still reports success, so the end
  // is compared too: "12a" is refused. A number beyond 32 bits fails through the error code.
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
  return ec == std::errc() && end == piece.data() + piece.size();
}

}  // namespace

bool Version::Parse(std::string_view text, std::string* error) {
  int32_t* numbers[3] = {&MainVersion, &SubVersion, &PatchVersion};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // Only a piece without a dot behind it moves the start beyond the end. "1.2" therefore stops
    // here in the third round, while "1.2." reaches the parse with an empty piece and is reported
    // as not a number.
    if (start > text.size()) {
      if (error) *error = fmt::format("version '{}' has fewer than three numbers", text);
      return false;
    }
    size_t dot = text.find('.', start);
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!ParseInt32(piece, *numbers[i])) {
      if (error) *error = fmt::format("version '{}': '{}' is not a number", text, piece);
      return false;
    }
    start = dot == std::string_view::npos ? text.size() + 1 : dot + 1;
  }
  // Set only on success, so the text and the three numbers belong together whenever true is
  // returned.
  version = std::string(text);
  return true;
}

bool MAX_VERSION::FromJson(std::string_view text, MAX_VERSION& out, std::string& error) {
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(std::string(text), j, why) || !j.is_object()) {
    error = why.empty() ? "the manifest is not a JSON object" : "the manifest is not JSON: " + why;
    return false;
  }
  // Everything is read into a local manifest that is moved out at the very end, so a failure
  // leaves the caller's `out` as it was.
  MAX_VERSION m;
  std::pair<const char*, std::string*> texts[] = {{"Version", &m.Version},
                                                  {"MD5", &m.MD5},
                                                  {"Url", &m.Url},
                                                  {"RollBackUrl", &m.RollBackUrl},
                                                  {"FileVersionListMD5", &m.FileVersionListMD5}};
  for (auto [key, field] : texts) {
    const auto it = j.find(key);
    if (it == j.end()) continue;
    if (it->is_null()) {
      field->clear();
    } else if (it->is_string()) {
      *field = it->get<std::string>();
    } else {
      error = fmt::format("the manifest's '{}' is not a text", key);
      return false;
    }
  }
  if (const auto it = j.find("FileSize"); it != j.end()) {
    // Unlike the texts, a null is refused here, and so is a number written with a fraction such as
    // 5000.0. Unsigned values are compared as uint64_t, because a huge one would turn negative as
    // int64_t and could slip past the upper bound. 2147483647 is accepted, 3000000000 is not.
    const bool whole = it->is_number_integer() || it->is_number_unsigned();
    if (!whole || (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) ||
        (!it->is_number_unsigned() && (it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                       it->get<int64_t>() > std::numeric_limits<int32_t>::max()))) {
      error = "the manifest's 'FileSize' is not a 32-bit whole number";
      return false;
    }
    m.FileSize = int32_t(it->get<int64_t>());
  }
  out = std::move(m);
  return true;
}

std::string Version::GetString() const { return fmt::format("{}.{}.{}", MainVersion, SubVersion, PatchVersion); }

std::string Patcher::__BASE_VERSION__() { return DevConfig::_VERSION_(); }
// The only one of these paths that ends with a slash; callers of the others add their own.
std::string Patcher::WriteablePath() { return rt::Application::persistentDataPath() + "/"; }
std::string Patcher::PatchRootDir() { return rt::Application::persistentDataPath() + "/Patch3"; }
std::string Patcher::VersionListCacheFileName() {
  return rt::Application::persistentDataPath() + "/VersionListCache.json";
}
std::string Patcher::InstallRootDir() { return rt::Application::persistentDataPath() + "/Installer"; }
// Lies inside PatchRootDir(), so DeletePatchFolder removes it as well. The folder name is spelled
// out in both, and a rename has to change both.
std::string Patcher::EnginePath() { return rt::Application::persistentDataPath() + "/Patch3/AssetBundles/engine"; }

void Patcher::DeletePatchFolder() {
  std::error_code ec;
  // With an error code the call does not throw on file system errors, and a folder that does not
  // exist counts as success. A failed deletion goes unreported.
  fs::remove_all(PatchRootDir(), ec);
}

// Reading can also write: with the switch on, the base version replaces the saved one, and with it
// off a missing saved version is filled in. The switch is read from the registered instance, which
// is why Awake sets `ins_` before its version check.
std::string Patcher::GetVersion() {
  const std::string base = __BASE_VERSION__();
  // Without a patcher the switch reads as at construction: on.
  const Patcher* self = ins_.get();
  if (!self || self->mUseLb) {
    rt::PlayerPrefs::SetString(kClientVersionKey, base);
    return base;
  }
  std::string saved = rt::PlayerPrefs::GetString(kClientVersionKey);
  if (!saved.empty()) return saved;
  rt::PlayerPrefs::SetString(kClientVersionKey, base);
  rt::PlayerPrefs::Save();
  return base;
}

std::string Patcher::GetVersionWebPre() {
  Version v;
  std::string error;
  if (!v.Parse(GetVersion(), &error)) {
    rt::Debug::LogError("Patcher2 this error must be not been seen " + error + " " + rt::Debug::CurrentStackTrace());
    return "x.x";
  }
  return fmt::format("{}.{}", v.MainVersion, v.SubVersion);
}

// Only a successful parse is kept; after a failure the next call tries again.
std::optional<Version> Patcher::GetBaseVersion() {
  if (base_version) return base_version;
  Version v;
  if (!v.Parse(__BASE_VERSION__())) return std::nullopt;
  base_version = v;
  return base_version;
}

// Parsed anew on each call, since the saved version changes when a patch is finished or the client
// is repaired.
std::optional<Version> Patcher::GetCurrentVersion() {
  Version v;
  if (!v.Parse(GetVersion())) return std::nullopt;
  return v;
}

// With package 1.31.0 over a saved 1.30.4 the answer is 1.31.0, so the manifest address and the
// comparison do not use the version from before the installation.
std::string Patcher::LocalVersionText() { return IsNewerFirm ? __BASE_VERSION__() : GetVersion(); }

Patcher::Patcher() = default;
Patcher::~Patcher() {
  // Also when the object goes without its destroy callback (the engine's teardown at exit).
  _thread_tags.reset();
  // Destroying a std::thread that is still joinable ends the process, so the workers must be
  // joined before the members go.
  JoinVerifyWorkers();
}

void Patcher::Awake() {
  ins_ = this;
  // The watchdog measures its time limit from here.
  time = rt::Time::time();
  CheckVersionFolder();
}

// Versions are compared as one number: base 1.30.0 gives 1000030000000 and saved 1.29.7 gives
// 1000029000007, so the package counts as newer. An equal version sets IsNewerFirm too. Saved
// content of 1.28.9 is deleted, that of 1.29.0 stays.
void Patcher::CheckVersionFolder() {
  Version saved;
  std::string error;
  const bool savedOk = saved.Parse(GetVersion(), &error);
  if (!savedOk)
    rt::Debug::LogError("Patcher2 this error must be not been seen " + error + " " + rt::Debug::CurrentStackTrace());
  const std::optional<Version> base = GetBaseVersion();
  if (savedOk) {
    // Content of such old versions is never kept.
    if (saved.MainVersion <= 1 && saved.SubVersion <= 28) DeletePatchFolder();
    if (base && base->GetVersionLong() >= saved.GetVersionLong()) IsNewerFirm = true;
  }
  if (!savedOk || !base) {
    // Set before the repair, because the repair may already call the scripts or quit.
    DevConfig::SetWillRebotClient(true);
    RepairClient(false);
    rt::Debug::LogError("Fatal error in Patcher2 reset client to factory with parse");
  }
}

void Patcher::LuaResponseOK() {
  rt::Debug::Log("LuaResponseOK .................");
  _LuaHasResponseOK = true;
}

// The version goes back to base before any file is deleted, so an interruption in between does not
// leave a patched version number over missing content.
void Patcher::RepairClient(bool slice) {
  const std::string base = __BASE_VERSION__();
  if (base != GetVersion()) {
    rt::PlayerPrefs::SetString(kClientVersionKey, base);
    rt::PlayerPrefs::Save();
  }
  // An exception from one of the stores is logged and ends this block only; the patch folder is
  // still deleted below.
  try {
    LocalStorageMgr::DeleteCacheRootDirectory();
    LocalCacheMgr::DeleteRootDirectory();
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("Patcher repair: ") + e.what());
  }
  if (!slice) {
    LuaMgr* lua = LuaMgr::ins();
    if (lua) {
      lua->CallGlobalEvent("Patcher", "RepairClientDone");
    } else {
      // Deleted before the quit is requested, so the cleaning does not depend on the code after
      // Quit still running.
      DeletePatchFolder();
      rt::Application::Quit(1, "quit: the client was repaired and has no scripts to go on with");
    }
  }
  DeletePatchFolder();
}

void Patcher::CheckSaveVersionInfo() {
  if (StaticData::ClientVersionHotUpdateStatus == CheckResult::NeedForceUpdate) return;
  // max_version is empty until a check has compared versions, and a new check clears it; the base
  // version is saved then.
  rt::PlayerPrefs::SetString(kClientVersionKey, max_version.empty() ? __BASE_VERSION__() : max_version);
  rt::PlayerPrefs::Save();
}

std::string Patcher::ToFileSizeString(int size) { return SizeText(size); }

// For example 1572864 bytes become "1.50MB"; zero and negative sizes give "0MB" without decimals.
std::string Patcher::SizeText(int64_t size) {
  if (size <= 0) return "0MB";
  return fmt::format("{:.2f}MB", double(size) / 1024.0 / 1024.0);
}

// A network error clears the stored text instead of setting it, so the text given with that code
// is dropped.
void Patcher::MakeLastError(PatcherErrorCode code, const std::string& text) {
  LastErrorStr = code == PatcherErrorCode::DL_NET_ERROR ? std::string() : text;
}

void Patcher::Update() {
  Watchdog();
  InstallerRelay();
}

void Patcher::Watchdog() {
  // The second flag makes the repair and the quit happen once, even if further frames run after
  // Quit was called.
  if (_LuaHasResponseOK || watchdogFired_) return;
  if (rt::Time::time() - time <= DevConfig::MAX_LUA_RESPONSE_TIMEOUT_LIMIT) return;
  watchdogFired_ = true;
  rt::Debug::LogError("LuaResponse Timeout Force End Game Process and Auto RepairClient");
  // Passing true skips the script event, as the scripts are what failed to answer.
  RepairClient(true);
  // The game thread stops for a second before the quit. A manual clock never moves while the
  // game thread waits on it, so there is nothing to wait for then.
  if (!rt::Time::clock().IsManual()) rt::Time::clock().SleepFor(1.0);
  rt::Application::Quit(1, "quit by the start watchdog: the scripts never confirmed their start");
}

void Patcher::CheckVersion(bool) {
  if (co_check_current_max_version) return;
  // A check that ended at once has already cleared the handle: it is not kept.
  rt::Coroutine started = StartRoutine(CheckVersionRoutine());
  if (started.running()) co_check_current_max_version = started;
}

rt::Routine Patcher::CheckVersionRoutine() {
  if (mUseLb) {
    // The outside update service has the versions in hand: nothing is to be done here.
    co_await rt::WaitForSecondsRealtime(0.5f);
    StaticData::ClientVersionHotUpdateStatus = CheckResult::DoNot;
    ReportCheckResult(CheckResult::DoNot);
    co_return;
  }
  CheckResult result = CheckResult::Unknown;
  StaticData::ClientVersionHotUpdateStatus = CheckResult::Unknown;
  // Results of an earlier check are dropped first. If this one fails, no old manifest is reported
  // and StartInstallerDownload finds nothing to start from.
  max_version.clear();
  _current_server_version_.clear();
  _MAX_VERSION.reset();

  // Read once and used for both the address and the comparison, so a version change during the
  // request cannot mix two local versions.
  const std::string localText = LocalVersionText();
  const std::string url =
      fmt::format("{}/{}/MAX_VERSION_{}.json", NetConfig::GateWayWWW_IP, localText, DevConfig::_DownloadSourcesLua());
  std::shared_ptr<rt::WebRequest> request = rt::WebRequest::Get(url);
  request->timeout = 8;
  rt::Debug::Log("Patcher check version " + url);
  const int64_t startSeconds = Utils::GetTimestampSeconds();
  co_await request->SendWebRequest();

  if (request->isDone() && !request->isNetworkError()) {
    MAX_VERSION manifest;
    Version server;
    std::string error;
    // Stays false for unreadable JSON, for a manifest that is not legal and for a version that
    // does not parse. The result is then Unknown, as it is after a network error.
    bool good = false;
    if (!MAX_VERSION::FromJson(request->text(), manifest, error)) {
      rt::Debug::LogWarning("Patcher version manifest of " + url + ": " + error);
    } else if (manifest.IsLegal()) {
      if (server.Parse(manifest.Version, &error)) {
        _current_server_version_ = manifest.Version;
        _MAX_VERSION = manifest;
        good = true;
      } else {
        rt::Debug::LogWarning(error + "  " + rt::Debug::CurrentStackTrace());
      }
    }
    if (good) {
      // The cached file list stays only while it is the one the manifest names.
      const std::string cache = VersionListCacheFileName();
      std::error_code ec;
      // A missing or very short checksum in the manifest also drops the cached list, since there
      // is nothing to compare it with.
      const bool keep = manifest.FileVersionListMD5.size() >= 4 && fs::exists(cache, ec) &&
                        MD5Code::GetMD5HashFromFile(cache) == manifest.FileVersionListMD5;
      if (!keep) fs::remove(cache, ec);
      const std::optional<CheckResult> compared = CompareWithServer(server, localText);
      // An unreadable local version repaired the client: the check ends here, its handle kept.
      if (!compared) co_return;
      result = *compared;
    } else {
      // A server that answers nonsense is not asked again at once: the time it took is waited.
      const int64_t elapsed = std::clamp<int64_t>(Utils::GetTimestampSeconds() - startSeconds, 0, 8);
      if (elapsed >= 1) co_await rt::WaitForSeconds(float(elapsed));
    }
  }
  request.reset();
  // Published before the wait, so code that polls the status can see it before the event is
  // raised.
  StaticData::ClientVersionHotUpdateStatus = result;
  co_await rt::WaitForEndOfFrame();
  ReportCheckResult(result);
}

// With local 1.30.5, server 1.31.0 asks for a hot update, 2.0.0 for a new package, and 1.30.5 or
// 1.30.4 for nothing. Only a higher main number forces a new package.
std::optional<CheckResult> Patcher::CompareWithServer(const Version& server, const std::string& localText) {
  Version local;
  std::string error;
  if (!local.Parse(localText, &error)) {
    rt::Debug::LogWarning(error + "  " + rt::Debug::CurrentStackTrace());
    RepairClient(false);
    return std::nullopt;
  }
  max_version = local.GetVersionLong() < server.GetVersionLong() ? server.version : local.version;
  CheckResult result;
  if (server.Match(local) || local.GetVersionLong() > server.GetVersionLong())
    result = CheckResult::DoNot;
  else if (server.MainVersion > local.MainVersion)
    result = CheckResult::NeedForceUpdate;
  else
    result = CheckResult::NeedHotUpdate;
  // A partial installer is kept only while a new package is demanded, so that it can resume.
  if (result != CheckResult::NeedForceUpdate) {
    std::error_code ec;
    fs::remove_all(InstallRootDir(), ec);
  }
  return result;
}

std::string Patcher::RemainingInstallerSizeText() const {
  int64_t remaining = _MAX_VERSION ? _MAX_VERSION->FileSize : 0;
  std::error_code ec;
  const auto partial = fs::file_size(InstallRootDir() + "/qmv.apk", ec);
  // Without a partial file the size query sets the error code, and the manifest's full size is
  // shown.
  if (!ec) remaining -= int64_t(partial);
  remaining = std::clamp<int64_t>(remaining, 0, std::numeric_limits<int32_t>::max());
  return ToFileSizeString(int(remaining));
}

void Patcher::ReportCheckResult(CheckResult result) {
  // Cleared before anyone is told, so a listener that calls CheckVersion from within the event is
  // not turned away by the guard there.
  co_check_current_max_version = {};
  if (GatewayServer* gateway = GatewayServer::ins()) gateway->OnCheckVersionResult(result);
  LuaMgr* lua = LuaMgr::ins();
  if (!lua) return;
  // The scripts get their own copy, which stays valid when the next check resets _MAX_VERSION.
  // Without a good manifest they get an empty value, and the remaining size follows as a third
  // argument only when a new package is demanded.
  rt::Variant manifest =
      _MAX_VERSION ? rt::Variant::FromRecord(std::make_shared<MAX_VERSION>(*_MAX_VERSION), rt::TypeOf<MAX_VERSION>())
                   : rt::Variant();
  std::vector<rt::Variant> args{rt::Variant(int(result)), manifest};
  if (result == CheckResult::NeedForceUpdate) args.emplace_back(RemainingInstallerSizeText());
  lua->CallGlobalEvent("Patcher", "PATCHER_CHECK_VERSION_RESULT", args);
}

void Patcher::OnDestroy() {
  // A newer patcher may have registered itself already; its registration must stay.
  if (ins_.get() == this) ins_.reset();
  // The workers hold these tables weakly. Dropping them before the join lets the workers notice
  // and stop early; the other way round the join could wait for the whole verification.
  _thread_tags.reset();
  JoinVerifyWorkers();
  co_check_current_max_version = {};
  co_checkdownload_task = {};
  downTask.reset();
  TerminateInstaller();
}

}  // namespace Patches

// ReportCheckResult wraps the manifest by this registration, and the quoted names are the ones
// scripts use, so renaming one breaks scripts that read it.
RT_TYPE(Patches::MAX_VERSION) {
  using M = Patches::MAX_VERSION;
  t.Field("Version", &M::Version);
  t.Field("MD5", &M::MD5);
  t.Field("FileSize", &M::FileSize);
  t.Field("Url", &M::Url);
  t.Field("RollBackUrl", &M::RollBackUrl);
  t.Field("FileVersionListMD5", &M::FileVersionListMD5);
  t.Method("IsLegal", &M::IsLegal);
}

RT_TYPE(Patches::Patcher, rt::ScriptBehaviour) {
  using P = Patches::Patcher;
  t.StaticProperty("ins", [] { return P::ins(); });
  t.StaticProperty(
      "LastErrorStr", +[] { return P::LastErrorStr; }, +[](std::string v) { P::LastErrorStr = std::move(v); });
  t.Field("_LuaHasResponseOK", &P::_LuaHasResponseOK).Ignore();
  // Goes through the getter and setter because the switch itself is private; GetVersion and the
  // version check read the new value on their next call.
  t.Property("useLebian", &P::useLebian, &P::setUseLebian);
  t.StaticProperty(
      "UpdateFromWebBase", +[] { return P::UpdateFromWebBase; }, +[](bool v) { P::UpdateFromWebBase = v; });
  t.StaticProperty(
      "VersionListCacheFileName", +[] { return P::VersionListCacheFileName(); });
  t.StaticProperty(
      "__BASE_VERSION__", +[] { return P::__BASE_VERSION__(); });
  t.StaticProperty(
      "PatchRootDir", +[] { return P::PatchRootDir(); });
  t.StaticProperty(
      "WriteablePath", +[] { return P::WriteablePath(); });
  t.Method("LuaResponseOK", &P::LuaResponseOK);
  t.Method("CheckVersion", &P::CheckVersion);
  t.Method("CheckFileVersionList", &P::CheckFileVersionList);
  t.Method("RepairClient", &P::RepairClient);
  t.Method("GetVersion", &P::GetVersion);
  t.Method("GetVersionWebPre", &P::GetVersionWebPre);
  t.Method("CheckSaveVersionInfo", &P::CheckSaveVersionInfo);
  t.Method("ToFileSizeString", &P::ToFileSizeString);
  t.Method("StartUpdate", &P::StartUpdate);
  t.Method("ForceCheckMD5", &P::ForceCheckMD5);
  t.Method("StartInstallerDownload", &P::StartInstallerDownload);
}
