// Every program's command line as a user types it: help and version, bad values refused with
// what is wrong and exit 2, and nothing made on the way (no folder, no file).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Takes the first line of the version file without its newline, so the rows add "\n" themselves. A
// file that cannot be opened gives an empty string, and the --version rows then fail against a
// program that prints a version.
std::string Version() {
  std::ifstream in(VERSION_FILE);
  std::string line;
  std::getline(in, line);
  return line;
}

// What a program says about a bad command line.
std::string Refusal(const std::string& program, const std::string& what) {
  // Gives two lines, both led by the program's name, the second pointing to --help. Some refusals,
  // such as an unreadable settings file, come without that second line; their rows spell out the
  // text instead of calling this.
  return program + ": " + what + "\n" + program + ": see " + program + " --help\n";
}

// One command line and what it must produce. A row gives either the whole output or, with output
// left empty, pieces to look for; an empty output therefore means "not compared", not "prints
// nothing".
struct Case {
  std::vector<std::string> args;  // the program first; "TMP" stands for the row's empty folder
  int exitCode;
  std::string output;                      // the whole output, when set
  std::vector<std::string> contains = {};  // else lines it holds
};

// Runs the rows one after another, each in a new folder of its own, so a file left by one run
// cannot show up in the check of the next. Failures are EXPECTs, so one bad row does not hide the
// others.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const testsupport::TempDir dir("bad_arguments");
    std::vector<std::string> args;
    std::string joined;
    // Swaps every "TMP" for the folder's real path, as in "TMP/none.json", and works on a copy so
    // the table stays unchanged. The search restarts at the front after each swap, so the folder's
    // own path must not contain "TMP".
    const auto fill = [&](std::string s) {
      for (size_t at; (at = s.find("TMP")) != std::string::npos;) s.replace(at, 3, dir.string());
      return s;
    };
    // The trace is built from the unfilled arguments, cut to their last path part: a row with the
    // client's full path, --room and TMP/none.json reads "client --room none.json". It stays the
    // same whatever the temporary folder is called.
    for (const std::string& a : c.args) {
      args.push_back(fill(a));
      joined += fs::path(a).filename().string() + " ";
    }
    SCOPED_TRACE(joined);
    // Run inside the empty folder: whatever the program makes lands there and shows.
    const e2etest::Result r = e2etest::RunProgram(args, dir.string());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    if (!c.output.empty()) {
      // The expected text is filled in too, since programs name the real path in their messages.
      // Comparing the whole output also catches any extra line printed beside the refusal.
      EXPECT_EQ(r.output, fill(c.output));
    }
    // The pieces may stand anywhere and in any order, so help text can be laid out anew without
    // touching the rows as long as these strings survive.
    for (const std::string& line : c.contains)
      EXPECT_NE(r.output.find(fill(line)), std::string::npos) << line << " in\n" << r.output;
    // Ordinary successful runs are left out, as they are allowed to write files. Help and version
    // are recognised only as the last argument, so such rows must put them there, and a row's args
    // must not be empty.
    if (c.exitCode != 0 || c.args.back() == "--help" || c.args.back() == "--version") {
      EXPECT_TRUE(fs::is_empty(dir.path())) << "the refused or help run left something in " << dir.string();
    }
  }
}

