#pragma once
// The SDK road (--road sdk; scripts/run.sh --sdk-demo): the maker SDK's login through the facade,
// the bridge and the stand-in library, which asks the local account server named by
// --net-settings ("SdkLoginUrl"); then the push alias bound to the account and a picture saved to
// the gallery. Prints "sdk login CODE account=ID", "sdk push alias ID", "sdk photo PATH".
#include <string>

struct RoadRun;

struct SdkDemoOptions {
  std::string loginUrl;  // "" : no account server (the login then fails)
  std::string device;
  double frameTime = 1.0 / 60.0;
  std::string pictureDir;  // where the picture is written before it is saved ("" : a temporary folder)
};

// 0 when the login succeeded, the alias was bound and the picture reached the gallery; 1 otherwise.
int RunSdkDemo(const SdkDemoOptions& options);

int RunSdkRoad(const RoadRun& run);
