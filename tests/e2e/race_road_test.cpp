// The parkour race against the real relay and web server, as the user runs it: five rounds of the
// race course downloaded from the web server, bots running for the finish, each round's places
// printed, the totals ranked, and the same text for the same seed.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/config/dev_config.h"
#include "game/modes/parkour_game_mgr.h"
#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// The output without the line that names the picture.
std::string WithoutPictureLine(std::string output) {
  const std::string line = "race: captured the screen ";
  const size_t at = output.find(line);
  if (at != std::string::npos) output.erase(at, output.find('\n', at) + 1 - at);
  return output;
}

// The last frame's picture, through the battle scene's camera: the level's backdrop, stretched
// over the whole view, behind the course (its right-hand column from top to bottom is the
// backdrop's), with the HUD over it, whose clock and finish list are the only pure white of the
// picture, in its top-left corner.
void ExpectTheCourseAndTheHud(const fs::path& picture) {
  int w = 0, h = 0, bw = 0, bh = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(stbi_load(picture.c_str(), &w, &h, nullptr, 3),
                                                         stbi_image_free);
  ASSERT_TRUE(pixels) << stbi_failure_reason();
  const std::string backdropPath = std::string(SOURCE_DIR) + "/content/bundles/scene/maplevel.ab/Scene/MapLevel_bg.png";
  std::unique_ptr<unsigned char, void (*)(void*)> backdrop(stbi_load(backdropPath.c_str(), &bw, &bh, nullptr, 3),
                                                           stbi_image_free);
  ASSERT_TRUE(backdrop) << stbi_failure_reason();
  const auto at = [&](int x, int y) { return pixels.get() + 3 * (size_t(y) * size_t(w) + size_t(x)); };
  for (const int row : {h / 10, h / 3, h / 2, h - 2}) {
    const unsigned char* seen = at(w - 4, row);
    // Image rows run from the top in both.
    const unsigned char* want = backdrop.get() + 3 * (size_t(row * bh / h) * size_t(bw) + size_t(bw - 1));
    EXPECT_TRUE(std::abs(seen[0] - want[0]) <= 8 && std::abs(seen[1] - want[1]) <= 8 &&
                std::abs(seen[2] - want[2]) <= 8)
        << "the backdrop at row " << row << ", not a blank screen: " << int(seen[0]) << "," << int(seen[1]) << ","
        << int(seen[2]) << " for " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
  }
  int white = 0;
  for (int y = 0; y < h * 3 / 10; ++y)
    for (int x = 0; x < w * 4 / 10; ++x) {
      const unsigned char* p = at(x, y);
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  EXPECT_GT(white, 500) << "the clock's and the finish list's texts";
}

// The race ends its match itself and never asks the relay for the round's end: the relay's round
// must hold at least the race's rounds.
TEST(RaceRoad, TheRelaysRoundHoldsTheRacesRounds) {
  const Json config = ReadJson(fs::path(SOURCE_DIR) / "tools/peers/race.json");
  EXPECT_EQ(config["relay"]["levelsPerRound"].get<int>(), DevConfig::ParkourRoundNum());
  EXPECT_EQ(config["relay"]["randomLevels"], false);
  EXPECT_EQ(config["relay"]["levels"], Json::parse(R"([{"scene": 103, "customId": 900001}])"));
  EXPECT_TRUE(config["http"]["maps"].contains("900001")) << "the web server publishes the course";
}

TEST(RaceRoad, FiveRoundsOfTheRaceAndTheSameSeedPrintsTheSameText) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const testsupport::TempDir dir("race_road");
  const e2etest::Result a =
      e2etest::RunProgram({script, "--race", "--seed", "5", "--result", (dir / "a.json").string()});
  const e2etest::Result b = e2etest::RunProgram({script, "--road", "race", "--seed", "5", "--result",
                                                 (dir / "b.json").string(), "--capture", (dir / "b.png").string()});
  unsetenv("RT_BIN_DIR");
  ASSERT_EQ(a.exitCode, 0) << a.output;
  ASSERT_EQ(b.exitCode, 0) << b.output;
  EXPECT_EQ(a.output, WithoutPictureLine(b.output))
      << "--race is --road race, and the same seed runs the same race, pictured or not";
  EXPECT_NE(b.output.find("race: captured the screen "), std::string::npos) << b.output;
  ExpectTheCourseAndTheHud(dir / "b.png");
  EXPECT_EQ(a.output.find("127.0.0.1"), std::string::npos) << a.output;

  const Json r = ReadJson(dir / "a.json");
  EXPECT_EQ(r["end"], "match_over") << "the race's result closed the battle";
  ASSERT_EQ(r["levels"].size(), 5u) << "one level a round";
  for (const Json& level : r["levels"]) EXPECT_EQ(level["scene"], 103) << level.dump();
  const Json& race = r["race"];
  ASSERT_EQ(race["rounds"].size(), 5u) << a.output;
  std::map<int, int> points;
  for (size_t i = 0; i < race["rounds"].size(); ++i) {
    const Json& round = race["rounds"][i];
    SCOPED_TRACE(round.dump());
    EXPECT_EQ(round["round"], int(i) + 1);
    ASSERT_EQ(round["finishes"].size(), 4u) << "every racer has its entry";
    int finishers = 0;
    for (const Json& f : round["finishes"]) {
      const int place = f["place"];
      EXPECT_EQ(f["score"].get<int>(), place > 0 ? ParkourGameMgr::RankToScore(place) : 0);
      if (place > 0) {
        ++finishers;
        EXPECT_GE(f["time"].get<double>(), 15) << "no finish counts in the first 15 s";
        EXPECT_LT(f["time"].get<double>(), 120);
      }
      points[f["seat"].get<int>()] += f["score"].get<int>();
    }
    EXPECT_GE(finishers, 1) << "seed 5 has a finisher every round";
    const std::string line = "race: round " + std::to_string(i + 1) + "/5: ";
    EXPECT_NE(a.output.find(line), std::string::npos) << a.output;
  }
  // The client's own fighter walks by its brain as the bots do: it finishes too.
  int ownSeat = 0;
  for (const Json& p : r["players"])
    if (!p["bot"].get<bool>()) ownSeat = p["seat"];
  ASSERT_GT(ownSeat, 0) << r["players"].dump();
  int ownFinishes = 0;
  for (const Json& round : race["rounds"])
    for (const Json& f : round["finishes"]) ownFinishes += f["seat"] == ownSeat && f["place"].get<int>() > 0;
  EXPECT_GE(ownFinishes, 1) << a.output;
  ASSERT_EQ(race["totals"].size(), 4u);
  int lastScore = 1 << 30;
  for (size_t i = 0; i < race["totals"].size(); ++i) {
    const Json& t = race["totals"][i];
    EXPECT_EQ(t["place"], int(i) + 1);
    EXPECT_EQ(t["totalScore"].get<int>(), points[t["seat"].get<int>()]) << "the totals sum the places' points";
    EXPECT_LE(t["totalScore"].get<int>(), lastScore) << "ranked by points";
    lastScore = t["totalScore"];
  }
  EXPECT_NE(a.output.find("race: place 1: "), std::string::npos) << a.output;
  EXPECT_NE(a.output.find("battle: end match_over after "), std::string::npos) << a.output;
}

// A picture the race cannot write (a folder that takes no file, for any user) fails the run, said
// once, with the race run to its end.
TEST(RaceRoad, PicturesThatCannotBeWrittenFailTheRaceAndSaySoOnce) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const std::vector<std::vector<std::string>> cases = {{"--capture-every", "600", "/proc"},
                                                       {"--capture", "/proc/race.png"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> all = {script, "--race", "--seed", "5"};
    all.insert(all.end(), args.begin(), args.end());
    const e2etest::Result r = e2etest::RunProgram(all);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string said = "client: --capture: cannot write /proc/";
    const size_t first = r.output.find(said);
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(said, first + 1), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("race: place 1: "), std::string::npos) << r.output;
  }
  unsetenv("RT_BIN_DIR");
}

}  // namespace
