/*
 * Names the folder prefix_pid_count_test, as in zip_4711_1_Loads, and ties its life to the object.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  static int counter = 0;
  std::string name = std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("_") + info->name();
  // Parameterised test names hold '/'.
  for (char& c : name)
    if (c == '/') c = '_';
  path_ = fs::temp_directory_path() / name;
  // Process ids recur, so a killed run may have left this folder.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, a failed removal cannot throw from the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace testsupport
