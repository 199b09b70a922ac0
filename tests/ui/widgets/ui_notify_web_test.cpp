// The login and dynamic notices against the local web server: which bodies show, the three passes,
// the ticker's windows, one play per change, the refetch after a minute, failed and cut-off
// answers, and the default build switch that keeps the login notice from fetching.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <utf8.h>

#include "foundation/config/dev_config.h"
#include "runtime/ui/canvas.h"
#include "runtime/web/web_request.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/runtime/ui/ui_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/peers/http_file_server.h"
#include "ui/widgets/ui_notify.h"

namespace uitest {
namespace {

std::string Fixture(const char* name) {
  std::ifstream in(std::string(NOTICE_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class NoticeTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    server.Mount("/", NOTICE_FIXTURES);
    NetConfig::GateWayWWW_IP = server.BaseUrl();
  }
  // One frame, after waiting (real time, bounded) for a transfer to finish when one is under way.
  void Frame() {
    if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(200);
    Frames(1);
  }
  // Frames until the path was asked `hits` times and its answer has been handed over.
  void UntilFetched(const std::string& path, int hits) {
    ASSERT_TRUE(server.WaitForHits(path, hits, std::chrono::seconds(10))) << path;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rt::WebRequest::inFlight() > 0 && std::chrono::steady_clock::now() < deadline) Frame();
    Frame();
  }
  UINotifyLogin* Login() {
    auto* frame = uitest::MakeRect("notice", nullptr, {600, 40})->gameObject();
    frame->SetActive(false);
    auto* notice = frame->AddComponent<UINotifyLogin>();
    uitest::MakeRect("bg", frame->transform(), {600, 40})->gameObject()->AddComponent<rt::Image>();
    uitest::MakeRect("txt", frame->transform(), {600, 40})->gameObject()->AddComponent<rt::Text>();
    notice->m_startPos = uitest::MakeRect("start", frame->transform(), {1, 1});
    notice->m_startPos->SetAnchoredPosition({300, 0});
    notice->m_endPos = uitest::MakeRect("end", frame->transform(), {1, 1});
    notice->m_endPos->SetAnchoredPosition({-300, 0});
    notice->m_MoveSpeed = 6000;
    notice->parentNode = frame;
    frame->SetActive(true);
    return notice;
  }
  UINotifyDynamic* Dynamic() {
    auto* go = uitest::MakeRect("ticker", nullptr, {600, 40})->gameObject();
    uitest::MakeRect("txt", go->transform(), {600, 40})->gameObject()->AddComponent<rt::Text>();
    return go->AddComponent<UINotifyDynamic>();
  }
  static bool Shown(UINotifyLogin* n) {
    return n->text->gameObject()->activeSelf() && n->img->gameObject()->activeSelf();
  }
  peers::HttpFileServer server;
};

TEST_F(NoticeTest, TheRulesRefuseWebPagesAndAlmostEmptyBodies) {
  testsupport::LogCapture logs;
  struct Case {
    const char* body;
    bool notice;
  } cases[] = {
      {"abc", false},         {"abcd", true},     {"a <html> page", false},
      {"nobody here", false}, {"a div", false},   {"HTML is fine", true},
      {"新赛季", false},      {"新赛季开", true}, {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true}};  // two pairs: 4 units
  for (const Case& c : cases) EXPECT_EQ(NoticeText::IsNotice(c.body), c.notice) << c.body;
  EXPECT_TRUE(NoticeText::IsNotice(std::string(NoticeText::kMaxBytes, 'a')));
  EXPECT_FALSE(NoticeText::IsNotice(std::string(NoticeText::kMaxBytes + 1, 'a')));
  EXPECT_THAT(logs.Texts(rt::LogType::Warning), ::testing::ElementsAre("notice refused: 8193 bytes, more than 8192"));
  EXPECT_EQ(NoticeText::Clean("ok \xFF\xFE!"), "ok \xEF\xBF\xBD\xEF\xBF\xBD!");
  // A window never holds half a pair: one starting on its second half starts after it.
  const std::string smile = "\xF0\x9F\x98\x80";
  std::string text(39, 'x');
  text.append(smile).append("yz");
  const std::u16string units = utf8::utf8to16(text);
  EXPECT_EQ(NoticeText::Window(units, 0), text.substr(0, 39));  // the pair would be cut at 40
  EXPECT_EQ(NoticeText::Window(units, 1), text.substr(1, 38 + 4));
  EXPECT_EQ(NoticeText::Window(units, 40), "yz");
  EXPECT_EQ(NoticeText::Window(units, 39), "\xF0\x9F\x98\x80yz");
}

TEST_F(NoticeTest, TheLoginNoticeShowsAcceptedBodiesForThreePasses) {
  DevConfig::IsRuntimeLite = false;
  struct Case {
    std::string body;
    bool shown;
  };
  const std::vector<Case> cases = {{std::string("abc"), false},
                                   {std::string("abcd"), true},
                                   {std::string("<html><body>502</body></html>"), false},
                                   {Fixture("notify_login.txt"), true}};
  int hits = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server.Put("/notify_login.txt", c.body, "text/plain");
    UINotifyLogin::data.clear();
    UINotifyLogin* notice = Login();
    Frame();  // start: hidden, fetching
    EXPECT_FALSE(Shown(notice));
    UntilFetched("/notify_login.txt", ++hits);
    EXPECT_EQ(UINotifyLogin::data, c.body);
    EXPECT_EQ(Shown(notice), c.shown);
    if (c.shown) {
      EXPECT_EQ(notice->text->text(), c.body);
      EXPECT_EQ(notice->m_count, 1);
      EXPECT_FLOAT_EQ(notice->distance, notice->txtWidth + 600);
      int frames = 0;
      while (!notice->isEnd && frames < 10000) {
        Frame();
        ++frames;
      }
      EXPECT_EQ(notice->m_count, 3);
      EXPECT_FALSE(Shown(notice));
      // A later login screen shows the kept text without fetching.
      UINotifyLogin* again = Login();
      Frame();
      EXPECT_TRUE(Shown(again));
      EXPECT_EQ(server.Hits("/notify_login.txt"), hits);
      rt::Object::DestroyImmediate(again->gameObject());
    }
    rt::Object::DestroyImmediate(notice->gameObject());
  }
}

TEST_F(NoticeTest, WithTheDefaultSwitchTheLoginNoticeFetchesNothingAndHides) {
  ASSERT_TRUE(DevConfig::IsRuntimeLite);
  UINotifyLogin* notice = Login();
  Frames(10);  // the passes of nothing end at once
  EXPECT_FALSE(Shown(notice));
  EXPECT_TRUE(notice->isEnd);
  EXPECT_EQ(server.Hits("/notify_login.txt"), 0);
  notice->HideNotify();
  EXPECT_FALSE(notice->parentNode->activeSelf());
  notice->ResumeNotify();
  EXPECT_TRUE(notice->parentNode->activeSelf());
}

TEST_F(NoticeTest, FailedOrCutOffAnswersShowNothing) {
  DevConfig::IsRuntimeLite = false;
  const std::string body = Fixture("notify_dynamic.txt");
  struct Case {
    const char* what;
    peers::HttpFault fault;
  } cases[] = {{"404", {}}, {"cut off", {}}};
  cases[0].fault.status = 404;
  cases[1].fault.truncateAt = 10;
  int hits = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetFault("/notify_dynamic.txt", c.fault);
    server.SetFault("/notify_login.txt", c.fault);
    UINotifyLogin::data.clear();
    UINotifyLogin* login = Login();
    UINotifyDynamic* ticker = Dynamic();
    Frame();
    UntilFetched("/notify_login.txt", ++hits);
    UntilFetched("/notify_dynamic.txt", hits);
    Frames(30);
    EXPECT_FALSE(Shown(login));
    EXPECT_EQ(ticker->text->text(), "");
    EXPECT_EQ(UINotifyDynamic::data, "");
    rt::Object::DestroyImmediate(login->gameObject());
    rt::Object::DestroyImmediate(ticker->gameObject());
  }
}

