// The full installer's download: resume by byte range, restart when the range is ignored, the
// digest check and its ten attempts; the patcher's relay to the scripts and the package installer.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "app/patcher/installer_downloader.h"
#include "app/patcher/patcher.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/application.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "tests/app/patcher/patch_fixture.h"
#include "tests/foundation/storage/storage_fixture.h"
#include "tests/support/script_event_log.h"
#include "tools/peers/http_file_server.h"

namespace {

using Patches::InstallerDownloader;
using Patches::Patcher;
using S = InstallerDownloader::Status;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

using patchtest::Fault;

// Serves a 100,000-byte file and downloads it with an InstallerDownloader, whose worker thread
// publishes its state in the static _Status, CurrentSize and TotalSize. Tests poll these until OK
// or Error and then call Terminal, which puts _Status back to None, so a final status has to be
// read first. The relay tests further down add a Patcher that owns the download and is driven by
// engine ticks, with script events and fake Java calls as the evidence.
class InstallerDownloadTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // At 100,000 bytes one percent is 1000 bytes, so a 40,000-byte start reads as 40.
    apk.resize(100 * 1000);
    // The pattern repeats after 251 bytes, which divides neither 30000 nor 40000, so a file
    // restarted in the middle without being cut back would not match.
    for (size_t i = 0; i < apk.size(); ++i) apk[i] = char((i * 7919) % 251);
    server.Put("/qmv.apk", apk);
  }
  std::string Dir() const { return Patcher::InstallRootDir(); }
  std::string File() const { return Dir() + "/qmv.apk"; }
  // Runs a download on its own clock (which never moves: no time-out fires) until it ends;
  // returns the percents seen while it ran.
  std::vector<int> Download(const std::string& md5, const std::string& path = "/qmv.apk") {
    InstallerDownloader d(&still);
    d.StartDownload(server.BaseUrl() + path, Dir(), InstallerDownloader::ApkName, md5, true);
    std::vector<int> percents;
    // Real time, because the downloader's own clock stands still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const S s = InstallerDownloader::_Status;
      const int total = InstallerDownloader::TotalSize;
      if (s == S::Downloading && total > 0) {
        // Widened first: the current size times 100 passes the 32-bit range from about 21 MB on.
        const int p = int(int64_t(InstallerDownloader::CurrentSize) * 100 / total);
        if (percents.empty() || percents.back() != p) percents.push_back(p);
      }
      if (s == S::OK || s == S::Error || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::yield();
    }
    tries = d.try_times;
    d.Terminal();
    return percents;
  }
  // Counts requests for the file itself, so a download that starts at /old.apk adds just the
  // request that follows the redirect.
  std::vector<std::string> Ranges() const {
    std::vector<std::string> out;
    for (const auto& r : server.Requests())
      if (r.path == "/qmv.apk") out.push_back(r.range);
    return out;
  }

  rt::ManualClock still;
  peers::HttpFileServer server;
  std::string apk;
  int tries = 0;
};

TEST_F(InstallerDownloadTest, APartialFileResumesAndAWholeAnswerStartsOver) {
  struct Case {
    const char* name;
    bool ignoreRange;
    std::string range;  // what the request asked for
  };
  const Case cases[] = {
      {"range honoured", false, "bytes=40000-"},
      {"range ignored", true, "bytes=40000-"},
  };
  for (const Case& c : cases) {
    server.ClearFaults();
    // Slow enough that the progress is seen.
    server.SetFault("/qmv.apk", Fault([&](peers::HttpFault& f) {
                      f.ignoreRange = c.ignoreRange;
                      // The missing 60,000 bytes come in six pieces, 20 ms apart, and the whole
                      // file in ten.
                      f.dripBytes = 10000;
                      f.dripEveryMs = 20;
                    }));
    fs::remove_all(Dir());
    // The start is genuine, so a proper resume gives the right digest.
    WriteFile(File(), apk.substr(0, 40000));
    // The server's request log grows across rows, so each row counts from here.
    const int before = int(Ranges().size());
    // _Status is static and could still hold an end state, on which the polling loop would stop at
    // once.
    InstallerDownloader::_Status = S::None;
    const std::vector<int> percents = Download(patchtest::Md5(apk));
    EXPECT_EQ(InstallerDownloader::_Status.load(), S::None) << "terminated";
    EXPECT_EQ(Read(File()), apk) << c.name;
    // One request in both rows: when the range is ignored, the answer already coming is used from
    // its first byte and not asked for again.
    ASSERT_EQ(int(Ranges().size()), before + 1) << c.name;
    EXPECT_EQ(Ranges().back(), c.range) << c.name;
    ASSERT_FALSE(percents.empty()) << c.name;
    // Resumed progress counts the 40,000 bytes already there; a restart counts from zero.
    if (c.ignoreRange)
      EXPECT_LT(percents.front(), 40) << c.name;
    else
      EXPECT_GE(percents.front(), 40) << c.name;
    EXPECT_EQ(tries, 1) << c.name;
  }
}

