/*
 * Builds and reads battle messages in one byte buffer. Writes append through Put and reads advance
 * a shared position through Take, so values must be read in the order and with the types they were
 * written. Release ends both uses.
 */
#include "net/battle/m_stream.h"

#include <climits>
#include <cstring>
#include <iterator>

#include <utf8.h>

#include "net/battle/mm_stream.h"
#include "runtime/engine/log.h"

MStreamEndOfStream::MStreamEndOfStream(const std::string& read)
    : std::runtime_error("MStream: end of stream reading " + read) {}

MStream::MStream(MsgType type) : Type(type) {
  buffer_.reserve(kWriteCapacity);
  if (type == MsgType::CUSTOM_CMD) rt::Debug::LogError(" can not************************ ");
  Write(uint8_t(1));
  // With the marker before it, this forms the two-byte header that the reading constructor
  // consumes first.
  Write(uint8_t(type));
}

MStream::MStream(Bytes bytes) : bytess(bytes), buffer_(std::move(bytes)) {
  Take(1, "the marker");
  Type = MsgType(*Take(1, "the type"));
}

MStream& MStream::Put(const void* data, size_t n) {
  if (hasRelease) throw std::logic_error("MStream: written after its release");
  const auto* p = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), p, p + n);
  return *this;
}

MStream& MStream::Write(const rt::Quaternion& q) { return Write(q.x).Write(q.y).Write(q.z).Write(q.w); }

// Only y and z travel, eight bytes; x is lost and Vector3() returns it as 0.
MStream& MStream::Write(const rt::Vector3& v) { return Write(v.y).Write(v.z); }

// The length goes first, seven bits per byte, low bits first, the high bit meaning more follow:
// 300 becomes AC 02. Empty text still writes one 0 byte.
MStream& MStream::Write(std::string_view text) {
  uint32_t n = uint32_t(text.size());
  uint8_t head[5];
  size_t len = 0;
  do {
    head[len] = uint8_t(n & 0x7f);
    n >>= 7;
    if (n) head[len] |= 0x80;
    ++len;
  } while (n && len < sizeof head);
  Put(head, len);
  return Put(text.data(), text.size());
}

MStream& MStream::Write(const MMStream& inner) {
  const int32_t n = inner.Length();
  Write(n);
  return Put(inner.buffer.data(), size_t(n));
}

const uint8_t* MStream::Take(size_t n, const char* read) {
  // Subtracting avoids the overflow that pos_ + n could have with a huge n. A failed read leaves
  // the position unmoved.
  if (hasRelease || n > buffer_.size() - pos_) throw MStreamEndOfStream(read);
  const uint8_t* p = buffer_.data() + pos_;
  pos_ += n;
  return p;
}

uint8_t MStream::Byte() { return *Take(1, "Byte"); }

float MStream::Float() {
  float v;
  std::memcpy(&v, Take(sizeof v, "Float"), sizeof v);
  return v;
}

int32_t MStream::Int() {
  int32_t v;
  std::memcpy(&v, Take(sizeof v, "Int"), sizeof v);
  return v;
}

int64_t MStream::Long() {
  int64_t v;
  std::memcpy(&v, Take(sizeof v, "Long"), sizeof v);
  return v;
}

std::string MStream::String() {
  uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    // Five bytes use shifts 0 to 28; a sixth would shift past 32 bits.
    if (shift == 35) throw MStreamFormatError("MStream: a text length of more than five bytes");
    const uint8_t b = *Take(1, "String length");
    n |= uint32_t(b & 0x7f) << shift;
    if (!(b & 0x80)) break;
  }
  if (n > uint32_t(INT32_MAX)) throw MStreamFormatError("MStream: a negative text length");
  // Checked before the text is made: a length from outside allocates nothing it cannot fill.
  const char* first = reinterpret_cast<const char*>(Take(n, "String"));
  if (utf8::is_valid(first, first + n)) return std::string(first, n);
  std::string text;
  // Invalid UTF-8 is replaced rather than refused, so the result can differ in length from n.
  utf8::replace_invalid(first, first + n, std::back_inserter(text));
  return text;
}

rt::Vector3 MStream::Vector3() {
  const float y = Float();
  const float z = Float();
  return {0, y, z};
}

rt::Quaternion MStream::Quaternion() {
  rt::Quaternion q;
  q.x = Float();
  q.y = Float();
  q.z = Float();
  q.w = Float();
  return q;
}

std::optional<MStream::Bytes> MStream::ToArray() const {
  if (buffer_.size() < kMaxArrayBytes) return buffer_;
  rt::Debug::LogError("Msg invalid buffer length");
  return std::nullopt;
}

void MStream::Release() {
  if (hasRelease) return;
  hasRelease = true;
  // Swapping with an empty buffer frees the memory, which clear() would keep.
  Bytes().swap(buffer_);
  pos_ = 0;
}
