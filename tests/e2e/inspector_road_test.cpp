// The inspector road as a user runs it (scripts/run.sh --inspector-demo): the editor with one block
// placed and selected, the shipped inspector printing its rows, --capture writing the inspector.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(InspectorRoad, TheSelectedPieceShowsItsRowsAndIsDrawn) {
  testsupport::TempDir dir{"inspector_road"};
  const std::string picture = (dir.path() / "inspector.png").string();
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--road", "inspector", "--capture", picture});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const char* lines[] = {
      "inspector: 1002\n",
      "Transform.Position = (0.00, 3.50, -6.50)\n",
      "Transform.Scale = (1.00, 1.00, 1.00)\n",
      "BoxCollider.size = (1.00, 1.00, 1.00)\n",
      "BoxCollider.isTrigger = False\n",
  };
  for (const char* line : lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
  EXPECT_EQ(r.output.find("error line"), std::string::npos) << r.output;
  EXPECT_GT(std::filesystem::file_size(picture), 100u);
}

}  // namespace
