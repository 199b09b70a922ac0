// The older battle transport: the scrambler, and the TCP and UDP sockets against loopback
// endpoints (frame forms, length limits, pings, bad input, teardown).
#include <gmock/gmock.h>

#include <chrono>
#include <random>
#include <thread>

#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/sockets/tcp_socket.h"
#include "net/sockets/udp_socket.h"
#include "runtime/engine/log.h"
#include "tools/peers/loopback_endpoints.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Upper limit in seconds for a single wait, not a delay: Eventually and the endpoints' reads
// return as soon as their condition holds.
constexpr double kWait = 5.0;

// Every log line while alive (the socket threads log too).
struct Lines {
  // Guards lines, because the handler runs on whichever thread logs while the test thread counts.
  std::mutex m;
  std::vector<std::string> lines;
  // Declared after m and lines, so both exist before the handler can run for the first time.
  int token = rt::LogEvents::AddThreaded([this](const std::string& s, const std::string&, rt::LogType) {
    std::lock_guard lock(m);
    lines.push_back(s);
  });
  // The handler captures this, so it is removed before the members it uses are destroyed.
  ~Lines() { rt::LogEvents::Remove(token); }
  // Counts whole lines that match exactly, so the trailing blanks in the expected texts matter.
  int Count(const std::string& s) {
    std::lock_guard lock(m);
    return int(std::count(lines.begin(), lines.end(), s));
  }
};

// Polls until done() is true or the deadline passes. The predicate runs at least once and may have
// effects of its own, such as taking a message from a queue.
template <class F>
bool Eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// A message of exactly `size` bytes: header (marker, type) and filler.
std::shared_ptr<MsgStream> OfSize(int size) {
  // The header counts towards size, so filling starts at its length. A size no larger than the
  // header returns the header alone. Filler bytes wrap at 256.
  auto msg = MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::none);
  for (int i = msg->length(); i < size; ++i) msg->WriteByte(uint8_t(i));
  return msg;
}

// Makes a separate copy, taken before the message is handed to a socket, so the expected bytes do
// not depend on what the socket does with its message.
Bytes BytesOf(const MsgStream& m) { return Bytes(m.data(), m.data() + m.length()); }

// The server's side, written out here: what it sends is scrambled with the client's decode key,
// what it reads is unscrambled with the client's encode key.
uint8_t RotL(uint8_t b, int n) { return uint8_t((b << n) | (b >> (8 - n))); }
// Undoes RotL for the same n. The callers pass 1 to 7, so the opposite shift also stays within 1
// to 7.
uint8_t RotR(uint8_t b, int n) { return uint8_t((b >> n) | (b << (8 - n))); }
// Rotates first, then applies the key. Position k rotates by k % 7 + 1 bits and uses key byte k %
// 8: position 9 rotates by 3 bits and takes key byte 1.
Bytes Scrambled(Bytes plain) {
  for (size_t k = 0; k < plain.size(); ++k)
    plain[k] = uint8_t(RotL(plain[k], int(k % 7) + 1) ^ XOREncrypt::key_decode[k % 8]);
  return plain;
}
// Runs the two steps in reverse order, key first and rotation second; swapping them would not
// restore the bytes.
Bytes Unscrambled(Bytes wire) {
  for (size_t k = 0; k < wire.size(); ++k)
    wire[k] = RotR(uint8_t(wire[k] ^ XOREncrypt::key_encode[k % 8]), int(k % 7) + 1);
  return wire;
}
// The prefix counts the body only, not its own four bytes, and is not scrambled.
Bytes LengthPrefixed(const Bytes& body) {
  const uint32_t n = uint32_t(body.size());
  Bytes out(4 + body.size());
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(n >> (8 * i));
  std::copy(body.begin(), body.end(), out.begin() + 4);
  return out;
}

TEST(XOREncrypt, RoundTripsAndScramblesByPosition) {
  // The fixed seed gives the same data on every run.
  std::mt19937 rng(7);
  Bytes data(500);
  for (auto& b : data) b = uint8_t(rng());
  Bytes copy = data;
  // A round trip within one process needs equal keys. The key is static, so the change outlives
  // this test; Scrambled reads it at call time and follows it.
  XOREncrypt::key_decode = XOREncrypt::key_encode;
  XOREncrypt::Encrypt(copy.data(), int(copy.size()), 0);
  EXPECT_NE(copy, data);
  XOREncrypt::Decrypt(copy.data(), int(copy.size()), 0);
  EXPECT_EQ(copy, data);

  const auto& k = XOREncrypt::key_encode;
  Bytes ones(10, 1);
  XOREncrypt::Encrypt(ones.data(), 10, 0);
  EXPECT_EQ(ones[0], uint8_t(2 ^ k[0]));  // the marker 1 rotated left by one bit
  EXPECT_EQ(ones[6], uint8_t(0x80 ^ k[6]));
  EXPECT_EQ(ones[7], uint8_t(2 ^ k[7]));  // k = 7: one bit again, the last key byte
  EXPECT_EQ(ones[8], uint8_t(4 ^ k[0]));  // k = 8: two bits, the first key byte
  // Only [offset, size) changes.
  Bytes part(6, 1);
  // Size is an end index, not a count: 4 and 2 change bytes 2 and 3. Rotation and key both count
  // from the offset, so byte 2 gets one bit and k[0], byte 3 two bits and k[1].
  XOREncrypt::Encrypt(part.data(), 4, 2);
  EXPECT_EQ(part, (Bytes{1, 1, uint8_t(2 ^ k[0]), uint8_t(4 ^ k[1]), 1, 1}));
}

