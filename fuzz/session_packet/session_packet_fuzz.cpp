// Received session bytes: the packet reader and the opcode registry take any bytes in any split
// without reading outside them, every packet they yield lies inside what was fed, and every
// decoded body re-encodes and decodes to the same message. The first byte chooses the split size.
#include <cstddef>
#include <cstdint>
#include <string>

#include <google/protobuf/message.h>

#include "proto/opcode_table.h"
#include "runtime/netfw/opcode_registry.h"
#include "runtime/netfw/packet.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

const rt::net::OpcodeRegistry& Registry() {
  static rt::net::OpcodeRegistry* r = [] {
    auto* reg = new rt::net::OpcodeRegistry;
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) reg->Register(opcode, *prototype);
    return reg;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t split = 1 + data[0] % 64;
  const size_t maxLength = 64 + size_t(data[0]) * 256;
  ++data;
  --size;
  rt::net::PacketReader reader(maxLength);
  size_t fed = 0, consumed = 0;
  while (fed < size) {
    const size_t n = std::min(split, size - fed);
    reader.Append(data + fed, n);
    fed += n;
    rt::net::PacketView p;
    for (;;) {
      auto r = reader.Next(p);
      if (r != rt::net::PacketReader::Result::Packet) break;
      consumed += rt::net::kLengthFieldSize + rt::net::kOpcodeSize + p.size;
      Check(consumed <= fed);
      Check(p.size + rt::net::kOpcodeSize <= reader.maxLength());
      auto m = Registry().Decode(p);
      if (!m) continue;
      std::string again;
      Check(m->SerializeToString(&again));
      std::unique_ptr<google::protobuf::Message> back(m->New());
      Check(back->ParseFromString(again));
      std::string twice;
      Check(back->SerializeToString(&twice));
      Check(twice == again);
    }
    if (reader.error() != rt::net::PacketError::None) break;
  }
  return 0;
}
