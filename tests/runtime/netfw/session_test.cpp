/*
 * Runs the network sessions over real TCP connections: a server framework answers from its own
 * thread while the test's thread pumps a client framework. A request leaves through Call or CallAs
 * and stays pending until an answer with its id, an error or the end of the session completes it.
 * Client-side answers and handlers are processed while Client::Run pumps, so results are checked
 * after a Run, except where the point is that something happens at once. State touched from both
 * threads sits behind a mutex or an atomic. Later tests go below sessions, to hand-made packets,
 * the bare socket and a listener destroyed under load.
 */
#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <optional>
#include <random>
#include <set>

#include "netfw_fixture.h"
#include "runtime/netfw/async_socket.h"
#include "runtime/netfw/error_code.h"
#include "runtime/netfw/framework.h"
#include "runtime/netfw/packet.h"

namespace {

using netfw_test::kWait;
using netfw_test::Notice;
using netfw_test::PingAck;
using netfw_test::PingReq;
using netfw_test::ServerThread;
using rt::net::Framework;
using rt::net::Session;
using rt::net::Task;
namespace ErrorCode = rt::net::ErrorCode;

// Answers each PingReq with twice its value; a value of -N answers with error N; 1000 and above
// are held (never answered).
void EchoServer(Framework& fw) {
  // The three ranges let a test pick the outcome through the value alone: 21 is answered with 42,
  // -5 fails with error 5, and 1001 stays pending until its session ends.
  fw.dispatcher().Add<PingReq>([](Session& s, const PingReq& req) {
    if (req.value() >= 1000) return;
    PingAck ack;
    if (req.value() < 0)
      ack.set_error(-req.value());
    else
      ack.set_value(req.value() * 2);
    s.Reply(req, ack);
  });
  // DataReq keeps its RPC id in another field than PingReq, so this handler shows that Reply finds
  // the id whatever the message's layout.
  fw.dispatcher().Add<netfw_test::DataReq>([](Session& s, const netfw_test::DataReq& req) {
    netfw_test::DataAck ack;
    ack.set_text(req.text() + "!");
    s.Reply(req, ack);
  });
}

// A framework pumped by the calling thread. The messages are registered in the constructor, so a
// test can create sessions and send as soon as it has one. Run returns false when the condition
// has not come true within kWait, which is why its result is asserted.
struct Client {
  Framework fw;
  Client(rt::net::NetworkOptions options = {}) : fw(nullptr, options) { netfw_test::RegisterMessages(fw.opcodes()); }
  bool Run(const std::function<bool()>& done) { return fw.RunUntil(done, kWait); }
};

// Runs up to the co_await inside the caller's own call, so the request is already pending when the
// task is returned. The session and the three result pointers are used again on resumption and
// must outlive the task. A failed call leaves *got as it was and puts the exception's text in
// *error; *thread is written either way.
Task<void> CallOnce(Session& s, int value, int* got, std::string* error, std::thread::id* thread) {
  PingReq req;
  req.set_value(value);
  try {
    auto ack = co_await s.CallAs<PingAck>(req);
    *got = ack->value();
  } catch (const std::exception& e) {
    *error = e.what();
  }
  *thread = std::this_thread::get_id();
}

TEST(Session, HundredCallsInFlightAreMatchedByIdOnTheGameThread) {
  ServerThread server(EchoServer);
  Client client;
  auto session = client.fw.network().Create(server.address());
  constexpr int kCalls = 100;
  // Sized up front because the coroutines keep pointers to the elements; growing these vectors
  // later would leave those pointers dangling.
  std::vector<int> got(kCalls, -1);
  std::vector<std::string> errors(kCalls);
  std::vector<std::thread::id> threads(kCalls);
  std::vector<Task<void>> tasks;
  for (int i = 0; i < kCalls; ++i) tasks.push_back(CallOnce(*session, i, &got[i], &errors[i], &threads[i]));
  // The client has not been pumped yet, so no answer can have completed a call: all 100 are still
  // in flight.
  EXPECT_EQ(session->pendingCalls(), size_t(kCalls));
  ASSERT_TRUE(client.Run([&] {
    for (auto& t : tasks)
      if (!t.IsCompleted()) return false;
    return true;
  }));
  for (int i = 0; i < kCalls; ++i) {
    // Call i must get the answer to value i, for example 74 for call 37. An answer matched to the
    // wrong id would show up as another even number.
    EXPECT_EQ(got[i], 2 * i) << i;
    EXPECT_EQ(errors[i], "") << i;
    EXPECT_EQ(threads[i], std::this_thread::get_id()) << i;
  }
  EXPECT_EQ(session->pendingCalls(), 0u);
  EXPECT_FALSE(session->IsDisposed());
}

TEST(Session, ErrorAnswersFailWithTheExactTextAndHighCodesAreAnswers) {
  ServerThread server(EchoServer);
  Client client;
  auto session = client.fw.network().Create(server.address());
  struct Case {
    int error;
    bool fails;
  };
  // The boundary lies between 200000 and 200001: the first still throws, the second comes back as
  // an ordinary answer whose error field the caller reads itself.
  const Case cases[] = {{5, true}, {200000, true}, {200001, false}, {1, true}};
  for (const auto& c : cases) {
    int got = -1;
    std::string error;
    std::thread::id thread;
    // The sign carries the error: 5 is sent as -5, and EchoServer turns that back into error 5.
    auto t = CallOnce(*session, -c.error, &got, &error, &thread);
    ASSERT_TRUE(client.Run([&] { return t.IsCompleted(); }));
    if (c.fails)
      EXPECT_EQ(error, "Rpc Error: netfw_test.PingReq " + std::to_string(c.error));
    else
      EXPECT_EQ(error, "") << c.error;
  }
  // A request whose RPC id is field 91.
  netfw_test::DataReq req;
  req.set_text("hi");
  auto t = session->CallAs<netfw_test::DataAck>(req);
  ASSERT_TRUE(client.Run([&] { return t.IsCompleted(); }));
  EXPECT_EQ(t.Result()->text(), "hi!");
}

TEST(Session, DisposingFailsEveryPendingCallAndRunsDestroyHooksOnce) {
  ServerThread server(EchoServer);
  Client client;
  auto session = client.fw.network().Create(server.address());
  std::vector<std::string> hooks;
  // The two hooks write different names to one list, so the single comparison further down checks
  // both that they ran in reverse order of adding and that the second Dispose ran nothing again.
  session->AddComponent<rt::net::SessionDisposeHook>([&] { hooks.push_back("first"); });
  session->AddComponent<rt::net::SessionDisposeHook>([&] { hooks.push_back("second"); });
  std::vector<std::string> errors(10);
  std::vector<Task<void>> tasks;
  std::vector<int> got(10, -1);
  std::thread::id thread;
  for (int i = 0; i < 10; ++i) tasks.push_back(CallOnce(*session, 1000 + i, &got[i], &errors[i], &thread));
  // Let the held requests reach the server, then give up on them.
  netfw_test::PingReq probe;
  probe.set_value(1);
  // The probe travels behind the ten held requests on the same connection, so once it is answered
  // the server has taken them as well, and they are pending for want of an answer and not of
  // delivery.
  auto p = session->Call(probe);
  ASSERT_TRUE(client.Run([&] { return p.IsCompleted(); }));
  session->Dispose();
  session->Dispose();
  for (int i = 0; i < 10; ++i) {
    // Nothing is pumped between Dispose and this check: the pending calls are failed, and their
    // coroutines resumed, inside Dispose itself.
    ASSERT_TRUE(tasks[i].IsCompleted());
    EXPECT_EQ(errors[i], "Rpc Error: netfw_test.PingReq " + std::to_string(ErrorCode::ERR_SessionDisposed));
  }
  EXPECT_EQ(hooks, (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(session->IsDisposed());
  EXPECT_EQ(session->Error(), ErrorCode::ERR_SessionDisposed);
  // The network no longer finds the session by its id, while the handle held here can still be
  // asked for its state.
  EXPECT_EQ(client.fw.network().Get(session->Id()), nullptr);

  // After the end: calls fail at once, sends are dropped, a new component ends at once.
  int got2 = -1;
  std::string error2;
  auto late = CallOnce(*session, 3, &got2, &error2, &thread);
  EXPECT_TRUE(late.IsCompleted());
  // Only the start of the text is compared, so the code given to a call made after the end is left
  // open.
  EXPECT_NE(error2.find("Rpc Error: netfw_test.PingReq"), std::string::npos);
  EXPECT_NO_THROW(session->Send(probe));
  bool ended = false;
  session->AddComponent<rt::net::SessionDisposeHook>([&] { ended = true; });
  EXPECT_TRUE(ended);
}

// The callback form: answers by id in any order, a failure as null, calls still held at the end
// as null, and the request left as the caller had it (the sent copy carries the id).
TEST(Session, CallbackCallsGetTheirAnswerOrNullAndLeaveTheRequestAlone) {
  ServerThread server(EchoServer);
  Client client;
  auto session = client.fw.network().Create(server.address());
  struct Case {
    int value;
    int expected;  // the answer's value; -1: null
  };
  const Case cases[] = {{3, 6}, {-7, -1}, {0, 0}, {1000, -1}, {21, 42}};
  // -2 means the callback has not run and -1 that it ran with null, which keeps a call still
  // waiting apart from one that failed.
  std::vector<int> got(std::size(cases), -2);
  PingReq req;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // One request object serves all five calls, so a call may not depend on it after returning;
    // otherwise the earlier ones would be sent with a later value.
    req.set_value(cases[i].value);
    session->Call(req, [&got, i](const google::protobuf::Message* answer) {
      // The cast of a null answer is null again, so a failure and an answer of another type both
      // end up as -1.
      const auto* ack = dynamic_cast<const PingAck*>(answer);
      got[i] = ack ? ack->value() : -1;
    });
    EXPECT_EQ(req.rpcid(), 0) << "the caller's request is not changed";
  }
  EXPECT_EQ(session->pendingCalls(), std::size(cases));
  // Four of the five calls complete here: three with a value and -7 as an error, which the
  // callback form reports as null. The request with 1000 is never answered.
  ASSERT_TRUE(client.Run([&] { return session->pendingCalls() == 1; }));  // the held one is left
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].value != 1000) {
      EXPECT_EQ(got[i], cases[i].expected) << cases[i].value;
    }
  EXPECT_EQ(got[3], -2);
  session->Dispose();
  EXPECT_EQ(got[3], -1);
  // Once disposed, a call answers null at once.
  int late = -2;
  // The request still holds 21 from the last round of the loop, which a live session would have
  // answered; null therefore comes from the session's state.
  session->Call(req, [&late](const google::protobuf::Message* answer) { late = answer ? 1 : -1; });
  EXPECT_EQ(late, -1);
}

