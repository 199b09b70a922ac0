// Offline play of a published map as the user runs it: the race course fetched by id from the
// peers' web server in the menu scene, then run alone offline, free or as the timed story run; an
// id the server does not publish fails the run; two runs of one seed print the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

TEST(OfflineMapRoad, ThePublishedRaceCourseIsRunAloneFreeAndAsTheStoryRun) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  struct Case {
    std::vector<std::string> args;
    const char* outcome;  // a line the run ends with
  } cases[] = {
      {{"--offline-map", "900001", "--seed", "5"}, R"(offline: finished \d\d:\d\d:\d\d|offline: no finish in \d+ frames)"},
      {{"--offline-map", "900001", "--story", "--end-time", "90", "--seed", "5"},
       R"(story finished \d\d:\d\d:\d\d|story unfinished)"},
      // Too short a run for the course: the time-out ends it.
      {{"--offline-map", "900001", "--story", "--end-time", "3", "--seed", "5"}, R"(story unfinished)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{script};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.outcome);
    const e2etest::Result a = e2etest::RunProgram(args);
    ASSERT_EQ(a.exitCode, 0) << a.output;
    EXPECT_NE(a.output.find("offline: map 900001 fetched\n"), std::string::npos) << a.output;
    EXPECT_TRUE(std::regex_search(a.output, std::regex(std::string("\n(") + c.outcome + ")\n"))) << a.output;
  }
}

// The lines of a run's summary: its frames and game time, its outcome, where the fighter ended.
std::vector<std::string> Summary(const std::string& output) {
  static const std::regex line(R"((^|\n)((client: scene|offline: |story)[^\n]*))");
  std::vector<std::string> lines;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    lines.push_back((*it)[2]);
  return lines;
}

TEST(OfflineMapRoad, TwoRunsOfOneSeedPrintTheSameSummaryAndEndInTheSamePlace) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--story", "--end-time", "90"}}) {
    std::vector<std::string> args{script, "--offline-map", "900001", "--seed", "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    SCOPED_TRACE(extra.empty() ? "free" : "story");
    const e2etest::Result a = e2etest::RunProgram(args);
    const e2etest::Result b = e2etest::RunProgram(args);
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    const std::vector<std::string> first = Summary(a.output);
    ASSERT_NE(std::find_if(first.begin(), first.end(),
                           [](const std::string& l) { return l.rfind("offline: own fighter at (", 0) == 0; }),
              first.end())
        << a.output;
    EXPECT_EQ(first, Summary(b.output));
  }
}

TEST(OfflineMapRoad, AnIdTheWebServerDoesNotPublishFailsTheRun) {
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({std::string(SOURCE_DIR) + "/scripts/run.sh", "--offline-map", "900002"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("offline: map 900002 could not be fetched\n"), std::string::npos) << r.output;
}

}  // namespace
