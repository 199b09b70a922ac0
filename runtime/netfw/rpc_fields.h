#pragma once
// The call fields of a message, found through its descriptor by name: "rpcId" (int32, field 90
// or 91 depending on the message), "error" (int32) and "message" (string), in any letter case.
// A message with both an RPC id and an error field is an answer.
#include <cstdint>
#include <string>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace rt::net {

struct RpcFields {
  const google::protobuf::FieldDescriptor* rpcId = nullptr;
  const google::protobuf::FieldDescriptor* error = nullptr;
  const google::protobuf::FieldDescriptor* message = nullptr;
  bool IsAnswer() const { return rpcId && error; }
};

// Cached per type; any thread.
const RpcFields& RpcFieldsOf(const google::protobuf::Descriptor* type);

// 0 when the message has no RPC id field.
int32_t GetRpcId(const google::protobuf::Message& m);
// False when the message has no RPC id field.
bool SetRpcId(google::protobuf::Message& m, int32_t id);
// 0 when the message has no error field.
int32_t GetRpcError(const google::protobuf::Message& m);
std::string GetRpcMessage(const google::protobuf::Message& m);

}  // namespace rt::net
