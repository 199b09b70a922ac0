/*
 * Creates ad adapters from a configuration, keeps them by SDK type, and loads and shows their ads
 * in priority order. Start must run before InitSDK, which then creates, configures and registers
 * an adapter for each accepted entry. A show request starts a routine that asks for loads, checks
 * once a second for a ready ad of the wanted style, and then walks the priority list. Two shared
 * containers carry this: mAdMgrDic finds the adapter of a type, mAllADType fixes the order of
 * trying. Completed ads and failed loads lead back to loading.
 */
#include "platform/ads/ad_mgr.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/ads/ad_mgr_listener.h"
#include "platform/ads/ad_union_adapters.h"
#include "platform/ads/csj_ad_adapters.h"
#include "platform/ads/gdt_ad_adapters.h"
#include "platform/ads/lg_ad_adapters.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/engine/variant.h"
#include "ui/lua/lua_mgr.h"

// Both are static and outlive a manager instance. They are reset together, because a set flag with
// an empty map would refuse every new configuration while no adapter is registered.
RT_STATIC_RESET(ADMgr, {
  ADMgr::mAdMgrDic.clear();
  ADMgr::mHasInitSDK = false;
});

RT_TYPE(ADMgr, rt::ScriptBehaviour) {
  t.Method("ADShowBanner", &ADMgr::ADShowBanner);
  t.Method("ADShowFullScreen", &ADMgr::ADShowFullScreen);
  t.Method("ADShowReward", &ADMgr::ADShowReward);
  t.Method("ADShowInterstitial", &ADMgr::ADShowInterstitial);
  t.Method("IsConfigAD", &ADMgr::IsConfigAD);
}

// Tokens count up from 1 and are not reused when a handler is removed, so a stale token cannot
// remove somebody else's handler.
int ADEvent::Add(Callback cb) {
  list_.emplace_back(next_, std::move(cb));
  return next_++;
}

void ADEvent::Remove(int token) {
  std::erase_if(list_, [token](const auto& e) { return e.first == token; });
}

void ADEvent::Invoke(EADSDKType type, const std::string& msg) const {
  // A copy: a handler may add or remove handlers.
  const auto callbacks = list_;
  // A handler removed by an earlier one still runs in this round, and one added now first runs at
  // the next Invoke.
  for (const auto& [token, cb] : callbacks)
    if (cb) cb(type, msg);
}

