// The patcher's own version check against a local web server: the manifest's version against the
// local one, the cached file list, the installer folder, and the wait after a nonsense answer.
#include <gmock/gmock.h>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "app/patcher/installer_downloader.h"
#include "app/patcher/md5_code.h"
#include "app/patcher/patcher.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/web/web_request.h"
#include "tests/foundation/storage/storage_fixture.h"
#include "tests/support/script_event_log.h"
#include "tools/peers/http_file_server.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

using Patches::FileChecker;
using Patches::MAX_VERSION;
using Patches::MD5Code;
using Patches::Patcher;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

constexpr const char* kMd5 = "0123456789abcdef0123456789abcdef";

// The defaults make a legal manifest that names no file list. Values go into the JSON without
// escaping, so an argument must not contain a quote or a backslash; the doubled braces are how fmt
// writes a literal one.
std::string Manifest(const std::string& version, int fileSize = 4 * 1024 * 1024, const std::string& listMd5 = "",
                     const std::string& url = "http://127.0.0.1/qmv.apk") {
  return fmt::format(
      R"({{"Version":"{}","MD5":"{}","FileSize":{},"Url":"{}","RollBackUrl":"","FileVersionListMD5":"{}"}})", version,
      kMd5, fileSize, url, listMd5);
}

// Runs the patcher's check over real HTTP: the gateway address points at a local server, Make sets
// the client's version, Answer stores a manifest under that version, and RunCheck ticks frames
// until the check's handle is empty. Answer has to come before RunCheck and use the same local
// version, since the version is part of the path asked for. The result is left in StaticData,
// which outlives a patcher, so a value from an earlier check can still be there.
class VersionCheckTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    NetConfig::GateWayWWW_IP = server.BaseUrl();
  }
  // A patcher whose local version is `local` (the package's base version, as saved).
  Patcher* Make(const std::string& local) {
    // Set before the component exists, because its creation check reads the base version. The
    // patcher is told to do the updating itself only afterwards.
    DevConfig::__version__ = {true, local};
    Patcher* p = rt::GameObject::Create("StartUp")->AddComponent<Patcher>();
    p->setUseLebian(false);
    return p;
  }
  void Answer(const std::string& local, const std::string& body) {
    server.Put("/" + local + "/MAX_VERSION_0.json", body);
  }
  // Frames until the check ended (bounded), waiting on the web worker while a request is out.
  bool RunCheck(Patcher* p, int maxFrames = 60 * 20) {
    p->CheckVersion(true);
    for (int i = 0; i < maxFrames && p->co_check_current_max_version; ++i) {
      // Blocks in real time until the worker has an answer. Without it the 1200 frames, 20 s of
      // game time, could run through in far less real time than the request takes.
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
      rt::Engine::Tick(1.0 / 60);
    }
    return !p->co_check_current_max_version;
  }
  fs::path Installer() const { return data / "Installer" / "qmv.apk"; }

  peers::HttpFileServer server;
};

TEST_F(VersionCheckTest, TheServersVersionAgainstTheLocalOneDecidesTheResult) {
  struct Case {
    const char* local;
    const char* server;
    CheckResult result;
    const char* maxVersion;
    bool installerKept;
  };
  // The server's version is taken only when it is higher: for 1.18.0 against 1.17.9 max_version is
  // the local 1.18.0, while _current_server_version_ still reports 1.17.9. In these rows a higher
  // main version demands a new package, and a higher sub or patch version is a hot update.
  const Case cases[] = {
      {"1.17.5", "1.17.5", CheckResult::DoNot, "1.17.5", false},
      {"1.18.0", "1.17.9", CheckResult::DoNot, "1.18.0", false},
      {"1.17.5", "2.0.0", CheckResult::NeedForceUpdate, "2.0.0", true},
      {"1.17.5", "1.18.2", CheckResult::NeedHotUpdate, "1.18.2", false},
      {"1.30.0", "1.30.1", CheckResult::NeedHotUpdate, "1.30.1", false},
  };
  for (const Case& c : cases) {
    LuaMgr* lua = scripttest::InstallScriptEventLog();
    Patcher* p = Make(c.local);
    Answer(c.local, Manifest(c.server));
    // 1 MiB of the 4 MiB the manifest names is already there, which leaves the 3.00MB expected
    // below. The file survives only the forced update; with the other results the check removes
    // it.
    WriteFile(Installer(), std::string(1024 * 1024, 'x'));
    ASSERT_TRUE(RunCheck(p)) << c.local << " " << c.server;
    EXPECT_EQ(StaticData::ClientVersionHotUpdateStatus, c.result) << c.local << " " << c.server;
    EXPECT_EQ(p->max_version, c.maxVersion) << c.local << " " << c.server;
    EXPECT_EQ(p->_current_server_version_, c.server);
    ASSERT_TRUE(p->_MAX_VERSION);
    EXPECT_EQ(p->_MAX_VERSION->MD5, kMd5);
    EXPECT_EQ(fs::exists(Installer()), c.installerKept) << c.local << " " << c.server;
    const auto fired = scripttest::FiredStarting(lua, "Patcher|PATCHER_CHECK_VERSION_RESULT");
    ASSERT_EQ(fired.size(), 1u);
    const std::string head = "Patcher|PATCHER_CHECK_VERSION_RESULT|" + std::to_string(int(c.result)) + "|";
    EXPECT_EQ(fired[0].rfind(head, 0), 0u) << fired[0];
    EXPECT_EQ(fired[0].find("nil"), std::string::npos) << "the manifest is passed: " << fired[0];
    // A new package is demanded: the scripts get the installer's size still to fetch.
    const bool sized = fired[0].size() > 7 && fired[0].compare(fired[0].size() - 7, 7, "|3.00MB") == 0;
    EXPECT_EQ(sized, c.result == CheckResult::NeedForceUpdate) << fired[0];
    rt::Object::DestroyImmediate(p->gameObject());
    rt::Object::DestroyImmediate(lua->gameObject());
  }
}

