/*
 * Writes and reads the length-prefixed framing of a byte stream. AppendPacket adds one framed
 * message to the end of a string. On the other side, PacketReader collects chunks of any size
 * through Append, and Next is then called until it stops returning Packet. A bad length leaves the
 * reader in a lasting error state, since the start of the following packet can no longer be found.
 */
#include "runtime/netfw/packet.h"

#include <algorithm>
#include <stdexcept>

#include <google/protobuf/message.h>

namespace rt::net {

// The size is tested before the string grows, so an oversized message leaves the output as it was.
// For example, a 5-byte body under opcode 0x0102 has length 7 and adds 9 bytes, starting 07 00 02
// 01.
void AppendPacket(std::string& out, uint16_t opcode, const google::protobuf::Message& body, size_t maxLength) {
  const size_t bodySize = body.ByteSizeLong();
  const size_t length = kOpcodeSize + bodySize;
  if (length > std::min(maxLength, kMaxPacketLength))
    throw std::length_error("packet of " + std::to_string(length) + " bytes for " + body.GetTypeName() +
                            " exceeds the limit of " + std::to_string(std::min(maxLength, kMaxPacketLength)));
  const size_t at = out.size();
  out.resize(at + kLengthFieldSize + length);
  auto* p = reinterpret_cast<uint8_t*>(out.data() + at);
  p[0] = uint8_t(length & 0xff);
  p[1] = uint8_t(length >> 8);
  p[2] = uint8_t(opcode & 0xff);
  p[3] = uint8_t(opcode >> 8);
  // Relies on the sizes cached by ByteSizeLong above, so the body must not change in between.
  if (bodySize > 0 && !body.SerializeWithCachedSizesToArray(p + 4))
    throw std::runtime_error("cannot serialise " + body.GetTypeName());
}

const char* PacketErrorText(PacketError error) {
  switch (error) {
    case PacketError::None:
      return "no error";
    case PacketError::TooShort:
      return "packet length too short";
    case PacketError::TooLong:
      return "packet length over the maximum";
  }
  return "unknown packet error";
}

PacketReader::PacketReader(size_t maxLength) : maxLength_(std::clamp(maxLength, kOpcodeSize, kMaxPacketLength)) {}

void PacketReader::Append(const uint8_t* data, size_t size) {
  if (error_ != PacketError::None || size == 0) return;
  // Drop consumed bytes before growing, so the buffer stays about one packet long.
  if (start_ > 0 && (start_ == buffer_.size() || start_ >= buffer_.size() / 2)) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

// Judges the length as soon as its two bytes are there, without waiting for the body. Bytes 2C 01
// give 0x2C + 256 = 300, so 302 bytes must be buffered before the packet is returned.
PacketReader::Result PacketReader::Next(PacketView& out) {
  if (error_ != PacketError::None) return Result::Error;
  const size_t available = buffer_.size() - start_;
  if (available < kLengthFieldSize) return Result::NeedMore;
  const uint8_t* p = buffer_.data() + start_;
  const size_t length = size_t(p[0]) | (size_t(p[1]) << 8);
  if (length < kOpcodeSize) {
    error_ = PacketError::TooShort;
    return Result::Error;
  }
  if (length > maxLength_) {
    error_ = PacketError::TooLong;
    return Result::Error;
  }
  if (available < kLengthFieldSize + length) return Result::NeedMore;
  out.opcode = uint16_t(p[2] | (p[3] << 8));
  out.body = p + kLengthFieldSize + kOpcodeSize;
  out.size = length - kOpcodeSize;
  // Only the offset moves; the bytes stay in place until Append, which keeps the returned view
  // valid.
  start_ += kLengthFieldSize + length;
  return Result::Packet;
}

}  // namespace rt::net
