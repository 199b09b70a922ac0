// The request channel's own socket: the frame (header, compression, cipher), reassembly of split
// and joined frames, refusal of bad frames, and the socket against a loopback endpoint.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "foundation/config/dev_config.h"
#include "foundation/core/main_thread.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_frame.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/xxtea.h"
#include "runtime/netfw/framework.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"
#include "tools/peers/loopback_endpoints.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;

// Seconds of real time allowed for one wait, whether for the endpoint's socket calls or for the
// frame loop in Until.
constexpr double kWait = 5.0;

Bytes Encoded(const google::protobuf::Message& m) {
  std::string s = m.SerializeAsString();
  return {s.begin(), s.end()};
}

// Builds an answer as a server would: a Protocol of type 1 with its text in json, serialized into
// the content of a response envelope.
rpc::RpcPackage Response(uint32_t id, const std::string& json) {
  rpc::Protocol p;
  p.set_type(1);
  p.set_json(json);
  rpc::RpcPackage pkg;
  pkg.mutable_response()->set_id(id);
  pkg.mutable_response()->set_content(p.SerializeAsString());
  return pkg;
}

// Uses the socket's default key and a compression threshold of 1024 bytes. The result of Encode is
// dereferenced unchecked, so the package must stay below the length limit.
Bytes Frame(const google::protobuf::Message& m, const std::string& key = DevConfig::RpcTcpSocketKey) {
  return *RpcFrame::Encode(Encoded(m), key, 1024);
}

// Feeds bytes to a reader as a receive would.
void Feed(RpcFrameReader& r, const Bytes& bytes) {
  // The bytes are written straight into the reader's free space and then announced with Received,
  // so they must fit. A failed ASSERT returns from Feed only, not from the calling test.
  ASSERT_LE(bytes.size(), r.spaceSize());
  std::copy(bytes.begin(), bytes.end(), r.space());
  r.Received(bytes.size());
}

TEST(RpcFrame, HeaderLengthAndCompressionFlag) {
  // Ten bytes of package: three words of data and the length word.
  auto ten = RpcFrame::Encode(Bytes(10, 7), "key", 1024);
  ASSERT_TRUE(ten);
  // 4 header bytes plus 16 of body: ten bytes round up to three 4-byte words, and the length word
  // makes four.
  ASSERT_EQ(ten->size(), 20u);
  // The header is one big-endian 32-bit number: the upper 24 bits give the body length and the
  // lowest byte is the compression flag. Here 0x001000 shifted right by 8 is 16, with flag 0.
  EXPECT_THAT(Bytes(ten->begin(), ten->begin() + 4), ElementsAre(0x00, 0x00, 0x10, 0x00));
  EXPECT_EQ(*rt::Xxtea::Decrypt(std::span(ten->data() + 4, 16), "key"), Bytes(10, 7));

  // The threshold itself is still sent uncompressed; compression starts one byte above it.
  EXPECT_EQ((*RpcFrame::Encode(Bytes(1024, 1), "key", 1024))[3], 0);
  EXPECT_EQ((*RpcFrame::Encode(Bytes(1025, 1), "key", 1024))[3], 1);
  // The maximum is exclusive: a package of exactly that length gets no frame, and one byte less
  // does.
  EXPECT_FALSE(RpcFrame::Encode(Bytes(RpcFrame::MAX_RPC_PACKAGE_LEN, 1), "key", 1024));
  EXPECT_TRUE(RpcFrame::Encode(Bytes(RpcFrame::MAX_RPC_PACKAGE_LEN - 1, 1), "key", 1024));
}