TEST(OlderTcpSocket, SendsLengthPrefixedScrambledMessagesUpTo3999Bytes) {
  peers::TcpEndpoint server;
  // Declared before the socket and so destroyed after it, which keeps the handler in place while
  // the socket shuts down.
  Lines log;
  TcpSocket socket;
  // Refused starts must leave the object usable, since the same socket connects below.
  EXPECT_FALSE(socket.Startup("", server.port()));
  EXPECT_FALSE(socket.Startup("127.0.0.1", 0));
  ASSERT_TRUE(socket.Startup("127.0.0.1", server.port()));
  ASSERT_TRUE(server.Accept(kWait));
  auto msg = OfSize(3999);
  const Bytes plain = BytesOf(*msg);
  socket.AddSendMsg(msg);
  auto head = server.ReadExact(4, kWait);
  ASSERT_TRUE(head);
  EXPECT_EQ(*head, (Bytes{0x9f, 0x0f, 0, 0}));  // 3999, little-endian
  auto body = server.ReadExact(3999, kWait);
  ASSERT_TRUE(body);
  EXPECT_EQ(Unscrambled(*body), plain);
  EXPECT_EQ((*body)[0], uint8_t(2 ^ XOREncrypt::key_encode[0]));

  // One byte over the limit ends the connection instead of sending a shortened message.
  socket.AddSendMsg(OfSize(4000));
  ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
  // Waited for separately, because the line may arrive later than the change of state.
  EXPECT_TRUE(Eventually([&] { return log.Count("TcpSocket error send buffer overfollow 0x1  ") == 1; }));
  socket.AddSendMsg(OfSize(10));  // dropped while disconnected
  socket.Terminal();
  // The second call must do nothing more: each closing line is counted once. The counts are read
  // without waiting, so the lines have to be written before Terminal returns.
  socket.Terminal();
  EXPECT_EQ(log.Count("[NetWork]:Socket Thread Terminal"), 1);
  EXPECT_EQ(log.Count("[NetWork]:Socket Send Thread Close"), 1);
  EXPECT_EQ(log.Count("[NetWork]:Socket Recv Thread Close"), 1);
}

TEST(OlderTcpSocket, ReceivesMessagesAndPingAnswersAndRefusesBadFrames) {
  peers::TcpEndpoint server;
  Lines log;
  TcpSocket socket;
  ASSERT_TRUE(socket.Startup("127.0.0.1", server.port()));
  ASSERT_TRUE(server.Accept(kWait));
  BattleServer::pingMsgNum = 3;
  socket.SendPingMsg();
  auto head = server.ReadExact(4, kWait);
  ASSERT_TRUE(head);
  // The lowest length byte is enough here, since a ping is far shorter than 256 bytes.
  auto ping = server.ReadExact((*head)[0], kWait);
  ASSERT_TRUE(ping);
  auto parsed = MsgStream::Parse(Unscrambled(*ping).data(), int(ping->size()));
  EXPECT_EQ(parsed->Type(), MsgType::CUSTOM_CMD);
  EXPECT_EQ(parsed->CustomType(), CustomMsgType::ping);
  EXPECT_EQ(parsed->Int(), 0);

  // The echo is counted and not queued; another message is queued; an empty frame is skipped.
  auto other = MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::none);
  other->Write(int32_t(77));
  // The two directions use different keys, so the echo is unscrambled with one and scrambled again
  // with the other.
  Bytes wire = LengthPrefixed(Scrambled(Unscrambled(*ping)));
  // The empty frame stands between two messages, so receiving the second one shows that reading
  // went on past it.
  wire.resize(wire.size() + 4, 0);  // a frame of length 0
  Bytes second = LengthPrefixed(Scrambled(BytesOf(*other)));
  wire.insert(wire.end(), second.begin(), second.end());
  ASSERT_TRUE(server.Write(wire));
  std::shared_ptr<MsgStream> got;
  ASSERT_TRUE(Eventually([&] { return bool(got = socket.PickOneMsg()); }));
  EXPECT_EQ(got->Type(), MsgType::LUA_MSG);
  EXPECT_EQ(got->Int(), 77);
  // No wait is needed: the echo came before the message already picked up. The counter has gone
  // from 3 to 2.
  EXPECT_EQ(BattleServer::pingMsgNum.load(), 2);
  EXPECT_GE(socket.Ping(), 0);
  EXPECT_EQ(socket.PickOneMsg(), nullptr);

  // A first byte that is not the marker ends the connection.
  Bytes bad = BytesOf(*other);
  // Only the first byte is changed and the scrambling stays correct, so the marker alone causes
  // the refusal. The length of 6 is two header bytes plus a four-byte integer.
  bad[0] = 9;
  ASSERT_TRUE(server.Write(LengthPrefixed(Scrambled(bad))));
  ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
  EXPECT_TRUE(Eventually([&] { return log.Count("****************** unexp bytes headdrer=9 len=6 read_len=6") == 1; }));
}

