/*
 * Gives asset tests a base fixture with static helpers that write and read files as raw bytes and
 * pack a content folder into a package. Tests pass them paths below `root`, which is a fixture
 * member and so is new for each test.
 */
#pragma once
// Shared harness: a temporary folder for content and packages, and a log recorder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/assets/bundle_packer.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace assetstest {

namespace fs = std::filesystem;

using testsupport::LogCapture;

class AssetsTest : public enginetest::EngineTest {
 protected:
  // Binary mode keeps the bytes exact, and a file already at the path is replaced.
  static void Write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // A missing file gives an empty vector, not a test failure.
  static std::vector<uint8_t> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }

  // Packs `content` into `package`, failing the test on a packing error.
  static void Pack(const fs::path& content, const fs::path& package) {
    std::string error;
    // A failed ASSERT returns from this helper only, so the calling test carries on after it.
    ASSERT_TRUE(rt::BundlePacker::PackPackage(content, package, &error)) << error;
  }

  testsupport::TempDir root{"rt_assets"};
};

}  // namespace assetstest
