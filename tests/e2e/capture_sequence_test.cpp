// A picture of every Nth frame, so a person can watch a whole fight.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The lines of the fight ("practice: ..."), without the engine's log and the run's own lines.
std::string FightLines(const std::string& output) {
  std::string out;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, 10, "practice: ") == 0) out += output.substr(at, end - at + 1);
    at = end + 1;
  }
  return out;
}

TEST(CaptureSequence, EveryNthFrameIsANumberedPictureAndTheFightIsUnchanged) {
  const testsupport::TempDir dir("capture_sequence");
  const e2etest::Result r =
      e2etest::RunProgram({CLIENT_BINARY, "--seed", "3", "--frames", "250", "--capture-every", "60", dir.string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("client: 4 pictures, every 60 frames, through the battle camera to " + dir.string() + "\n"),
            std::string::npos)
      << r.output;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"frame_000060.png", "frame_000120.png", "frame_000180.png", "frame_000240.png"}));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(stbi_load((dir / name).c_str(), &w, &h, nullptr, 3),
                                                           stbi_image_free);
    ASSERT_TRUE(pixels) << stbi_failure_reason();
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
  }
  // Pictures are taken beside the fight, not in it.
  const e2etest::Result plain = e2etest::RunProgram({CLIENT_BINARY, "--seed", "3", "--frames", "250"});
  EXPECT_EQ(FightLines(r.output), FightLines(plain.output));
  EXPECT_NE(FightLines(plain.output), "");
}

// A folder that takes no file (as for any user, root included) fails the run, said once.
TEST(CaptureSequence, PicturesThatCannotBeWrittenFailTheRunAndSaySoOnce) {
  const std::vector<std::vector<std::string>> cases = {{"--capture-every", "10", "/proc"},
                                                       {"--capture", "/proc/shot.png"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> all = {CLIENT_BINARY, "--frames", "40"};
    all.insert(all.end(), args.begin(), args.end());
    const e2etest::Result r = e2etest::RunProgram(all);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string said = "[Error] capture: cannot write /proc/";
    const size_t first = r.output.find(said);
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(said, first + 1), std::string::npos) << r.output;
  }
}

}  // namespace
