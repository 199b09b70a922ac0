#pragma once
// The ads road (--road ads; scripts/run.sh --fake-ads --ads-demo): the start-up object's ad manager configured from a
// JSON file, one rewarded video and one banner asked for, the ad events printed as "ads:" lines, and the number of
// "AdShowFinish" events the scripts received. With --fake-ads the scripted fake networks stand behind the bridges;
// without them every adapter stays unbound and nothing is shown.
#include <string>

struct RoadRun;

struct AdsDemoOptions {
  std::string configPath;  // the configuration's JSON text
  bool fakeAds = false;
  double frameTime = 1.0 / 60.0;
};

// 0 when one rewarded video was watched to its end ("AdShowFinish 1") and a banner was shown,
// 1 otherwise.
int RunAdsDemo(const AdsDemoOptions& options);

// The road's entry: --ads-config is needed (a bad command line without it).
int RunAdsRoad(const RoadRun& run);