TEST(Session, PushesReachTheirHandlerByClassNameAfterTheReceiveHook) {
  // The server has no handlers of its own; it pushes two messages as soon as a session is
  // accepted. Pushes are sent with Send and carry no call to match.
  ServerThread server(nullptr, [](Framework&, const std::shared_ptr<Session>& s) {
    Notice n;
    n.set_text("welcome");
    s->Send(n);
    // The client adds no handler for Blob, so it must show up through the hook alone: the expected
    // list has no entry after "hook Blob".
    netfw_test::Blob b;
    b.set_data("raw");
    s->Send(b);
  });
  Client client;
  std::vector<std::string> seen;
  client.fw.network().SetReceiveHook(
      [&](Session&, const Session::MessagePtr& m) { seen.push_back("hook " + m->GetDescriptor()->name()); });
  client.fw.dispatcher().Add<Notice>([&](Session&, const Notice& n) { seen.push_back("Notice " + n.text()); });
  auto session = client.fw.network().Create(server.address());
  ASSERT_TRUE(client.Run([&] { return seen.size() >= 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"hook Notice", "Notice welcome", "hook Blob"}));
}

TEST(Session, AFailingHandlerIsLoggedAndTheSessionGoesOn) {
  // Declared ahead of both frameworks, so it is already catching when they start and still there
  // when they are torn down.
  netfw_test::LogCatcher log;
  ServerThread server(nullptr, [](Framework&, const std::shared_ptr<Session>& s) {
    for (const char* text : {"bad", "good"}) {
      Notice n;
      n.set_text(text);
      s->Send(n);
    }
  });
  Client client;
  std::vector<std::string> handled;
  client.fw.dispatcher().Add<Notice>([&](Session&, const Notice& n) {
    // "bad" is sent first and messages are handled in order, so by the time "good" is recorded the
    // throw has already happened and been logged. That makes waiting for a non-empty list enough
    // for the log check too.
    if (n.text() == "bad") throw std::runtime_error("handler refuses");
    handled.push_back(n.text());
  });
  auto session = client.fw.network().Create(server.address());
  ASSERT_TRUE(client.Run([&] { return !handled.empty(); }));
  EXPECT_EQ(handled, std::vector<std::string>{"good"});
  EXPECT_FALSE(session->IsDisposed());
  EXPECT_EQ(log.Count(rt::LogType::Error, "handler refuses"), 1);
}

