// Each adapter class against its fake bridge: the Java calls it makes, and what its callbacks fire.
#include <sstream>

#include <gmock/gmock.h>

#include "platform/ads/csj_ad_adapters.h"
#include "platform/ads/dy_ad_adapters.h"
#include "platform/ads/lg_ad_adapters.h"
#include "platform/ads/meta_ad_adapters.h"
#include "runtime/android/java_fakes.h"
#include "tests/platform/ads/ads_fixture.h"
#include "tests/support/log_capture.h"

using adstest::AdsTest;
using fakeads::FakeAdNetworks;

namespace {

// The bridge calls since the last clear: "static CSJAdBridge.bind(activity, "K", "Gorsewood")",
// instance calls without "static", constructors as "new Class()"; "; " between calls.
std::string BridgeCalls() {
  std::string out;
  for (const rt::JavaCall& c : rt::JavaFakes::calls()) {
    // Fetching the player class and its activity is left out, so the text holds bridge calls only.
    if (c.className == rt::kJavaPlayerClass || c.className == rt::kJavaActivityClass) continue;
    // Keeps the part after the last dot. Without a dot, rfind gives npos, and adding 1 wraps to 0,
    // which keeps the whole name.
    const std::string cls = c.className.substr(c.className.rfind('.') + 1);
    std::string args;
    for (const rt::JavaValue& a : c.args) {
      if (!args.empty()) args += ", ";
      // Java objects are written by kind, since they have no text of their own to compare; other
      // values print themselves.
      if (a.is<std::shared_ptr<rt::JavaInstance>>())
        args += a.as<std::shared_ptr<rt::JavaInstance>>()->className == rt::kJavaActivityClass ? "activity" : "object";
      else
        args += a.ToString();
    }
    if (!out.empty()) out += "; ";
    // "<init>" is the JVM's name for a constructor.
    if (c.method == "<init>")
      out += "new " + cls + "(" + args + ")";
    else
      out += (c.isStatic ? "static " : "") + cls + "." + c.method + "(" + args + ")";
  }
  // Emptying the record here makes each call report only what happened since the one before. A
  // caller can also ignore the result and use this as a reset.
  rt::JavaFakes::ClearCalls();
  return out;
}

// One adapter and the exact bridge calls expected from each step of its life. An empty column
// means that the step must not reach the bridge at all.
struct GoldenRow {
  const char* adapter;
  // Set on the runtime before the adapter is created; some adapters hand it on through
  // enableDebug.
  bool debugBuild;
  const char* init;
  const char* load;
  const char* show;
  const char* close;
  const char* ready;
  // Rows may leave this out. The MPGCM row sets 77, because its show call passes the position id
  // as a number instead of a quoted text.
  const char* posId = "P";
};
// Tells apart the two rows of an adapter that is listed with and without the debug build.
void PrintTo(const GoldenRow& r, std::ostream* os) { *os << r.adapter << (r.debugBuild ? " (debug)" : ""); }

// The prefixes are string literals, so that they join the neighbouring literals at compile time
// and a row can stay plain const char pointers.
#define CSJ "static CSJAdBridge."
#define GDT "static GDTADBridge."
#define UNI "static AdUnionBridge."
#define META "static MetaAdBridge."
#define LG "static LGSdkBridge."
#define VIVO "static VivoAdBridge."
// The networks differ in ways worth keeping. CSJ calls enableDebug only in a debug build, GDT
// calls it in both with the flag's value, and MPGCM passes true even without one. The Meta
// adapters ask for readiness right before showing, as do the ADUnion interstitial and video, but
// not the ADUnion banner. The adapters that create a bridge object, and the Vivo ones, answer
// readiness without a bridge call. The three DY adapters make no bridge calls in any step.
const GoldenRow kGolden[] = {
    {"CSJBannerADMgr", false, CSJ "bind(activity, \"K\", \"Gorsewood\")", CSJ "loadBanner(\"P\")", CSJ "showBanner()",
     CSJ "closeBanner()", CSJ "hasBannerCachedFinished()"},
    {"CSJNativeADMgr", false, CSJ "bind(activity, \"K\", \"Gorsewood\")", CSJ "loadNativeAd(\"P\")",
     CSJ "ShowNativeAD()", "", CSJ "hasNativeCached()"},
    {"CSJRewardADMgr", false, CSJ "bind(activity, \"K\", \"Pondlark\")", CSJ "loadAd(\"P\", 2, \"UUID\")",
     CSJ "showAd()", "", CSJ "hasCachedFinished()"},
    {"CSJRewardADMgr", true, CSJ "enableDebug(true, true); " CSJ "bind(activity, \"K\", \"Pondlark\")",
     CSJ "loadAd(\"P\", 2, \"UUID\")", CSJ "showAd()", "", CSJ "hasCachedFinished()"},
    {"CSJFullscreenADMgr", false, CSJ "bind(activity, \"K\", \"Gorsewood\")", CSJ "loadFullScreenAd(\"P\", 2)",
     CSJ "showFullScreenAd()", "", CSJ "hasFullScreenCachedFinished()"},
    {"GDTBannerADMgr", false, GDT "enableDebug(false, false); " GDT "bind(activity, \"K\", \"TEST\")",
     GDT "loadBanner(\"P\")", GDT "showBanner()", GDT "closeBanner()", GDT "hasBannerCachedFinished()"},
    {"GDTInterADMgr", true, GDT "enableDebug(true, true); " GDT "bind(activity, \"K\", \"TEST\")",
     GDT "loadInter(\"P\")", GDT "showInter()", "", GDT "hasInterCachedFinished()"},
    {"GDTRewardADMgr", false, GDT "enableDebug(false, false); " GDT "bind(activity, \"K\", \"TEST\")",
     GDT "loadRewardAd(\"P\", \"UUID\")", GDT "showRewardAd()", "", GDT "hasCachedFinished()"},
    {"ADUnionBannerADMgr", false, UNI "enableDebug(false, false); " UNI "bind(activity, \"K\")",
     UNI "adLoadBanner(\"P\")", UNI "adShowBanner()", "", UNI "hasBannerCachedFinished()"},
    {"ADUnionInterstitialADMgr", false, UNI "enableDebug(false, false); " UNI "bind(activity, \"K\")",
     UNI "adLoadInterstitialAd(\"P\")", UNI "hasInterstitialCachedFinished(); " UNI "adShowInterstitialAd()", "",
     UNI "hasInterstitialCachedFinished()"},
    {"ADUnionVideoADMgr", false, UNI "enableDebug(false, false); " UNI "bind(activity, \"K\")",
     UNI "adLoadVideoAd(\"P\")", UNI "hasVideoAdCachedFinished(); " UNI "adShowVideoAd()", "",
     UNI "hasVideoAdCachedFinished()"},
    {"HuaweiBannerADMgr", false, "new HuaweiAdBridge(); HuaweiAdBridge.initHuaweiAdSDK(activity)",
     "HuaweiAdBridge.loadBanner(\"P\")", "HuaweiAdBridge.showBanner(\"P\")", "HuaweiAdBridge.closeBanner()", ""},
    {"HuaweiInterADMgr", false, "new HuaweiAdBridge(); HuaweiAdBridge.initHuaweiAdSDK(activity)",
     "HuaweiAdBridge.loadInterAd(\"P\")", "HuaweiAdBridge.showInterAd(\"P\")", "", ""},
    {"HuaweiRewardADMgr", false, "new HuaweiAdBridge(); HuaweiAdBridge.initHuaweiAdSDK(activity)",
     "HuaweiAdBridge.loadAd(\"P\")", "HuaweiAdBridge.showAd()", "", ""},
    {"OPPOBannerADMgr", false, "new OPPOAdBridge(); OPPOAdBridge.initOppoAdSdk(activity, \"K\")",
     "OPPOAdBridge.loadBanner(\"P\")", "OPPOAdBridge.showBanner()", "OPPOAdBridge.closeBanner()", ""},
    {"OPPOInterADMgr", false, "new OPPOAdBridge(); OPPOAdBridge.initOppoAdSdk(activity, \"K\")",
     "OPPOAdBridge.loadInter(\"P\")", "OPPOAdBridge.showInter()", "", ""},
    {"OPPORewardADMgr", false, "new OPPOAdBridge(); OPPOAdBridge.initOppoAdSdk(activity, \"K\")",
     "OPPOAdBridge.loadVideoAd(\"P\")", "OPPOAdBridge.playVideo()", "", ""},
    {"VivoBannerADMgr", false, VIVO "init(activity, \"K\")", VIVO "loadBannerAd(\"P\")", VIVO "showBannerAd()",
     VIVO "closeBannerAd()", ""},
    {"VivoInterADMgr", false, VIVO "init(activity, \"K\")", VIVO "loadInter(\"P\")", VIVO "showInter()", "", ""},
    {"VivoRewardADMgr", false, VIVO "init(activity, \"K\")", VIVO "loadReward(\"P\")", VIVO "showReward()", "", ""},
    {"XiaomiBannerADMgr", false, "new XiaomiAdBridge(); XiaomiAdBridge.initXiaomiAdSDK(activity, \"K\")",
     "XiaomiAdBridge.loadBanner(\"P\")", "XiaomiAdBridge.showBanner()", "XiaomiAdBridge.closeBanner()", ""},
    {"XiaomiInterADMgr", false, "new XiaomiAdBridge(); XiaomiAdBridge.initXiaomiAdSDK(activity, \"K\")",
     "XiaomiAdBridge.loadInterAd(\"P\")", "XiaomiAdBridge.showInterAd()", "", ""},
    {"XiaomiRewardADMgr", false, "new XiaomiAdBridge(); XiaomiAdBridge.initXiaomiAdSDK(activity, \"K\")",
     "XiaomiAdBridge.loadAd(\"P\")", "XiaomiAdBridge.showAd()", "", ""},
    {"MetaAdBannerADMgr", false, META "enableDebug(false, false); " META "bind(activity, \"K\")",
     META "adLoadBannerAd(\"P\")", META "hasBannerAdCachedFinished(); " META "adShowBannerAd()", "",
     META "hasBannerAdCachedFinished()"},
    {"MetaAdFullscreenMgr", false, META "enableDebug(false, false); " META "bind(activity, \"K\")",
     META "adLoadFullAd(\"P\")", META "hasFullAdCachedFinished(); " META "adShowFullAd()", "",
     META "hasFullAdCachedFinished()"},
    {"MetaAdInterstitialADMgr", false, META "enableDebug(false, false); " META "bind(activity, \"K\")",
     META "adLoadInterAd(\"P\")", META "hasInterAdCachedFinished(); " META "adShowInterAd()", "",
     META "hasInterAdCachedFinished()"},
    {"MetaAdVideoADMgr", true, META "enableDebug(true, true); " META "bind(activity, \"K\")",
     META "adLoadVideoAd(\"P\")", META "hasVideoAdCachedFinished(); " META "adShowVideoAd()", "",
     META "hasVideoAdCachedFinished()"},
    {"MPGCMRewardADMgr", false,
     "static MPGCMADBridge.enableDebug(true); static MPGCMADBridge.bind(activity, \"K\", \"Pondlark\")", "",
     "static MPGCMADBridge.showVideoAd(activity, 77)", "", "", "77"},
    {"LGFullscreenADMgr", false, LG "bind(activity, \"K\", \"Pondlark\")", LG "loadFullScreenAd(\"P\", 2)",
     LG "showFullScreenAd()", "", LG "hasFullScreenCachedFinished()"},
    {"LGRewardADMgr", true, LG "enableDebug(true, true); " LG "bind(activity, \"K\", \"Pondlark\")",
     LG "loadVideoAd(\"P\", 2, \"UUID\")", LG "showVideoAd()", "", LG "hasVideoCachedFinished()"},
    {"DYBanner", false, "", "", "", "", ""},
    {"DYInterstitial", false, "", "", "", "", ""},
    {"DYReward", false, "", "", "", "", ""},
};

// Adds the row parameter to the shared ads fixture.
class GoldenCalls : public AdsTest, public testing::WithParamInterface<GoldenRow> {};

TEST_P(GoldenCalls, InitLoadShowCloseReady) {
  const GoldenRow& row = GetParam();
  // Has to come before InitSDK, which is where enableDebug receives the flag.
  rt::Debug::SetDebugBuild(row.debugBuild);
  // No delay, so that the two frames after the load are enough for the fill to arrive.
  FakeAdNetworks::ScriptFor(row.adapter).fillDelay = 0;
  FakeAdNetworks::ScriptFor(row.adapter).watch = fakeads::Watch::ClosedEarly;
  // Created directly by class name, not through a configuration, so that the test itself decides
  // when each step happens.
  IADManager* ad = ADMgr::CreateADMgrByClass(row.adapter);
  ASSERT_NE(ad, nullptr);
  ad->SetAPPKEY("K");
  ad->SetPOSID(row.posId);
  // Drops whatever creation and the setters caused; the init column then covers InitSDK alone.
  rt::JavaFakes::ClearCalls();
  ad->InitSDK();
  EXPECT_EQ(BridgeCalls(), row.init);
  ad->ADLoad(ADMgr::DEFAULT_USER);
  EXPECT_EQ(BridgeCalls(), row.load);
  Frames(2);  // the fill
  // Discards any calls made while the fill arrived, so they cannot appear in the show column.
  BridgeCalls();
  // The returned value is not checked, because some adapters answer false here by design, such as
  // the DY banner.
  ad->ADShow();
  EXPECT_EQ(BridgeCalls(), row.show);
  ad->ADClose();
  EXPECT_EQ(BridgeCalls(), row.close);
  // Runs after show and close, when the answer depends on the network, so only the query itself is
  // compared.
  ad->HasCached();
  EXPECT_EQ(BridgeCalls(), row.ready);
}

INSTANTIATE_TEST_SUITE_P(Adapters, GoldenCalls, testing::ValuesIn(kGolden),
                         [](const testing::TestParamInfo<GoldenRow>& i) {
                           // CSJRewardADMgr occurs twice in the table, and GoogleTest requires
                           // unique names within a suite. The suffix gives CSJRewardADMgr and
                           // CSJRewardADMgrDebug.
                           return std::string(i.param.adapter) + (i.param.debugBuild ? "Debug" : "");
                         });

// Without configured ids the adapters start and load with their own defaults.
struct DefaultsRow {
  const char* adapter;
  const char* calls;  // init, then load
};
void PrintTo(const DefaultsRow& r, std::ostream* os) { *os << r.adapter; }

// Adapters of one network start with the same application id and differ in the id they load: the
// three GDT rows share their bind call, and so do the three ADUnion rows and the two Meta rows. A
// change to one adapter's default must therefore be checked against its siblings.
const DefaultsRow kDefaults[] = {
    {"GDTBannerADMgr", GDT "enableDebug(false, false); " GDT "bind(activity, \"1101152570\", \"TEST\"); " GDT
                           "loadBanner(\"4080052898050840\")"},
    {"GDTInterADMgr", GDT "enableDebug(false, false); " GDT "bind(activity, \"1101152570\", \"TEST\"); " GDT
                          "loadInter(\"4080298282218338\")"},
    {"GDTRewardADMgr", GDT "enableDebug(false, false); " GDT "bind(activity, \"1101152570\", \"TEST\"); " GDT
                           "loadRewardAd(\"2090845242931421\", \"UUID\")"},
    {"ADUnionBannerADMgr",
     UNI "enableDebug(false, false); " UNI "bind(activity, \"2195\"); " UNI "adLoadBanner(\"8508\")"},
    {"ADUnionInterstitialADMgr",
     UNI "enableDebug(false, false); " UNI "bind(activity, \"2195\"); " UNI "adLoadInterstitialAd(\"8507\")"},
    {"ADUnionVideoADMgr",
     UNI "enableDebug(false, false); " UNI "bind(activity, \"2195\"); " UNI "adLoadVideoAd(\"8506\")"},
    {"VivoRewardADMgr", VIVO "init(activity, \"\"); " VIVO "loadReward(\"\")"},
    {"OPPOBannerADMgr",
     "new OPPOAdBridge(); OPPOAdBridge.initOppoAdSdk(activity, \"3705524\"); OPPOAdBridge.loadBanner(\"23211\")"},
    {"XiaomiRewardADMgr",
     "new XiaomiAdBridge(); XiaomiAdBridge.initXiaomiAdSDK(activity, \"2882303761517411490\"); "
     "XiaomiAdBridge.loadAd(\"17853953c5adafd100f24cd747edd6b7\")"},
    {"HuaweiInterADMgr",
     "new HuaweiAdBridge(); HuaweiAdBridge.initHuaweiAdSDK(activity); "
     "HuaweiAdBridge.loadInterAd(\"teste9ih9j0rc3\")"},
    {"MetaAdVideoADMgr",
     META "enableDebug(false, false); " META "bind(activity, \"1233804362\"); " META "adLoadVideoAd(\"999000000\")"},
    {"MetaAdFullscreenMgr",
     META "enableDebug(false, false); " META "bind(activity, \"1233804362\"); " META "adLoadFullAd(\"999000001\")"},
};

// Shares the fixture with GoldenCalls but leaves the id setters out.
class DefaultIds : public AdsTest, public testing::WithParamInterface<DefaultsRow> {};

TEST_P(DefaultIds, StartAndLoad) {
  // Neither SetAPPKEY nor SetPOSID is called, so every id in the recorded calls comes from the
  // adapter.
  IADManager* ad = ADMgr::CreateADMgrByClass(GetParam().adapter);
  ASSERT_NE(ad, nullptr);
  rt::JavaFakes::ClearCalls();
  ad->InitSDK();
  ad->ADLoad(ADMgr::DEFAULT_USER);
  // Read once after both steps, so the expected text holds init and load joined by "; ".
  EXPECT_EQ(BridgeCalls(), GetParam().calls);
}

// The LG application id is the build's key of 140 Base64 characters.
TEST_F(AdsTest, LGStartsWithTheBuildsApplicationId) {
  IADManager* ad = ADMgr::CreateADMgrByClass("LGRewardADMgr");
  rt::JavaFakes::ClearCalls();
  ad->InitSDK();
  ad->ADLoad(ADMgr::DEFAULT_USER);
  // The expected text is built from the constant instead of repeating the key, so a build with
  // another key needs no change here.
  EXPECT_EQ(BridgeCalls(), std::string(LG "bind(activity, \"") + kLGAppId +
                               "\", \"Pondlark\"); " LG "loadVideoAd(\"936588269\", 2, \"UUID\")");
  const std::string key = kLGAppId;
  // Checks form only: the length, a multiple of four as padded Base64 needs, and below it the
  // alphabet. The equals sign is accepted at any position.
  EXPECT_EQ(key.size(), 140u);
  EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DefaultIds, testing::ValuesIn(kDefaults),
                         [](const testing::TestParamInfo<DefaultsRow>& i) { return std::string(i.param.adapter); });

// ---- callbacks by name -> triggers ----

struct CallbackRow {
  // Serves as class name for the configuration and as the name of the object that receives the
  // messages.
  const char* adapter;
  const char* callbacks;  // posted in order, each with the text "x"
  const char* triggers;   // the manager's events, in order
  // What Rewards() must return after the first round of callbacks. A completion event does not
  // imply a reward: the ADUnion banner fires one and has 0 here.
  int rewards;
  const char* reloadFail;  // the load-fail callback and its event once load failures are passed on
  const char* reloadEvent;
};
void PrintTo(const CallbackRow& r, std::ostream* os) { *os << r.adapter; }

// The callback names shared by many of the adapters. The load failure is among them on purpose: in
// the first round it must not reach the manager.
#define ON_AD "OnADLoadOk OnADLoadFail OnADShow OnADComplete OnADClose OnADClicked"
// T must be a string literal so that the pieces join. With "703" the second part reads
// "Show:703:", with nothing after the colon, since these adapters send no text with show and
// complete.
#define ON_AD_FIRED(T) "LoadOk:" T ":ADVIDEO_LOAD_SUCCESS Show:" T ": Complete:" T ": Close:" T ":ADVIDEO_CLOSE"
// Events are written as kind, type number and message. Skipping is not treated alike: the CSJ and
// LG full-screen adapters turn it into a completion with a reward, while the Meta one reports a
// skip and gives none. The two adapters of type 1201 fire identical events from differently named
// callbacks. Load failures carry either the posted "x" or a fixed text, depending on the adapter,
// which is why each row states its own.
const CallbackRow kCallbacks[] = {
    {"CSJBannerADMgr", ON_AD, ON_AD_FIRED("403"), 0, "OnADLoadFail", "LoadFail:403:x"},
    {"CSJNativeADMgr", ON_AD, ON_AD_FIRED("404"), 0, "OnADLoadFail", "LoadFail:404:x"},
    {"CSJRewardADMgr", "TTADLoadOk TTADLoadFail TTADVideoShow TTADVideoComplete TTADVideoClose TTADClicked",
     "Show:401:ADVIDEO_SHOW Complete:401:ADVideoComplete Close:401:ADVIDEO_CLOSE", 1, "TTADLoadFail",
     "LoadFail:401:ADVideoLoadFail"},
    {"CSJFullscreenADMgr",
     "TTFullADLoadOk TTFullADLoadFail TTFullADVideoShow TTFullADVideoSkip TTFullADVideoClose TTFullADVideoClicked",
     "Show:402:ADVIDEO_SHOW Complete:402:ADVideoComplete Close:402:ADVIDEO_CLOSE", 1, "TTFullADLoadFail",
     "LoadFail:402:ADVideoLoadFail"},
    {"GDTBannerADMgr", ON_AD, ON_AD_FIRED("703"), 0, "OnADLoadFail", "LoadFail:703:x"},
    {"GDTInterADMgr", ON_AD, ON_AD_FIRED("702"), 0, "OnADLoadFail", "LoadFail:702:x"},
    {"GDTRewardADMgr", ON_AD, ON_AD_FIRED("701"), 0, "OnADLoadFail", "LoadFail:701:x"},
    {"ADUnionBannerADMgr", ON_AD,
     "LoadOk:503:ADVIDEO_LOAD_SUCCESS Show:503:ADVIDEO_SHOW Complete:503:ADVideoComplete Close:503:ADVIDEO_CLOSE", 0,
     "OnADLoadFail", "LoadFail:503:ADVideoLoadFail"},
    {"ADUnionInterstitialADMgr",
     "AdUnionInitResult AdInterstitialLoaded AdInterstitialLoadFailed AdInterstitialShow AdInterstitialComplete "
     "AdInterstitialClosed AdInterstitialClick AdInterstitialShowFail",
     "Show:501:ADVIDEO_SHOW Complete:501:ADVideoComplete Close:501:ADVIDEO_CLOSE", 1, "AdInterstitialLoadFailed",
     "LoadFail:501:ADVideoLoadFail"},
    {"ADUnionVideoADMgr",
     "AdUnionInitResult AdUnionVideoAdLoaded AdUnionVideoAdFailed AdUnionVideoAdShow AdUnionVideoAdComplete "
     "AdUnionVideoAdClosed AdUnionVideoAdClick AdUnionVideoAdShowFail",
     "Show:502:ADVIDEO_SHOW Complete:502:ADVideoComplete Close:502:ADVIDEO_CLOSE", 1, "AdUnionVideoAdFailed",
     "LoadFail:502:ADVideoLoadFail"},
    {"HuaweiBannerADMgr", ON_AD, ON_AD_FIRED("1003"), 0, "OnADLoadFail", "LoadFail:1003:x"},
    {"HuaweiInterADMgr", ON_AD, ON_AD_FIRED("1002"), 0, "OnADLoadFail", "LoadFail:1002:x"},
    {"HuaweiRewardADMgr", ON_AD, ON_AD_FIRED("1001"), 0, "OnADLoadFail", "LoadFail:1001:x"},
    {"OPPOBannerADMgr", ON_AD, ON_AD_FIRED("903"), 0, "OnADLoadFail", "LoadFail:903:x"},
    {"OPPOInterADMgr", ON_AD, ON_AD_FIRED("902"), 0, "OnADLoadFail", "LoadFail:902:x"},
    {"OPPORewardADMgr", ON_AD, ON_AD_FIRED("901"), 0, "OnADLoadFail", "LoadFail:901:x"},
    {"VivoBannerADMgr", ON_AD, ON_AD_FIRED("803"), 0, "OnADLoadFail", "LoadFail:803:x"},
    {"VivoInterADMgr", ON_AD, ON_AD_FIRED("802"), 0, "OnADLoadFail", "LoadFail:802:x"},
    {"VivoRewardADMgr", ON_AD, ON_AD_FIRED("801"), 0, "OnADLoadFail", "LoadFail:801:x"},
    {"XiaomiBannerADMgr", ON_AD, ON_AD_FIRED("1103"), 0, "OnADLoadFail", "LoadFail:1103:x"},
    {"XiaomiInterADMgr", ON_AD, ON_AD_FIRED("1102"), 0, "OnADLoadFail", "LoadFail:1102:x"},
    {"XiaomiRewardADMgr", ON_AD, ON_AD_FIRED("1101"), 0, "OnADLoadFail", "LoadFail:1101:x"},
    {"MetaAdBannerADMgr", "MetaAdBannerAdShowFail MetaAdBannerAdShow MetaAdBannerAdClick MetaAdBannerAdClosed",
     "Show:1203:ADVIDEO_SHOW Close:1203:ADVIDEO_CLOSE", 0, "MetaAdBannerAdShowFail", "LoadFail:1203:x"},
    {"MetaAdInterstitialADMgr", "MetaAdInterAdShowFail MetaAdInterAdShow MetaAdInterAdClick MetaAdInterAdClosed",
     "Show:1204:ADVIDEO_SHOW Close:1204:ADVIDEO_CLOSE", 0, "MetaAdInterAdShowFail", "LoadFail:1204:x"},
    {"MetaAdFullscreenMgr",
     "MetaFullAdInitResult MetaAdFullAdLoaded MetaAdFullAdFailed MetaAdFullAdShow MetaAdFullAdSkip MetaAdFullAdClick "
     "MetaAdFullAdClosed",
     "Show:1202:ADVIDEO_SHOW Skiped:1202:ADVIDEO_SKIP Close:1202:ADVIDEO_CLOSE", 0, "MetaAdFullAdFailed",
     "LoadFail:1202:ADVideoLoadFail"},
    {"MetaAdVideoADMgr",
     "MetaAdInitResult MetaAdVideoAdLoaded MetaAdVideoAdFailed MetaAdVideoAdShow MetaAdVideoAdComplete "
     "MetaAdVideoAdClosed MetaAdVideoAdClick MetaAdVideoAdShowFail",
     "Show:1201:ADVIDEO_SHOW Complete:1201:ADVideoComplete Close:1201:ADVIDEO_CLOSE", 1, "MetaAdVideoAdFailed",
     "LoadFail:1201:ADVideoLoadFail"},
    {"MPGCMRewardADMgr",
     "MPGCMInit MPGCMADLoadOk MPGCMADLoadFail MPGCMADVideoShow MPGCMADVideoComplete MPGCMADVideoClose MPGCMADClicked",
     "Show:1201:ADVIDEO_SHOW Complete:1201:ADVideoComplete Close:1201:ADVIDEO_CLOSE", 1, "MPGCMADLoadFail",
     "LoadFail:1201:ADVideoLoadFail"},
    {"LGFullscreenADMgr", "OnADLoadOk OnADLoadFail OnADShow OnADSkiped OnADClose OnADClicked",
     "LoadOk:202:ADVIDEO_LOAD_SUCCESS Show:202:ADVIDEO_SHOW Complete:202:ADVideoComplete Close:202:ADVIDEO_CLOSE", 1,
     "OnADLoadFail", "LoadFail:202:ADVideoLoadFail"},
    {"LGRewardADMgr", ON_AD,
     "LoadOk:201:ADVIDEO_LOAD_SUCCESS Show:201:ADVIDEO_SHOW Complete:201:ADVideoComplete Close:201:ADVIDEO_CLOSE", 1,
     "OnADLoadFail", "LoadFail:201:ADVideoLoadFail"},
    {"DYBanner", "OnBannerLoaded OnADLoadFail OnADShow OnADComplete OnADClose OnADClicked",
     "LoadOk:412:ADVIDEO_LOAD_SUCCESS Show:412:ADVIDEO_SHOW Complete:412:ADVideoComplete Close:412:ADVIDEO_CLOSE", 1,
     "OnADLoadFail", "LoadFail:412:ADVideoLoadFail"},
    {"DYInterstitial", "OnADLoadOk CreateAD OnADShow OnADComplete OnADClose Destroy",
     "LoadOk:411:ADVIDEO_LOAD_SUCCESS Show:411:ADVIDEO_SHOW Complete:411:ADVideoComplete Close:411:ADVIDEO_CLOSE", 1,
     "OnADLoadFail", "LoadFail:411:ADVideoLoadFail"},
    {"DYReward", "OnADLoadOk OnADShow OnADComplete OnADClose OnADClicked",
     "Show:413:ADVIDEO_SHOW Complete:413:ADVideoComplete Close:413:ADVIDEO_CLOSE", 1, "OnADLoadFail",
     "LoadFail:413:ADVideoLoadFail"},
};

// Runs each callback row on a freshly set up fixture.
class CallbackTriggers : public AdsTest, public testing::WithParamInterface<CallbackRow> {};

TEST_P(CallbackTriggers, ByName) {
  const CallbackRow& row = GetParam();
  // Goes through the manager this time, because the events under test are the manager's and the
  // adapter has to be registered with it.
  Configure({{row.adapter, {}}});
  // Lets the adapter start and early answers arrive; the events they cause are then cleared so
  // that only posted callbacks are measured.
  Frames(1);
  events.clear();
  std::istringstream names(row.callbacks);
  // Messages are addressed by object name and method name, as the Java side would send them. They
  // are queued here and delivered by the next frame, in the order posted.
  for (std::string name; names >> name;) rt::Engine::PostObjectMessage(row.adapter, name, "x");
  Frames(1);
  std::string fired;
  // rfind with position 0 tests for a prefix. Load events are kept only if the row expects one
  // first; for other rows they are dropped and so neither required nor forbidden. The DYReward
  // row, for example, posts OnADLoadOk but lists no load event.
  for (const std::string& e : events)
    if (e.rfind("LoadOk:", 0) != 0 || std::string(row.triggers).rfind("LoadOk:", 0) == 0)
      fired += (fired.empty() ? "" : " ") + e;
  // Reloads after a completion answer later; only what the callbacks fired counts.
  EXPECT_EQ(fired.substr(0, std::string(row.triggers).size()), row.triggers);
  // Counted separately from the events, because rewards and completions do not go together for
  // every adapter.
  EXPECT_EQ(Rewards(), row.rewards);

  // Load failures reach the manager only once they are passed on, then with the row's text.
  auto* adapter = dynamic_cast<ADAdapterCore*>(ADMgr::mAdMgrDic.begin()->second.adapter());
  ASSERT_NE(adapter, nullptr);
  // Most rows have already posted a load failure in the first round, and with the flag still clear
  // it must have fired nothing.
  EXPECT_TRUE(EventsOf("LoadFail").empty());
  // With this set, a load failure is passed on to the manager as an event.
  adapter->m_WhenLoadFailIsReload = true;
  rt::Engine::PostObjectMessage(row.adapter, row.reloadFail, "x");
  Frames(1);
  // Exactly one event is allowed, so a failure reported twice would be caught as well.
  EXPECT_THAT(EventsOf("LoadFail"), testing::ElementsAre(row.reloadEvent));
}

INSTANTIATE_TEST_SUITE_P(Adapters, CallbackTriggers, testing::ValuesIn(kCallbacks),
                         [](const testing::TestParamInfo<CallbackRow>& i) { return std::string(i.param.adapter); });

// ---- single-class edges ----

TEST_F(AdsTest, WithoutTheFakesEveryAdapterStaysUnboundAndAnswersFalse) {
  // With the player class and every bridge gone, no Java class can be found, much as on a platform
  // without Java.
  rt::JavaFakes::Remove(rt::kJavaPlayerClass);
  for (const std::string& bridge : FakeAdNetworks::BridgeClasses()) rt::JavaFakes::Remove(bridge);
  testsupport::LogCapture log;
  // One adapter from each of eight bridges, so that each family's handling of a missing class is
  // covered.
  for (const char* cls : {"CSJRewardADMgr", "GDTBannerADMgr", "HuaweiRewardADMgr", "MetaAdVideoADMgr",
                          "MPGCMRewardADMgr", "LGRewardADMgr", "ADUnionVideoADMgr", "VivoInterADMgr"}) {
    IADManager* ad = ADMgr::CreateADMgrByClass(cls);
    // Starting and loading must absorb the missing class: an exception leaving either call would
    // fail the test.
    ad->InitSDK();
    ad->ADLoad("UUID");
    EXPECT_FALSE(ad->ADShow()) << cls;
    EXPECT_FALSE(ad->HasCached()) << cls;
  }
  // Not even an attempted call may be recorded, since there is no class to call.
  EXPECT_TRUE(rt::JavaFakes::calls().empty());
  // The failure stays visible to a maintainer through the Java exception's name in the log.
  EXPECT_TRUE(log.Contains("java.lang.ClassNotFoundException"));
}

// Three bridges that offer no readiness query, so the adapters keep the state themselves, each by
// its own rule.
TEST_F(AdsTest, StoreBrandReadiness) {
  Configure({{"HuaweiBannerADMgr", {}}, {"XiaomiBannerADMgr", {}}, {"OPPOInterADMgr", {}}});
  auto* huawei = dynamic_cast<IADManager*>(ADMgr::mAdMgrDic.at(EADSDKType::HuaweiBanner).adapter());
  auto* xiaomi = dynamic_cast<IADManager*>(ADMgr::mAdMgrDic.at(EADSDKType::XiaomiBanner).adapter());
  auto* oppo = dynamic_cast<IADManager*>(ADMgr::mAdMgrDic.at(EADSDKType::OppoInter).adapter());
  huawei->ADLoad("UUID");
  xiaomi->ADLoad("UUID");
  oppo->ADLoad("UUID");
  EXPECT_TRUE(huawei->HasCached());  // from the first load on
  // Xiaomi becomes ready only with the network's answer, which has not come yet; the second that
  // passes next lets it arrive.
  EXPECT_FALSE(xiaomi->HasCached());
  Seconds(1);
  EXPECT_TRUE(xiaomi->HasCached());
  EXPECT_TRUE(oppo->HasCached());
  oppo->ADLoad("UUID");  // a second load makes it not ready until its next answer
  EXPECT_FALSE(oppo->HasCached());
  EXPECT_TRUE(huawei->ADShow());
  EXPECT_TRUE(xiaomi->ADShow());
  Frames(1);
  // Showing does not use up Huawei's readiness, whereas Xiaomi needs a new load after each show.
  EXPECT_TRUE(huawei->HasCached());
  EXPECT_FALSE(xiaomi->HasCached());
}

TEST_F(AdsTest, DebugLinesAndTheNativeLoadFailure) {
  testsupport::LogCapture log;
  Configure({{"CSJNativeADMgr", {}}, {"DYBanner", {}}});
  // The text after the callback's name must reach the log unchanged, as the error line checked
  // below shows.
  rt::Engine::PostObjectMessage("CSJNativeADMgr", "OnADLoadFail", "40020:no ad");
  // Posted to both adapters so that the single debug line can be traced to the DY banner; the CSJ
  // one stays silent.
  rt::Engine::PostObjectMessage("CSJNativeADMgr", "OnADShow", "");
  rt::Engine::PostObjectMessage("DYBanner", "OnADShow", "");
  Frames(1);
  // The spelling is part of the logged text and has to match it exactly.
  EXPECT_TRUE(log.Has("CSJ Express Load Faill :40020:no ad", rt::LogType::Error));
  EXPECT_EQ(log.Count(rt::LogType::Log, "from android/ios, OnADShow"),
            1);  // only the DY banner debugs in a build that is no debug build
}

TEST_F(AdsTest, MPGCMReadinessFollowsItsStart) {
  // Set before the configuration, because the fake answers the adapter's start on the following
  // frame.
  FakeAdNetworks::SetMPGCMInitCode("fail");
  Configure({{"MPGCMRewardADMgr", {}}});
  Frames(1);
  auto* ad = MPGCMRewardADMgr::Instance();
  EXPECT_FALSE(ad->HasCached());
  // A later success makes the adapter ready at once, without any load call.
  ad->MPGCMInit("success");
  EXPECT_TRUE(ad->HasCached());
  // A reported load failure takes readiness away again, until the next successful start.
  ad->MPGCMADLoadFail("version not support");
  EXPECT_FALSE(ad->HasCached());
  ad->MPGCMInit("success");
  // Readiness is restored first, so the refusal can only come from the id. It has to be a number
  // as a whole: the leading 12 is not enough.
  ad->SetPOSID("12x");
  EXPECT_FALSE(ad->ADShow());
}

TEST_F(AdsTest, DYAdapters) {
  Configure({{"DYReward", {}}, {"DYInterstitial", {}}, {"DYBanner", {}}});
  auto* reward = DYReward::Instance();
  EXPECT_FALSE(reward->HasCached());
  // The load call alone makes the reward adapter ready, with no answer from a network, yet showing
  // still reports false.
  reward->ADLoad("UUID");
  EXPECT_TRUE(reward->HasCached());
  EXPECT_FALSE(reward->ADShow());
  auto* inter = DYInterstitial::Instance();
  // For the interstitial, even the load callback does not make it ready.
  inter->OnADLoadOk();
  EXPECT_FALSE(inter->HasCached());
  auto* banner = DYBanner::Instance();
  banner->OnBannerLoaded();
  // Drops the load event, so that only the two show calls below can add to the record.
  events.clear();
  // The first call fires the show event and uses up the readiness; the second finds nothing ready
  // and fires none. Both answer false, so a caller learns of the difference only through the
  // event.
  EXPECT_FALSE(banner->ADShow());
  EXPECT_FALSE(banner->ADShow());
  EXPECT_THAT(EventsOf("Show"), testing::ElementsAre("Show:412:ADVIDEO_SHOW"));
  EXPECT_FALSE(banner->HasCached());
}

}  // namespace
