/*
 * Plays a fixed ad session on the real start-up object and turns the outcome into an exit code.
 * RunAdsRoad checks the options and hands them to RunAdsDemo, which builds the object, wraps the
 * scripts' event function with a counter and subscribes printing handlers. It then asks for a
 * rewarded video and a banner, ticking the engine by hand for 6 s after each request. The run
 * succeeds when exactly one "AdShowFinish" was counted and a GDTBanner was shown.
 */
#include "apps/client/ads_road.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "apps/client/start_up.h"
#include "platform/ads/ad_mgr.h"
#include "platform/ads/ad_mgr_listener.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "tools/command_line/command_line.h"
#include "tools/fake_ads/fake_ad_networks.h"
#include "ui/lua/lua_mgr.h"

namespace {

// Counts the time handed to the engine, not the clock: 6 s at a frame time of 0.5 makes 12 ticks.
// frameTime must be above zero or the loop doesn't end.
void Run(double seconds, double frameTime) {
  for (double t = 0; t < seconds; t += frameTime) rt::Engine::Tick(frameTime);
}

}  // namespace

int RunAdsDemo(const AdsDemoOptions& options) {
  // Opened before anything is built, so a wrong path fails without starting the engine's objects.
  std::ifstream in(options.configPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "client: --ads-config: cannot read %s\n", options.configPath.c_str());
    return cmdline::kFailed;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Has to come before the build and the first tick, in which the ad manager starts.
  if (options.fakeAds) fakeads::FakeAdNetworks::Install();
  StartUp::Build(true);
  rt::Engine::Tick(options.frameTime);  // the starts: the ad manager, its listener, the scripts
  ADMgr* mgr = ADMgr::Instance();
  LuaMgr* lua = LuaMgr::ins();
  if (!mgr || !ADMgrListener::Instance() || !lua) {
    std::fprintf(stderr, "client: the start-up object holds no ad manager, listener or script host\n");
    return cmdline::kFailed;
  }
  // Count the scripts' "AdShowFinish" on the way into their own event handler.
  lua->Eval(R"(
    ads_demo_finish = 0
    local inner = Events and Events.fire
    Events = Events or {}
    Events.fire = function(group, name, ...)
      if group == "ui" and name == "AdShowFinish" then ads_demo_finish = ads_demo_finish + 1 end
      if inner then return inner(group, name, ...) end
    end
  )");
  // Follows the script above so that the binding meets the wrapped Events.fire, not the one it
  // replaced.
  lua->BindEvents();
  bool bannerShown = false;
  auto print = [&](const char* what) {
    // The pointer what is captured by value because print has returned by the time a handler runs;
    // it points to a string literal, which stays valid.
    return [what, &bannerShown](EADSDKType type, const std::string& msg) {
      // The std::string makes this a comparison of text, not of pointers.
      if (std::string(what) == "OnADShow" && type == EADSDKType::GDTBanner) bannerShown = true;
      std::printf("ads: %s %s %s\n", what, EADSDKTypeName(type).c_str(), msg.c_str());
    };
  };
  // Removed before the road returns: the handlers use this frame's locals.
  struct Printed {
    // A reference, so that Remove later acts on the manager's own event.
    ADEvent& event;
    int token;
  };
  // Subscribed ahead of InitSDK, so events raised during the set-up are printed as well. A return
  // added between here and the Remove loop would leave handlers that refer to dead locals.
  const Printed printed[] = {{mgr->OnADShow, mgr->OnADShow.Add(print("OnADShow"))},
                             {mgr->OnADComplete, mgr->OnADComplete.Add(print("OnADComplete"))},
                             {mgr->OnADClose, mgr->OnADClose.Add(print("OnADClose"))},
                             {mgr->OnADSkiped, mgr->OnADSkiped.Add(print("OnADSkiped"))},
                             {mgr->OnADLoadFail, mgr->OnADLoadFail.Add(print("OnADLoadFail"))}};

  mgr->InitSDK(text.str());
  std::string order;
  for (int32_t type : mgr->mAllADType) order += (order.empty() ? "" : ", ") + EADSDKTypeName(EADSDKType(type));
  std::printf("ads: configured %s\n", order.empty() ? "nothing" : order.c_str());
  std::printf("ads: ask for a rewarded video\n");
  mgr->ADShowReward();
  size_t queued = 0;
  for (double t = 0; t < 6; t += options.frameTime) {
    rt::Engine::Tick(options.frameTime);
    // Watches the queue by its length. Growth prints just the newest entry, so going from 0 to 2
    // in one frame gives one line; a shrink only lowers the mark for the next comparison.
    const size_t now = ADMgrListener::Instance()->_requestQueue.size();
    if (now > queued)
      std::printf("ads: reward request %s\n", EADSDKTypeName(ADMgrListener::Instance()->_requestQueue.back()).c_str());
    queued = now;
  }
  std::printf("ads: ask for a banner\n");
  mgr->ADShowBanner();
  Run(6, options.frameTime);
  auto finish = lua->state()->Eval("return ads_demo_finish");
  // A failed or empty evaluation counts as 0 and so fails the run.
  const int count = finish && !finish->empty() ? int((*finish)[0].number()) : 0;
  std::printf("AdShowFinish %d\n", count);
  for (const Printed& p : printed) p.event.Remove(p.token);
  // A second finish event fails the run just as a missing one does.
  return count == 1 && bannerShown ? cmdline::kDone : cmdline::kFailed;
}

int RunAdsRoad(const RoadRun& run) {
  if (run.opt.adsConfig.empty()) {
    std::fprintf(stderr, "client: --road ads needs --ads-config FILE\n");
    return cmdline::kBadUsage;
  }
  // The values are matched by position, so they must keep the order AdsDemoOptions expects: path,
  // fake switch, frame time.
  return RunAdsDemo({run.opt.adsConfig, run.opt.fakeAds, run.opt.frameTime});
}
