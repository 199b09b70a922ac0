#pragma once
// A local file server with a folder of fixtures in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/peers/http_file_server.h"

namespace webtest {

namespace fs = std::filesystem;
inline constexpr std::chrono::milliseconds kWait{10000};

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "files");
    // 100 kB of seeded bytes, and a small text.
    std::mt19937 random(7);
    big.resize(100 * 1000);
    for (auto& c : big) c = char(random());
    Write("files/big.bin", big);
    Write("files/notice.txt", "hello from the server");
    server = std::make_unique<peers::HttpFileServer>();
    server->Mount("/", root / "files");
  }
  void TearDown() override { server.reset(); }
  void Write(const std::string& rel, const std::string& bytes) { std::ofstream(root / rel, std::ios::binary) << bytes; }
  std::string Url(const std::string& path) const { return server->BaseUrl() + path; }
  // A loopback port nothing listens on.
  static uint16_t FreePort();

  testsupport::TempDir root{"rt_web"};

  std::string big;
  std::unique_ptr<peers::HttpFileServer> server;
};

}  // namespace webtest
