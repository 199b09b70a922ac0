#pragma once
// Storage tests: a temporary persistent data folder and a recorder of error lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace storagetest {

namespace fs = std::filesystem;

class StorageTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(data);
    rt::Application::SetPersistentDataPath(data.string());
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t != rt::LogType::Log && t != rt::LogType::Warning) errors.push_back(m);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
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

  testsupport::TempDir base{"storage"};  // holds `data` and a sentinel beside it
  fs::path data = base / "data";         // the persistent data folder

  int token = 0;
  std::vector<std::string> errors;
};

}  // namespace storagetest