TEST(OlderTcpSocket, AnnouncedLengthsOf4000OrMoreEndTheConnection) {
  peers::TcpEndpoint server;
  Lines log;
  TcpSocket socket;
  ASSERT_TRUE(socket.Startup("127.0.0.1", server.port()));
  ASSERT_TRUE(server.Accept(kWait));
  // No body follows, so the announced length alone, 0x0fa0, must end the connection.
  ASSERT_TRUE(server.Write({0xa0, 0x0f, 0, 0}));  // 4000
  ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
  EXPECT_TRUE(Eventually([&] { return log.Count("TcpSocket error send buffer overfollow 0x2  ") == 1; }));
  // A refused connect fails plainly.
  uint16_t closed;
  {
    // The inner scope gives up the port before the connect, so nobody is listening on it.
    peers::TcpEndpoint gone;
    closed = gone.port();
  }
  TcpSocket refused;
  EXPECT_FALSE(refused.Startup("127.0.0.1", closed));
  EXPECT_FALSE(refused.IsConnected());
}

TEST(OlderUdpSocket, OneMessagePerDatagramUpTo1299Bytes) {
  peers::UdpEndpoint server;
  Lines log;
  UdpSocket socket;
  ASSERT_TRUE(socket.Startup("127.0.0.1", server.port()));
  EXPECT_FALSE(socket.IsServerAnswered());
  auto msg = OfSize(1299);
  const Bytes plain = BytesOf(*msg);
  socket.AddSendMsg(msg);
  auto datagram = server.Receive(kWait);
  ASSERT_TRUE(datagram);
  // 1299 bytes of message plus the four-byte prefix.
  ASSERT_EQ(datagram->size(), 1303u);
  EXPECT_EQ(Bytes(datagram->begin(), datagram->begin() + 4), (Bytes{0x13, 0x05, 0, 0}));
  EXPECT_EQ(Unscrambled(Bytes(datagram->begin() + 4, datagram->end())), plain);

  // Short datagrams are ignored; five bytes make a message of length 1; any datagram answers.
  ASSERT_TRUE(server.Reply({1, 2, 3, 4}));
  // The prefix announces a huge length, yet the message has length 1: the datagram's own size less
  // four decides.
  ASSERT_TRUE(server.Reply({0xff, 0xff, 0xff, 0xff, Scrambled({1})[0]}));
  std::shared_ptr<MsgStream> got;
  ASSERT_TRUE(Eventually([&] { return bool(got = socket.PickOneMsg()); }));
  EXPECT_EQ(got->length(), 1);
  EXPECT_TRUE(socket.IsServerAnswered());
  EXPECT_EQ(socket.PickOneMsg(), nullptr);

  socket.AddSendMsg(OfSize(1300));
  ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
  // The UDP socket logs the same text as the TCP socket, name included.
  EXPECT_TRUE(Eventually([&] { return log.Count("TcpSocket error send buffer overfollow 0x1  ") == 1; }));
  socket.Terminal();
  socket.Terminal();
  EXPECT_EQ(log.Count("[NetWork]:UdpSocket Thread Terminal"), 1);
}

TEST(OlderUdpSocket, StartupClearsTheAnsweredFlagAndPlaceholdersDoNothing) {
  peers::UdpEndpoint server;
  UdpSocket socket;
  ASSERT_TRUE(socket.Startup("127.0.0.1", server.port()));
  socket.SendPingMsg();
  ASSERT_TRUE(server.Receive(kWait));
  auto echo = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::ping);
  echo->Write(int32_t(0));
  ASSERT_TRUE(server.Reply(LengthPrefixed(Scrambled(BytesOf(*echo)))));
  ASSERT_TRUE(Eventually([&] { return socket.IsServerAnswered(); }));
  EXPECT_EQ(socket.PickOneMsg(), nullptr);  // a ping answer is not queued
  socket.Terminal();

  UdpSocket again;
  EXPECT_FALSE(again.IsServerAnswered());
  EXPECT_FALSE(again.Startup("not an address", 9));

  UdtSocket udt;
  kcpSocket kcp;
  EXPECT_FALSE(udt.Startup("127.0.0.1", 1));
  EXPECT_EQ(kcp.PickOneMsg(), nullptr);
  // Sending on a placeholder throws instead of dropping the message quietly.
  EXPECT_THROW(udt.AddSendMsg(OfSize(4)), std::logic_error);
  kcp.Terminal();
}

}  // namespace
