/*
 * Works out the configuration values that depend on the build or the device, and registers the
 * configuration with the type registry. Server platform, download channel and version come from
 * built-in text assets on first use and are then kept in static fields of DevConfig, so later
 * calls skip the asset. ApplyDeviceTier turns the memory size into usage types and a quality
 * level. ResetDefaults puts the listed fields back, which also empties those caches.
 */
#include "foundation/config/dev_config.h"

#include <fmt/format.h>

#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

#include <charconv>
#include <optional>
#include "runtime/math/random.h"
#include "runtime/render/screen.h"

namespace {
const char* TierName(MemoryUseageType t) {
  switch (t) {
    case MemoryUseageType::Tie:
      return "Tie";
    case MemoryUseageType::Normal:
      return "Normal";
    case MemoryUseageType::CacheMore:
      return "CacheMore";
  }
  return "Normal";
}
// The whole text of a built-in text asset, which is unloaded again; nothing when it is missing.
std::optional<std::string> ReadBuiltinText(const char* name) {
  auto* asset = rt::Resources::Load<rt::TextAsset>(name);
  if (!asset) return std::nullopt;
  // Copied before the unload, so the result no longer depends on the asset.
  std::string text(asset->text());
  rt::Resources::UnloadAsset(asset);
  return text;
}

// A decimal integer with white space around it allowed; anything else is 0.
int ParseIntOrZero(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return 0;
  std::string_view t(text.data() + b, e - b + 1);
  // from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The trimmed text must be used up to its end: " 12\n" gives 12, while "12a" stops early and a
  // number too large for int reports an error, so both give 0.
  return r.ec == std::errc() && r.ptr == t.data() + t.size() ? v : 0;
}

}  // namespace

// The divisors are written out here, so changing DESIGNED_XF or DESIGNED_YF does not change the
// scales. A 1920 x 1080 display gives about 1.69 and 1.6875.
float Config::SCREEN_SCALE_X = float(rt::Screen::width()) / 1136.0f;
float Config::SCREEN_SCALE_Y = float(rt::Screen::height()) / 640.0f;

namespace {

// GateWayWWW_IP is not in DEV_CONFIG_FIELDS, so it is restored by hand with the same text as its
// initialiser in the header.
RT_STATIC_RESET(DevConfig, {
  DevConfig::ResetDefaults();
  NetConfig::GateWayWWW_IP = "https://gateway.brawler.example";
});
}  // namespace

void DevConfig::ResetDefaults() {
#define DEV_CONFIG_RESET(type, name, def) name = def;
  DEV_CONFIG_FIELDS(DEV_CONFIG_RESET)
#undef DEV_CONFIG_RESET
}

int DevConfig::GetTeamId() { return rt::Random::Range(2, 12); }

float DevConfig::ParkourMaxRoundTime() {
  float overTime = 0;
  int roundNum = 0;
  // The rules fill both values at once; the one not asked for is dropped. Without rules, or when
  // they return false, the configured field answers.
  if (parkourRules && parkourRules(overTime, roundNum)) return overTime;
  return _ParkourMaxRoundTime;
}

int DevConfig::ParkourRoundNum() {
  float overTime = 0;
  int roundNum = 0;
  if (parkourRules && parkourRules(overTime, roundNum)) return roundNum;
  return _ParkourRoundNum;
}

::ServerPlatform DevConfig::_ServerPlatform() {
  // Here 0 means "not read yet", which works because the enumerators start at 1. A missing asset
  // leaves the cache alone, so the next call looks for it again.
  if (_server_Platform > 0) return ::ServerPlatform(_server_Platform);
  auto text = ReadBuiltinText("__SERVER_TYPE__");
  if (!text) return ::ServerPlatform::ServerDev;
  _server_Platform = ParseIntOrZero(*text);
  // A stored 0 comes back as 0, and the asset is read again next time.
  return _server_Platform >= 0 ? ::ServerPlatform(_server_Platform) : ::ServerPlatform::ServerDev;
}

