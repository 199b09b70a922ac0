// The installed client: `cmake --install` to a fresh prefix, then that prefix's client, run from an
// unrelated folder, prints what the build's client prints (its package paths aside) and exits the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every occurrence of `from` in `text` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Without RT_PACKAGE_DIR (which CTest sets) for as long as it lives: each client finds its package
// beside its own folder, as a user's does.
class NoPackageVariable {
 public:
  NoPackageVariable() {
    if (const char* v = std::getenv("RT_PACKAGE_DIR")) saved_ = v;
    unsetenv("RT_PACKAGE_DIR");
  }
  ~NoPackageVariable() {
    if (saved_) setenv("RT_PACKAGE_DIR", saved_->c_str(), 1);
  }

 private:
  std::optional<std::string> saved_;
};

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new testsupport::TempDir("install_prefix");
    const e2etest::Result r =
        e2etest::RunProgram({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix_->string()});
    installOutput_ = new std::string(r.output);
    installed_ = r.exitCode == 0;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete installOutput_;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << *installOutput_; }

  static inline testsupport::TempDir* prefix_ = nullptr;
  static inline std::string* installOutput_ = nullptr;
  static inline bool installed_ = false;
};

TEST_F(InstallTest, PutsTheProgramsAndThePackageUnderThePrefix) {
  for (const char* file : {"bin/client", "bin/peers", "package/AssetBundles"})
    EXPECT_TRUE(fs::exists(prefix_->path() / file)) << file;
}

TEST_F(InstallTest, InstalledClientRunsFromAnotherFolderAsTheBuiltOneDoes) {
  const NoPackageVariable noVariable;
  const testsupport::TempDir elsewhere("install_cwd");
  const std::string built = (fs::path(BUILD_DIR) / "bin" / "client").string();
  const std::string installed = (prefix_->path() / "bin/client").string();
  const std::string builtPackage = fs::weakly_canonical(fs::path(BUILD_DIR) / "package").string();
  const std::string installedPackage = fs::weakly_canonical(prefix_->path() / "package").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"the help, which lists the package's maps", {"--help"}},
      {"a short offline fight", {"--offline", "--frames", "90", "--seed", "7"}},
      {"a map the package does not hold", {"--offline", "--frames", "1", "--map", "no_such_map"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> builtArgs{built}, installedArgs{installed};
    builtArgs.insert(builtArgs.end(), c.args.begin(), c.args.end());
    installedArgs.insert(installedArgs.end(), c.args.begin(), c.args.end());
    const e2etest::Result want = e2etest::RunProgram(builtArgs, elsewhere.string());
    const e2etest::Result got = e2etest::RunProgram(installedArgs, elsewhere.string());
    EXPECT_FALSE(want.timedOut || got.timedOut) << c.what;
    EXPECT_EQ(got.exitCode, want.exitCode) << c.what << "\n" << got.output;
    EXPECT_EQ(ReplaceAll(got.output, installedPackage, "<package>"), ReplaceAll(want.output, builtPackage, "<package>"))
        << c.what;
  }
}

}  // namespace