TEST(Session, ThePeerClosingFailsPendingCallsWithItsCode) {
  // The session pointer is stored before the counter is raised, so a test thread that reads 1 from
  // the atomic also sees the stored pointer.
  std::atomic<int> accepted{0};
  std::shared_ptr<Session> serverSide;
  ServerThread server(EchoServer, [&](Framework&, const std::shared_ptr<Session>& s) {
    serverSide = s;
    ++accepted;
  });
  Client client;
  auto session = client.fw.network().Create(server.address());
  int hookRuns = 0;
  session->AddComponent<rt::net::SessionDisposeHook>([&] { ++hookRuns; });
  int got = -1;
  std::string error;
  std::thread::id thread;
  auto t = CallOnce(*session, 1001, &got, &error, &thread);
  ASSERT_TRUE(client.Run([&] { return accepted.load() == 1; }));
  // The server's end is disposed through the server's own framework instead of directly from the
  // test's thread. The client is then pumped until it notices the closed connection.
  server.Run([&](Framework&) { serverSide->Dispose(); });
  ASSERT_TRUE(client.Run([&] { return session->IsDisposed(); }));
  EXPECT_EQ(session->Error(), ErrorCode::ERR_PeerDisconnect);
  // The pending call fails with the code the session ended with, so a caller can tell a peer that
  // went away from a local Dispose, which gives ERR_SessionDisposed.
  EXPECT_EQ(error, "Rpc Error: netfw_test.PingReq " + std::to_string(ErrorCode::ERR_PeerDisconnect));
  EXPECT_EQ(hookRuns, 1);
}

