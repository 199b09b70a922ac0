/*
 * Installs Java bridge classes that answer ad calls from scripts. The table kSlots ties each
 * adapter to its bridge's method and callback names, and InstallBridge registers methods that lead
 * to Load, Show and Ready. These update the slot's state and queue callbacks with a due time;
 * Deliver, hooked to the start of each frame, hands the due ones to the engine. Scripts, slots and
 * queues all live in the one State behind St(), which the statics reset replaces.
 */
#include "tools/fake_ads/fake_ad_networks.h"

#include <set>
#include <string_view>

#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace fakeads {
namespace {

// One ad slot of a bridge: the adapter it answers, its calls and its callback names ("" for none).
struct Slot {
  // Serves three ends: the key of the slot's state, half the key of its scripts, and the scene
  // object its callbacks are sent to.
  const char* adapter;
  const char* bridge;
  // Null when the bridge has no load call; Ready then goes by the bridge's start instead of by a
  // fill.
  const char* load;
  const char* show;
  // True when the Java show method returns Show's result. Otherwise the caller gets an empty value
  // and can tell a refused show only by the callbacks that stay away.
  bool boolShow;
  // Null: no close method is registered for the slot.
  const char* close;
  const char* ready;  // null: the bridge has no ready query for it
  // With "" a fill still makes the slot ready, but no message tells of it; the game has to ask
  // through the ready query.
  const char* loadOk;
  const char* loadFail;
  const char* shown;
  const char* closed;
  const char* completed;
  const char* skipped;
};

// These names are both the classes that get installed and the values the table's rows are matched
// by, compared as text.
constexpr const char* kCSJ = "com.qmv.csjsdk.CSJAdBridge";
constexpr const char* kGDT = "com.vusk.gdtsdkbridge.GDTADBridge";
constexpr const char* kUnion = "com.qmv.adunion.AdUnionBridge";
constexpr const char* kHuawei = "com.vusk.huaweiad.HuaweiAdBridge";
constexpr const char* kOPPO = "com.vusk.oppoad.OPPOAdBridge";
constexpr const char* kVivo = "com.qmv.vivoad.VivoAdBridge";
constexpr const char* kXiaomi = "com.vusk.xiaomiad.XiaomiAdBridge";
constexpr const char* kMeta = "com.qmv.metaad.MetaAdBridge";
constexpr const char* kMPGCM = "com.quirn.sdk.mpgcm.MPGCMADBridge";
constexpr const char* kLG = "com.frostpike.lgsdkbridge.LGSdkBridge";

// Stands for five fields in a row, loadOk to completed, so a row that uses it adds only the
// skipped name after it. The order must follow Slot's.
#define OnAD "OnADLoadOk", "OnADLoadFail", "OnADShow", "OnADClose", "OnADComplete"
// The registered methods keep pointers to these rows, so the table must stay in static storage.
const Slot kSlots[] = {
    {"CSJBannerADMgr", kCSJ, "loadBanner", "showBanner", false, "closeBanner", "hasBannerCachedFinished", OnAD, ""},
    {"CSJNativeADMgr", kCSJ, "loadNativeAd", "ShowNativeAD", false, nullptr, "hasNativeCached", OnAD, ""},
    {"CSJRewardADMgr", kCSJ, "loadAd", "showAd", true, nullptr, "hasCachedFinished", "TTADLoadOk", "TTADLoadFail",
     "TTADVideoShow", "TTADVideoClose", "TTADVideoComplete", ""},
    {"CSJFullscreenADMgr", kCSJ, "loadFullScreenAd", "showFullScreenAd", true, nullptr, "hasFullScreenCachedFinished",
     "TTFullADLoadOk", "TTFullADLoadFail", "TTFullADVideoShow", "TTFullADVideoClose", "TTFullADVideoComplete",
     "TTFullADVideoSkip"},
    {"GDTBannerADMgr", kGDT, "loadBanner", "showBanner", false, "closeBanner", "hasBannerCachedFinished", OnAD, ""},
    {"GDTInterADMgr", kGDT, "loadInter", "showInter", false, nullptr, "hasInterCachedFinished", OnAD, ""},
    {"GDTRewardADMgr", kGDT, "loadRewardAd", "showRewardAd", false, nullptr, "hasCachedFinished", OnAD, ""},
    {"ADUnionBannerADMgr", kUnion, "adLoadBanner", "adShowBanner", false, nullptr, "hasBannerCachedFinished", OnAD, ""},
    {"ADUnionInterstitialADMgr", kUnion, "adLoadInterstitialAd", "adShowInterstitialAd", false, nullptr,
     "hasInterstitialCachedFinished", "AdInterstitialLoaded", "AdInterstitialLoadFailed", "AdInterstitialShow",
     "AdInterstitialClosed", "AdInterstitialComplete", ""},
    {"ADUnionVideoADMgr", kUnion, "adLoadVideoAd", "adShowVideoAd", false, nullptr, "hasVideoAdCachedFinished",
     "AdUnionVideoAdLoaded", "AdUnionVideoAdFailed", "AdUnionVideoAdShow", "AdUnionVideoAdClosed",
     "AdUnionVideoAdComplete", ""},
    {"HuaweiBannerADMgr", kHuawei, "loadBanner", "showBanner", false, "closeBanner", nullptr, OnAD, ""},
    {"HuaweiInterADMgr", kHuawei, "loadInterAd", "showInterAd", false, nullptr, nullptr, OnAD, ""},
    {"HuaweiRewardADMgr", kHuawei, "loadAd", "showAd", false, nullptr, nullptr, OnAD, ""},
    {"OPPOBannerADMgr", kOPPO, "loadBanner", "showBanner", false, "closeBanner", nullptr, OnAD, ""},
    {"OPPOInterADMgr", kOPPO, "loadInter", "showInter", false, nullptr, nullptr, OnAD, ""},
    {"OPPORewardADMgr", kOPPO, "loadVideoAd", "playVideo", false, nullptr, nullptr, OnAD, ""},
    {"VivoBannerADMgr", kVivo, "loadBannerAd", "showBannerAd", false, "closeBannerAd", nullptr, OnAD, ""},
    {"VivoInterADMgr", kVivo, "loadInter", "showInter", false, nullptr, nullptr, OnAD, ""},
    {"VivoRewardADMgr", kVivo, "loadReward", "showReward", false, nullptr, nullptr, OnAD, ""},
    {"XiaomiBannerADMgr", kXiaomi, "loadBanner", "showBanner", false, "closeBanner", nullptr, OnAD, ""},
    {"XiaomiInterADMgr", kXiaomi, "loadInterAd", "showInterAd", false, nullptr, nullptr, OnAD, ""},
    {"XiaomiRewardADMgr", kXiaomi, "loadAd", "showAd", false, nullptr, nullptr, OnAD, ""},
    {"MetaAdBannerADMgr", kMeta, "adLoadBannerAd", "adShowBannerAd", false, nullptr, "hasBannerAdCachedFinished", "",
     "MetaAdBannerAdShowFail", "MetaAdBannerAdShow", "MetaAdBannerAdClosed", "", ""},
    {"MetaAdFullscreenMgr", kMeta, "adLoadFullAd", "adShowFullAd", false, nullptr, "hasFullAdCachedFinished",
     "MetaAdFullAdLoaded", "MetaAdFullAdFailed", "MetaAdFullAdShow", "MetaAdFullAdClosed", "", "MetaAdFullAdSkip"},
    {"MetaAdInterstitialADMgr", kMeta, "adLoadInterAd", "adShowInterAd", false, nullptr, "hasInterAdCachedFinished", "",
     "MetaAdInterAdShowFail", "MetaAdInterAdShow", "MetaAdInterAdClosed", "", ""},
    {"MetaAdVideoADMgr", kMeta, "adLoadVideoAd", "adShowVideoAd", false, nullptr, "hasVideoAdCachedFinished",
     "MetaAdVideoAdLoaded", "MetaAdVideoAdFailed", "MetaAdVideoAdShow", "MetaAdVideoAdClosed", "MetaAdVideoAdComplete",
     ""},
    {"MPGCMRewardADMgr", kMPGCM, nullptr, "showVideoAd", true, nullptr, "hasCachedFinished", "MPGCMADLoadOk",
     "MPGCMADLoadFail", "MPGCMADVideoShow", "MPGCMADVideoClose", "MPGCMADVideoComplete", ""},
    {"LGFullscreenADMgr", kLG, "loadFullScreenAd", "showFullScreenAd", true, nullptr, "hasFullScreenCachedFinished",
     OnAD, "OnADSkiped"},
    {"LGRewardADMgr", kLG, "loadVideoAd", "showVideoAd", true, nullptr, "hasVideoCachedFinished", OnAD, "OnADSkiped"},
};
#undef OnAD

// A callback waiting for its time; `due` is on the clock that Now() reads.
struct Pending {
  double due;
  std::string object, method, text;
};

// A load that will succeed at `due`. It is kept apart from the messages so that Ready can apply it
// between frames without delivering anything.
struct Fill {
  double due;
  std::string adapter, placement;
};

struct SlotState {
  // Set by a due fill and cleared by a show that goes ahead, so each filled ad is shown once.
  bool ready = false;
  std::string placement;  // of the ad that is ready
  Counts counts;
};

struct State {
  // Keyed by adapter and placement. A map keeps its elements in place, so references to scripts
  // hold while others are added, until the reset.
  std::map<std::pair<std::string, std::string>, Script> scripts;
  std::map<std::string, SlotState> slots;
  // Holds bridge class names, unlike the scripts and slots, which go by adapter.
  std::set<std::string> initThrows;
  std::string mpgcmInit = "success";
  bool mpgcmStarted = false;
  std::vector<Pending> pending;
  std::vector<Fill> fills;
};

State& St() {
  static State s;
  return s;
}

// Drops scripts, counts, queued messages and fills together. The bridge methods hold no reference
// into the state and look it up on each call, so they go on working with the new one.
RT_STATIC_RESET(FakeAdNetworks, { St() = State(); });

double Now() { return rt::Time::realtimeSinceStartupAsDouble(); }

void Post(double delay, const char* object, const char* method, std::string text = {}) {
  // Covers callbacks a bridge doesn't have: callers pass the table's name on without checking it
  // first.
  if (!method || !*method) return;
  // Even a delay of 0 waits for the next Deliver, so no callback arrives from inside the Java call
  // that caused it.
  St().pending.push_back({Now() + delay, object, method, std::move(text)});
}

// Fills that fell due make their slot ready.
void ApplyFills() {
  auto& fills = St().fills;
  const double now = Now();
  // The predicate does the work as well as the choosing: a due fill updates its slot and is then
  // erased. A load at 10.0 with a delay of 0.5 is due at 10.5; a pass at 10.4 keeps it, one at
  // 10.5 makes the slot ready.
  std::erase_if(fills, [now](const Fill& f) {
    if (f.due > now) return false;
    SlotState& st = St().slots[f.adapter];
    st.ready = true;
    st.placement = f.placement;
    return true;
  });
}

// Posts what is due, in order; runs at the start of every frame, before the engine delivers posts.
void Deliver() {
  // Fills go first, so a slot is already ready when its load-ok message reaches the game, which
  // may show the ad right there.
  ApplyFills();
  auto& pending = St().pending;
  if (pending.empty()) return;
  const double now = Now();
  std::vector<Pending> later;
  // Messages due in the same frame leave in the order they were posted, not by due time. Show
  // relies on this to get shown, completed and closed across in sequence.
  for (auto& p : pending) {
    if (p.due <= now)
      rt::Engine::PostObjectMessage(p.object, p.method, p.text);
    else
      later.push_back(std::move(p));
  }
  pending.swap(later);
}

// An exact placement wins over the "" script, and the two are not merged: all settings come from
// the one found. With neither, a default script is created under "", so an unscripted slot fills
// after 0.5 seconds.
Script& ScriptOf(const Slot& slot, const std::string& placement) {
  auto& scripts = St().scripts;
  auto it = scripts.find({slot.adapter, placement});
  if (it != scripts.end()) return it->second;
  return scripts[{slot.adapter, ""}];
}

// The placement is taken to be the first text among the arguments, whatever other types stand
// before it. Without any text the result is empty, which selects the "" script.
std::string FirstText(const std::vector<rt::JavaValue>& args) {
  for (const auto& a : args)
    if (a.is<std::string>()) return a.as<std::string>();
  return {};
}

void Load(const Slot& slot, const std::vector<rt::JavaValue>& args) {
  const std::string placement = FirstText(args);
  Script& script = ScriptOf(slot, placement);
  SlotState& st = St().slots[slot.adapter];
  // Counted before the script can throw, so failed loads show up in the counts too.
  ++st.counts.loads;
  if (script.throwOnLoad) throw rt::AndroidJavaException("java.lang.IllegalStateException: load failed");
  if (script.fill) {
    // Readiness comes with the load-ok answer.
    St().fills.push_back({Now() + script.fillDelay, slot.adapter, placement});
    Post(script.fillDelay, slot.adapter, slot.loadOk);
  } else {
    // A no-fill only sends its message. An ad that an earlier load made ready stays ready.
    Post(script.fillDelay, slot.adapter, slot.loadFail, script.noFillText);
  }
}

// The slot's readiness, with the fills that fell due applied.
bool Ready(const Slot& slot) {
  ApplyFills();
  // Such a slot isn't used up by a show: it stays ready for as long as the start counts as
  // successful.
  if (slot.load == nullptr) return St().mpgcmStarted;  // MPGCM fetches at the show
  return St().slots[slot.adapter].ready;
}

bool Show(const Slot& slot) {
  SlotState& st = St().slots[slot.adapter];
  // Must come before the script is looked up, since a fill that just fell due may change
  // st.placement. The reference st survives this, as map elements don't move.
  const bool ready = Ready(slot);
  Script& script = ScriptOf(slot, st.placement);
  // Refused and throwing shows count as well.
  ++st.counts.shows;
  if (script.throwOnShow) throw rt::AndroidJavaException("java.lang.IllegalStateException: show failed");
  // A refusal posts nothing and leaves a ready ad ready for the next try.
  if (script.showAnswersFalse || !ready) return false;
  st.ready = false;
  // The slot counts as a banner if its adapter name contains "Banner"; the script's watch and
  // lostClose then play no part.
  Post(0, slot.adapter, slot.shown);
  // A banner stays up until the game takes it down.
  if (std::string_view(slot.adapter).find("Banner") != std::string_view::npos) return true;
  // The completed callback carries the placement that was filled. For a slot without a load call
  // it is empty, as no fill ever sets it.
  switch (script.watch) {
    case Watch::Complete:
      Post(0, slot.adapter, slot.completed, st.placement);
      if (script.repeatedComplete) Post(0, slot.adapter, slot.completed, st.placement);
      break;
    // Where the slot has no skipped name, Post drops the message and the game sees only shown and
    // closed, as with ClosedEarly.
    case Watch::Skip:
      Post(0, slot.adapter, slot.skipped);
      break;
    case Watch::SkipThenComplete:
      Post(0, slot.adapter, slot.skipped);
      Post(0, slot.adapter, slot.completed, st.placement);
      break;
    case Watch::ClosedEarly:
      break;
  }
  // Posted last, so the close follows the outcome of the same show.
  if (!script.lostClose) Post(0, slot.adapter, slot.closed);
  return true;
}

void InstallBridge(const std::string& bridge) {
  rt::FakeJavaClass& c = rt::JavaFakes::Install(bridge);
  // These three get instance methods and the rest static ones; the kind has to match the way the
  // adapter calls the bridge.
  const bool instance = bridge == kHuawei || bridge == kOPPO || bridge == kXiaomi;
  auto method = [&c, instance](const std::string& name, rt::FakeJavaClass::Method body) {
    if (instance)
      c.InstanceMethod(name, std::move(body));
    else
      c.StaticMethod(name, std::move(body));
  };
  // Shared body of the start calls. It holds its own copy of the bridge name because it runs long
  // after this function has returned.
  auto start = [bridge](rt::JavaInstance*, const std::vector<rt::JavaValue>&) -> rt::JavaValue {
    if (St().initThrows.count(bridge)) throw rt::AndroidJavaException("java.lang.RuntimeException: init failed");
    if (bridge == kMPGCM) {
      // Any code other than "success" is still reported to the game, but leaves the slot not
      // ready, so its shows are refused.
      St().mpgcmStarted = St().mpgcmInit == "success";
      Post(0, "MPGCMRewardADMgr", "MPGCMInit", St().mpgcmInit);
    }
    return {};
  };
  method("enableDebug", [](rt::JavaInstance*, const std::vector<rt::JavaValue>&) { return rt::JavaValue(); });
  // Each bridge gets all five start names, so there is no table of which bridge uses which.
  for (const char* init : {"bind", "init", "initHuaweiAdSDK", "initOppoAdSdk", "initXiaomiAdSDK"}) method(init, start);
  for (const Slot& slot : kSlots) {
    if (bridge != slot.bridge) continue;
    // Points into the static table, so the lambdas below can keep it after the loop ends.
    const Slot* s = &slot;
    if (slot.load)
      method(slot.load, [s](rt::JavaInstance*, const std::vector<rt::JavaValue>& a) {
        Load(*s, a);
        return rt::JavaValue();
      });
    // Show runs in full either way; boolShow decides only whether its result gets back to the
    // caller.
    method(slot.show, [s](rt::JavaInstance*, const std::vector<rt::JavaValue>&) {
      const bool shown = Show(*s);
      return s->boolShow ? rt::JavaValue(shown) : rt::JavaValue();
    });
    if (slot.close)
      method(slot.close, [s](rt::JavaInstance*, const std::vector<rt::JavaValue>&) {
        // Answers whatever the script says: lostClose holds back only the close that Show posts.
        Post(0, s->adapter, s->closed);
        return rt::JavaValue();
      });
    if (slot.ready)
      method(slot.ready, [s](rt::JavaInstance*, const std::vector<rt::JavaValue>&) {
        SlotState& st = St().slots[s->adapter];
        // Counted ahead of the possible throw, so failing queries are included.
        ++st.counts.readyQueries;
        // Applies due fills first, so the script below is the one for the placement that is ready
        // now.
        const bool ready = Ready(*s);
        if (ScriptOf(*s, st.placement).throwOnReady)
          throw rt::AndroidJavaException("java.lang.IllegalStateException: query failed");
        return rt::JavaValue(ready);
      });
  }
}

}  // namespace