// A 50-unit body shows the windows at 0 to 43, one every 0.16 s, then clears; the same body
// fetched again a minute later plays no more; a changed one plays from its start.
TEST_F(NoticeTest, TheDynamicNoticeTicksOncePerChangeAndRefetchesEveryMinute) {
  const std::string body = "0123456789abcdefghijABCDEFGHIJ0123456789KLMNOPQRST";
  ASSERT_EQ(body.size(), 50u);
  server.Put("/notify_dynamic.txt", body, "text/plain");
  UINotifyDynamic* ticker = Dynamic();
  Frame();
  UntilFetched("/notify_dynamic.txt", 1);
  std::vector<std::string> shown;
  for (int i = 0; i < 60 * 9; ++i) {
    Frame();
    const std::string& t = ticker->text->text();
    if ((shown.empty() && !t.empty()) || (!shown.empty() && shown.back() != t)) shown.push_back(t);
  }
  ASSERT_EQ(shown.size(), 45u);
  for (size_t i = 0; i < 44; ++i) EXPECT_EQ(shown[i], body.substr(i, 40)) << i;
  EXPECT_EQ(shown.back(), "");
  EXPECT_EQ(server.Hits("/notify_dynamic.txt"), 1);
  // The minute passes (9 s of it are gone): the same body again changes nothing.
  int frames = 0;
  for (; frames < 60 * 70 && server.Hits("/notify_dynamic.txt") < 2; ++frames) Frame();
  EXPECT_NEAR(frames, 60 * 51, 3);
  UntilFetched("/notify_dynamic.txt", 2);
  Frames(60);
  EXPECT_EQ(ticker->text->text(), "");
  // A changed body plays.
  server.Put("/notify_dynamic.txt", Fixture("notify_dynamic.txt"), "text/plain");
  for (frames = 0; frames < 60 * 70 && server.Hits("/notify_dynamic.txt") < 3; ++frames) Frame();
  UntilFetched("/notify_dynamic.txt", 3);
  Frames(10);
  EXPECT_EQ(ticker->text->text(), Fixture("notify_dynamic.txt").substr(0, 40));
}

}  // namespace
}  // namespace uitest
