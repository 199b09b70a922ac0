/*
 * Tests WebRequest, the request object used from the game thread, against the same loopback
 * server. SendWebRequest passes the transfer to a worker, but its outcome becomes visible only
 * when Engine::Tick runs a frame. The tests therefore wait for the worker, tick, and then read the
 * result, error and body. Time-outs are also noticed in a tick, whereas Abort finishes the request
 * inside the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/engine/clock.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/object.h"
#include "runtime/engine/time.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/test_ca.h"
#include "web_fixture.h"

namespace webtest {
namespace {

using rt::WebRequest;

class WebRequestTest : public WebTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so it has to be called here; without it there would
    // be no server for Url() to ask for its address.
    WebTest::SetUp();
    rt::Engine::Init();
  }
  // Frames until `r` is done, waiting on the worker between them (bounded by real time).
  static bool RunUntilDone(const std::shared_ptr<WebRequest>& r) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!r->isDone() && std::chrono::steady_clock::now() < deadline) {
      // Blocks for up to 20 ms until a worker finishes, which keeps the loop from spinning; the
      // tick then hands the outcome over. The completion may belong to another request, so `r` is
      // checked again each time round.
      WebRequest::WaitForCompletions(20);
      rt::Engine::Tick(1.0 / 60);
    }
    return r->isDone();
  }
};

TEST_F(WebRequestTest, GetFollowsRedirectsAndCompletesOnTheGameThreadAtAFrameStart) {
  peers::HttpFault moved;
  moved.redirectTo = "/notice.txt";
  server->SetFault("/old.txt", moved);
  auto r = WebRequest::Get(Url("/old.txt"));
  auto op = r->SendWebRequest();
  std::thread::id completedOn;
  int callbacks = 0;
  // Adding the callback after sending cannot miss the completion, because that is delivered in a
  // tick and none has run yet.
  op->OnCompleted([&](rt::AsyncOperation&) {
    completedOn = std::this_thread::get_id();
    ++callbacks;
  });
  // The worker finishing is not yet the request finishing: that waits for a frame.
  ASSERT_TRUE(WebRequest::WaitForCompletions(int(kWait.count())));
  EXPECT_FALSE(r->isDone());
  EXPECT_FALSE(op->isDone());
  rt::Engine::Tick(1.0 / 60);
  ASSERT_TRUE(r->isDone());
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(completedOn, std::this_thread::get_id());
  EXPECT_EQ(r->result(), WebRequest::Result::Success);
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->text(), "hello from the server");
  // One hit on each path shows that the redirect was followed once; the response code seen above
  // is that of the final answer, not the 302.
  EXPECT_EQ(server->Hits("/old.txt"), 1);
  EXPECT_EQ(server->Hits("/notice.txt"), 1);
  EXPECT_EQ(WebRequest::inFlight(), 0u);
}

TEST_F(WebRequestTest, HttpAndNetworkErrorsAreToldApart) {
  auto missing = WebRequest::Get(Url("/missing"));
  missing->SendWebRequest();
  auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(FreePort()) + "/x");
  refused->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(missing));
  ASSERT_TRUE(RunUntilDone(refused));
  // An HTTP error still has a response: its code, the status line as the error text, and a
  // readable body. A network error has none, so its code stays 0 and the error text says what
  // failed.
  EXPECT_TRUE(missing->isHttpError());
  EXPECT_FALSE(missing->isNetworkError());
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_EQ(missing->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(missing->text(), "404 Not Found");
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_EQ(refused->responseCode(), 0);
  EXPECT_NE(refused->error().find("Connect"), std::string::npos) << refused->error();
}

TEST_F(WebRequestTest, TimeOutOnTheInjectedClock) {
  rt::ManualClock clock;
  // Time refers to this local object until the clock is set back at the end, so it has to outlive
  // the ticks in between. The test does not move it; the two seconds pass through the ticks alone.
  rt::Time::SetClock(&clock);
  peers::HttpFault stall;
  stall.stall = true;
  server->SetFault("/stall", stall);
  auto r = WebRequest::Get(Url("/stall"));
  r->timeout = 2;
  r->SendWebRequest();
  ASSERT_TRUE(server->WaitForHits("/stall", 1, kWait));
  // 119 ticks of 1/60 s make about 1.98 s, just short of the time-out of 2; the next tick reaches
  // it.
  for (int i = 0; i < 119; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_FALSE(r->isDone());
  rt::Engine::Tick(1.0 / 60);
  ASSERT_TRUE(r->isDone());
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_EQ(r->error(), "Request timed out");
  server->ReleaseStalled();
  rt::Time::SetClock(nullptr);
}

TEST_F(WebRequestTest, FormPostSendsEncodedFields) {
  // The handler echoes the method, content type and body, so the reply text shows exactly what was
  // sent.
  server->Handle("/form", [](const peers::HttpRequestRecord& req) {
    peers::HttpReply reply;
    reply.body = req.method + " " + req.headers.at("content-type") + " " + req.body;
    return reply;
  });
  auto r = WebRequest::Post(Url("/form"), {{"name", "a b&c"}, {"id", "7"}});
  r->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(r));
  // A space becomes %20 rather than '+', and the '&' inside the value becomes %26 so that it does
  // not split the field. The fields keep the order in which they were given.
  EXPECT_EQ(r->text(), "POST application/x-www-form-urlencoded name=a%20b%26c&id=7");
}

TEST_F(WebRequestTest, TexturesAreDecodedAndBadImagesFail) {
  // Width and height differ, so swapping them would show. The red pixel is in the second of two
  // rows, so an image decoded upside down would fail as well.
  auto* source = rt::Object::New<rt::Texture2D>(3, 2);
  source->SetPixel(1, 1, rt::Color(1, 0, 0, 1));
  auto png = source->EncodeToPNG();
  server->Put("/img.png", std::string(png.begin(), png.end()), "image/png");
  auto r = WebRequest::GetTexture(Url("/img.png"));
  r->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(r));
  ASSERT_EQ(r->result(), WebRequest::Result::Success);
  rt::Texture2D* t = rt::DownloadHandlerTexture::GetContent(*r);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_EQ(t->GetPixel(1, 1).r, 1.0f);

  // The download itself succeeds here. The bytes are not an image, so the failure comes from
  // decoding and has its own result, distinct from HTTP and network errors.
  auto bad = WebRequest::GetTexture(Url("/notice.txt"));
  bad->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(bad));
  EXPECT_EQ(bad->result(), WebRequest::Result::DataProcessingError);
  EXPECT_EQ(rt::DownloadHandlerTexture::GetContent(*bad), nullptr);
}

TEST_F(WebRequestTest, HttpsChecksTheCertificate) {
  auto certs = peers::MakeTestCertificates(root / "tls");
  peers::HttpFileServer tls({"127.0.0.1", 0, certs.serverCert.string(), certs.serverKey.string()});
  tls.Put("/s.txt", "secure");
  // Both requests go to the same server and differ only in `caFile`, so the certificate check
  // alone decides between them.
  auto trusted = WebRequest::Get(tls.BaseUrl() + "/s.txt");
  trusted->caFile = certs.caCert.string();
  trusted->SendWebRequest();
  auto untrusted = WebRequest::Get(tls.BaseUrl() + "/s.txt");
  untrusted->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(trusted));
  ASSERT_TRUE(RunUntilDone(untrusted));
  EXPECT_EQ(trusted->text(), "secure");
  EXPECT_TRUE(untrusted->isNetworkError());
}

TEST_F(WebRequestTest, AbortAndResetDropRequestsInFlight) {
  peers::HttpFault stall;
  stall.stall = true;
  server->SetFault("/stall", stall);
  auto r = WebRequest::Get(Url("/stall"));
  int callbacks = 0;
  r->SendWebRequest()->OnCompleted([&](rt::AsyncOperation&) { ++callbacks; });
  r->Abort();
  // No tick has run since Abort, so both the done state and the single callback have to come from
  // the call itself.
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), "Request aborted");
  EXPECT_EQ(callbacks, 1);
  rt::Engine::Tick(1.0 / 60);
  EXPECT_EQ(WebRequest::inFlight(), 0u);
  server->ReleaseStalled();
}

TEST_F(WebRequestTest, ALocalFileIsReadOnlyThroughItsOwnForm) {
  testsupport::TempDir dir{"web_local"};
  // The length is given because the text contains a zero byte, at which the constructor would
  // otherwise stop. The zero and the 0xff, which is not valid UTF-8, check that the body comes
  // through as raw bytes.
  const std::string bytes("map\0data \xff", 10);
  // The space and the '%' would be misread in a file address that was not escaped: "% d" is no
  // valid percent code.
  const std::filesystem::path file = dir / "a folder" / "50% done.json";
  std::filesystem::create_directories(file.parent_path());
  {
    // The inner scope closes the stream, so the bytes are on file before the request reads them.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  auto read = WebRequest::GetLocalFile(file.string());
  EXPECT_EQ(read->url().rfind("file://", 0), 0u) << read->url();
  read->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(read));
  EXPECT_EQ(read->result(), WebRequest::Result::Success) << read->error();
  EXPECT_EQ(read->text(), bytes);

  auto missing = WebRequest::GetLocalFile((dir / "none.json").string());
  missing->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(missing));
  EXPECT_TRUE(missing->isNetworkError());
  EXPECT_TRUE(missing->text().empty());

  // An address from outside never reads a file.
  auto outside = WebRequest::Get("file://" + file.string());
  // This is the file that was just read successfully, so the failure is due to coming through Get
  // and not to the path.
  outside->SendWebRequest();
  ASSERT_TRUE(RunUntilDone(outside));
  EXPECT_TRUE(outside->isNetworkError());
  EXPECT_TRUE(outside->text().empty());
}

}  // namespace
}  // namespace webtest