// The rows also pin which complaint wins when several apply. With --room TMP/none.json alone the
// client reports the unreadable file; with --offline added it reports the excluded pair, although
// the file is missing there too. So combinations are judged before files are read.
TEST(BadArguments, TheClient) {
  const std::string client = CLIENT_BINARY;
  // Refusals come first, then help and version, then short runs that succeed. Those runs last 30
  // frames, reported as 0.50 s at 60 frames a second, and the menu row, given no --seed, shows
  // that the default seed is 1.
  Check({
      {{client, "--frames", "0"}, 2, Refusal("client", "--frames: 0 is out of range (1 to 2147483647)")},
      {{client, "--frames=abc"}, 2, Refusal("client", "--frames: 'abc' is not a whole number")},
      {{client, "--capture", "TMP/missing/dir/x.png"},
       2,
       Refusal("client", "--capture: the folder TMP/missing/dir does not exist")},
      {{client, "--capture", "x.jpg"}, 2, Refusal("client", "--capture: 'x.jpg' is not a .png file name")},
      {{client, "--capture-every", "10", "TMP/missing"},
       2,
       Refusal("client", "--capture-every: the folder TMP/missing does not exist")},
      {{client, "--capture-every", "0", "TMP"},
       2,
       Refusal("client", "--capture-every: 0 is out of range (1 to 2147483647)")},
      {{client, "--net-settings", "TMP/none.json"},
       2,
       "client: cannot read TMP/none.json: No such file or directory\n"},
      {{client, "--map", "nowhere"},
       2,
       "client: --map: no battle map 'nowhere'; the maps: flat_arena, platforms, slope_steps\n"},
      {{client, "--physics-threads", "0"}, 2, Refusal("client", "--physics-threads: 0 is out of range (1 to 64)")},
      {{client, "--room", "TMP/none.json"},
       2,
       "client: --room: cannot read TMP/none.json: No such file or directory\n"},
      {{client, "--room", "TMP/none.json", "--offline"}, 2, Refusal("client", "--room excludes --offline")},
      {{client, "--result", "TMP/result.json"},
       2,
       "client: --result is for the roads of a relay room (battle, race, wild, pk, boss, script); --road offline writes none\n"},
      {{client, "--room", "TMP/none.json", "--map", "platforms"}, 2, Refusal("client", "--map excludes --room")},
      {{client, "extra"}, 2, Refusal("client", "The following argument was not expected: extra")},
      // Roads: an unknown name and a road not built yet are refused by name; the battle needs its room.
      {{client, "--road", "nowhere"},
       2,
       Refusal(
           "client",
           "--road: no road 'nowhere'; the roads: battle, offline, menu, race, wild, pk, boss, map, ads, login, match, script, edit, sdk, patch, inspector, gallery, editor")},
      {{client, "--consent", "maybe"}, 2, Refusal("client", "--consent: 'maybe' is not one of agree, refuse, wait")},
      {{client, "--splash", "later"}, 2, Refusal("client", "--splash: 'later' is not one of skip, watch")},
      {{client, "--road", "battle"},
       2,
       "client: --road battle needs --room FILE, or --net-settings to find a match (scripts/run.sh makes either with "
       "the local peers)\n"},
      {{client, "--road", "offline", "--offline"}, 2, Refusal("client", "--offline excludes --road")},
      {{client, "--road", "offline", "--room", "TMP/none.json"},
       2,
       "client: --room is for the roads of a relay room (battle, race, wild, pk, boss, script); --road offline takes none\n"},
      {{client, "--road", "script", "--room", "TMP/none.json"},
       2,
       "client: --road script needs --script FILE (tests/scripts/facade_road.lua)\n"},
      {{client, "--road", "editor"},
       2,
       "client: --road editor needs --net-settings (the file the peers write), --script FILE "
       "(tests/scripts/editor_road.lua) and --ads-config FILE\n"},
      // Offline play of a published map: its id, the web server to fetch it from, the story run's options.
      {{client, "--road", "map"}, 2, "client: --road map plays a published map: give it with --offline-map ID\n"},
      {{client, "--offline-map", "900001"}, 2, Refusal("client", "--offline-map requires --net-settings")},
      {{client, "--offline-map", "900001", "--net-settings", "TMP/none.json", "--road", "menu"},
       2,
       Refusal("client", "--road excludes --offline-map")},
      {{client, "--story"}, 2, Refusal("client", "--story requires --offline-map")},
      // The gallery's second device: a plain map id, and only on the gallery road.
      {{client, "--road", "gallery", "--gallery-map", "05"}, 2, Refusal("client", "--gallery-map: '05' is not a map id")},
      {{client, "--road", "login", "--gallery-map", "5"}, 2, Refusal("client", "--gallery-map: plays only on --road gallery")},
      {{client, "--gallery-map", "5"}, 2, Refusal("client", "--gallery-map: plays only on --road gallery")},
      {{client, "--end-time", "90"}, 2, Refusal("client", "--end-time requires --story")},
      {{client, "--version"}, 0, Version() + "\n"},
      {{client, "--help"},
       0,
       "",
       {"Usage: client [OPTIONS]",
        "--frames N ",
        "(default: 9000 offline, 54000 in a battle)",
        "--seed N ",
        "--map NAME ",
        "(default: flat_arena)",
        "--capture FILE.png ",
        "--capture-every N DIR ",
        "--physics-threads N ",
        "--net-settings FILE ",
        "--room FILE ",
        "--offline ",
        "--road NAME ",
        "--offline-map ID ",
        "--gallery-map ID ",
        "--end-time S ",
        "--consent agree|refuse|wait ",
        "--splash skip|watch ",
        "--data-dir DIR ",
        "--result FILE ",
        "--verbose ",
        "--package-dir DIR ",
        "Battle maps (--map): flat_arena, platforms, slope_steps",
        "Roads (--road): battle, offline, menu, race, wild, pk, boss, map, ads, login, match, script, edit, sdk, patch, inspector, gallery, editor",
        "Exit codes: 0 ",
        "5 the default frame limit"}},
      // Both forms of a value, and the physics thread count, give the same run.
      {{client, "--frames=30", "--seed", "4", "--physics-threads=1"},
       0,
       "",
       {"client: scene 'Practice', seed 4, 30 frames, 0.50 s game time, 0 errors\n"}},
      {{client, "--road=offline", "--frames=30", "--seed", "4"},
       0,
       "",
       {"client: scene 'Practice', seed 4, 30 frames, 0.50 s game time, 0 errors\n"}},
      // The start-up chain comes first on every road; a refused consent ends the run there.
      {{client, "--road", "menu", "--frames", "30"},
       0,
       "",
       {"client: boot Init 0.00 s, FirstScene 2.02 s, GameLogin 4.13 s, 0 errors\n",
        "client: scene 'GameLogin', seed 1, 30 frames, 0.50 s game time, 0 errors\n"}},
      {{client, "--consent", "refuse"},
       0,
       "",
       {"client: boot Init 0.00 s, then quit, 0 errors\nclient: quit: consent refused\n"}},
  });
}