TEST(RpcFrame, SplitAndJoinedFramesDecodeInOrderCompressedOrNot) {
  rpc::RpcPackage big = Response(9, std::string(5000, 'x'));  // compressed
  const Bytes a = Frame(Response(1, "{}")), b = Frame(big);
  ASSERT_EQ(b[3], 1);
  RpcFrameReader r;
  rpc::RpcPackage out;
  // The header alone, part of the body, then the rest: decoded once, at the last byte.
  Feed(r, Bytes(a.begin(), a.begin() + 4));
  EXPECT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::NeedMore);
  Feed(r, Bytes(a.begin() + 4, a.end() - 3));
  EXPECT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::NeedMore);
  Bytes rest(a.end() - 3, a.end());
  // After this the read holds the last three bytes of the first frame, the whole second frame and
  // two bytes of a third header.
  rest.insert(rest.end(), b.begin(), b.end());  // and the next frame in the same read
  rest.insert(rest.end(), a.begin(), a.begin() + 2);
  Feed(r, rest);
  ASSERT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::Package);
  EXPECT_EQ(out.response().id(), 1u);
  // Nothing is fed between these calls: one read can hold several frames, so Next has to be called
  // until it says NeedMore.
  ASSERT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::Package);
  EXPECT_EQ(out.response().id(), 9u);
  EXPECT_EQ(r.lastFlag(), 1);
  EXPECT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::NeedMore);
  // The two bytes of the unfinished header stay in the reader and wait for the rest.
  EXPECT_EQ(r.held(), 2);
}

TEST(RpcFrame, BadHeadersAndBodiesAreRefused) {
  const Bytes good = Frame(Response(1, "{}"));
  // A well-formed frame in every respect but its key, so the header passes and only the body can
  // be refused.
  Bytes wrongKey = *RpcFrame::Encode(Encoded(Response(1, "{}")), "another key here", 1024);
  Bytes badLengthWord = good;
  // Index 8 is past the 4 header bytes and the first 4 bytes of the cipher text, so the header
  // stays valid and the damage shows only on deciphering.
  badLengthWord.at(8) ^= 0x5a;  // the deciphered length word no longer fits its block
  Bytes badLz4 = good;
  badLz4[3] = 1;  // says compressed, is not
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"L = 0", {0x00, 0x00, 0x00, 0x00}},
      {"L = 0 with a flag", {0x00, 0x00, 0x00, 0x01}},
      {"top bit", {0x80, 0x00, 0x10, 0x00}},
      {"L = 524284", {0x07, 0xff, 0xfc, 0x00}},
      {"bad length word", badLengthWord},
      {"wrong key", wrongKey},
      {"not lz4", badLz4},
      {"not a package", *RpcFrame::Encode(Bytes{0xff, 0xff, 0xff}, DevConfig::RpcTcpSocketKey, 1024)},
  };
  for (const auto& [name, bytes] : cases) {
    // Each case gets a new reader, so bytes left by one refused frame cannot affect the next.
    RpcFrameReader r;
    rpc::RpcPackage out;
    Feed(r, bytes);
    // A header needing more bytes than sent is only judged when it is whole.
    Bytes pad(16, 0);
    if (bytes.size() == 4) Feed(r, pad);
    EXPECT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::Bad) << name;
  }
  RpcFrameReader r;
  rpc::RpcPackage out;
  // 0x07fffb is 524283, one less than the 524284 refused above, so the two cases fix the limit
  // from both sides.
  Feed(r, {0x07, 0xff, 0xfb, 0x00});  // L = 524283 is the largest that fits: wait for it
  EXPECT_EQ(r.Next(DevConfig::RpcTcpSocketKey, out), RpcFrameReader::Result::NeedMore);
}

