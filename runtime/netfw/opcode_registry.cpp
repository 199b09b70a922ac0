/*
 * Keeps two maps in step, opcode to prototype and descriptor to opcode, so that a sender can look
 * up the number for a type and a receiver can build a message from a number. Register fills both
 * under the exclusive lock, while lookups share the lock. Decode goes through Prototype, then
 * parses the body into a fresh message of that type.
 */
#include "runtime/netfw/opcode_registry.h"

#include <limits>
#include <mutex>
#include <stdexcept>

#include <google/protobuf/message.h>

#include "runtime/netfw/packet.h"

namespace rt::net {

void OpcodeRegistry::Register(uint16_t opcode, const google::protobuf::Message& prototype) {
  if (opcode == 0) throw std::logic_error("opcode 0 is reserved");
  const auto* type = prototype.GetDescriptor();
  // Both conflict tests and both writes happen under one lock, and the tests come first, so a
  // throw leaves the two maps unchanged and still mirroring each other.
  std::unique_lock lock(mutex_);
  auto op = byOpcode_.find(opcode);
  if (op != byOpcode_.end() && op->second->GetDescriptor() != type)
    throw std::logic_error("opcode " + std::to_string(opcode) + " already names " + op->second->GetTypeName() +
                           ", not " + prototype.GetTypeName());
  auto ty = byType_.find(type);
  if (ty != byType_.end() && ty->second != opcode)
    throw std::logic_error(prototype.GetTypeName() + " already has opcode " + std::to_string(ty->second));
  byOpcode_[opcode] = &prototype;
  byType_[type] = opcode;
}

uint16_t OpcodeRegistry::OpcodeOf(const google::protobuf::Descriptor* type) const {
  std::shared_lock lock(mutex_);
  auto it = byType_.find(type);
  return it == byType_.end() ? 0 : it->second;
}

const google::protobuf::Message* OpcodeRegistry::Prototype(uint16_t opcode) const {
  std::shared_lock lock(mutex_);
  auto it = byOpcode_.find(opcode);
  return it == byOpcode_.end() ? nullptr : it->second;
}

size_t OpcodeRegistry::size() const {
  std::shared_lock lock(mutex_);
  return byOpcode_.size();
}

std::shared_ptr<google::protobuf::Message> OpcodeRegistry::Decode(const PacketView& packet, std::string* error) const {
  const google::protobuf::Message* prototype = Prototype(packet.opcode);
  if (!prototype) {
    if (error) *error = "unknown opcode " + std::to_string(packet.opcode);
    return nullptr;
  }
  // The lock is already released here; the prototype stays usable because it has to outlive the
  // registry.
  std::shared_ptr<google::protobuf::Message> message(prototype->New());
  // ParseFromArray takes an int length, so a larger size is refused before the cast could change
  // it.
  if (packet.size > size_t(std::numeric_limits<int>::max()) ||
      !message->ParseFromArray(packet.body, int(packet.size))) {
    if (error)
      *error = "body of opcode " + std::to_string(packet.opcode) + " (" + prototype->GetTypeName() + ", " +
               std::to_string(packet.size) + " bytes) does not parse";
    return nullptr;
  }
  return message;
}

}  // namespace rt::net