// Four command line tools held to the same rules as the client: a wrong argument gives exit 2, the
// reason and the pointer to help, and nothing is written, not even the output a row names.
TEST(BadArguments, TheTools) {
  // These are paths to the built programs, while the messages carry the bare tool name, so the
  // expected names are written out in the rows.
  const std::string look = LOOK_CONTENT, weapons = WEAPON_TEMPLATES, pack = BUNDLE_PACK, rig = CHARACTER_TEMPLATE;
  // Where a row is about one argument, the ones before it are valid: the existing folder TMP
  // satisfies the first argument, so "TMP TMP" complains about the second and "package TMP" about
  // the absent package-dir. Without that the earlier check would answer instead.
  Check({
      {{look, "--help"}, 0, "", {"Usage: look_content [OPTIONS] bundles-dir", "--version"}},
      {{look, "--version"}, 0, Version() + "\n"},
      {{look}, 2, Refusal("look_content", "bundles-dir is required")},
      {{look, "TMP/missing"}, 2, Refusal("look_content", "bundles-dir: the folder TMP/missing does not exist")},
      {{weapons, "--help"}, 0, "", {"Usage: weapon_templates [OPTIONS] bundles-dir", "--version"}},
      {{weapons, "--version"}, 0, Version() + "\n"},
      {{weapons, "TMP/missing"}, 2, Refusal("weapon_templates", "bundles-dir: the folder TMP/missing does not exist")},
      {{weapons, "TMP", "TMP"}, 2, Refusal("weapon_templates", "The following argument was not expected: TMP")},
      {{rig, "--help"}, 0, "", {"Usage: character_template [OPTIONS] out"}},
      {{rig, "--version"}, 0, Version() + "\n"},
      {{rig, "TMP/rig.json"}, 2, Refusal("character_template", "out: 'TMP/rig.json' is not a .prefab file name")},
      {{rig, "TMP/missing/rig.prefab"}, 2, Refusal("character_template", "out: the folder TMP/missing does not exist")},
      {{pack, "--help"}, 0, "", {"Usage: bundle_pack [OPTIONS] SUBCOMMAND", "bundle ", "package "}},
      {{pack, "--version"}, 0, Version() + "\n"},
      {{pack}, 2, Refusal("bundle_pack", "A subcommand is required")},
      {{pack, "package", "/nonexistent", "TMP/OUT"},
       2,
       Refusal("bundle_pack", "content-dir: the folder /nonexistent does not exist")},
      {{pack, "package", "TMP"}, 2, Refusal("bundle_pack", "package-dir is required")},
      {{pack, "bundle", "TMP/missing", "x.ab", "TMP/x.ab"},
       2,
       Refusal("bundle_pack", "folder: the folder TMP/missing does not exist")},
  });
}

// Every row ends by itself, with help, the version or a refusal, so no server is left running. A
// new row must do the same, because Check waits for the program's result before it goes on.
TEST(BadArguments, ThePeers) {
  const std::string peers = PEERS_PROGRAM;
  // Port 0 lies inside the accepted range, unlike the counts elsewhere that start at 1, so the
  // refused example is taken from above the upper end: 70000 against 65535.
  Check({
      {{peers, "--help"},
       0,
       "",
       {"Usage: peers [OPTIONS]", "--config FILE ", "--http-root DIR ", "--http-mount PREFIX=DIR ", "--tls-dir DIR ",
        "--realm HOST:PORT ", "(default: 127.0.0.1:0)", "--gate HOST:PORT ", "--relay HOST:PORT ", "--http-port N ",
        "--write-settings FILE ", "--control "}},
      {{peers, "--version"}, 0, Version() + "\n"},
      {{peers, "--http-port", "70000"}, 2, Refusal("peers", "--http-port: 70000 is out of range (0 to 65535)")},
      {{peers, "--http-mount", "nothing"}, 2, Refusal("peers", "--http-mount: needs PREFIX=DIR")},
      {{peers, "--bogus"}, 2, Refusal("peers", "The following argument was not expected: --bogus")},
      {{peers, "--config", "TMP/none.json"}, 2, "peers: TMP/none.json: cannot read\n"},
  });
}

