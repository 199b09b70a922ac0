#pragma once
// Storage tests: a temporary persistent data folder and a recorder of error lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace storagetest {

namespace fs = std::filesystem;

class StorageTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    base = fs::temp_directory_path() /
           ("storage_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
    data = base / "data";
    fs::create_directories(data);
    rt::Application::SetPersistentDataPath(data.string());
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t != rt::LogType::Log && t != rt::LogType::Warning) errors.push_back(m);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Error lines since the last call.
  std::vector<std::string> TakeErrors() {
    auto e = errors;
    errors.clear();
    return e;
  }

  // The unsafe names every path-making operation must refuse.
  static std::vector<std::string> UnsafeNames(const fs::path& outside) {
    return {"../sentinel", "..", "a/b", "a\\b", "", outside.string(), "/etc/passwd", ".", "x/../../sentinel", "a\nb"};
  }

  fs::path base;  // holds `data` and a sentinel beside it
  fs::path data;  // the persistent data folder
  int token = 0;
  std::vector<std::string> errors;
};

}  // namespace storagetest