TEST_F(InstallerDownloadTest, AttemptsEndInOkOrError) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string md5;
    S end;
    int tries;
    int requests;
  };
  const std::string right = patchtest::Md5(apk);
  // A complete file with the right digest needs no request. With a wrong digest the counter ends
  // at 11 after ten requests, so the eleventh count sends nothing. A 304 is not retried.
  const std::vector<Case> cases = {
      {"complete file from an earlier run", [&] { WriteFile(File(), apk); }, right, S::OK, 1, 0},
      {"a cut transfer resumes",
       [&] {
         server.SetFault("/qmv.apk", Fault([](peers::HttpFault& f) {
                           f.truncateAt = 30000;
                           // Cuts the first transfer and lets the second through.
                           f.times = 1;
                         }));
       },
       right, S::OK, 2, 2},
      {"a redirect uses no attempt",
       [&] { server.SetFault("/old.apk", Fault([](peers::HttpFault& f) { f.redirectTo = "/qmv.apk"; })); }, right,
       S::OK, 1, 1},
      {"a wrong digest, ten attempts", [] {}, std::string(32, '0'), S::Error, 11, 10},
      {"a status that is neither file nor error",
       [&] { server.SetFault("/qmv.apk", Fault([](peers::HttpFault& f) { f.status = 304; })); }, right, S::Error, 1, 1},
  };
  for (const Case& c : cases) {
    server.ClearFaults();
    fs::remove_all(Dir());
    c.setup();
    const int before = int(Ranges().size());
    InstallerDownloader d(&still);
    // The row's name picks the address: a row with "redirect" in it starts at /old.apk.
    const std::string path = std::string(c.name).find("redirect") != std::string::npos ? "/old.apk" : "/qmv.apk";
    d.StartDownload(server.BaseUrl() + path, Dir(), InstallerDownloader::ApkName, c.md5, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (InstallerDownloader::_Status != S::OK && InstallerDownloader::_Status != S::Error &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    EXPECT_EQ(InstallerDownloader::_Status.load(), c.end) << c.name;
    d.Terminal();
    EXPECT_EQ(d.try_times, c.tries) << c.name;
    EXPECT_EQ(int(Ranges().size()) - before, c.requests) << c.name;
    if (c.end == S::OK) {
      EXPECT_EQ(Read(File()), apk) << c.name;
      // The cut transfer is the row with two requests; its 30,000 kept bytes set where the second
      // begins.
      if (c.requests == 2) {
        EXPECT_EQ(Ranges().back(), "bytes=30000-") << c.name;
      }
    }
  }
}

// The patcher relays the status every frame and opens the package installer once the file is in.
class InstallerRelayTest : public InstallerDownloadTest {
 protected:
  void SetUp() override {
    InstallerDownloadTest::SetUp();
    lua = scripttest::InstallScriptEventLog();
    // A global script function of its own, logged by its bare name without a "global|" or
    // "Patcher|" prefix.
    ASSERT_TRUE(lua->state()->DoString(
        R"(function PATCH2_INSTALL_HAS_BEEN_ABORT() fired[#fired + 1] = "PATCH2_INSTALL_HAS_BEEN_ABORT" end)"));
    patcher = rt::GameObject::Create("StartUp")->AddComponent<Patcher>();
    patcher->setUseLebian(false);
    patcher->LuaResponseOK();
    Patches::MAX_VERSION m;
    m.Version = "2.0.0";
    m.MD5 = patchtest::Md5(apk);
    m.FileSize = int(apk.size());
    m.Url = server.BaseUrl() + "/qmv.apk";
    patcher->_MAX_VERSION = m;
    rt::Application::SetPlatform(rt::RuntimePlatform::Android);
    rt::JavaFakes::InstallPlayerWithActivity();
    // Time stands while the download runs: its time-outs never fire by ticking.
    rt::Engine::SetAdvanceManualClock(false);
  }
  // Clock and platform are process-wide settings; restoring them keeps later tests on moving time
  // and on Linux.
  void TearDown() override {
    rt::Engine::SetAdvanceManualClock(true);
    rt::Application::SetPlatform(rt::RuntimePlatform::LinuxPlayer);
    InstallerDownloadTest::TearDown();
  }
  // Frames until the download is dropped (bounded).
  void RunRelay() {
    // The script host starts first; the file then arrives over about 0.3 s, so frames see it come.
    rt::Engine::Tick(1.0 / 60);
    server.SetFault("/qmv.apk", Fault([](peers::HttpFault& f) {
                      f.dripBytes = 10000;
                      f.dripEveryMs = 30;
                    }));
    patcher->StartInstallerDownload();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The patcher drops _install once it has relayed an end state, so this is the sign that the
    // scripts were told.
    while (patcher->_install && std::chrono::steady_clock::now() < deadline) {
      const S s = InstallerDownloader::_Status;
      // While bytes are arriving the worker gets the processor; once an end state is up, the tick
      // follows without delay.
      if (s != S::OK && s != S::Error) std::this_thread::yield();
      rt::Engine::Tick(1.0 / 60);
    }
    EXPECT_FALSE(patcher->_install);
  }
  std::vector<std::string> Installs() {
    std::vector<std::string> out;
    for (const auto& call : rt::JavaFakes::CallsTo("install"))
      if (call.args.size() == 2 && call.args[1].is<std::string>()) out.push_back(call.args[1].as<std::string>());
    return out;
  }

  LuaMgr* lua = nullptr;
  Patcher* patcher = nullptr;
};

TEST_F(InstallerRelayTest, TheInstallerOpensOnceTheFileIsInAndItsFailureReachesTheScripts) {
  struct Case {
    const char* name;
    std::function<void(rt::FakeJavaClass&)> answer;
    bool aborted;
  };
  const std::vector<Case> cases = {
      {"installed", [](rt::FakeJavaClass& c) { c.StaticReturns("install", rt::JavaValue(true)); }, false},
      {"refused", [](rt::FakeJavaClass& c) { c.StaticReturns("install", rt::JavaValue(false)); }, true},
      {"the Java side throws", [](rt::FakeJavaClass& c) { c.StaticThrows("install", "java.lang.SecurityException"); },
       true},
  };
  for (const Case& c : cases) {
    // A complete file left by the row before would need no request, and no progress would be seen.
    fs::remove_all(Dir());
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
    rt::JavaFakes::ClearCalls();
    c.answer(rt::JavaFakes::Install("com.brask.qmvsdk.common.InstallApk"));
    TakeErrors();
    RunRelay();
    const auto fired = scripttest::Fired(lua);
    EXPECT_THAT(fired, ::testing::Contains("global|InstallOK")) << c.name;
    EXPECT_THAT(fired, ::testing::Contains(HasSubstr("global|InstallDownloading|"))) << c.name;
    EXPECT_EQ(Installs(), std::vector<std::string>{File()}) << c.name;
    // A false result and a thrown exception are told to the scripts in the same way, once each.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "PATCH2_INSTALL_HAS_BEEN_ABORT"), c.aborted ? 1 : 0) << c.name;
    const auto errors = TakeErrors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("INATALL.ERROR") != std::string::npos; }),
              c.aborted ? 1 : 0)
        << c.name;
    // Dropping the finished download leaves the status at OK, unlike Terminal.
    EXPECT_EQ(InstallerDownloader::_Status.load(), S::OK) << c.name;

    // Back in the client after the installer was shown.
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
    patcher->OnApplicationPause(true);
    patcher->OnApplicationPause(false);
    // Also in the row where install returned true: a client that comes back to the front is still
    // running, so the installer counts as given up.
    EXPECT_THAT(scripttest::Fired(lua), ::testing::ElementsAre("Patcher|InstallerHasBeenAbort")) << c.name;
  }
}

TEST_F(InstallerRelayTest, AnErrorIsReportedOnceAndTheDownloadForgotten) {
  // Not the file's digest, so the ten attempts run out.
  patcher->_MAX_VERSION->MD5 = std::string(32, '0');
  RunRelay();
  const auto fired = scripttest::Fired(lua);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "global|InstallError"), 1);
  EXPECT_THAT(fired, ::testing::Not(::testing::Contains("global|InstallOK")));
  EXPECT_TRUE(Installs().empty());
  ASSERT_TRUE(lua->state()->DoString("fired = {}"));
  // No installer was opened, so a return to the client sends nothing.
  patcher->OnApplicationPause(false);
  EXPECT_THAT(scripttest::Fired(lua), ::testing::IsEmpty());
}

}  // namespace
