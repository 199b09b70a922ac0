// The client's command line as the program reads it: values checked as they are read, both
// "--opt value" and "--opt=value", and what a bad one is told.
#include "apps/client/client_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/command_line/command_line.h"

namespace {

namespace fs = std::filesystem;

// The outcome of parsing one argument list. Parse fills it, Check runs tables of Case through
// Parse and compares, and the tests read a Parsed directly for the fields Check leaves out. An
// option not given keeps its default in opt, so an empty list yields 9000 frames and seed 1.
struct Parsed {
  std::optional<int> exit;  // nothing: the program goes on
  std::string err;
  ClientOptions opt;
};

// Builds a new app for each call, so no value carries over between argument lists. The options are
// tied to p.opt before parsing, which is how the values reach the result. Text for stdout is
// dropped; the help test needs it and does its own set-up.
Parsed Parse(const std::vector<std::string>& args) {
  Parsed p;
  CLI::App app{"", "client"};
  cmdline::Prepare(app);
  AddClientOptions(app, p.opt);
  std::ostringstream out, err;
  p.exit = cmdline::Parse(app, args, out, err);
  p.err = err.str();
  return p;
}

// What the program says on stderr about a bad command line.
std::string Refusal(const std::string& what) { return "client: " + what + "\nclient: see client --help\n"; }

// One row of a table. Values are given by position, so a row that expects a seed has to write the
// frames first: {{"--seed", "42"}, "", 9000, 42}. In a refused row neither number is looked at.
struct Case {
  std::vector<std::string> args;
  std::string error;  // "" when accepted
  int frames = 9000, seed = 1;
};

// Each case is accepted with its values, or refused (exit 2) with its text.
void Check(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT lets the rows after a wrong one still run, and the trace shows which
  // row's arguments failed.
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Parsed p = Parse(c.args);
    if (c.error.empty()) {
      EXPECT_EQ(p.exit, std::nullopt) << p.err;
      EXPECT_EQ(p.opt.frames, c.frames);
      EXPECT_EQ(p.opt.seed, c.seed);
    } else {
      EXPECT_EQ(p.exit, cmdline::kBadUsage);
      // The whole of stderr has to match, so a refusal is exactly two lines: the reason, then the
      // pointer to --help.
      EXPECT_EQ(p.err, Refusal(c.error));
    }
  }
}

TEST(ClientOptions, NumbersAreWholeAndInRange) {
  // Two kinds of refusal are kept apart. 1.5, 1e3, +12 and a leading space are not whole numbers;
  // the long row of nines is one and is refused for its range, so a number too big for an int must
  // neither wrap round nor be called misspelt. 2147483647 passes and one more does not. A leading
  // minus still makes a value: --frames -1 gets the range message, not one about an unexpected
  // argument.
  Check({
      {{}, ""},
      {{"--seed", "42"}, "", 9000, 42},
      {{"--seed=42"}, "", 9000, 42},
      {{"--seed", "0"}, "", 9000, 0},
      {{"--seed", "-3"}, "--seed: -3 is out of range (0 to 2147483647)"},
      {{"--seed", "7x"}, "--seed: '7x' is not a whole number"},
      {{"--seed"}, "--seed: 1 required N missing"},
      {{"--frames", "120"}, "", 120},
      {{"--frames=120"}, "", 120},
      {{"--frames", "1"}, "", 1},
      {{"--frames", "0"}, "--frames: 0 is out of range (1 to 2147483647)"},
      {{"--frames", "2147483647"}, "", 2147483647},
      {{"--frames", "2147483648"}, "--frames: 2147483648 is out of range (1 to 2147483647)"},
      {{"--frames", "999999999999999999999999"},
       "--frames: 999999999999999999999999 is out of range (1 to 2147483647)"},
      {{"--frames", "-1"}, "--frames: -1 is out of range (1 to 2147483647)"},
      {{"--frames", "abc"}, "--frames: 'abc' is not a whole number"},
      {{"--frames", "12abc"}, "--frames: '12abc' is not a whole number"},
      {{"--frames="}, "--frames: 1 required N missing"},
      {{"--frames", " 12"}, "--frames: ' 12' is not a whole number"},
      {{"--frames", "+12"}, "--frames: '+12' is not a whole number"},
      {{"--frames", "1.5"}, "--frames: '1.5' is not a whole number"},
      {{"--frames", "1e3"}, "--frames: '1e3' is not a whole number"},
      {{"--physics-threads", "0"}, "--physics-threads: 0 is out of range (1 to 64)"},
      {{"--physics-threads", "65"}, "--physics-threads: 65 is out of range (1 to 64)"},
      {{"--fast"}, "The following argument was not expected: --fast"},
      {{"7"}, "The following argument was not expected: 7"},
  });
}

