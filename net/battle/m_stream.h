#pragma once
// The older form of one battle message: the same header as MsgStream (marker byte 1, the type
// byte) and then fields as a binary writer lays them out, little-endian, with texts behind a
// 7-bit-group length. Nothing in the client sends or reads it.
//
// Read bytes come from outside: a read that does not fit throws MStreamEndOfStream, naming the
// read, and a text's length is checked against the bytes left before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/battle/msg_types.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

class MMStream;

// A read past the end of an MStream; what() names the read ("MStream: end of stream reading Int").
class MStreamEndOfStream : public std::runtime_error {
 public:
  explicit MStreamEndOfStream(const std::string& read);
};

// A text length that is not a 7-bit-group int32 (more than five bytes) or is negative.
class MStreamFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MStream {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr size_t kWriteCapacity = 1000;
  // ToArray gives copies of fewer bytes than this only.
  static constexpr size_t kMaxArrayBytes = 4000;

  // Write mode: marker 1 and `type`. CUSTOM_CMD has no custom-type byte here: the error log says
  // so and the message is made all the same.
  explicit MStream(MsgType type);
  // Read mode over `bytes`: the marker is skipped and the type read (MStreamEndOfStream for fewer
  // than two bytes).
  explicit MStream(Bytes bytes);
  MStream(const MStream&) = delete;
  MStream& operator=(const MStream&) = delete;
  ~MStream() { Release(); }

  MsgType Type = MsgType::NONE;
  // The array a read-mode message was made from.
  Bytes bytess;
  bool hasRelease = false;

  // ---- writes, chained; std::logic_error once released ----
  MStream& Write(float v) { return Put(&v, sizeof v); }
  MStream& Write(int32_t v) { return Put(&v, sizeof v); }
  MStream& Write(int64_t v) { return Put(&v, sizeof v); }
  MStream& Write(uint8_t v) { return Put(&v, sizeof v); }
  MStream& Write(bool v) { return Write(uint8_t(v ? 1 : 0)); }
  // x, y, z, w.
  MStream& Write(const rt::Quaternion& q);
  // y and z; x is not written.
  MStream& Write(const rt::Vector3& v);
  // The UTF-8 byte count as a 7-bit-group varint (low groups first), then the bytes.
  MStream& Write(std::string_view text);
  MStream& Write(const char* text) { return Write(std::string_view(text)); }
  MStream& Write(const std::string& text) { return Write(std::string_view(text)); }
  // Its written length as int32, then its written bytes.
  MStream& Write(const MMStream& inner);
  template <class T>
  MStream& Write(const T&) = delete;

  // ---- reads; MStreamEndOfStream when the value does not fit ----
  uint8_t Byte();
  float Float();
  int32_t Int();
  int64_t Long();
  // Any nonzero byte is true.
  bool Bool() { return Byte() != 0; }
  // Invalid UTF-8 comes back with U+FFFD in its place.
  std::string String();
  // (0, y, z).
  rt::Vector3 Vector3();
  rt::Quaternion Quaternion();

  // True while one more character can be decoded from the rest (a byte is left).
  bool Readable() const { return !hasRelease && pos_ < buffer_.size(); }
  // A copy of every byte of the buffer (the written ones, or the array read from).
  Bytes GetBytes() const { return buffer_; }
  // A copy of the buffer while it holds fewer than 4000 bytes; otherwise the error log line
  // "Msg invalid buffer length" and none.
  std::optional<Bytes> ToArray() const;
  // Frees the buffers, once.
  void Release();
  void Dispose() { Release(); }

 private:
  MStream& Put(const void* data, size_t n);
  // The next n bytes, or MStreamEndOfStream naming `read`.
  const uint8_t* Take(size_t n, const char* read);

  Bytes buffer_;
  size_t pos_ = 0;
};
