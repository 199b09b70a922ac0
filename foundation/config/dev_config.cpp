#include "foundation/config/dev_config.h"

#include <fmt/format.h>

#include "game/core/game_sharing_data.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/math/random.h"

namespace {
const char* TierName(MemoryUseageType t) {
  switch (t) {
    case MemoryUseageType::Tie: return "Tie";
    case MemoryUseageType::Normal: return "Normal";
    case MemoryUseageType::CacheMore: return "CacheMore";
  }
  return "Normal";
}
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
  if (GameSharingData::HasInstance())
    if (auto& p = GameSharingData::ins()->_GamingParkourSettings) return float(p->OverTime);
  return _ParkourMaxRoundTime;
}

int DevConfig::ParkourRoundNum() {
  if (GameSharingData::HasInstance())
    if (auto& p = GameSharingData::ins()->_GamingParkourSettings) return p->RoundNum;
  return _ParkourRoundNum;
}

int DevConfig::LocalLanguage() {
  auto l = rt::Application::systemLanguage();
  return l == rt::SystemLanguage::Chinese || l == rt::SystemLanguage::ChineseSimplified ||
                 l == rt::SystemLanguage::ChineseTraditional
             ? 0
             : 1;
}

void DevConfig::ApplyDeviceTier(int mb) {
  int tier = mb > 0 && mb < 2050 ? 0 : (mb < 3000 ? 1 : 2);
  MemoryUseageType = ::MemoryUseageType(tier);
  CpuUseageType = ::CpuUseageType(tier);
  rt::QualitySettings::SetQualityLevel(tier);
  rt::Debug::Log(fmt::format("Client Performance level= {} {}", TierName(MemoryUseageType), tier));
}