TEST(ClientOptions, PicturesGoToAFolderThatExistsAndArePng) {
  const testsupport::TempDir dir("client_options");
  // A real folder and a plain file give the checks something to tell apart: plain.txt/last.png
  // fails because its parent is a file, missing/last.png because its parent is not there.
  fs::create_directories(dir / "shots");
  std::ofstream(dir / "plain.txt") << "x";
  const std::string d = dir.string();
  // --capture takes a file name whose folder must exist, though the file itself need not;
  // --capture-every takes a count and the folder itself. So the shots folder is refused by the
  // first, having no .png ending, and accepted by the second. A bare .png is refused too:
  // something has to stand before the ending.
  Check({
      {{"--capture", d + "/shots/last.png"}, ""},
      {{"--capture=" + d + "/last.png"}, ""},
      {{"--capture", d + "/missing/last.png"}, "--capture: the folder " + d + "/missing does not exist"},
      {{"--capture", d + "/plain.txt/last.png"}, "--capture: " + d + "/plain.txt is not a folder"},
      {{"--capture", d + "/last.jpg"}, "--capture: '" + d + "/last.jpg' is not a .png file name"},
      {{"--capture", d + "/last"}, "--capture: '" + d + "/last' is not a .png file name"},
      {{"--capture", d + "/.png"}, "--capture: '" + d + "/.png' is not a .png file name"},
      {{"--capture", d + "/shots"}, "--capture: '" + d + "/shots' is not a .png file name"},
      {{"--capture-every", "120", d + "/shots"}, ""},
      {{"--capture-every", "0", d + "/shots"}, "--capture-every: 0 is out of range (1 to 2147483647)"},
      {{"--capture-every", "x", d + "/shots"}, "--capture-every: 'x' is not a whole number"},
      {{"--capture-every", "5", d + "/missing"}, "--capture-every: the folder " + d + "/missing does not exist"},
      {{"--capture-every", "5", d + "/plain.txt"}, "--capture-every: " + d + "/plain.txt is not a folder"},
      {{"--capture-every", "5"}, "--capture-every: At least 2 required but received 1"},
  });
  // Refused names leave the file system as it was: nothing made.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A battle (--room) takes the result, the verbose flag and the pictures; the offline fight's map
// and --offline exclude it. The result parses without a room (a matched battle writes one too); the
// roads without a relay room refuse it.
TEST(ClientOptions, TheBattlesOptionsAndTheOfflineFightsExcludeEachOther) {
  const testsupport::TempDir dir("client_options");
  const std::string d = dir.string();
  // --room and --offline give the same text in both orders, so the message does not depend on
  // which came first. --net-settings without a room rules out the picture options, but with --room
  // beside it they are accepted. This test makes no room.json: the parser wants a name, not a file
  // that is there.
  Check({
      {{"--room", "room.json", "--result", "result.json", "--verbose", "--frames", "120"}, "", 120},
      {{"--offline", "--map", "platforms"}, ""},
      {{"--room", "room.json", "--offline"}, "--room excludes --offline"},
      {{"--offline", "--room", "room.json"}, "--room excludes --offline"},
      {{"--result", "result.json"}, ""},
      {{"--room", "room.json", "--map", "platforms"}, "--map excludes --room"},
      // A room's battle draws its screen.
      {{"--room", "room.json", "--capture", d + "/last.png"}, ""},
      {{"--room", "room.json", "--capture-every", "5", d}, ""},
      {{"--net-settings", "peers.json", "--map", "platforms"}, "--map excludes --net-settings"},
      {{"--net-settings", "peers.json", "--capture", d + "/last.png"}, "--capture excludes --net-settings"},
      {{"--net-settings", "peers.json", "--capture-every", "5", d}, "--capture-every excludes --net-settings"},
      {{"--net-settings", "peers.json", "--room", "room.json", "--capture", d + "/last.png"}, ""},
      {{"--capture-every", "5", d, "--room", "room.json", "--net-settings", "peers.json"}, ""},
      {{"--room="}, "--room: 1 required FILE missing"},
      {{"--room", "r", "--result="}, "--result: 1 required FILE missing"},
      {{"--room", "r", "--seat", "2", "--pace", "4", "--leave-at", "30"}, ""},
      {{"--seat", "2"}, "--seat requires --room"},
      {{"--pace", "1"}, "--pace requires --room"},
      {{"--leave-at", "5"}, "--leave-at requires --room"},
      {{"--grab-weapons"}, "--grab-weapons requires --room"},
      {{"--room", "r", "--seat", "0"}, "--seat: 0 is out of range (1 to 255)"},
      {{"--room", "r", "--pace", "17"}, "--pace: 17 is out of range (1 to 16)"},
      {{"--room", "r", "--pace", "0.5"}, "--pace: '0.5' is not a whole number"},
      {{"--room", "r", "--leave-at", "-1"}, "--leave-at: -1 is out of range (0 to 2147483647)"},
  });
  // Check compares only the exit, frames and seed, so the battle options' values are read from the
  // result here.
  const Parsed two = Parse({"--room", "room.json", "--seat=2", "--pace", "4", "--leave-at", "30", "--grab-weapons"});
  ASSERT_EQ(two.exit, std::nullopt) << two.err;
  EXPECT_TRUE(two.opt.grabWeapons);
  EXPECT_FALSE(Parse({"--room", "room.json"}).opt.grabWeapons);
  EXPECT_EQ(two.opt.seat, 2);
  EXPECT_EQ(two.opt.pace, 4);
  EXPECT_EQ(two.opt.leaveAt, 30);
  const Parsed p = Parse({"--room", "room.json", "--result=out.json", "--verbose"});
  ASSERT_EQ(p.exit, std::nullopt) << p.err;
  EXPECT_EQ(p.opt.room, "room.json");
  EXPECT_EQ(p.opt.result, "out.json");
  EXPECT_TRUE(p.opt.verbose);
  EXPECT_FALSE(p.opt.offline);
  // The help names 54000 as the default in a battle, yet this field stays 9000. From it alone a
  // caller cannot tell the default from a typed --frames 9000.
  EXPECT_EQ(p.opt.frames, 9000) << "the battle's own default is the program's choice, not the parser's";
}

// The list holds options that can stand together: --room is left out because --map excludes it.
// The picture options need a folder that exists, hence the temporary one.
TEST(ClientOptions, EveryOptionTogether) {
  const testsupport::TempDir dir("client_options");
  const Parsed p = Parse({"--package-dir", "/p", "--capture", dir.string() + "/shot.png", "--frames=7", "--seed", "3",
                          "--map", "platforms", "--capture-every", "60", dir.string(), "--physics-threads=2"});
  ASSERT_EQ(p.exit, std::nullopt) << p.err;
  EXPECT_EQ(p.opt.packageDir, "/p");
  EXPECT_EQ(p.opt.capture, dir.string() + "/shot.png");
  EXPECT_EQ(p.opt.frames, 7);
  EXPECT_EQ(p.opt.seed, 3);
  EXPECT_EQ(p.opt.map, "platforms");
  EXPECT_EQ(p.opt.captureEvery, 60);
  EXPECT_EQ(p.opt.captureDir, dir.string());
  EXPECT_EQ(p.opt.physicsThreads, 2);
}

TEST(ClientOptions, HelpListsEveryOptionWithItsDefault) {
  CLI::App app{"", "client"};
  cmdline::Prepare(app);
  ClientOptions opt;
  // Set before the options are added, so that the help has these values to show as defaults;
  // flat_arena and 3 are looked for below.
  opt.map = "flat_arena";
  opt.physicsThreads = 3;
  AddClientOptions(app, opt);
  std::ostringstream out, err;
  EXPECT_EQ(cmdline::Parse(app, {"--help"}, out, err), cmdline::kDone);
  const std::string help = out.str();
  EXPECT_EQ(err.str(), "");
  for (const char* line :
       {"--frames N ", "(default: 9000 offline, 54000 in a battle)", "--seed N ", "(default: 1)", "--map NAME ",
        "(default: flat_arena)", "--package-dir DIR ", "--capture FILE.png ", "--capture-every N DIR ",
        "--net-settings FILE ", "--room FILE ", "--offline ", "--result FILE ", "--verbose ", "--physics-threads N ",
        "(default: 3)", "--version ", "-h,--help "})
    EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
  // The same app parses a second time. A new stream keeps the help text out of the comparison,
  // which wants the version and a line end and nothing more.
  std::ostringstream version;
  EXPECT_EQ(cmdline::Parse(app, {"--version"}, version, err), cmdline::kDone);
  EXPECT_EQ(version.str(), std::string(cmdline::Version()) + "\n");
}

}  // namespace
