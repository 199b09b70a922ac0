#include "apps/client/client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string_view> args;
  bool ok;
  int frames;
  std::string error;
  int seed = 1;
};

TEST(ClientOptions, FramesAndSeedAreParsedStrictly) {
  const Case cases[] = {
      {{}, true, 9000, ""},
      {{"--seed", "42"}, true, 9000, "", 42},
      {{"--seed", "0"}, true, 9000, "", 0},
      {{"--seed", "-3"}, false, 0, "--seed: -3 is out of range (0 to 2147483647)"},
      {{"--seed", "7x"}, false, 0, "--seed: '7x' is not a whole number"},
      {{"--seed"}, false, 0, "--seed needs a value"},
      {{"--frames", "120"}, true, 120, ""},
      {{"--frames", "0"}, true, 0, ""},
      {{"--frames", "2147483647"}, true, 2147483647, ""},
      {{"--frames", "2147483648"}, false, 0, "--frames: 2147483648 is out of range (0 to 2147483647)"},
      {{"--frames", "99999999999"}, false, 0, "--frames: 99999999999 is out of range (0 to 2147483647)"},
      {{"--frames", "999999999999999999999999"}, false, 0,
       "--frames: 999999999999999999999999 is out of range (0 to 2147483647)"},
      {{"--frames", "-1"}, false, 0, "--frames: -1 is out of range (0 to 2147483647)"},
      {{"--frames", "abc"}, false, 0, "--frames: 'abc' is not a whole number"},
      {{"--frames", "12abc"}, false, 0, "--frames: '12abc' is not a whole number"},
      {{"--frames", ""}, false, 0, "--frames: '' is not a whole number"},
      {{"--frames", " 12"}, false, 0, "--frames: ' 12' is not a whole number"},
      {{"--frames", "+12"}, false, 0, "--frames: '+12' is not a whole number"},
      {{"--frames", "1.5"}, false, 0, "--frames: '1.5' is not a whole number"},
      {{"--frames"}, false, 0, "--frames needs a value"},
      {{"--capture"}, false, 0, "--capture needs a value"},
      {{"--capture", ""}, false, 0, "--capture needs a file name"},
      {{"--package-dir"}, false, 0, "--package-dir needs a value"},
      {{"--net-settings"}, false, 0, "--net-settings needs a value"},
      {{"--map"}, false, 0, "--map needs a value"},
      {{"--map", ""}, false, 0, "--map needs a map name"},
      {{"--net-settings", ""}, false, 0, "--net-settings needs a file name"},
      {{"--fast"}, false, 0, "unknown argument '--fast'"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    ClientOptions o;
    std::string error;
    EXPECT_EQ(ParseClientOptions(c.args, o, error), c.ok);
    EXPECT_EQ(error, c.error);
    if (c.ok) {
      EXPECT_EQ(o.frames, c.frames);
      EXPECT_EQ(o.seed, c.seed);
    }
  }
}

TEST(ClientOptions, EveryOptionTogether) {
  std::vector<std::string_view> args = {"--package-dir", "/p", "--capture", "shot.png", "--frames", "7",
                                       "--net-settings", "peers.json", "--map", "platforms", "--help"};
  ClientOptions o;
  std::string error;
  ASSERT_TRUE(ParseClientOptions(args, o, error)) << error;
  EXPECT_EQ(o.packageDir, "/p");
  EXPECT_EQ(o.capture, "shot.png");
  EXPECT_EQ(o.frames, 7);
  EXPECT_EQ(o.netSettings, "peers.json");
  EXPECT_EQ(o.map, "platforms");
  EXPECT_TRUE(o.help);
}

}  // namespace