TEST(Session, ARefusedConnectDisposesTheSession) {
  uint16_t port;
  {
    // A port that was free a moment ago and has no listener now.
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port = a.local_endpoint().port();
  }
  Client client;
  auto session = client.fw.network().Create("127.0.0.1:" + std::to_string(port));
  int got = -1;
  std::string error;
  std::thread::id thread;
  // The call is made straight after Create without waiting for the connection, so it is the failed
  // connect that has to complete it, with the connect's own code.
  auto t = CallOnce(*session, 1, &got, &error, &thread);
  ASSERT_TRUE(client.Run([&] { return session->IsDisposed(); }));
  EXPECT_EQ(session->Error(), ErrorCode::ERR_ConnectFailed);
  EXPECT_EQ(error, "Rpc Error: netfw_test.PingReq " + std::to_string(ErrorCode::ERR_ConnectFailed));
}

TEST(Session, AddressesAndMessagesThatCannotBeSentAreRefused) {
  Client client;
  // In order: empty, no port, empty port, empty host, port 0, a port one above 65535, a digit
  // followed by a letter, too many colons, and a bracketed address without a colon before its
  // port. Each is refused by Create itself, before there is a session.
  for (const char* bad : {"", "host", "host:", ":80", "host:0", "host:65536", "host:8x", "a:b:c", "[::1]80"})
    EXPECT_THROW(client.fw.network().Create(bad), std::invalid_argument) << bad;
  ServerThread server(EchoServer);
  auto session = client.fw.network().Create(server.address());
  netfw_test::Blob big;
  // A packet starts with a two-byte length, which ends at 65535, so 70000 bytes of data cannot be
  // framed. Send reports this by throwing to the caller, and the session stays usable.
  big.set_data(std::string(70000, 'x'));
  EXPECT_THROW(session->Send(big), std::length_error);
  Notice unregistered;
  rt::net::OpcodeRegistry empty;
  EXPECT_THROW(session->Call(Notice{}), std::invalid_argument);  // no RPC id field
  EXPECT_FALSE(session->IsDisposed());
}

