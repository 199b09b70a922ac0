/*
 * Checks the byte format of packets and the steps that turn a stream back into messages. A packet
 * is a two-byte length, a two-byte opcode and a protobuf body, with the length counting the opcode
 * and body but not itself. AppendPacket writes this form, PacketReader cuts a stream of arbitrary
 * pieces back into packets, and OpcodeRegistry turns an opcode and body into a typed message. The
 * last test covers finding the call id and error fields of a message by name.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "netfw_fixture.h"
#include "runtime/netfw/packet.h"
#include "runtime/netfw/rpc_fields.h"

namespace {

using rt::net::PacketReader;
using rt::net::PacketView;

// Takes ints so that values above 0x7f can be listed without a narrowing error, and builds the
// string by push_back so zero bytes are kept.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(char(x));
  return s;
}

TEST(Packet, LayoutIsLengthOpcodeBodyLittleEndian) {
  netfw_test::PingReq req;
  // The low seven bits of 300 are 0x2c, which becomes 0xac with the continuation bit; the
  // remaining bits give 0x02. The 0x08 before them is the tag for field 1 as a varint.
  req.set_value(300);  // varint ac 02
  std::string out;
  rt::net::AppendPacket(out, 0x1234, req);
  // length 5 = opcode 2 + body 3; opcode 0x1234 little-endian; field 1 varint 300.
  EXPECT_EQ(out, Bytes({0x05, 0x00, 0x34, 0x12, 0x08, 0xac, 0x02}));

  // An empty body is a packet of length 2.
  std::string empty;
  rt::net::AppendPacket(empty, 7, netfw_test::Notice{});
  EXPECT_EQ(empty, Bytes({0x02, 0x00, 0x07, 0x00}));
}

TEST(Packet, RefusesToFrameWhatTheLengthCannotCount) {
  netfw_test::Blob blob;
  blob.set_data(std::string(100, 'x'));  // body 102 bytes, packet length 104
  std::string out;
  EXPECT_THROW(rt::net::AppendPacket(out, 1, blob, 103), std::length_error);
  // A refused packet must leave the buffer as it was, since half a header would corrupt whatever
  // is appended next.
  EXPECT_TRUE(out.empty());
  rt::net::AppendPacket(out, 1, blob, 104);
  // The limit is inclusive: 104 is accepted, and the two length bytes bring the total to 106.
  EXPECT_EQ(out.size(), 106u);

  // Tag and size prefix add 4 bytes and the opcode 2, making 65540, more than a two-byte length
  // can hold.
  blob.set_data(std::string(65534, 'x'));
  EXPECT_THROW(rt::net::AppendPacket(out, 1, blob), std::length_error);
}

TEST(Packet, ReaderJoinsSplitBytesAndSplitsJoinedPackets) {
  std::string stream;
  for (int i = 1; i <= 3; ++i) {
    netfw_test::Notice n;
    // Text and opcode are tied together, so opcode 1 carries ten times 'b'. The reading loop can
    // then check each body from its opcode alone.
    n.set_text(std::string(size_t(i * 10), char('a' + i)));
    rt::net::AppendPacket(stream, uint16_t(i), n);
  }
  // Byte by byte: each packet appears once, when its last byte arrives.
  PacketReader reader;
  PacketView p;
  std::vector<uint16_t> seen;
  for (size_t i = 0; i < stream.size(); ++i) {
    reader.Append(reinterpret_cast<const uint8_t*>(&stream[i]), 1);
    while (reader.Next(p) == PacketReader::Result::Packet) {
      netfw_test::Notice n;
      ASSERT_TRUE(n.ParseFromArray(p.body, int(p.size)));
      EXPECT_EQ(n.text(), std::string(size_t(p.opcode * 10), char('a' + p.opcode)));
      seen.push_back(p.opcode);
    }
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(reader.buffered(), 0u);

  // All at once.
  PacketReader whole;
  whole.Append(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
  int count = 0;
  while (whole.Next(p) == PacketReader::Result::Packet) ++count;
  EXPECT_EQ(count, 3);
  // Running out of bytes between packets is a normal state and not an error.
  EXPECT_EQ(whole.Next(p), PacketReader::Result::NeedMore);
}

TEST(Packet, ReaderRefusesBadLengths) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t max;
    PacketReader::Result result;
    rt::net::PacketError error;
  };
  // The length includes the opcode, so anything below 2 is impossible. Bytes 01 04 mean 1025, one
  // over the limit, and are refused without waiting for the body; 00 04 mean exactly 1024 and just
  // need more data.
  const Case cases[] = {
      {"length 0", Bytes({0, 0, 1, 0}), 65535, PacketReader::Result::Error, rt::net::PacketError::TooShort},
      {"length 1", Bytes({1, 0, 1}), 65535, PacketReader::Result::Error, rt::net::PacketError::TooShort},
      {"over max", Bytes({0x01, 0x04, 1, 0}), 1024, PacketReader::Result::Error, rt::net::PacketError::TooLong},
      {"at max, incomplete", Bytes({0x00, 0x04, 1, 0}), 1024, PacketReader::Result::NeedMore,
       rt::net::PacketError::None},
      {"half a length", Bytes({5}), 65535, PacketReader::Result::NeedMore, rt::net::PacketError::None},
  };
  for (const auto& c : cases) {
    PacketReader r(c.max);
    r.Append(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    PacketView p;
    EXPECT_EQ(r.Next(p), c.result) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    // After an error nothing more comes out.
    if (c.result == PacketReader::Result::Error) {
      const std::string good = Bytes({2, 0, 1, 0});
      // Once a length is bad, the start of the next packet is unknown, so even well-formed bytes
      // afterwards must not be taken as a packet.
      r.Append(reinterpret_cast<const uint8_t*>(good.data()), good.size());
      EXPECT_EQ(r.Next(p), PacketReader::Result::Error) << c.name;
    }
  }
}

TEST(OpcodeRegistry, MapsBothWaysAndRefusesConflicts) {
  rt::net::OpcodeRegistry r;
  netfw_test::RegisterMessages(r);
  EXPECT_EQ(r.OpcodeOf(netfw_test::PingAck::descriptor()), 1002);
  EXPECT_EQ(r.Prototype(1003)->GetDescriptor(), netfw_test::DataReq::descriptor());
  EXPECT_EQ(r.OpcodeOf(netfw_test::Blob::descriptor()), 1006);
  // Looking up an unregistered opcode gives null and does not throw.
  EXPECT_EQ(r.Prototype(9), nullptr);
  EXPECT_NO_THROW(r.Register<netfw_test::PingReq>(1001));                 // the same pair again
  EXPECT_THROW(r.Register<netfw_test::Notice>(1001), std::logic_error);   // taken opcode
  EXPECT_THROW(r.Register<netfw_test::PingReq>(2001), std::logic_error);  // second opcode
  EXPECT_THROW(r.Register<netfw_test::PingReq>(0), std::logic_error);
}

TEST(OpcodeRegistry, DecodeRefusesUnknownOpcodesAndBadBodies) {
  rt::net::OpcodeRegistry r;
  netfw_test::RegisterMessages(r);
  const std::string good = Bytes({0x08, 0x2a});             // PingReq value 42
  const std::string bad = Bytes({0x08, 0xff, 0xff, 0xff});  // a varint that never ends
  std::string error;
  auto m = r.Decode({1001, reinterpret_cast<const uint8_t*>(good.data()), good.size()}, &error);
  ASSERT_TRUE(m);
  // The cast relies on opcode 1001 being registered for PingReq, and the assertion above stops the
  // test before a null result is used.
  EXPECT_EQ(static_cast<netfw_test::PingReq&>(*m).value(), 42);
  // The body is the valid one from before, so the opcode alone can cause the refusal.
  EXPECT_FALSE(r.Decode({4242, reinterpret_cast<const uint8_t*>(good.data()), good.size()}, &error));
  EXPECT_NE(error.find("unknown opcode 4242"), std::string::npos);
  EXPECT_FALSE(r.Decode({1001, reinterpret_cast<const uint8_t*>(bad.data()), bad.size()}, &error));
  EXPECT_NE(error.find("does not parse"), std::string::npos);
}

TEST(RpcFields, FoundByNameWhateverTheirNumber) {
  const auto& req = rt::net::RpcFieldsOf(netfw_test::PingReq::descriptor());
  ASSERT_TRUE(req.rpcId);
  EXPECT_EQ(req.rpcId->number(), 90);
  EXPECT_FALSE(req.IsAnswer());
  const auto& data = rt::net::RpcFieldsOf(netfw_test::DataReq::descriptor());
  ASSERT_TRUE(data.rpcId);
  EXPECT_EQ(data.rpcId->number(), 91);
  const auto& ack = rt::net::RpcFieldsOf(netfw_test::DataAck::descriptor());
  EXPECT_TRUE(ack.IsAnswer());
  // Number 91 is the call id in DataReq but the error in DataAck, which is why the lookup cannot
  // go by number.
  EXPECT_EQ(ack.error->number(), 91);
  EXPECT_FALSE(rt::net::RpcFieldsOf(netfw_test::Notice::descriptor()).rpcId);

  netfw_test::DataReq r;
  EXPECT_TRUE(rt::net::SetRpcId(r, 77));
  EXPECT_EQ(r.rpcid(), 77);
  netfw_test::Notice n;
  // A message without a call id field is left alone: setting reports false and reading gives 0.
  EXPECT_FALSE(rt::net::SetRpcId(n, 1));
  EXPECT_EQ(rt::net::GetRpcId(n), 0);
}

}  // namespace