#ifdef FIGHT_QUALITY_BENCH
// Built only when the benchmark's path is defined. Two prefixes are expected: range and number
// errors start with the program's name, fight_quality_bench, while the checks on the seeds and
// maps values start with fight_quality and have no pointer to help.
TEST(BadArguments, TheFightQualityProgram) {
  const std::string bench = FIGHT_QUALITY_BENCH;
  // "9-3" is made of valid numbers and is refused only because the first is larger than the
  // second. The maps row checks just the start of its message, so the list of maps can grow
  // without breaking it.
  Check({
      {{bench, "--help"},
       0,
       "",
       {"Usage: fight_quality_bench [OPTIONS]", "--seeds A-B ", "(default: 1-200)", "--maps NAME,... ", "--jobs N ",
        "--physics-threads N ", "--frames N ", "(default: 9000)"}},
      {{bench, "--version"}, 0, Version() + "\n"},
      {{bench, "--jobs", "0"}, 2, Refusal("fight_quality_bench", "--jobs: 0 is out of range (1 to 256)")},
      {{bench, "--frames=x"}, 2, Refusal("fight_quality_bench", "--frames: 'x' is not a whole number")},
      {{bench, "--seeds", "9-3"}, 2, "fight_quality: --seeds: '9-3' is not A-B with 0 <= A <= B\n"},
      {{bench, "--maps", "nowhere"}, 2, "", {"fight_quality: --maps: no battle map 'nowhere'; the maps: "}},
  });
}
#endif

// The main job's script: the local peers beside the client (--peers anywhere on the line changes
// nothing), the battle's lines without the peers' ports; the offline fight with --offline; the
// client's refusal as the script's.
TEST(BadArguments, TheRunScript) {
  // Check is not used here: the script's output is searched for single lines, and its runs get no
  // empty folder to be inspected afterwards.
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  // Points the script at the programs of this build and replaces a value already set. The
  // environment belongs to the whole test process, so it is unset at the end; the checks between
  // are EXPECTs, which do not return early and skip that.
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  // The same run with --peers in the middle, in front, at the end and left out; all four must meet
  // the same expectations.
  const std::vector<std::vector<std::string>> lines = {{script, "--seed", "3", "--peers", "--frames", "30"},
                                                       {script, "--peers", "--seed", "3", "--frames", "30"},
                                                       {script, "--seed", "3", "--frames", "30", "--peers"},
                                                       {script, "--seed", "3", "--frames", "30"}};
  for (const auto& args : lines) {
    SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3]);
    const e2etest::Result r = e2etest::RunProgram(args);
    // Reaching a limit given with --frames is a normal end and exits 0; the client's help lists
    // code 5 for the default frame limit.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("client: logged in as 10001\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("battle: matched as host on seat 1 with 3 bots, seed 3\n"), std::string::npos) << r.output;
    // The time after "after " is not pinned, so the line is checked in two pieces, this one and
    // the next.
    EXPECT_NE(r.output.find("battle: end frame_limit after "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" of game time, 30 frames, 0 errors"), std::string::npos) << r.output;
    // Here npos is the wanted result: the peers' loopback address must not appear in the output,
    // since their ports would come with it.
    EXPECT_EQ(r.output.find("127.0.0.1"), std::string::npos) << r.output;
  }
  {
    // With --offline the practice scene runs instead of a battle, even with --peers on the line;
    // the absence of any "battle: " text below proves it.
    const e2etest::Result r = e2etest::RunProgram({script, "--offline", "--seed", "3", "--frames", "30", "--peers"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("client: scene 'Practice', seed 3, 30 frames, 0.50 s game time, 0 errors\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("battle: "), std::string::npos) << r.output;
  }
  // Both ways of running the script must hand on the client's exit code 2 and its message. The
  // text is searched for, not compared whole, so lines of the script's own would not matter.
  for (const auto& args : std::vector<std::vector<std::string>>{{script, "--peers", "--frames", "0"},
                                                                {script, "--offline", "--frames", "0"}}) {
    const e2etest::Result r = e2etest::RunProgram(args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(Refusal("client", "--frames: 0 is out of range (1 to 2147483647)")), std::string::npos)
        << r.output;
  }
  unsetenv("RT_BIN_DIR");
}

}  // namespace