// The request client with its socket on an installed framework, frames pumped by the engine.
class RpcSocketTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::net::Framework::Install();
    rt::GameObject::Create("MainThread")->AddComponent<MainThread>();
    // Stands for a connected gate. While the gate is down a request is answered at once with a
    // time-out and never gets to the socket.
    ETGateBridge::GateSession = std::make_shared<RecordingBattleSession>();
  }
  // Runs frames until `done`, for at most kWait seconds of real time.
  template <class F>
  bool Until(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
    // The condition is tested before the clock, so one that already holds costs no frame, and one
    // met by the last frame still counts.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // The tests wait for status changes and answers here because those show up as frames run;
      // sleeping alone would not bring them.
      Frames(1);
      std::this_thread::yield();
    }
    return true;
  }
  RpcClient& client() { return *RpcClient::ins(); }
  bool ConnectTo(peers::TcpEndpoint& server) {
    // Goes straight to the socket and so skips the realm login of RpcClient::Connect.
    client().socket->Connect("127.0.0.1", server.port());
    // The endpoint must accept first; only then do frames run until the client has seen its
    // Connected status. An endpoint that accepts nothing ends the check without pumping frames.
    return server.Accept(kWait) && Until([&] { return client()._Status == RpcTcpSocket::Status::Connected; });
  }
  // The next frame from the client, deciphered with `key`.
  std::optional<rpc::RpcPackage> ReadFrame(peers::TcpEndpoint& server,
                                           const std::string& key = DevConfig::RpcTcpSocketKey) {
    auto head = server.ReadExact(4, kWait);
    if (!head) return std::nullopt;
    // The reader lives for one frame only, so exactly one frame may be taken from the connection;
    // whatever follows stays there for the next call.
    RpcFrameReader r;
    Feed(r, *head);
    // Rebuilds the big-endian header to learn how much body to ask for: 00 00 10 00 gives 0x1000,
    // and shifting out the flag byte leaves 16.
    const uint32_t h = uint32_t((*head)[0]) << 24 | uint32_t((*head)[1]) << 16 | uint32_t((*head)[2]) << 8 | (*head)[3];
    auto body = server.ReadExact(h >> 8, kWait);
    if (!body) return std::nullopt;
    Feed(r, *body);
    rpc::RpcPackage pkg;
    // Also the result for a frame under another key, so a caller that passes `key` checks which
    // key the client used.
    if (r.Next(key, pkg) != RpcFrameReader::Result::Package) return std::nullopt;
    return pkg;
  }
};

TEST_F(RpcSocketTest, RequestsAnswersAndServerRequestsTravelBothWays) {
  peers::TcpEndpoint server;
  ASSERT_TRUE(ConnectTo(server));
  std::vector<std::shared_ptr<RpcRespone>> answers;
  rpc::MapUpload upload;
  upload.set_name("hill");
  client().SendRequest("map", "publish", upload, [&](const std::shared_ptr<RpcRespone>& r) { answers.push_back(r); });
  auto req = ReadFrame(server);
  ASSERT_TRUE(req && req->has_request());
  EXPECT_EQ(req->request().service(), "map");
  EXPECT_EQ(req->request().method(), "publish");
  // The first id given out is 2, as the allocator starts at 1 and is raised before use.
  EXPECT_EQ(req->request().id(), 2u);
  rpc::Protocol content;
  ASSERT_TRUE(content.ParseFromString(req->request().content()));
  // Type 2 marks a body carried as protobuf bytes in pb, where type 1 carries text in json; the
  // request's own message is therefore parsed from pb.
  EXPECT_EQ(content.type(), 2);
  rpc::MapUpload back;
  ASSERT_TRUE(back.ParseFromString(content.pb()));
  EXPECT_EQ(back.name(), "hill");

  // The answer, joined in one write with a request of the server's.
  Bytes both = Frame(Response(2, "{\"ok\":1}"));
  rpc::RpcPackage ask;
  ask.mutable_request()->set_id(40);
  // No service of this name is known, so the warning about it is the sign that the server's
  // request was taken out of the joined write and dispatched.
  ask.mutable_request()->set_service("Lobby");
  ask.mutable_request()->set_method("kick");
  ask.mutable_request()->set_content(content.SerializeAsString());
  Bytes second = Frame(ask);
  both.insert(both.end(), second.begin(), second.end());
  // Collects warnings for as long as it is in scope. The handler captures this object, so the
  // destructor has to remove it, also when an ASSERT leaves the test early.
  struct Warnings {
    std::vector<std::string> lines;
    // Declared after lines because members are initialized in that order: the list must exist
    // before a handler that fills it is registered.
    int token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t == rt::LogType::Warning) lines.push_back(m);
    });
    ~Warnings() { rt::LogEvents::Remove(token); }
    bool Has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
  } warnings;
  ASSERT_TRUE(server.Write(both));
  ASSERT_TRUE(Until([&] { return !answers.empty() && warnings.Has("UnKnown services:Services.Lobby"); }));
  EXPECT_TRUE(answers[0]->ok);
  EXPECT_EQ(answers[0]->protocol->json(), "{\"ok\":1}");
  EXPECT_TRUE(client()._request.empty());

  // The scripts' answer to a server request goes out as a response.
  rpc::Protocol reply;
  reply.set_type(1);
  reply.set_json("{}");
  // The id is the server's own, 40, sent back unchanged so that it can match the answer to its
  // request.
  client().SendResponse(40, RpcClient::Encode(reply));
  auto resp = ReadFrame(server);
  ASSERT_TRUE(resp && resp->has_response());
  EXPECT_EQ(resp->response().id(), 40u);
  EXPECT_EQ(resp->response().content(), reply.SerializeAsString());
  // An answer's id is written whatever its value, 0 included.
  client().SendResponse(0, RpcClient::Encode(reply));
  resp = ReadFrame(server);
  ASSERT_TRUE(resp && resp->has_response());
  EXPECT_TRUE(resp->response().has_id());
  EXPECT_EQ(resp->response().id(), 0u);
  const std::string wire = resp->response().SerializeAsString();
  ASSERT_GE(wire.size(), 2u);
  // Field 1 as a varint with the value 0. Without these two bytes the server could not tell an
  // answer to request 0 from one with no id.
  EXPECT_EQ(wire.substr(0, 2), std::string("\x08\x00", 2));
}