// Raw bytes against a framework's listener: whatever arrives, the session ends cleanly.
class BadInput : public ::testing::Test {
 protected:
  // Filled by dispose hooks on the server's thread and read by the test, hence the mutex. The
  // codes stand in the order in which the sessions ended.
  struct Seen {
    std::mutex mutex;
    std::vector<int> disposedWith;
  };
  // Sends `bytes` (then ends its sending side when `halfClose`), and reports whether the server
  // closed the connection.
  static bool SendAndExpectClose(const std::string& address, const std::string& bytes, bool halfClose) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    std::string host;
    uint16_t port;
    rt::net::SplitHostPort(address, host, port);
    s.connect(asio::ip::tcp::endpoint(asio::ip::make_address(host), port));
    asio::write(s, asio::buffer(bytes));
    // Only the sending side is shut down: the server reads the end of the stream, while this
    // socket can still see the server close.
    if (halfClose) s.shutdown(asio::ip::tcp::socket::shutdown_send);
    char buf[256];
    std::error_code ec;
    for (;;) {
      s.read_some(asio::buffer(buf), ec);
      // A reset counts as a close as well: TCP may send one instead of an orderly end when a
      // socket is closed with received bytes still unread.
      if (ec) return ec == asio::error::eof || ec == asio::error::connection_reset;
    }
  }
};

TEST_F(BadInput, ZeroLengthOverlongRandomAndUnknownPacketsCloseTheSession) {
  netfw_test::LogCatcher log;
  auto seen = std::make_shared<Seen>();
  rt::net::NetworkOptions options;
  // A small limit that a short input can exceed: bytes 01 04, low byte first, are 1 + 4 * 256 =
  // 1025, one more than allowed.
  options.maxPacketLength = 1024;
  ServerThread server(
      nullptr,
      [seen](Framework&, const std::shared_ptr<Session>& s) {
        // The hook belongs to the session, so a shared_ptr captured here would make the session
        // keep itself alive. A session already gone when the hook runs is recorded as -1.
        std::weak_ptr<Session> weak = s;
        s->AddComponent<rt::net::SessionDisposeHook>([seen, weak] {
          std::lock_guard lock(seen->mutex);
          seen->disposedWith.push_back(weak.lock() ? weak.lock()->Error() : -1);
        });
      },
      options);
  auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(char(x));
    return s;
  };
  // The length counts the two opcode bytes and the body, so 0 and 1 are too short for any packet.
  // In the last input, length 5 is opcode 0xe9 0x03 (233 + 3 * 256 = 1001) and three body bytes;
  // the body's number never ends, because ff says that another byte follows.
  std::vector<std::string> inputs = {
      bytes({0, 0}),                                // length 0
      bytes({1, 0, 0}),                             // length 1
      bytes({0x01, 0x04, 0xe9, 0x03}),              // 1025 > the maximum
      bytes({3, 0, 0x39, 0x30, 0x08}),              // opcode 12345 is not registered
      bytes({5, 0, 0xe9, 0x03, 0x08, 0xff, 0xff}),  // PingReq body that does not parse
  };
  // The seed is fixed, so each run sends the same junk and a failure can be repeated.
  std::mt19937 random(1234);
  for (int i = 0; i < 20; ++i) {
    std::string junk(size_t(1 + random() % 300), '\0');
    for (auto& c : junk) c = char(random());
    // Keep the first packet's length legal half the time, so the body and later packets get read.
    if (i % 2 == 0 && junk.size() >= 2) junk[1] = 0;
    inputs.push_back(junk);
  }
  // The five bad packets close the session by themselves; random bytes may also stop inside a
  // packet, which ends when the sender stops sending.
  int closed = 0;
  // One connection is finished before the next is opened, which is what lets disposedWith[i] be
  // compared with inputs[i] below.
  for (size_t i = 0; i < inputs.size(); ++i) closed += SendAndExpectClose(server.address(), inputs[i], i >= 5) ? 1 : 0;
  EXPECT_EQ(closed, int(inputs.size()));
  server.Run([](Framework&) {});
  std::lock_guard lock(seen->mutex);
  ASSERT_EQ(seen->disposedWith.size(), inputs.size());
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(seen->disposedWith[i], ErrorCode::ERR_PacketInvalid) << i;
  for (size_t i = 5; i < inputs.size(); ++i)
    EXPECT_TRUE(seen->disposedWith[i] == ErrorCode::ERR_PacketInvalid ||
                seen->disposedWith[i] == ErrorCode::ERR_PeerDisconnect)
        << i;
  // Lower bounds, because the random inputs can add messages of the same kinds; the first two
  // inputs alone account for the two that are too short.
  EXPECT_GE(log.Count(rt::LogType::Error, "packet length too short"), 2);
  EXPECT_GE(log.Count(rt::LogType::Error, "packet length over the maximum"), 1);
  EXPECT_GE(log.Count(rt::LogType::Error, "unknown opcode 12345"), 1);
  EXPECT_GE(log.Count(rt::LogType::Error, "does not parse"), 1);
}

