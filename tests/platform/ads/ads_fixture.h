#pragma once
// The ad manager and its listener on one object kept across scenes, the scripted fake networks,
// a script host that records "AdShowFinish", and a record of the manager's seven events.
#include <string>
#include <vector>

#include "platform/ads/ad_mgr.h"
#include "platform/ads/ad_mgr_listener.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/script_event_log.h"
#include "tools/fake_ads/fake_ad_networks.h"

namespace adstest {

class AdsTest : public enginetest::EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Debug::SetDebugBuild(false);
    lua = scripttest::InstallScriptEventLog();
    rt::GameObject* holder = rt::GameObject::Create("AdHolder");
    rt::Object::KeepAcrossScenes(holder);
    mgr = holder->AddComponent<ADMgr>();
    listener = holder->AddComponent<ADMgrListener>();
    if (installFakes) fakeads::FakeAdNetworks::Install();
    Frames(1);  // the starts
    Record(mgr);
  }
  void TearDown() override {
    rt::Debug::SetDebugBuild(false);
    EngineTest::TearDown();
  }

  // "Show:401:ADVIDEO_SHOW" and so on, in order.
  void Record(ADMgr* m) {
    auto add = [this](ADEvent& e, const char* name) {
      e.Add([this, name](EADSDKType t, const std::string& msg) {
        events.push_back(fmt::format("{}:{}:{}", name, int32_t(t), msg));
      });
    };
    add(m->OnADLoadOk, "LoadOk");
    add(m->OnADLoadFail, "LoadFail");
    add(m->OnADShow, "Show");
    add(m->OnADClose, "Close");
    add(m->OnADComplete, "Complete");
    add(m->OnADClicked, "Clicked");
    add(m->OnADSkiped, "Skiped");
  }
  // The recorded events of one kind ("Show", "Complete", ...).
  std::vector<std::string> EventsOf(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(kind + ":", 0) == 0) out.push_back(e);
    return out;
  }
  int AdShowFinish() const { return int(scripttest::FiredStarting(lua, "ui|AdShowFinish").size()); }
  int Rewards() const { return int(listener->_requestQueue.size()); }
  void Configure(const ADMgr::Config& config) { mgr->InitSDK(config); }
  void Seconds(double s) { Frames(int(s * 60 + 0.5)); }

  using EngineTest::Frames;

  bool installFakes = true;
  LuaMgr* lua = nullptr;
  ADMgr* mgr = nullptr;
  ADMgrListener* listener = nullptr;
  std::vector<std::string> events;
};

}  // namespace adstest