TEST_F(RpcSocketTest, ABadFrameClosesTheConnection) {
  peers::TcpEndpoint server;
  ASSERT_TRUE(ConnectTo(server));
  // The top bit makes the length impossible, so the frame is refused on its header, without a body
  // of that length ever arriving.
  ASSERT_TRUE(server.Write({0x80, 0x00, 0x10, 0x00}));
  ASSERT_TRUE(Until([&] { return client()._Status == RpcTcpSocket::Status::Disconnected; }));
  // Checks the other end as well: the client really closes the connection and does not just change
  // its status.
  EXPECT_TRUE(server.PeerClosed(kWait));
  EXPECT_FALSE(client().socket->IsConnected());
  // Requests while closed are dropped by the send step; their time-out answers them.
  client().SendRequest("map", "publish", rpc::MapUpload(), [](const std::shared_ptr<RpcRespone>&) {});
  EXPECT_EQ(client()._request.size(), 1u);
  // A new connect works again (with a fresh key and reader).
  ASSERT_TRUE(ConnectTo(server));
  client().SendRequest("map", "publish", rpc::MapUpload(), [](const std::shared_ptr<RpcRespone>&) {});
  auto req = ReadFrame(server);
  ASSERT_TRUE(req && req->has_request());
  // The request dropped while closed had taken id 2, and ids are not handed out again after a
  // reconnect.
  EXPECT_EQ(req->request().id(), 3u);
}

TEST_F(RpcSocketTest, TheTrustStringSetsTheSendKeyAndAShortOneRefusesEveryRequest) {
  peers::TcpEndpoint server;
  ASSERT_TRUE(ConnectTo(server));
  const std::string trust = "abcdefghijklmnopqr";
  std::string key = trust;
  // Each of the first 15 bytes becomes the sum of itself and its right neighbour, modulo 256.
  // Running upward, the loop adds neighbours that are still unchanged: 'a' (97) and 'b' (98) give
  // 195. The last step reads index 15, so 16 characters are the least that will do; the rest stays
  // as it is.
  for (int i = 0; i < 15; ++i) key[i] = char(uint8_t(key[i]) + uint8_t(key[i + 1]));
  client().SetTrustMe(trust);
  EXPECT_EQ(client().socket->sendKey(), key);
  client().SendRequest("map", "publish", rpc::MapUpload(), [](const std::shared_ptr<RpcRespone>&) {});
  // Deciphering with the derived key succeeds only if the client already used it for this frame.
  auto req = ReadFrame(server, key);
  ASSERT_TRUE(req && req->has_request());

  // One character short of the 16 needed. The socket keeps its old key but enters a fatal state,
  // in which it is still connected yet refuses requests.
  client().SetTrustMe("fifteen chars!!");
  EXPECT_TRUE(client().socket->fatal_error());
  EXPECT_EQ(client().socket->sendKey(), key);  // unchanged
  std::vector<std::shared_ptr<RpcRespone>> answers;
  client().SendRequest("map", "publish", rpc::MapUpload(),
                       [&](const std::shared_ptr<RpcRespone>& r) { answers.push_back(r); });
  // No frame has run since the call, so the refusal came from within SendRequest.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0]->timeout);
  EXPECT_FALSE(answers[0]->ok);
}

