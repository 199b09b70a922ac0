/*
 * Runs the blocking HTTP client against a file server on the loopback address. A test sets a fault
 * on a path to choose how the server behaves, makes a GET, and checks the response or the kind and
 * text of the HttpError thrown. Where a request has to hang, it runs on a second thread while the
 * test thread waits until it is really blocked, and then moves a manual clock or sets the abort
 * flag. Changing that order would make the results depend on thread timing. The last test needs no
 * server and checks only how request paths are resolved.
 */
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <future>
#include <thread>

#include "runtime/engine/clock.h"
#include "runtime/web/http_client.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/test_ca.h"
#include "web_fixture.h"

namespace webtest {

uint16_t WebTest::FreePort() {
  // Port 0 lets the system choose an unused port. The acceptor closes when the function returns,
  // so a connection made to that port right afterwards is refused.
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

namespace {

using rt::HttpError;
using rt::HttpGetOptions;
using rt::HttpResponse;

HttpGetOptions At(const std::string& url) {
  HttpGetOptions o;
  o.url = url;
  return o;
}

// The error text of a failing GET, or "" when it does not fail.
std::string ErrorOf(const HttpGetOptions& o, HttpError::Kind* kind = nullptr) {
  // The request and the reading of the body are both inside the try, so a failure in either is
  // reported. `kind` is written only on failure; after a success the caller's old value remains.
  try {
    HttpResponse::Get(o)->ReadAll();
  } catch (const HttpError& e) {
    if (kind) *kind = e.kind();
    return e.what();
  }
  return "";
}

TEST_F(WebTest, WorkerGetReadsTheBodyAndSaysConnectionClose) {
  auto r = HttpResponse::Get(At(Url("/big.bin")));
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->contentLength(), int64_t(big.size()));
  EXPECT_EQ(r->ReadAll(), big);
  auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The server records header names in lower case, so look them up that way.
  EXPECT_EQ(requests[0].headers["connection"], "close");
  EXPECT_EQ(requests[0].range, "");
}

TEST_F(WebTest, WorkerGetDoesNotFollowRedirectsAndGivesTheLocation) {
  peers::HttpFault moved;
  moved.redirectTo = "/notice.txt";
  server->SetFault("/old.txt", moved);
  auto r = HttpResponse::Get(At(Url("/old.txt")));
  EXPECT_EQ(r->status(), 302);
  // The location comes back as a complete address although the fault was given a bare path, so it
  // can be passed straight to the next GET.
  EXPECT_EQ(r->location(), Url("/notice.txt"));
  EXPECT_EQ(server->Hits("/notice.txt"), 0);
  auto next = HttpResponse::Get(At(r->location()));
  EXPECT_EQ(next->ReadAll(), "hello from the server");

  HttpGetOptions follow = At(Url("/old.txt"));
  follow.followRedirects = true;
  auto followed = HttpResponse::Get(follow);
  EXPECT_EQ(followed->status(), 200);
  EXPECT_EQ(followed->ReadAll(), "hello from the server");
}

TEST_F(WebTest, WorkerErrorsCarryTheWordsCallersSortBy) {
  peers::HttpFault broken;
  broken.status = 500;
  server->SetFault("/broken", broken);
  HttpError::Kind kind{};
  EXPECT_EQ(ErrorOf(At(Url("/missing.bin")), &kind), "The remote server returned an error: (404) Not Found.");
  EXPECT_EQ(kind, HttpError::Kind::Status);
  const std::string e500 = ErrorOf(At(Url("/broken")), &kind);
  // Here only the number is looked for in the text, and for the refused connection only the word
  // "Connect". The checks at the end make sure that neither text also matches a search meant for
  // another kind.
  EXPECT_NE(e500.find("500"), std::string::npos) << e500;
  const std::string refused = ErrorOf(At("http://127.0.0.1:" + std::to_string(FreePort()) + "/x"), &kind);
  EXPECT_NE(refused.find("Connect"), std::string::npos) << refused;
  EXPECT_EQ(kind, HttpError::Kind::Connect);
  // None of them reads as another kind.
  EXPECT_EQ(refused.find("timed"), std::string::npos);
  EXPECT_EQ(e500.find("Connect"), std::string::npos);
}

TEST_F(WebTest, WorkerTimeOutsRunOnTheInjectedClock) {
  rt::ManualClock clock;
  // No answer at all: the answer time-out runs from the call.
  peers::HttpFault stall;
  stall.stall = true;
  server->SetFault("/stall", stall);
  HttpGetOptions o = At(Url("/stall"));
  o.clock = &clock;
  auto answer = std::async(std::launch::async, [o] { return ErrorOf(o); });
  // The clock may move only after the request has started. Time advanced before the call would not
  // count towards its time-out, and the request would then hang on past the second step.
  ASSERT_TRUE(server->WaitForHits("/stall", 1, kWait));
  // No real time is spent waiting: short of the limit nothing happens...
  clock.Advance(9.9);
  // The short real wait gives the worker a chance to give up too early. The steps of 9.9 and 0.2
  // seconds put the limit between 9.9 and 10.1.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // ...and past it the request gives up.
  clock.Advance(0.2);
  ASSERT_EQ(answer.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(answer.get(), "The operation timed out");

  // The body stops after 1000 bytes and the connection stays open: the read time-out.
  peers::HttpFault slowBody;
  slowBody.stall = true;
  slowBody.truncateAt = 1000;
  server->SetFault("/big.bin", slowBody);
  HttpGetOptions b = At(Url("/big.bin"));
  b.clock = &clock;
  auto r = HttpResponse::Get(b);
  std::string first(1000, '\0');
  // Read may return fewer bytes than asked for, hence the loop. All 1000 bytes have to be taken
  // out first, so that the next one-byte read finds nothing and blocks.
  for (size_t got = 0; got < first.size();) got += r->Read(first.data() + got, first.size() - got);
  EXPECT_EQ(first, big.substr(0, 1000));
  auto body = std::async(std::launch::async, [&r] {
    try {
      char c;
      r->Read(&c, 1);
    } catch (const HttpError& e) {
      return std::string(e.what());
    }
    return std::string();
  });
  // waiting() shows that the reader is blocked. Moving the clock before that could start the read
  // time-out after the step, and it would not run out. The deadline is in real time, so a reader
  // that never blocks fails the assertion below instead of spinning for good.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!r->waiting() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(r->waiting());
  clock.Advance(9.9);
  EXPECT_EQ(body.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  clock.Advance(0.2);
  ASSERT_EQ(body.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(body.get(), "The read operation timed out");
  server->ReleaseStalled();
}

TEST_F(WebTest, WorkerAbortStopsABlockedRequest) {
  peers::HttpFault stall;
  stall.stall = true;
  server->SetFault("/stall", stall);
  // Written by the test thread while the request's thread polls it, hence atomic. The options hold
  // only its address, so it has to outlive the request.
  std::atomic<bool> abort{false};
  HttpGetOptions o = At(Url("/stall"));
  o.abort = &abort;
  HttpError::Kind kind{};
  auto result = std::async(std::launch::async, [&] { return ErrorOf(o, &kind); });
  ASSERT_TRUE(server->WaitForHits("/stall", 1, kWait));
  abort = true;
  ASSERT_EQ(result.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(result.get(), "The request was aborted");
  // The worker wrote `kind` through a reference. get() on the future has already synchronised with
  // that thread, so it can be read here.
  EXPECT_EQ(kind, HttpError::Kind::Aborted);
  server->ReleaseStalled();
}

TEST_F(WebTest, WorkerRangeResumesADownload) {
  HttpGetOptions o = At(Url("/big.bin"));
  o.rangeFrom = 40000;
  auto r = HttpResponse::Get(o);
  EXPECT_EQ(r->status(), 206);
  // 100000 - 40000 = 60000 bytes remain. The last position in a content range is inclusive, which
  // is why the header ends at 99999.
  EXPECT_EQ(r->contentLength(), 60000);
  EXPECT_EQ(r->header("content-range"), "bytes 40000-99999/100000");
  const std::string tail = r->ReadAll();
  EXPECT_EQ(big.substr(0, 40000) + tail, big);
  EXPECT_EQ(server->Requests().back().range, "bytes=40000-");

  // A server that ignores the range sends it all with 200.
  peers::HttpFault ignore;
  ignore.ignoreRange = true;
  server->SetFault("/big.bin", ignore);
  // The options still ask for byte 40000 onwards. Status 200 instead of 206 is what tells a
  // resuming caller to start over rather than append.
  auto whole = HttpResponse::Get(o);
  EXPECT_EQ(whole->status(), 200);
  EXPECT_EQ(whole->contentLength(), int64_t(big.size()));
}

TEST_F(WebTest, WorkerReportsMissingLengthsAndShortBodies) {
  peers::HttpFault noLength;
  noLength.noLength = true;
  server->SetFault("/notice.txt", noLength);
  auto r = HttpResponse::Get(At(Url("/notice.txt")));
  // -1 stands for a length the server did not state; the body is still read in full.
  EXPECT_EQ(r->contentLength(), -1);
  EXPECT_EQ(r->ReadAll(), "hello from the server");

  peers::HttpFault cut;
  cut.truncateAt = 5000;
  server->SetFault("/big.bin", cut);
  auto c = HttpResponse::Get(At(Url("/big.bin")));
  EXPECT_EQ(c->contentLength(), int64_t(big.size()));
  // The body ends early without an error: the reader compares counts.
  EXPECT_EQ(c->ReadAll(), big.substr(0, 5000));
}

TEST_F(WebTest, HttpsIsAcceptedWithTheTestCaAndRefusedWithout) {
  auto certs = peers::MakeTestCertificates(root / "tls");
  // Port 0 again lets the system choose. Giving a certificate and key is what makes this server
  // speak TLS, and its base address then starts with https.
  peers::HttpFileServer tls({"127.0.0.1", 0, certs.serverCert.string(), certs.serverKey.string()});
  tls.Put("/secure.txt", "over tls");
  HttpGetOptions o = At(tls.BaseUrl() + "/secure.txt");
  EXPECT_EQ(o.url.rfind("https://127.0.0.1:", 0), 0u);
  o.caFile = certs.caCert.string();
  EXPECT_EQ(HttpResponse::Get(o)->ReadAll(), "over tls");

  HttpGetOptions untrusted = At(tls.BaseUrl() + "/secure.txt");
  HttpError::Kind kind{};
  const std::string error = ErrorOf(untrusted, &kind);
  EXPECT_EQ(kind, HttpError::Kind::Trust) << error;
  // A CA of its own that did not sign the server is refused too.
  auto other = peers::MakeTestCertificates(root / "other");
  untrusted.caFile = other.caCert.string();
  EXPECT_EQ((ErrorOf(untrusted, &kind), kind), HttpError::Kind::Trust);
}

TEST(FileServerPaths, RequestsCannotLeaveTheirFolder) {
  namespace fs = std::filesystem;
  const testsupport::TempDir dir("rt_web_paths");
  fs::create_directories(dir / "inner");
  std::ofstream(dir / "inner" / "a.txt") << "a";
  // This file really exists beside the served folder, so a refusal below cannot be down to a
  // missing file.
  std::ofstream(dir / "secret.txt") << "s";
  EXPECT_TRUE(peers::ResolveUnder(dir / "inner", "/a.txt"));
  // The list covers a plain "..", the same in percent encoding, a ".." that would not even leave
  // the folder, an invalid escape, backslashes as separators, and a path that names no file.
  for (const char* bad : {"/../secret.txt", "/%2e%2e/secret.txt", "/a.txt/..", "/%zz", "/inner\\..\\x", "/"})
    EXPECT_FALSE(peers::ResolveUnder(dir / "inner", bad)) << bad;
}

}  // namespace
}  // namespace webtest
