#include "app/patcher/patcher.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <filesystem>

#include "account/bridge/gateway_server.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_cache_mgr.h"
#include "foundation/storage/local_storage.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "ui/lua/lua_mgr.h"

namespace fs = std::filesystem;

RT_STATIC_RESET(Patcher, { Patches::Patcher::LastErrorStr.clear(); });

namespace Patches {
namespace {

constexpr const char* kClientVersionKey = "__client_version__";

// A piece as the platform's integer parse reads it: blanks around it and one sign allowed.
bool ParseInt32(std::string_view piece, int32_t& out) {
  while (!piece.empty() && (std::isspace(static_cast<unsigned char>(piece.front())))) piece.remove_prefix(1);
  while (!piece.empty() && (std::isspace(static_cast<unsigned char>(piece.back())))) piece.remove_suffix(1);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return false;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
  return ec == std::errc() && end == piece.data() + piece.size();
}

}  // namespace

bool Version::Parse(std::string_view text, std::string* error) {
  int32_t* numbers[3] = {&MainVersion, &SubVersion, &PatchVersion};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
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
  version = std::string(text);
  return true;
}

std::string Version::GetString() const { return fmt::format("{}.{}.{}", MainVersion, SubVersion, PatchVersion); }

std::string Patcher::__BASE_VERSION__() { return DevConfig::_VERSION_(); }
std::string Patcher::WriteablePath() { return rt::Application::persistentDataPath() + "/"; }
std::string Patcher::PatchRootDir() { return rt::Application::persistentDataPath() + "/Patch3"; }
std::string Patcher::VersionListCacheFileName() {
  return rt::Application::persistentDataPath() + "/VersionListCache.json";
}
std::string Patcher::EnginePath() { return rt::Application::persistentDataPath() + "/Patch3/AssetBundles/engine"; }

void Patcher::DeletePatchFolder() {
  std::error_code ec;
  fs::remove_all(PatchRootDir(), ec);
}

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

std::optional<Version> Patcher::GetBaseVersion() {
  if (base_version) return base_version;
  Version v;
  if (!v.Parse(__BASE_VERSION__())) return std::nullopt;
  base_version = v;
  return base_version;
}

std::optional<Version> Patcher::GetCurrentVersion() {
  Version v;
  if (!v.Parse(GetVersion())) return std::nullopt;
  return v;
}

std::string Patcher::LocalVersionText() { return IsNewerFirm ? __BASE_VERSION__() : GetVersion(); }

void Patcher::Awake() {
  ins_ = this;
  time = rt::Time::time();
  CheckVersionFolder();
}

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
    DevConfig::SetWillRebotClient(true);
    RepairClient(false);
    rt::Debug::LogError("Fatal error in Patcher2 reset client to factory with parse");
  }
}

void Patcher::LuaResponseOK() {
  rt::Debug::Log("LuaResponseOK .................");
  _LuaHasResponseOK = true;
}

void Patcher::RepairClient(bool slice) {
  const std::string base = __BASE_VERSION__();
  if (base != GetVersion()) {
    rt::PlayerPrefs::SetString(kClientVersionKey, base);
    rt::PlayerPrefs::Save();
  }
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
      DeletePatchFolder();
      rt::Application::Quit(1, "quit: the client was repaired and has no scripts to go on with");
    }
  }
  DeletePatchFolder();
}

void Patcher::CheckSaveVersionInfo() {
  if (StaticData::ClientVersionHotUpdateStatus == CheckResult::NeedForceUpdate) return;
  rt::PlayerPrefs::SetString(kClientVersionKey, max_version.empty() ? __BASE_VERSION__() : max_version);
  rt::PlayerPrefs::Save();
}

std::string Patcher::ToFileSizeString(int size) {
  if (size <= 0) return "0MB";
  return fmt::format("{:.2f}MB", double(size) / 1024.0 / 1024.0);
}

void Patcher::MakeLastError(PatcherErrorCode code, const std::string& text) {
  LastErrorStr = code == PatcherErrorCode::DL_NET_ERROR ? std::string() : text;
}

void Patcher::Update() { Watchdog(); }

void Patcher::Watchdog() {
  if (_LuaHasResponseOK || watchdogFired_) return;
  if (rt::Time::time() - time <= DevConfig::MAX_LUA_RESPONSE_TIMEOUT_LIMIT) return;
  watchdogFired_ = true;
  rt::Debug::LogError("LuaResponse Timeout Force End Game Process and Auto RepairClient");
  RepairClient(true);
  // The game thread stops for a second before the quit. A manual clock never moves while the
  // game thread waits on it, so there is nothing to wait for then.
  if (!rt::Time::clock().IsManual()) rt::Time::clock().SleepFor(1.0);
  rt::Application::Quit(1, "quit by the start watchdog: the scripts never confirmed their start");
}

void Patcher::CheckVersion(bool) {
  if (check_version_info) return;
  // A check that ended at once has already cleared the handle: it is not kept.
  rt::Coroutine started = StartRoutine(CheckVersionRoutine());
  if (started.running()) check_version_info = started;
}

rt::Routine Patcher::CheckVersionRoutine() {
  CheckResult result = CheckResult::DoNot;
  if (mUseLb) {
    // The outside update service has the versions in hand: nothing is to be done here.
    co_await rt::WaitForSecondsRealtime(0.5f);
  } else {
    // The manifest check of the patcher's own updating comes with its download road.
    rt::Debug::LogWarning("Patcher: the version manifest is not checked in this build");
    result = CheckResult::Unknown;
  }
  StaticData::ClientVersionHotUpdateStatus = result;
  if (GatewayServer* gateway = GatewayServer::ins()) gateway->OnCheckVersionResult(result);
  if (LuaMgr* lua = LuaMgr::ins())
    lua->CallGlobalEvent("Patcher", "PATCHER_CHECK_VERSION_RESULT",
                         std::vector<rt::Variant>{rt::Variant(int(result)),
                                                  _MAX_VERSION ? rt::Variant(_MAX_VERSION->Version) : rt::Variant()});
  check_version_info = {};
}

void Patcher::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
  co_check_current_max_version = {};
  co_checkdownload_task = {};
}

}  // namespace Patches

RT_TYPE(Patches::Patcher, rt::ScriptBehaviour) {
  using P = Patches::Patcher;
  t.StaticProperty("ins", [] { return P::ins(); });
  t.StaticProperty("LastErrorStr", +[] { return P::LastErrorStr; }, +[](std::string v) { P::LastErrorStr = std::move(v); });
  t.Field("_LuaHasResponseOK", &P::_LuaHasResponseOK).Ignore();
  t.Property("useLebian", &P::useLebian, &P::setUseLebian);
  t.StaticProperty("VersionListCacheFileName", +[] { return P::VersionListCacheFileName(); });
  t.StaticProperty("__BASE_VERSION__", +[] { return P::__BASE_VERSION__(); });
  t.StaticProperty("PatchRootDir", +[] { return P::PatchRootDir(); });
  t.StaticProperty("WriteablePath", +[] { return P::WriteablePath(); });
  t.Method("LuaResponseOK", &P::LuaResponseOK);
  t.Method("CheckVersion", &P::CheckVersion);
  t.Method("RepairClient", &P::RepairClient);
  t.Method("GetVersion", &P::GetVersion);
  t.Method("GetVersionWebPre", &P::GetVersionWebPre);
  t.Method("CheckSaveVersionInfo", &P::CheckSaveVersionInfo);
  t.Method("ToFileSizeString", &P::ToFileSizeString);
}