namespace {

// The adapter registry: the only class names a configuration may create.
const std::set<std::string, std::less<>>& AdapterClasses() {
  static const std::set<std::string, std::less<>> names = {"CSJBannerADMgr",
                                                           "CSJNativeADMgr",
                                                           "CSJRewardADMgr",
                                                           "CSJFullscreenADMgr",
                                                           "GDTBannerADMgr",
                                                           "GDTInterADMgr",
                                                           "GDTRewardADMgr",
                                                           "ADUnionBannerADMgr",
                                                           "ADUnionInterstitialADMgr",
                                                           "ADUnionVideoADMgr",
                                                           "HuaweiBannerADMgr",
                                                           "HuaweiInterADMgr",
                                                           "HuaweiRewardADMgr",
                                                           "OPPOBannerADMgr",
                                                           "OPPOInterADMgr",
                                                           "OPPORewardADMgr",
                                                           "VivoBannerADMgr",
                                                           "VivoInterADMgr",
                                                           "VivoRewardADMgr",
                                                           "XiaomiBannerADMgr",
                                                           "XiaomiInterADMgr",
                                                           "XiaomiRewardADMgr",
                                                           "MetaAdBannerADMgr",
                                                           "MetaAdFullscreenMgr",
                                                           "MetaAdInterstitialADMgr",
                                                           "MetaAdVideoADMgr",
                                                           "MPGCMRewardADMgr",
                                                           "LGFullscreenADMgr",
                                                           "LGRewardADMgr",
                                                           "DYBanner",
                                                           "DYInterstitial",
                                                           "DYReward"};
  return names;
}

// Picks the SDK types whose completion also fires the Lua event in TriggerADComplete; for the rest
// only the loading and the OnADComplete handlers follow.
bool CompletionRaisesAdShowFinish(EADSDKType type) {
  switch (type) {
    case EADSDKType::CSJReward:
    case EADSDKType::CSJFullscreen:
    case EADSDKType::DYReward:
    case EADSDKType::MetaAdVideo:
    case EADSDKType::MetaAdFull:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ADMgr::IsAdapterClass(const std::string& className) { return AdapterClasses().count(className) > 0; }

bool ADMgr::IsConfigSetter(const std::string& setterName) {
  return setterName == "SetAPPKEY" || setterName == "SetPOSID";
}

void ADMgr::Start() {
  mAllADType.clear();
  mAdMgrDic.clear();
  // Reloads just the network that raised the event. Capturing this is sound because the events are
  // members of the manager, so the handlers go when it does.
  auto reload = [this](EADSDKType type, const std::string&) { LoadAD(type, DEFAULT_USER); };
  OnADComplete.Add(reload);
  OnADLoadFail.Add(reload);
  OnADShow.Add([](EADSDKType, const std::string&) {});
  started_ = true;
}

// ---- configuration ----

void ADMgr::InitSDK(const Config& jsonConfig) {
  if (mHasInitSDK) {
    rt::Debug::Log("ADMgr: ads are configured already; a second configuration is ignored");
    return;
  }
  if (!started_) {
    // The registry is made at the start: a configuration before it would be emptied there.
    rt::Debug::LogWarning("ADMgr: a configuration before the manager's start is not accepted");
    return;
  }
  // An empty list returns before the flag is set, so a later configuration can still be taken.
  if (jsonConfig.empty()) return;
  for (const auto& [className, setters] : jsonConfig) {
    rt::Debug::Log("key:" + className);
    ApplyEntry(className, setters);
  }
  // Set even when every entry was skipped. Until then ADLoad does nothing and HasCached answers
  // false.
  mHasInitSDK = true;
}

void ADMgr::InitSDK(const std::string& jsonConfig) {
  if (mHasInitSDK) {
    rt::Debug::Log("ADMgr: ads are configured already; a second configuration is ignored");
    return;
  }
  if (!started_) {
    rt::Debug::LogWarning("ADMgr: a configuration before the manager's start is not accepted");
    return;
  }
  Config config;
  // Text that is empty or no JSON object leaves the flag unset, so another configuration may
  // follow.
  if (!ParseJsonConfig(jsonConfig, config)) return;
  // An empty JSON object is accepted with nothing registered.
  for (const auto& [className, setters] : config) ApplyEntry(className, setters);
  mHasInitSDK = true;
}

// Flattens the object into ordered pairs: {"LGRewardADMgr":{"SetPOSID":123}} becomes one entry
// LGRewardADMgr with the pair SetPOSID and "123". Entries or settings of the wrong kind are logged
// and left out without failing the whole text.
bool ADMgr::ParseJsonConfig(const std::string& text, Config& out) {
  out.clear();
  if (text.empty()) return false;
  // The ordered form keeps the keys as the text lists them, and that sequence becomes the priority
  // order. With exceptions turned off, malformed text comes back as a discarded value, tested
  // below.
  const auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    rt::Debug::LogError("ADMgr: the ad configuration is no JSON object");
    return false;
  }
  for (const auto& [className, setters] : doc.items()) {
    if (!setters.is_object()) {
      rt::Debug::LogError(
          fmt::format("ADMgr: skipped the configuration entry \"{}\": its value is no object", className));
      continue;
    }
    // The reference holds only until the next emplace_back on out, which comes no sooner than the
    // next turn of the loop.
    auto& entry = out.emplace_back(className, std::vector<std::pair<std::string, std::string>>{});
    for (const auto& [setter, value] : setters.items()) {
      if (value.is_string()) {
        entry.second.emplace_back(setter, value.get<std::string>());
      } else if (value.is_number_integer()) {
        // Ids written as JSON numbers are taken as their decimal text.
        entry.second.emplace_back(setter, value.dump());
      } else {
        rt::Debug::LogError(
            fmt::format("ADMgr: skipped the setting \"{}\" of \"{}\": its value is no text", setter, className));
      }
    }
  }
  return true;
}

IADManager* ADMgr::CreateADMgrByClass(const std::string& className) {
  if (!IsAdapterClass(className)) return nullptr;
  rt::GameObject* go = rt::GameObject::Create(className);
  rt::Component* c = rt::TypeRegistry::AddComponent(go, className);
  if (!c) {
    // Without its component the new scene object has no use, so it is removed again at once.
    rt::Object::DestroyImmediate(go);
    return nullptr;
  }
  return dynamic_cast<IADManager*>(c);
}

// Takes one entry from class name to registered adapter. An unknown class or a failed creation
// drops the entry, while a refused or failed setting is only logged: the remaining settings are
// still applied and the adapter is still started.
void ADMgr::ApplyEntry(const std::string& className, const std::vector<std::pair<std::string, std::string>>& setters) {
  if (!IsAdapterClass(className)) {
    rt::Debug::LogError(
        fmt::format("ADMgr: skipped the configuration entry \"{}\": no ad adapter has that name", className));
    return;
  }
  IADManager* adapter = CreateADMgrByClass(className);
  if (!adapter) {
    rt::Debug::LogError(
        fmt::format("ADMgr: skipped the configuration entry \"{}\": the adapter could not be made", className));
    return;
  }
  // The call by name and the reference kept in the registry need the component side of the object,
  // not its IADManager side.
  auto* component = dynamic_cast<rt::Component*>(adapter);
  for (const auto& [setter, value] : setters) {
    // The setter name comes from the configuration and is invoked by name, so without this test an
    // entry could call other registered methods of the adapter.
    if (!IsConfigSetter(setter)) {
      rt::Debug::LogError(fmt::format("ADMgr: skipped the setting \"{}\" of \"{}\": not a setter of the configuration",
                                      setter, className));
      continue;
    }
    const rt::Variant arg(value);
    std::string error;
    if (!rt::TypeRegistry::Invoke(rt::Variant::FromObject(component), setter, std::span<const rt::Variant>(&arg, 1),
                                  nullptr, &error))
      rt::Debug::LogError(fmt::format("ADMgr: the setting \"{}\" of \"{}\" failed: {}", setter, className, error));
  }
  // Runs after the setters, so that the adapter starts with its configured values in place.
  adapter->InitSDK();
  Register(adapter, component, true);
}

// A second adapter of the same type replaces the first in the map. With appendToOrder false the
// type is left out of the priority walks unless ParseConfig has listed it.
void ADMgr::Register(IADManager* adapter, rt::Object* component, bool appendToOrder) {
  const EADSDKType type = adapter->SDKType();
  mAdMgrDic[type] = ADMgrInfo{adapter, rt::Ref<rt::Object>(component)};
  if (appendToOrder) mAllADType.push_back(int32_t(type));
}

bool ADMgr::IsConfigAD() {
  // Entries whose component has been destroyed do not count, so a filled map can still give false.
  return std::any_of(mAdMgrDic.begin(), mAdMgrDic.end(), [](const auto& e) { return e.second.adapter() != nullptr; });
}

// Appends the integers of a comma-separated list to the priority order without clearing what is
// there. "3, x,7" adds 3 and 7 and logs x; the result is true for any text that is not empty.
bool ADMgr::ParseConfig(const std::string& config) {
  if (config.empty()) return false;
  size_t start = 0;
  // The bound is inclusive, so a trailing comma gives one last empty part: for "3," the second
  // turn starts at 2, equal to the size, and logs the empty part.
  while (start <= config.size()) {
    size_t comma = config.find(',', start);
    if (comma == std::string::npos) comma = config.size();
    std::string_view part(config.data() + start, comma - start);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The number must fill the whole part: "12a" stops early and is refused, as is a value outside
    // the int32 range.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size())
      rt::Debug::LogError(fmt::format("ADMgr: skipped the priority \"{}\": no integer", part));
    else
      mAllADType.push_back(value);
    start = comma + 1;
  }
  return true;
}

// Starts and registers the single instance of one adapter class. It leaves mHasInitSDK alone, so
// ADLoad and HasCached still depend on InitSDK having run.
void ADMgr::InitSDKByType(EADSDKType sdkType) {
  // Generic because each Instance call gives a different class; the same pointer then serves as
  // interface and as component.
  auto take = [this](auto* adapter) {
    adapter->InitSDK();
    Register(adapter, adapter, false);
  };
  switch (sdkType) {
    case EADSDKType::LGReward:
      take(LGRewardADMgr::Instance());
      break;
    case EADSDKType::LGFullscreen:
      take(LGFullscreenADMgr::Instance());
      break;
    case EADSDKType::CSJReward:
      take(CSJRewardADMgr::Instance());
      break;
    case EADSDKType::CSJFullscreen:
      take(CSJFullscreenADMgr::Instance());
      break;
    case EADSDKType::CSJBanner:
      take(CSJBannerADMgr::Instance());
      break;
    case EADSDKType::ADUnionInterstitial:
      take(ADUnionInterstitialADMgr::Instance());
      break;
    case EADSDKType::ADUnionVideo:
      take(ADUnionVideoADMgr::Instance());
      break;
    case EADSDKType::ADUnionBanner:
      take(ADUnionBannerADMgr::Instance());
      break;
    case EADSDKType::GDTReward:
      take(GDTRewardADMgr::Instance());
      break;
    case EADSDKType::GDTInter:
      take(GDTInterADMgr::Instance());
      break;
    case EADSDKType::GDTBanner:
      take(GDTBannerADMgr::Instance());
      break;
    default:
      rt::Debug::Log("other ad sdk");
      break;
  }
}

// ---- queries ----

bool ADMgr::HasCahced(EADSDKType sdkType, EADStyle style) {
  auto it = mAdMgrDic.find(sdkType);
  if (it == mAdMgrDic.end()) return false;
  IADManager* adapter = it->second.adapter();
  if (!adapter) return false;
  // None as the style asks for an ad of any style; another value must match the adapter's own.
  if (style != EADStyle::None && adapter->ADStyle() != style) return false;
  return adapter->HasCached();
}

bool ADMgr::HasCached(int32_t adStyle) { return mHasInitSDK && HasCachedByStyle(EADStyle(adStyle)); }

bool ADMgr::HasCachedByStyle(EADStyle style) {
  // The walk uses a copy, so a change to mAllADType during an adapter call cannot invalidate the
  // loop.
  const std::vector<int32_t> order = mAllADType;
  for (int32_t type : order)
    if (HasCahced(EADSDKType(type), style)) return true;
  return false;
}

// The style must match exactly here; None is no wildcard as it is in HasCahced. The result points
// into mAdMgrDic and is valid only while that entry stays there. It says nothing about an ad being
// ready.
const ADMgrInfo* ADMgr::TryGetOneAD(EADSDKType sdkType, EADStyle style) {
  auto it = mAdMgrDic.find(sdkType);
  if (it == mAdMgrDic.end() || !it->second.adapter()) return nullptr;
  return it->second._adMgr->ADStyle() == style ? &it->second : nullptr;
}

EADStyle ADMgr::GetADStyle(EADSDKType sdkType) {
  auto it = mAdMgrDic.find(sdkType);
  // A missing adapter is reported as RewardVideo, so this result alone does not show that a reward
  // adapter exists.
  if (it == mAdMgrDic.end() || !it->second.adapter()) return EADStyle::RewardVideo;
  return it->second._adMgr->ADStyle();
}

bool ADMgr::ShowADByADType(EADSDKType sdkType) {
  auto it = mAdMgrDic.find(sdkType);
  // False covers both a missing adapter and one whose ADShow refused.
  if (it == mAdMgrDic.end() || !it->second.adapter()) return false;
  return it->second._adMgr->ADShow();
}

void ADMgr::ADForceClose(EADSDKType sdkType) {
  auto it = mAdMgrDic.find(sdkType);
  if (it != mAdMgrDic.end() && it->second.adapter()) it->second._adMgr->ADClose();
}

// ---- loading ----

void ADMgr::LoadAD(EADSDKType sdkType, const std::string& userId) {
  // Asks for a load even if an ad is ready already; callers that want to avoid this test HasCahced
  // first. A type without a live adapter is passed over silently.
  auto it = mAdMgrDic.find(sdkType);
  if (it != mAdMgrDic.end() && it->second.adapter()) it->second._adMgr->ADLoad(userId);
}

void ADMgr::LoadOne(EADSDKType type) {
  rt::Debug::LogError(std::to_string(int32_t(type)));
  if (type != EADSDKType::None && !HasCahced(type, EADStyle::None)) LoadAD(type, DEFAULT_USER);
}

void ADMgr::ADLoad(int32_t sdkType) {
  if (!mHasInitSDK) return;
  if (sdkType != -1) {
    // A single type takes the same cache test as the full walk below, but need not be in the
    // priority order.
    LoadOne(EADSDKType(sdkType));
    return;
  }
  const std::vector<int32_t> order = mAllADType;
  for (int32_t type : order)
    if (!HasCahced(EADSDKType(type), EADStyle::None)) LoadAD(EADSDKType(type), DEFAULT_USER);
}

// ---- showing ----

void ADMgr::ADShowBanner() { StartShow(EADStyle::Banner); }
void ADMgr::ADShowFullScreen() { StartShow(EADStyle::FullScreenVideo); }
void ADMgr::ADShowReward() { StartShow(EADStyle::RewardVideo); }
void ADMgr::ADShowInterstitial() { StartShow(EADStyle::Interstitial); }

void ADMgr::ADShow(int32_t type) {
  switch (type) {
    case 1:
      ADShowBanner();
      break;
    case 2:
      ADShowFullScreen();
      break;
    case 3:
      ADShowReward();
      break;
    case 4:
      ADShowInterstitial();
      break;
    default:
      break;
  }
}

void ADMgr::StartShow(EADStyle style) {
  // The latest request wins: an earlier routine still waiting for its ad would otherwise show a
  // second one later.
  StopAllRoutines();
  StartRoutine(ShowRoutine(style));
}

// Waits for a ready ad and then shows it. The first check comes after one second even if an ad is
// ready now, and when all checks fail the routine ends without a report to the caller.
rt::Routine ADMgr::ShowRoutine(EADStyle style) {
  // One check a second: about 10 seconds of waiting for a full-screen video, about 5 for the other
  // styles.
  const int checks = style == EADStyle::FullScreenVideo ? 10 : 5;
  int retryTimes = 0;
  bool readyToShow = false;
  ADLoad(-1);
  while (!readyToShow && retryTimes < checks) {
    co_await rt::WaitForSeconds(1.0f);
    ++retryTimes;
    if (HasCached(int32_t(style))) {
      readyToShow = true;
      // Reached at most once per routine; if no adapter manages to show its ad, the polling does
      // not resume.
      ADShowBase(style);
    }
  }
}

void ADMgr::ADShowBase(EADStyle style) {
  if (!mHasInitSDK) return;
  ADMgrListener* listener = ADMgrListener::Instance();
  if (!listener) return;
  // Registered before the walk, because a successful walk clears the listener; in the other order
  // the callback would remain after an ad was shown. The reference lets the callback do nothing
  // once the manager is destroyed.
  listener->Register([self = rt::Ref<ADMgr>(this), style] {
    if (ADMgr* m = self.get()) m->ShowWalk(style);
  });
  ShowWalk(style);
}

// Tries the adapters of one style in turn. If the first type has another style, the second has no
// ready ad and the third has one, the first is skipped, a load is requested for the second, and
// the third is shown and ends the walk.
bool ADMgr::ShowWalk(EADStyle style) {
  const std::vector<int32_t> order = mAllADType;
  for (int32_t t : order) {
    const EADSDKType type = EADSDKType(t);
    if (!TryGetOneAD(type, style)) continue;
    if (HasCahced(type, style)) {
      // An adapter that refuses to show does not end the walk; the next type gets its turn.
      if (ShowADByADType(type)) {
        // Cleared only after a show succeeded, so a walk that showed nothing leaves the callback
        // registered.
        if (ADMgrListener* l = ADMgrListener::Instance()) l->Clear();
        return true;
      }
    } else {
      LoadOne(type);
    }
  }
  return false;
}

// The order is fixed: the Lua event first, then loads for the networks without a ready ad, and the
// OnADComplete handlers last, among them the reload added in Start.
void ADMgr::TriggerADComplete(EADSDKType type, const std::string& msg) {
  if (CompletionRaisesAdShowFinish(type)) LuaMgr::TryFireLua("ui", "AdShowFinish", {});
  ADLoad(-1);
  OnADComplete.Invoke(type, msg);
}
