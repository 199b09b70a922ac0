#pragma once
// The client's command line.
#include <string>

namespace CLI {
class App;
}

struct ClientOptions {
  // 150 s: the fight stops earlier, a second after one fighter is left. A battle (--room) runs
  // kBattleFrames unless told.
  int frames = 9000;
  static constexpr int kBattleFrames = 54000;
  // Decides the whole fight: it seeds the shared generator (mixed first) and sets where the
  // run's wall clock starts, which the settings reseed the generator from.
  int seed = 1;
  double frameTime = 1.0 / 60.0;
  std::string packageDir;
  std::string capture;   // PNG of the last frame
  int captureEvery = 0;  // with captureDir: a PNG of every Nth frame; 0: none
  std::string captureDir;
  std::string netSettings;  // where the peers are (a file the local peers write)
  std::string map;          // the packaged battle map of the offline fight
  int physicsThreads = 0;   // threads of the physics step, the calling one included
  std::string room;         // the relay room to host (a file the peers' room command answers)
  bool offline = false;     // the offline fight, as without --room: --road offline
  std::string road;         // --road NAME; empty: chosen by --offline and --room (ChosenRoad)
  bool mapAsked = false;    // --map was on the command line
  // The headless user at start-up: the consent panel's answer (agree, refuse, wait) and the
  // splash (skip: a tap 2.1 s after it shows; watch: it runs its 15 s).
  std::string consent = "agree";
  std::string splash = "skip";
  std::string dataDir;    // the data folder; empty: a new one under the temporary folder, removed at exit
  std::string result;     // the battle's result as JSON
  std::string device;     // the device's unique id on the login road ("" keeps the runtime's)
  int seat = 0;           // the room file's player this client is, by seat; 0: the first
  int pace = 0;           // game seconds per wall second; 0: as fast as the frames run
  int leaveAt = -1;       // game seconds after which the client leaves the battle; -1: never
  bool grabWeapons = false;  // the own fighter asks for every weapon lying in the level while unarmed
  bool verbose = false;   // also the peers' loopback addresses
  std::string adsConfig;  // the ads road's configuration (a JSON file)
  bool fakeAds = false;   // the scripted fake ad networks behind the bridges
  std::string script;     // the script road's Lua file
  std::string offlineMap;  // the published map played offline (--road map)
  bool story = false;      // with offlineMap: the timed story run
  int endTime = 0;         // the story run's seconds; 0: the game's own
  std::string galleryMap;  // --road gallery as a second device: only the gallery, whose pick must be this map
};

// Adds the client's options to `app`, each writing into `out` and shown in the help with the
// value `out` holds now as its default. Values are checked as they are read: a number must be
// whole and in range, a picture's name end in .png and its folder exist (nothing is created).
// The offline fight's options exclude --room, and --result needs it.
void AddClientOptions(CLI::App& app, ClientOptions& out);