TEST(AsyncSocket, ConnectsSendsAndReceivesWithCompletionsOnTheIoThread) {
  ServerThread server(EchoServer);
  Client client;
  auto socket = rt::net::AsyncSocket::Create(client.fw.network());
  std::string host;
  uint16_t port;
  rt::net::SplitHostPort(server.address(), host, port);

  std::mutex m;
  std::condition_variable cv;
  // Starts as an error, so that a callback that never stored its result could not pass for a
  // successful connect.
  std::error_code connectError{std::make_error_code(std::errc::timed_out)};
  bool connected = false;
  std::thread::id completionThread;
  socket->Connect(host, port, [&](const std::error_code& e) {
    std::lock_guard lock(m);
    connectError = e;
    connected = true;
    completionThread = std::this_thread::get_id();
    cv.notify_all();
  });
  {
    std::unique_lock lock(m);
    // The client framework is not pumped anywhere in this test. Completions arrive on another
    // thread, so the test waits on the condition variable, with the flags guarded by m.
    ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return connected; }));
  }
  ASSERT_FALSE(connectError);
  EXPECT_TRUE(socket->IsConnected());
  EXPECT_NE(completionThread, std::this_thread::get_id());
  socket->SetNoDelay(true);
  socket->SetBufferSizes(131072, 131072);

  // A framed request by hand; the framework's server answers it.
  PingReq req;
  req.set_value(21);
  req.set_rpcid(9);
  std::string frame;
  // Framed by hand with PingReq's opcode 1001; the answer is expected under 1002. The id 9 is made
  // up here, since no session is there to assign one, and has to come back unchanged.
  rt::net::AppendPacket(frame, 1001, req);
  auto bytes = std::make_shared<std::vector<uint8_t>>(frame.begin(), frame.end());
  bool sent = false;
  socket->Send(bytes, [&](const std::error_code& e, size_t n) {
    std::lock_guard lock(m);
    sent = !e && n == bytes->size();
    cv.notify_all();
  });
  std::vector<uint8_t> buffer(256);
  rt::net::PacketReader reader;
  std::function<void()> receive;
  PingAck ack;
  bool answered = false;
  // Reads until a whole packet has come in. TCP may deliver the answer in pieces, so the reader
  // collects them and another read is started while none is complete. The function refers to
  // itself and to the buffer, reader and ack above, which must all outlive the last read. It
  // starts the next read with m held, so a completion must not run inside Receive.
  receive = [&] {
    socket->Receive(buffer.data(), buffer.size(), [&](const std::error_code& e, size_t n) {
      std::lock_guard lock(m);
      if (e) return cv.notify_all();
      reader.Append(buffer.data(), n);
      rt::net::PacketView p;
      if (reader.Next(p) == rt::net::PacketReader::Result::Packet) {
        answered = p.opcode == 1002 && ack.ParseFromArray(p.body, int(p.size));
        return cv.notify_all();
      }
      receive();
    });
  };
  receive();
  {
    std::unique_lock lock(m);
    // The send's completion and the answer can come in either order, so both flags are awaited
    // together.
    ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return sent && answered; }));
  }
  EXPECT_EQ(ack.value(), 42);
  EXPECT_EQ(ack.rpcid(), 9);
  socket->Close();
  EXPECT_FALSE(socket->IsConnected());

  // A text that is not an address, and a refused port.
  std::error_code bad;
  bool badDone = false;
  auto other = rt::net::AsyncSocket::Create(client.fw.network());
  other->Connect("not-an-ip", port, [&](const std::error_code& e) {
    std::lock_guard lock(m);
    bad = e;
    badDone = true;
    cv.notify_all();
  });
  // Locked after Connect has returned, so the callback can take m whenever it runs. The bad
  // address is reported through the callback like other connect errors, not thrown.
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return badDone; }));
  EXPECT_EQ(bad, std::make_error_code(std::errc::invalid_argument));
}

