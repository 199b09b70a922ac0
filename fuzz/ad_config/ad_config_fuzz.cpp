// The scripts' ad configuration in its JSON form: a text that is no JSON object is refused; any
// object is accepted, and only adapter classes of the manager's list are made and registered,
// each in the priority order once per entry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "platform/ads/ad_mgr.h"
#include "platform/ads/ad_mgr_listener.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  rt::Engine::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rt::Statics::ResetAll();
  rt::GameObject* holder = rt::GameObject::Create("AdHolder");
  ADMgr* mgr = holder->AddComponent<ADMgr>();
  holder->AddComponent<ADMgrListener>();
  rt::Engine::Run(1, 1.0 / 60.0);
  ADMgr::Config parsed;
  const bool parses = ADMgr::ParseJsonConfig(text, parsed);
  mgr->InitSDK(text);
  Check(ADMgr::mHasInitSDK == parses);
  size_t known = 0;
  for (const auto& entry : parsed)
    if (ADMgr::IsAdapterClass(entry.first)) ++known;
  Check(mgr->mAllADType.size() == known);
  for (int32_t type : mgr->mAllADType) {
    auto it = ADMgr::mAdMgrDic.find(EADSDKType(type));
    Check(it != ADMgr::mAdMgrDic.end() && it->second.adapter() != nullptr);
    Check(ADMgr::IsAdapterClass(it->second.component->name()));
  }
  Check(ADMgr::IsConfigAD() == !mgr->mAllADType.empty());
  // A second configuration changes nothing.
  const size_t before = mgr->mAllADType.size();
  mgr->InitSDK(text);
  Check(mgr->mAllADType.size() == before);
  rt::Engine::Run(1, 1.0 / 60.0);
  return 0;
}