TEST_F(VersionCheckTest, IllegalOrUnreadableManifestsAndMissingAnswersGiveUnknown) {
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // The last row fails by its HTTP status. In the others the server answers, but with a manifest
  // that is not legal, a version that does not parse, or a body that cannot be read as a manifest.
  const std::vector<Case> cases = {
      {"short version", Manifest("1.2"), 0},
      {"short url", Manifest("1.30.1", 100, "", "http:"), 0},
      {"no size", Manifest("1.30.1", 0), 0},
      {"no md5", R"({"Version":"1.30.1","FileSize":10,"Url":"http://x/qmv.apk"})", 0},
      {"unreadable version", Manifest("1.x.30"), 0},
      {"not json", "<html>busy</html>", 0},
      {"size of another kind", R"({"Version":"1.30.1","MD5":"a","FileSize":"10","Url":"http://x/qmv.apk"})", 0},
      {"missing", "", 404},
  };
  for (const Case& c : cases) {
    Patcher* p = Make("1.30.0");
    // A leftover as from an earlier check, so the empty text below shows that a failed check
    // clears it.
    p->max_version = "stale";
    if (c.status) {
      peers::HttpFault f;
      f.status = c.status;
      server.SetFault("/1.30.0/MAX_VERSION_0.json", f);
    } else {
      server.SetFault("/1.30.0/MAX_VERSION_0.json", {});
      Answer("1.30.0", c.body);
    }
    StaticData::ClientVersionHotUpdateStatus = CheckResult::DoNot;
    ASSERT_TRUE(RunCheck(p)) << c.name;
    EXPECT_EQ(StaticData::ClientVersionHotUpdateStatus, CheckResult::Unknown) << c.name;
    EXPECT_EQ(p->max_version, "") << c.name;
    EXPECT_FALSE(p->_MAX_VERSION) << c.name;
    EXPECT_EQ(p->_current_server_version_, "") << c.name;
    rt::Object::DestroyImmediate(p->gameObject());
  }
  // Nobody listening: a network error.
  NetConfig::GateWayWWW_IP = "http://127.0.0.1:1";
  Patcher* p = Make("1.30.0");
  StaticData::ClientVersionHotUpdateStatus = CheckResult::DoNot;
  ASSERT_TRUE(RunCheck(p));
  EXPECT_EQ(StaticData::ClientVersionHotUpdateStatus, CheckResult::Unknown);
}

// A server that takes its time over a nonsense answer has the client wait as long again before
// the result; a quick nonsense answer is reported at once.
TEST_F(VersionCheckTest, AnIllegalAnswerIsReportedAfterAsLongAsItTook) {
  struct Case {
    double serverSeconds;
    double waitedMin, waitedMax;
  };
  // The wait is at most the request's 8 s time-out, however late the answer.
  const Case cases[] = {{3.0, 2.9, 3.2}, {0.2, 0, 0.1}, {20.0, 7.9, 8.1}};
  for (const Case& c : cases) {
    Patcher* p = Make("1.30.0");
    Answer("1.30.0", Manifest("1.2"));
    peers::HttpFault slow;
    // A delay in real time, so that the answer is still out when the clock is moved below; one
    // that came first would count as quick.
    slow.delayMs = 300;
    server.SetFault("/1.30.0/MAX_VERSION_0.json", slow);
    p->CheckVersion(true);
    // Gives the check a frame to send its request, so that the clock's jump falls within the
    // request and counts as its duration.
    rt::Engine::Tick(1.0 / 60);
    // The answer takes this long on the client's clock.
    clock.Advance(c.serverSeconds);
    // Taken after the jump, so the difference covers the pause before the result and not the time
    // of the answer.
    const float answered = rt::Time::time();
    for (int i = 0; i < 60 * 10 && p->co_check_current_max_version; ++i) {
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
      rt::Engine::Tick(1.0 / 60);
    }
    ASSERT_FALSE(p->co_check_current_max_version) << c.serverSeconds;
    EXPECT_EQ(StaticData::ClientVersionHotUpdateStatus, CheckResult::Unknown);
    const double waited = rt::Time::time() - answered;
    EXPECT_GE(waited, c.waitedMin) << c.serverSeconds;
    EXPECT_LE(waited, c.waitedMax + 0.1) << c.serverSeconds;
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

TEST_F(VersionCheckTest, TheCachedFileListStaysOnlyWhileTheManifestNamesIt) {
  const std::string list = R"({"files":[]})";
  const fs::path cache = data / "VersionListCache.json";
  WriteFile(cache, list);
  const std::string digest = MD5Code::GetMD5HashFromFile(cache.string());
  struct Case {
    std::string listMd5;
    bool kept;
  };
  // Only the full digest of the cached bytes keeps the file. A matching prefix of three characters
  // is not enough, and a manifest that names no list drops the cache as well.
  const Case cases[] = {
      {digest, true}, {"ffffffffffffffffffffffffffffffff", false}, {digest.substr(0, 3), false}, {"", false}};
  for (const Case& c : cases) {
    WriteFile(cache, list);
    Patcher* p = Make("1.30.0");
    // Server and local version are equal here, so the cached list is checked even when there is
    // nothing to update.
    Answer("1.30.0", Manifest("1.30.0", 10, c.listMd5));
    ASSERT_TRUE(RunCheck(p));
    EXPECT_EQ(fs::exists(cache), c.kept) << c.listMd5;
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

TEST_F(VersionCheckTest, AnUnreadableLocalVersionRepairsAndEndsWithoutAResult) {
  LuaMgr* lua = scripttest::InstallScriptEventLog();
  Patcher* p = Make("1.30.0");
  // Without this the patcher would use the base version 1.30.0 and not meet the unreadable saved
  // one.
  p->IsNewerFirm = false;
  rt::PlayerPrefs::SetString("__client_version__", "1.30.x");
  // The request path carries the saved text unparsed, so the manifest is asked for even under a
  // version that cannot be read.
  Answer("1.30.x", Manifest("1.30.1"));
  WriteFile(data / "Patch3" / "AssetBundles" / "a.ab", "patched");
  p->CheckVersion(true);
  // A fixed number of frames, because the handle is not emptied here and RunCheck would run to its
  // limit and report a failure.
  for (int i = 0; i < 120; ++i) {
    if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
    rt::Engine::Tick(1.0 / 60);
  }
  EXPECT_TRUE(p->co_check_current_max_version) << "the handle stays: later checks start nothing";
  EXPECT_TRUE(scripttest::FiredStarting(lua, "Patcher|PATCHER_CHECK_VERSION_RESULT").empty());
  EXPECT_THAT(scripttest::FiredStarting(lua, "Patcher"), ElementsAre("Patcher|RepairClientDone"));
  EXPECT_FALSE(fs::exists(data / "Patch3"));
  EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.0");
  p->CheckVersion(true);
  // One request in all: the second CheckVersion found the handle still set and sent nothing.
  EXPECT_EQ(server.Hits("/1.30.x/MAX_VERSION_0.json"), 1);
}

TEST_F(VersionCheckTest, FileDigestsAreLowerCaseHexAndEmptyForWhatCannotBeRead) {
  const std::string big(200 * 1024 + 7, 'q');  // more than one read
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"empty", ""}, {"abc", "abc"}, {"big", big}};
  for (const Case& c : cases) {
    const fs::path f = data / c.name;
    WriteFile(f, c.bytes);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(EVP_Digest(c.bytes.data(), c.bytes.size(), digest, &len, EVP_md5(), nullptr), 1);
    std::string want;
    for (unsigned int i = 0; i < len; ++i) want += fmt::format("{:02x}", digest[i]);
    EXPECT_EQ(MD5Code::GetMD5HashFromFile(f.string()), want) << c.name;
    EXPECT_TRUE(FileChecker::IsValid(f.string(), want)) << c.name;
    EXPECT_FALSE(FileChecker::IsValid(f.string(), "")) << c.name;
  }
  // The well-known MD5 of "abc", a fixed value that would show an error shared by both
  // computations above.
  EXPECT_EQ(MD5Code::GetMD5HashFromFile((data / "abc").string()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5Code::GetMD5HashFromFile((data / "none").string()), "");
  EXPECT_EQ(MD5Code::GetMD5HashFromFile(data.string()), "") << "a folder is not a readable file";
  // A missing file's digest is the empty text, equal to the one asked for, and still the answer
  // must be false: two empty texts are no match.
  EXPECT_FALSE(FileChecker::IsValid((data / "none").string(), ""));
}

TEST(PatcherManifestJson, MissingKeysKeepTheDefaultsAndOtherKindsAreRefused) {
  MAX_VERSION m;
  std::string error;
  // A null counts as a missing key, so Url stays empty, and an unknown key such as "extra" is
  // passed over. FileSize is not named and keeps its default of 5000.
  ASSERT_TRUE(MAX_VERSION::FromJson(R"({"Version":"1.2.3","Url":null,"extra":[1]})", m, error)) << error;
  EXPECT_EQ(m.Version, "1.2.3");
  EXPECT_EQ(m.FileSize, 5000);
  EXPECT_EQ(m.Url, "");
  // The two large sizes are one past each end of a 32-bit int, and 1.5 is a number but no integer.
  // They are refused, not clamped or rounded.
  const char* refused[] = {"",
                           "[]",
                           "\"1.2.3\"",
                           R"({"Version":123})",
                           R"({"FileSize":1.5})",
                           R"({"FileSize":2147483648})",
                           R"({"FileSize":-2147483649})",
                           R"({"MD5":{}})",
                           "{\"Version\":"};
  for (const char* text : refused) {
    MAX_VERSION kept;
    // Preset so that a refusal which had already reset the target would show.
    kept.Version = "kept";
    error.clear();
    EXPECT_FALSE(MAX_VERSION::FromJson(text, kept, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(kept.Version, "kept") << text;
  }
}

}  // namespace

namespace {

// The version check and the file verification keep their own handles: one running does not stop
// the other from starting.
TEST_F(VersionCheckTest, AVerificationInProgressDoesNotHoldBackAVersionCheck) {
  Patcher* p = Make("1.30.0");
  // Stops the start watchdog, which could otherwise repair the client and quit if the frames went
  // past 20 s.
  p->LuaResponseOK();
  Answer("1.30.0", Manifest("1.30.1"));
  // The list is held back until it is released at the end, which keeps the verification running
  // through the whole version check.
  server.SetFault("/version/1.30.0/FileVersionList.json", [] {
    peers::HttpFault f;
    f.stall = true;
    return f;
  }());
  p->CheckFileVersionList(true);
  ASSERT_TRUE(p->check_version_info);
  EXPECT_TRUE(RunCheck(p));
  EXPECT_EQ(StaticData::ClientVersionHotUpdateStatus, CheckResult::NeedHotUpdate);
  EXPECT_TRUE(p->check_version_info) << "the verification still waits for its list";
  server.ReleaseStalled();
}

// The scripts' entries reach the patcher only while it does the updating itself.
TEST_F(VersionCheckTest, TheFacadeEntriesDoNothingWhileTheOutsideUpdaterIsOn) {
  for (const bool lebian : {true, false}) {
    Patcher* p = Make("1.30.0");
    p->setUseLebian(lebian);
    Answer("1.30.0", Manifest("1.30.0"));
    LuaCodeBridge::PatcherCheckVersion(true);
    // No frame runs between the call and this line, so a set handle shows that the call itself
    // started the check, and an empty one that it did not begin.
    EXPECT_EQ(bool(p->co_check_current_max_version), !lebian) << lebian;
    LuaCodeBridge::PatcherCheckFile(true);
    EXPECT_EQ(bool(p->check_version_info), !lebian) << lebian;
    // No verification has left files to fetch: refused either way.
    EXPECT_FALSE(LuaCodeBridge::PatcherStartUpdate(server.BaseUrl())) << lebian;
    // No check has finished, so the manifest is filled in by hand: the installer's address comes
    // from its Url, and the setting is then what decides whether the download starts.
    p->_MAX_VERSION = MAX_VERSION{};
    p->_MAX_VERSION->Url = server.BaseUrl() + "/qmv.apk";
    LuaCodeBridge::PatcherStartInstallerDownload();
    EXPECT_EQ(bool(p->_install), !lebian) << lebian;
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

}  // namespace
