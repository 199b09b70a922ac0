#pragma once
// Opcode <-> message type, both ways. Filled once at start-up, then read from the network thread
// and the game thread alike.
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace rt::net {

struct PacketView;

class OpcodeRegistry {
 public:
  // `prototype` is a default instance that outlives the registry (a generated type's). Registering
  // the same pair again is allowed; another type under a taken opcode, or a type under two
  // opcodes, throws std::logic_error.
  void Register(uint16_t opcode, const google::protobuf::Message& prototype);
  template <class T>
  void Register(uint16_t opcode) {
    Register(opcode, T::default_instance());
  }

  // 0 when the type is not registered (no message uses opcode 0).
  uint16_t OpcodeOf(const google::protobuf::Descriptor* type) const;
  const google::protobuf::Message* Prototype(uint16_t opcode) const;
  size_t size() const;

  // The body of `packet` as its registered type. Null with `error` set when the opcode is unknown
  // or the body does not parse.
  std::shared_ptr<google::protobuf::Message> Decode(const PacketView& packet, std::string* error = nullptr) const;

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<uint16_t, const google::protobuf::Message*> byOpcode_;
  std::unordered_map<const google::protobuf::Descriptor*, uint16_t> byType_;
};

}  // namespace rt::net