TEST(Session, SendsBeforeTheConnectionAreDeliveredInOrder) {
  std::vector<std::string> got;
  std::mutex m;
  ServerThread server([&](Framework& fw) {
    fw.dispatcher().Add<Notice>([&](Session&, const Notice& n) {
      std::lock_guard lock(m);
      got.push_back(n.text());
    });
  });
  Client client;
  auto session = client.fw.network().Create(server.address());
  // These sends start right after Create, with no wait for the connection, so the session has to
  // keep them and then write them in the order they were made.
  for (int i = 0; i < 50; ++i) {
    Notice n;
    n.set_text(std::to_string(i));
    session->Send(n);
  }
  ASSERT_TRUE(client.Run([&] {
    std::lock_guard lock(m);
    return got.size() == 50;
  }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[size_t(i)], std::to_string(i));
}

// Connections keep arriving while the listening framework is destroyed: the accepts that race
// with the shutdown are dropped without touching what the network already let go.
TEST(Session, ConnectionsArrivingWhileTheNetworkStopsAreDropped) {
  // The race between an accept and the shutdown depends on timing, so the whole sequence is
  // repeated 20 times to give it a chance to fall differently.
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> connected{0};
    std::atomic<bool> stop{false};
    // The optional lets reset() destroy the framework at a chosen point, in the middle of the test
    // and with the peer still connecting.
    std::optional<Client> server;
    server.emplace();
    int accepted = 0;
    auto listener = server->fw.network().Listen("127.0.0.1:0", [&](std::shared_ptr<Session>) { ++accepted; });
    const uint16_t port = listener->port();
    std::thread peer([&] {
      asio::io_context io;
      const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
      std::vector<asio::ip::tcp::socket> open;
      while (!stop) {
        asio::ip::tcp::socket s(io);
        std::error_code ec;
        s.connect(at, ec);
        // Once the listener is gone connects fail, and the loop goes on trying until it is told to
        // stop.
        if (ec) continue;
        ++connected;
        // Held open so that the server has sessions to end; a bounded number of them.
        if (open.size() >= 64) open.clear();
        open.push_back(std::move(s));
      }
    });
    ASSERT_TRUE(server->Run([&] { return accepted >= 2; })) << round;
    // The framework goes before stop is set; the other way round the peer might already be quiet
    // and nothing would race. The join comes before the end of the round because the peer uses its
    // locals by reference.
    server.reset();
    stop = true;
    peer.join();
    EXPECT_GE(connected.load(), 2) << round;
  }
}

}  // namespace