void FakeAdNetworks::Install() {
  // A function-local static is initialised once, so repeated Install calls don't add a second
  // hook.
  static const int hook = rt::Engine::AddHook(rt::Engine::Phase::FrameStart, [] { Deliver(); });
  (void)hook;
  rt::JavaFakes::InstallPlayerWithActivity();
  for (const std::string& bridge : BridgeClasses()) InstallBridge(bridge);
}

std::vector<std::string> FakeAdNetworks::BridgeClasses() {
  // Install goes by this list: rows of kSlots whose bridge isn't named here would never be
  // registered.
  return {kCSJ, kGDT, kUnion, kHuawei, kOPPO, kVivo, kXiaomi, kMeta, kMPGCM, kLG};
}

Script& FakeAdNetworks::ScriptFor(const std::string& adapterClass, const std::string& placement) {
  // Creates a default script on first use, and from then on it hides the "" script for that
  // placement. If "" is set to no fill and a script for "a" is then requested, "a" fills until
  // told otherwise. Changes take effect at the next load, show or query that reads the script.
  return St().scripts[{adapterClass, placement}];
}

// Holds for each later start call of that bridge until the statics reset.
void FakeAdNetworks::ThrowOnInit(const std::string& bridgeClass) { St().initThrows.insert(bridgeClass); }

// Read when the start call runs, so it has to be set before the game starts the bridge.
void FakeAdNetworks::SetMPGCMInitCode(const std::string& code) { St().mpgcmInit = code; }

Counts FakeAdNetworks::CountsFor(const std::string& adapterClass) {
  // Looks the slot up without creating it; an adapter that was never used gives zeros.
  auto it = St().slots.find(adapterClass);
  return it == St().slots.end() ? Counts{} : it->second.counts;
}

}  // namespace fakeads
