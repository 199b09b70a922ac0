// The ads road as a user runs it (scripts/run.sh --fake-ads --ads-demo): the fake networks behind the bridges, a
// rewarded video watched to its end and a banner, the events printed, "AdShowFinish 1".
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/run_program.h"

namespace {

// The demo's own lines ("ads: ..." and "AdShowFinish N"), without the engine's log.
std::string DemoLines(const std::string& output) {
  std::string out;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, 5, "ads: ") == 0 || output.compare(at, 13, "AdShowFinish ") == 0)
      out += output.substr(at, end - at + 1);
    at = end + 1;
  }
  return out;
}

const std::string kConfig = std::string(SOURCE_DIR) + "/tools/fake_ads/ads_demo.json";

TEST(AdsDemo, FakeNetworksShowARewardedVideoAndABanner) {
  const e2etest::Result r =
      e2etest::RunProgram({CLIENT_BINARY, "--fake-ads", "--road", "ads", "--ads-config", kConfig});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(DemoLines(r.output),
            "ads: configured CSJReward, GDTBanner\n"
            "ads: ask for a rewarded video\n"
            "ads: OnADShow CSJReward ADVIDEO_SHOW\n"
            "ads: OnADComplete CSJReward ADVideoComplete\n"
            "ads: OnADClose CSJReward ADVIDEO_CLOSE\n"
            "ads: reward request CSJReward\n"
            "ads: ask for a banner\n"
            "ads: OnADShow GDTBanner \n"
            "AdShowFinish 1\n")
      << r.output;
}

TEST(AdsDemo, WithoutTheFakesNothingIsShown) {
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--road", "ads", "--ads-config", kConfig});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("AdShowFinish 0\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("java.lang.ClassNotFoundException"), std::string::npos) << r.output;
}

TEST(AdsDemo, NeedsItsConfiguration) {
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--fake-ads", "--road", "ads"});
  EXPECT_EQ(r.exitCode, 2) << r.output;
}

}  // namespace
