#pragma once
// Session packets: uint16 little-endian length (counting the opcode and the body), uint16
// little-endian opcode, protobuf body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

namespace rt::net {

inline constexpr size_t kLengthFieldSize = 2;
inline constexpr size_t kOpcodeSize = 2;
// The most the uint16 length field can count (opcode and body).
inline constexpr size_t kMaxPacketLength = 65535;

// Appends one packet to `out`. Throws std::length_error when opcode and body exceed `maxLength`
// (never above kMaxPacketLength): such a packet cannot be framed.
void AppendPacket(std::string& out, uint16_t opcode, const google::protobuf::Message& body,
                  size_t maxLength = kMaxPacketLength);

enum class PacketError : uint8_t {
  None,
  TooShort,  // a length below the opcode's two bytes
  TooLong,   // a length above the configured maximum
};
const char* PacketErrorText(PacketError error);

// One packet inside the reader's buffer; valid until the next Append.
struct PacketView {
  uint16_t opcode = 0;
  const uint8_t* body = nullptr;
  size_t size = 0;
};

// Splits a received byte stream into packets. After an error it yields nothing more.
class PacketReader {
 public:
  // `maxLength` is clamped to [kOpcodeSize, kMaxPacketLength].
  explicit PacketReader(size_t maxLength = kMaxPacketLength);

  void Append(const uint8_t* data, size_t size);

  enum class Result : uint8_t { Packet, NeedMore, Error };
  Result Next(PacketView& out);

  PacketError error() const { return error_; }
  size_t buffered() const { return buffer_.size() - start_; }
  size_t maxLength() const { return maxLength_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  size_t maxLength_;
  PacketError error_ = PacketError::None;
};

}  // namespace rt::net
