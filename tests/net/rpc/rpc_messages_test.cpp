// The wire form of the request channel's records: what is written, in which order, and what a
// parse keeps.
#include <gmock/gmock.h>

#include "foundation/services/byte_converter.h"
#include "rpc.pb.h"

using Kestrel::Service::ByteStorage::ByteConverter;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Serializes to raw bytes so that the tests can compare tags and values directly instead of
// through a second parse.
std::vector<uint8_t> Bytes(const google::protobuf::Message& m) {
  std::string s;
  EXPECT_TRUE(m.SerializeToString(&s));
  return {s.begin(), s.end()};
}

TEST(RpcMessages, DefaultsAreNotWrittenButTheAnswerIdAlwaysIs) {
  // 0x08 is the tag of field 1 as a varint and 0x12 that of field 2 with a length before its data.
  // The timestamp is set to 0, its default, and so leaves no bytes.
  rpc::Protocol p;
  p.set_type(1);
  p.set_json("{}");
  p.set_timestamp(0);
  EXPECT_THAT(Bytes(p), ElementsAre(0x08, 0x01, 0x12, 0x02, '{', '}'));

  rpc::RpcResponse r;
  r.set_id(0);
  EXPECT_THAT(Bytes(r), ElementsAre(0x08, 0x00));
  r.set_content("");
  EXPECT_THAT(Bytes(r), ElementsAre(0x08, 0x00, 0x12, 0x00));  // set bytes are written, even empty

  rpc::Protocol fresh;
  EXPECT_EQ(fresh.json(), "");
  EXPECT_FALSE(fresh.has_pb());
  EXPECT_TRUE(Bytes(fresh).empty());
}

TEST(RpcMessages, IntegerEncodings) {
  rpc::NewTurnMsg turn;
  turn.set_wind_strength(-1);
  EXPECT_THAT(Bytes(turn), ElementsAre(0x08, 0x01));  // zig-zag: one byte
  // A plain varint widens -1 to 64 bits and sends 7 bits per byte: nine bytes hold 63 bits, and
  // the tenth holds the last one, hence the 0x01 at the end.
  rpc::Mail mail;
  mail.set_ret(-1);
  auto m = Bytes(mail);
  ASSERT_EQ(m.size(), 11u);  // tag and ten bytes of two's complement
  EXPECT_EQ(m[0], 0x08);
  EXPECT_EQ(m[10], 0x01);
  rpc::LoginResponse login;
  login.set_result(rpc::LoginResponse::ERR_MULTI_LOGIN);
  EXPECT_THAT(Bytes(login), ElementsAre(0x08, 0x03));
  rpc::CatsAndGogsResult win;
  win.set_win(true);
  EXPECT_THAT(Bytes(win), ElementsAre(0x08, 0x01));
}

TEST(RpcMessages, RequestFieldsGoInTagOrderAndUnknownFieldsSurviveARoundTrip) {
  // The setters run in reverse order on purpose; the output still goes by field number, with the
  // tags 0x08, 0x12, 0x1a and 0x22 for fields 1 to 4.
  rpc::RpcRequest req;
  req.set_content("c");
  req.set_method("m");
  req.set_service("s");
  req.set_id(5);
  EXPECT_THAT(Bytes(req), ElementsAre(0x08, 5, 0x12, 1, 's', 0x1a, 1, 'm', 0x22, 1, 'c'));

  // A Json record with an extra field 7 (varint 42) and 9 (text "x").
  const std::vector<uint8_t> wire = {0x0a, 2, 'h', 'i', 0x38, 42, 0x4a, 1, 'x'};
  // The tags 0x38 and 0x4a stand for field 7 as a varint and field 9 with a length. A parse that
  // dropped them would write back only the first four bytes.
  auto parsed = ByteConverter::BytesToProtoBuf<rpc::Json>(wire, 0, int(wire.size()));
  EXPECT_EQ(parsed.json(), "hi");
  EXPECT_THAT(ByteConverter::ProtoBufToBytes(parsed), ElementsAreArray(wire));
}

TEST(RpcMessages, TheEnvelopeCarriesOneRequestOrOneAnswer) {
  rpc::Protocol body;
  body.set_type(2);
  body.set_pb(std::string("\x01\x02", 2));
  rpc::RpcPackage pkg;
  pkg.mutable_response()->set_id(16777215);
  // The content is itself a serialized Protocol, so a receiver parses twice: first the envelope,
  // then the content.
  pkg.mutable_response()->set_content(body.SerializeAsString());
  auto bytes = ByteConverter::ProtoBufToBytes(pkg);
  auto back = ByteConverter::BytesToProtoBuf<rpc::RpcPackage>(bytes, 0, int(bytes.size()));
  ASSERT_TRUE(back.has_response());
  EXPECT_FALSE(back.has_request());
  EXPECT_EQ(back.response().id(), 16777215u);
  rpc::Protocol inner;
  ASSERT_TRUE(inner.ParseFromString(back.response().content()));
  EXPECT_EQ(inner.type(), 2);
  EXPECT_EQ(inner.pb(), std::string("\x01\x02", 2));
}

}  // namespace
