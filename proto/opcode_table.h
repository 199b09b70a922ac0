#pragma once
// The opcode table of the outer message set (realm, gate, data services, match service and
// battle relay): 197 names numbered from 101 in this order, then the map service's pair. A message's opcode is the number of
// the name equal to its class name; embedded records have numbers too.
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace OuterOpcode {

inline constexpr uint16_t kFirst = 101;

std::span<const std::string_view> Names();
// 0 for a name outside the table.
uint16_t Of(std::string_view className);
// The record class of that name in proto/ (account or battle road), or null.
const google::protobuf::Descriptor* FindType(std::string_view className);
// Every name of the table that a record of proto/ defines, with its opcode and default instance,
// in opcode order.
std::vector<std::pair<uint16_t, const google::protobuf::Message*>> MessageTypes();

}  // namespace OuterOpcode