bool DevConfig::DebugCheckTestCase1() {
  auto p = _ServerPlatform();
  return p == ::ServerPlatform::ServerDev || p == ::ServerPlatform::ServerQA || p == ::ServerPlatform::ServerTencentDev;
}

DownloadSources DevConfig::_DownloadSources() {
  // The unread mark is -1, because 0 is a real channel. Text that is no number is therefore cached
  // as 0, _Origned.
  if (__download_sources >= 0) return DownloadSources(__download_sources);
  auto text = ReadBuiltinText("__DOWNLOAD_SOURCES__");
  if (!text) return DownloadSources::_Origned;
  __download_sources = ParseIntOrZero(*text);
  return DownloadSources(__download_sources);
}

std::string DevConfig::_VERSION_() {
  if (__version__.has) return __version__.value;
  auto text = ReadBuiltinText("__VERSION__");
  if (!text) return "";
  // The flag is set even for an empty text, so an empty version is also read just once.
  __version__ = {true, *text};
  return *text;
}

std::string DevConfig::FSFirmVersionList() { return ReadBuiltinText("FSFirmVersionList").value_or(""); }

int DevConfig::LocalLanguage() {
  auto l = rt::Application::systemLanguage();
  return l == rt::SystemLanguage::Chinese || l == rt::SystemLanguage::ChineseSimplified ||
                 l == rt::SystemLanguage::ChineseTraditional
             ? 0
             : 1;
}

void DevConfig::ApplyDeviceTier(int mb) {
  // 2049 MB gives tier 0, 2050 to 2999 give 1, and 3000 or more gives 2. A size of 0 or less fails
  // the first test and lands in tier 1.
  int tier = mb > 0 && mb < 2050 ? 0 : (mb < 3000 ? 1 : 2);
  MemoryUseageType = ::MemoryUseageType(tier);
  CpuUseageType = ::CpuUseageType(tier);
  rt::QualitySettings::SetQualityLevel(tier);
  rt::Debug::Log(fmt::format("Client Performance level= {} {}", TierName(MemoryUseageType), tier));
}

#include "runtime/engine/type_registry.h"

// The configuration as the scripts and the inspector see it: every writable field by its name.
RT_TYPE(MemoryUseageType) { RT_ENUM_VALUES(t, MemoryUseageType, Tie, Normal, CacheMore); }
RT_TYPE(CpuUseageType) { RT_ENUM_VALUES(t, CpuUseageType, Tie, Normal, Full); }
RT_TYPE(dev_config_detail::NullableString) {
  t.Field("has", &dev_config_detail::NullableString::has);
  t.Field("value", &dev_config_detail::NullableString::value);
}
RT_TYPE(DevConfig) {
// A new entry in the field list is registered here by itself, under its C++ name; renaming a field
// therefore changes the name the scripts must use.
#define DEV_CONFIG_REFLECT(type, name, def) t.StaticField(#name, &DevConfig::name);
  DEV_CONFIG_FIELDS(DEV_CONFIG_REFLECT)
#undef DEV_CONFIG_REFLECT
  // The scripts know the version reader by its original name.
  t.Method("__VERSION__", &DevConfig::_VERSION_);
  t.Method("FSFirmVersionList", &DevConfig::FSFirmVersionList);
  t.Method("_ServerPlatformLua", &DevConfig::_ServerPlatformLua);
  t.Method("_DownloadSourcesLua", &DevConfig::_DownloadSourcesLua);
  t.Method("DebugCheckTestCase1", &DevConfig::DebugCheckTestCase1);
  t.Method("LocalLanguage", &DevConfig::LocalLanguage);
  t.Method("GetTeamId", &DevConfig::GetTeamId);
  t.Method("MemoryOrCpuUseageTypeIsTie", &DevConfig::MemoryOrCpuUseageTypeIsTie);
}
RT_TYPE(NetConfig) { t.StaticField("GateWayWWW_IP", &NetConfig::GateWayWWW_IP); }