TEST_F(RpcSocketTest, AReplacedConnectionChangesNothingAndConnectsToTheNewEndpoint) {
  peers::TcpEndpoint first, second;
  ASSERT_TRUE(ConnectTo(first));
  client().socket->Terminal();
  // The old connection has to be reported closed before the next one starts; otherwise its
  // Disconnected status could be mistaken for the new one's.
  ASSERT_TRUE(Until([&] { return client()._Status == RpcTcpSocket::Status::Disconnected; }));
  // The old endpoint's late bytes cannot reach the new connection.
  first.Write(Frame(Response(99, "{}")));
  ASSERT_TRUE(ConnectTo(second));
  std::vector<std::shared_ptr<RpcRespone>> answers;
  client().SendRequest("map", "publish", rpc::MapUpload(),
                       [&](const std::shared_ptr<RpcRespone>& r) { answers.push_back(r); });
  auto req = ReadFrame(second);
  ASSERT_TRUE(req);
  // Answers with the id read from the wire, so the test does not depend on how many ids were used
  // before.
  ASSERT_TRUE(second.Write(Frame(Response(req->request().id(), "{\"n\":2}"))));
  ASSERT_TRUE(Until([&] { return !answers.empty(); }));
  EXPECT_EQ(answers[0]->protocol->json(), "{\"n\":2}");
  EXPECT_EQ(client()._Status, RpcTcpSocket::Status::Connected);
}

TEST_F(RpcSocketTest, APackageTooLongToSendIsAnsweredAtOnceAndTheNextOneStillGoes) {
  peers::TcpEndpoint server;
  ASSERT_TRUE(ConnectTo(server));
  std::vector<std::shared_ptr<RpcRespone>> answers;
  rpc::MapUpload huge;
  // The data alone has the full maximum length, so with the fields and envelope around it the
  // package is certain to exceed what Encode accepts.
  huge.set_data(std::string(RpcFrame::MAX_RPC_PACKAGE_LEN, 'm'));
  client().SendRequest("map", "publish", huge, [&](const std::shared_ptr<RpcRespone>& r) { answers.push_back(r); });
  // Taken after the send, so the difference below counts only the frames needed to deliver the
  // failure.
  const int frame = rt::Time::frameCount();
  ASSERT_TRUE(Until([&] { return !answers.empty(); }));
  EXPECT_LE(rt::Time::frameCount() - frame, 2);  // the next frame, not after 10 s
  EXPECT_TRUE(answers[0]->timeout);
  EXPECT_FALSE(answers[0]->ok);
  EXPECT_TRUE(client()._request.empty());
  rpc::MapUpload small;
  small.set_name("after");
  client().SendRequest("map", "publish", small, [](const std::shared_ptr<RpcRespone>&) {});
  auto req = ReadFrame(server);
  ASSERT_TRUE(req && req->has_request());
  // The oversized request used up id 2 although it never reached the server.
  EXPECT_EQ(req->request().id(), 3u);
}

TEST_F(RpcSocketTest, ARefusedOrBadAddressIsReported) {
  uint16_t closedPort;
  {
    // Borrows a port from the system and gives it up at the end of the scope, which leaves a
    // number where nothing listens.
    peers::TcpEndpoint gone;
    closedPort = gone.port();
  }
  client().socket->Connect("127.0.0.1", closedPort);
  ASSERT_TRUE(Until([&] { return client()._Status == RpcTcpSocket::Status::ConnectFaild; }));
  // At this level a malformed address ends as Disconnected, unlike the refused connection above,
  // which ends as ConnectFaild.
  client().socket->Connect("not an address", 80);
  ASSERT_TRUE(Until([&] { return client()._Status == RpcTcpSocket::Status::Disconnected; }));
}

}  // namespace
