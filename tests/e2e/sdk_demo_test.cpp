// The SDK demo as a program: scripts/run.sh --sdk-demo logs in through the maker SDK's stand-in
// to the local peers' account server, binds the push alias, saves a picture to the gallery
// folder and prints each step.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

TEST(SdkDemo, RunShLogsInThroughTheSdkBindsTheAliasAndSavesAPicture) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({script, "--sdk-demo", "--device", "sdk-e2e"}, "", std::chrono::seconds(90));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("sdk login 0 account=10001\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("sdk push alias 10001\n"), std::string::npos) << r.output;
  std::smatch photo;
  ASSERT_TRUE(std::regex_search(r.output, photo, std::regex("sdk photo (.+)\n"))) << r.output;
  const std::filesystem::path copy = photo[1].str();
  EXPECT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
  EXPECT_GT(std::filesystem::file_size(copy), 100u);
  std::filesystem::remove(copy);
  // The token the account server issued is 32 hexadecimal digits: none is printed.
  EXPECT_FALSE(std::regex_search(r.output, std::regex("[0-9a-f]{32}"))) << r.output;
}

}  // namespace
