#pragma once
// Protocol-buffer messages to and from byte arrays. Errors (a message longer than the room given,
// malformed or out-of-range input) reach the caller as exceptions.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "foundation/services/byte_storage.h"

namespace Kestrel::Service::ByteStorage {

class ByteConverter {
 public:
  template <class T>
  static std::vector<uint8_t> ProtoBufToBytes(const T& t) {
    std::vector<uint8_t> out(t.ByteSizeLong());
    if (!out.empty() && !t.SerializeToArray(out.data(), int(out.size())))
      throw std::runtime_error("protobuf encode failed");
    return out;
  }

  template <class T>
  static T BytesToProtoBuf(const std::vector<uint8_t>& bytes, int offset, int size) {
    return Decode<T>(std::span<const uint8_t>(bytes), int64_t(offset), size);
  }

  // Encodes into output's buffer at its offset within `size` bytes (and the slice), then sizes and
  // submits it. A failure leaves output unsubmitted.
  template <class T>
  static bool ProtoBufToByteArray(const T& t, IByteArray& output, int size) {
    const size_t len = t.ByteSizeLong();
    std::span<uint8_t> buffer = output.Buffer();
    const int64_t start = output.Offset();
    if (size < 0 || len > size_t(size)) throw std::length_error("message longer than the room given");
    if (start < 0 || start + int64_t(len) > int64_t(buffer.size()))
      throw std::out_of_range("byte array outside its buffer");
    output.SetSize(int(len));  // refuses a message longer than the slice before anything is written
    if (len && !t.SerializeToArray(buffer.data() + start, int(len))) throw std::runtime_error("protobuf encode failed");
    output.Submit();
    return true;
  }

  template <class T>
  static T ByteArrayToProtoBuf(const IByteArray& bytes, int offset, int size) {
    return Decode<T>(bytes.Buffer(), int64_t(bytes.Offset()) + offset, size);
  }

 private:
  template <class T>
  static T Decode(std::span<const uint8_t> buffer, int64_t start, int size) {
    if (start < 0 || size < 0 || start + size > int64_t(buffer.size()))
      throw std::out_of_range("bytes outside the buffer");
    T t;
    if (!t.ParseFromArray(buffer.data() + start, size)) throw std::invalid_argument("malformed protobuf message");
    return t;
  }
};

}  // namespace Kestrel::Service::ByteStorage
