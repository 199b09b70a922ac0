/*
 * Declares the client's command line on a CLI11 app: each option is bound to a field of the
 * options struct or to a callback that sets one. Values are checked one at a time by validators,
 * pairs of options by excludes and needs, and the rules that depend on a whole combination by a
 * callback that runs once parsing is complete. Options that others refer to are kept as pointers,
 * so they have to be declared before the options that name them.
 */
#include "apps/client/client_options.h"

#include <limits>
#include <string>
#include <vector>

#include "apps/client/roads.h"
#include "tools/command_line/command_line.h"

namespace {
// One of a few words, said as "'x' is not one of a, b, c".
CLI::Validator OneOf(std::vector<std::string> words) {
  // In CLI11 an empty string from a validator means the value is accepted, and other text is the
  // error shown. The words are captured by value because the validator outlives this call.
  return CLI::Validator(
      [words](std::string& v) {
        for (const std::string& w : words)
          if (v == w) return std::string();
        std::string list;
        for (const std::string& w : words) list += (list.empty() ? "" : ", ") + w;
        return "'" + v + "' is not one of " + list;
      },
      "");
}
}  // namespace

// The bindings and callbacks hold references to `out`, and the final check also to `app`, so both
// must stay alive and in place until parsing is over.
void AddClientOptions(CLI::App& app, ClientOptions& out) {
  constexpr int kMaxInt = std::numeric_limits<int>::max();
  // The default text is built from the value `out` holds now: 9000 frames are 150 s at 1/60 s
  // each, and the battle's 54000 are 900 s.
  app.add_option("--frames", out.frames,
                 "Frames to run at most (1/60 s each); the offline fight ends earlier once one is left, a battle at "
                 "its end")
      ->type_name("N")
      ->check(cmdline::WholeNumber(1, kMaxInt))
      ->default_str(std::to_string(out.frames) + " offline, " + std::to_string(ClientOptions::kBattleFrames) +
                    " in a battle");
  app.add_option("--seed", out.seed, "Decides the fight: the same seed gives the same fight")
      ->type_name("N")
      ->check(cmdline::WholeNumber(0, kMaxInt));
  app.add_option("--map", out.map, "The packaged battle map of the offline fight (the maps are listed below)")
      ->type_name("NAME")
      ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a map name") : ""; }, ""));
  app.add_option("--package-dir", out.packageDir, "The package folder (built-in resources and bundles)")
      ->type_name("DIR")
      ->default_str("../package from the program's folder");
  app.add_option("--capture", out.capture,
                 "Also write a picture of the last frame (offline: through the battle camera; a battle: the screen)")
      ->type_name("FILE.png")
      ->check(cmdline::NewFileIn(".png"))
      ->default_str("none");
  // One option taking two values, each with its own check by index: the first a number, the second
  // an existing folder. "--capture-every 120 shots" sets captureEvery to 120 and captureDir to
  // "shots". The checks run before the callback, so std::stoi gets a whole number that fits an
  // int.
  app.add_option_function<std::vector<std::string>>(
         "--capture-every",
         [&out](const std::vector<std::string>& v) {
           out.captureEvery = std::stoi(v[0]);
           out.captureDir = v[1];
         },
         "Also write every Nth frame (as --capture does) to DIR/frame_000120.png and so on")
      ->type_name("N DIR")
      ->expected(2)
      ->check(cmdline::WholeNumber(1, kMaxInt).application_index(0))
      ->check(cmdline::ExistingFolder().application_index(1))
      ->default_str("none");
  // Only an empty name is refused here; whether the file exists is not checked at this point,
  // unlike --script below.
  CLI::Option* netSettings =
      app.add_option("--net-settings", out.netSettings,
                     "Where the local peers are (the file peers --write-settings writes)")
          ->type_name("FILE")
          ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a file name") : ""; }, ""))
          ->default_str("none");
  CLI::Option* room =
      app.add_option("--room", out.room,
                     "Host the battle of this relay room (the file scripts/run.sh makes with the peers)")
          ->type_name("FILE")
          ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a file name") : ""; }, ""))
          ->default_str("none");
  // CLI11 makes an exclusion mutual, so stating it on one of the two options is enough.
  CLI::Option* offline =
      app.add_flag("--offline", out.offline,
                   "The offline fight of four on a packaged battle map (the default without --room): --road offline")
          ->excludes(room);
  // The help lists the road table itself, so a road added there shows up without a change here. A
  // road without an entry function is marked as not built yet, though its name still passes the
  // check below if FindRoad knows it.
  std::string roadHelp = "The road after the menu scene:";
  for (const Road& r : Roads())
    roadHelp += std::string("\n  ") + r.name + ": " + r.help + (r.entry ? "" : " (not built yet)");
  CLI::Option* roadOption =
      app.add_option("--road", out.road, roadHelp)
          ->type_name("NAME")
          ->check(CLI::Validator(
              [](std::string& v) {
                return FindRoad(v) ? std::string() : "no road '" + v + "'; the roads: " + RoadNames();
              },
              ""))
          ->excludes(offline)
          ->default_str("battle with --room, else offline");
  // A shorthand that writes the same field as --road. Excluding --road keeps the two from
  // overwriting each other, and excluding --offline keeps the road from contradicting it.
  app.add_flag_callback(
         "--race", [&out] { out.road = "race"; }, "The parkour race of the relay room --room names: --road race")
      ->excludes(offline)
      ->excludes(roadOption);
  app.add_flag_callback(
         "--edit-demo", [&out] { out.road = "edit"; }, "The map editor road: --road edit")
      ->excludes(offline)
      ->excludes(roadOption);
  // Sets two fields at once, the map id and the road that plays it, which is why it uses a
  // callback instead of a plain binding. It needs --net-settings because the map is fetched from
  // that web server.
  CLI::Option* offlineMap =
      app.add_option_function<std::string>(
             "--offline-map",
             [&out](const std::string& v) {
               out.offlineMap = v;
               out.road = "map";
             },
             "Play this published map offline, fetched from the web server of --net-settings: --road map")
          ->type_name("ID")
          ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a map id") : ""; }, ""))
          ->excludes(offline)
          ->excludes(roadOption)
          ->needs(netSettings);
  // The needs form a chain: --end-time needs --story, which needs --offline-map, which needs
  // --net-settings.
  CLI::Option* story = app.add_flag("--story", out.story, "With --offline-map: the timed story run")->needs(offlineMap);
  // The range starts at 1 because 0 in endTime stands for the game's own time; 86400 s is one day.
  app.add_option("--end-time", out.endTime, "The story run's time in seconds")
      ->type_name("S")
      ->check(cmdline::WholeNumber(1, 86400))
      ->default_str("the game's 120")
      ->needs(story);
  CLI::Option* galleryMap =
      app.add_option("--gallery-map", out.galleryMap,
                     "With --road gallery, as a second device: only play the gallery, whose pick must be this "
                     "published map")
          ->type_name("ID")
          ->check(CLI::Validator(
              [](std::string& v) {
                // Digits only, at most 18 and no leading zero: "1002" passes, "007" and "12a" do
                // not. Eighteen nines still fit a signed 64-bit integer, while 19 digits may not.
                // The empty test comes first because front() needs at least one character.
                const bool plain = !v.empty() && v.size() <= 18 && v.front() != '0' &&
                                   v.find_first_not_of("0123456789") == std::string::npos;
                return plain ? std::string() : "'" + v + "' is not a map id";
              },
              ""))
          ->default_str("none: publish, like, then both galleries");
  app.add_option("--consent", out.consent, "The answer to the privacy consent panel of a first run")
      ->type_name("agree|refuse|wait")
      ->check(OneOf({"agree", "refuse", "wait"}));
  app.add_option("--splash", out.splash, "The splash film: skip it with a tap after 2.1 s, or watch its 15 s")
      ->type_name("skip|watch")
      ->check(OneOf({"skip", "watch"}));
  // An empty dataDir selects the temporary folder that is removed at exit, so an empty name given
  // explicitly is refused instead of quietly turning into that.
  app.add_option("--data-dir", out.dataDir,
                 "The data folder (preferences, caches, downloads); the same folder twice is a second run")
      ->type_name("DIR")
      ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a folder name") : ""; }, ""))
      ->default_str("a new empty folder, removed at exit");
  app.add_option("--result", out.result, "Also write the battle's result to FILE as JSON")
      ->type_name("FILE")
      ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a file name") : ""; }, ""))
      ->default_str("none");
  app.add_option("--device", out.device, "The device's unique id the login road logs in with (never printed)")
      ->type_name("ID")
      ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs an id") : ""; }, ""))
      ->default_str("the runtime's");
  // Seats start at 1 here, since 0 in the field means the room's first player.
  app.add_option("--seat", out.seat, "Play as the room's player on this seat (the first player is the host)")
      ->type_name("N")
      ->check(cmdline::WholeNumber(1, 255))
      ->needs(room)
      ->default_str("the first player's");
  app.add_option("--pace", out.pace,
                 "Pace the frames to the wall clock, N game seconds a wall second (two clients in one room)")
      ->type_name("N")
      ->check(cmdline::WholeNumber(1, 16))
      ->needs(room)
      ->default_str("as fast as they run");
  // Unlike the seat and the pace, 0 is a real value here: the field's mark for never leaving is
  // -1.
  app.add_option("--leave-at", out.leaveAt, "Leave the battle after this many seconds of game time")
      ->type_name("SECONDS")
      ->check(cmdline::WholeNumber(0, kMaxInt))
      ->needs(room)
      ->default_str("never");
  app.add_flag("--grab-weapons", out.grabWeapons,
               "The own fighter asks for every weapon lying in the level while it holds none, as a touch would")
      ->needs(room);
  app.add_option("--script", out.script, "The Lua file the script road runs (tests/scripts/facade_road.lua)")
      ->type_name("FILE")
      ->check(CLI::ExistingFile)
      ->default_str("none");
  app.add_flag("--verbose", out.verbose, "Also print the loopback addresses of the peers and the relay, and the physics in force");
  // A battle has no practice map, and the matched battle (the settings without a room) no
  // pictures: refused, not silently ignored. A room's battle draws its screen.
  app.get_option("--map")->excludes(room)->excludes(netSettings);
  // These rules need the finished parse: out.road may come from --road or a shorthand, and whether
  // pictures are allowed with --net-settings depends on --room. The option pointers are copied
  // into the callback, as the app owns the options.
  app.parse_complete_callback([&app, &out, room, netSettings, galleryMap] {
    if (galleryMap->count() > 0 && out.road != "gallery")
      throw CLI::ValidationError(galleryMap->get_name(), "plays only on --road gallery");
    // With "--net-settings peers.json --capture a.png" the loop below throws; adding --room
    // returns here and the picture is allowed. A plain exclusion between the two options could not
    // express that.
    if (netSettings->count() == 0 || room->count() > 0) return;
    for (const char* picture : {"--capture", "--capture-every"})
      if (app.get_option(picture)->count() > 0) throw CLI::ExcludesError(picture, netSettings->get_name());
  });
  app.add_flag("--fake-ads", out.fakeAds, "Scripted fake ad networks behind the ad bridges (no real ad is shown)");
  app.add_option("--ads-config", out.adsConfig, "The ads road's configuration (JSON: adapter class -> setter -> text)")
      ->type_name("FILE")
      ->check(CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a file name") : ""; }, ""))
      ->default_str("none");
  app.add_option("--physics-threads", out.physicsThreads,
                 "Threads of the physics step, the calling one included; the fight is the same on any count")
      ->type_name("N")
      ->check(cmdline::WholeNumber(1, 64));
}
