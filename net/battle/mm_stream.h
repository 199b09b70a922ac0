#pragma once
// The byte stream under one battle message: a growable buffer with a written length, a read cursor
// and a size limit. Values are little-endian, two's complement and untagged.
//
// Received bytes come from outside, so reads stop at the written length (never at the end of the
// backing array, which may be a larger pooled array): a read that does not fit returns its default
// (0, false, "" or no result) and leaves the cursor where it was. Nothing reads or writes outside
// the buffer.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The wire is little-endian and values are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

class MMStream {
 public:
  using Bytes = std::vector<uint8_t>;

  static constexpr int DefaultBufferSize = 128;
  static constexpr int MAX_WRITE_BYTES = 20480;
  static constexpr int MAX_READ_BYTES = 20480;

  // Empty, over a 128-byte array from the byte pool.
  MMStream();
  // Over received bytes: written length `len` (kept within the array), cursor 0.
  MMStream(Bytes bytes, int len);
  // Over part of an array: cursor and `offset` at `offset`; the bytes before `len` are the data.
  MMStream(Bytes bytes, int len, int offset);
  MMStream(MMStream&& o) noexcept;
  MMStream& operator=(MMStream&& o) noexcept;
  MMStream(const MMStream&) = delete;
  MMStream& operator=(const MMStream&) = delete;
  // Gives the buffer back to the byte pool.
  ~MMStream() { Dispose(); }

  // The backing store; its size is the capacity.
  Bytes buffer;
  // Bytes written so far; the next write goes here.
  int length = 0;
  // The read cursor.
  int read_pos = 0;
  // Where reading begins; ResetReader returns the cursor here.
  int offset = 0;

  int Length() const { return length; }
  // Counts n more bytes as written (after the caller filled them in `buffer`); the length stays
  // within the buffer.
  void WriteDone(int n);

  // Every write first checks the size (CheckSize). Past the size limit the buffer no longer grows:
  // the error log gets one line per write, the write goes into whatever room is left, and a write
  // that finds no room throws std::out_of_range and stores nothing.
  void WriteByte(uint8_t v) { PutValue(v); }
  void WriteBool(bool v) { PutValue(uint8_t(v ? 1 : 0)); }
  void WriteInt16(int16_t v) { PutValue(v); }
  void WriteInt32(int32_t v) { PutValue(v); }
  void WriteInt64(int64_t v) { PutValue(v); }
  void WriteFloat(float v) { PutValue(v); }
  void WriteDouble(double v) { PutValue(v); }
  // Blocks of more than MAX_WRITE_BYTES (or of a negative size) store nothing.
  void WriteBytes(const uint8_t* data, int size);
  void WriteBytes(const Bytes& data) { WriteBytes(data.data(), int(data.size())); }
  // int32 count, then the block; nothing at all (not even the count) above MAX_WRITE_BYTES.
  void WriteBytesWithHead(const uint8_t* data, int size);
  void WriteBytesWithHead(const Bytes& data) { WriteBytesWithHead(data.data(), int(data.size())); }
  // int32 (UTF-8 length + 1), the UTF-8 bytes, one 0 byte; nothing above MAX_WRITE_BYTES bytes.
  void WriteString(std::string_view text);

  uint8_t ReadByte() { return TakeValue<uint8_t>(); }
  // True only for the byte 1.
  bool ReadBool() { return ReadByte() == 1; }
  int16_t ReadInt16() { return TakeValue<int16_t>(); }
  int32_t ReadInt32() { return TakeValue<int32_t>(); }
  int64_t ReadInt64() { return TakeValue<int64_t>(); }
  float ReadFloat() { return TakeValue<float>(); }
  double ReadDouble() { return TakeValue<double>(); }
  // A copy of `size` bytes; none for a negative size, MAX_READ_BYTES or more, or past the end.
  std::optional<Bytes> ReadBytes(int size);
  // A counted block: int32 count (consumed when there), then ReadBytes(count).
  std::optional<Bytes> ReadBytes();
  // A counted text: the writer's final 0 byte stays as a last U+0000; "" when it does not fit.
  // Invalid UTF-8 is replaced by U+FFFD, as a decoder of the text would.
  std::string ReadString();

  // Skips n bytes when n (not negative) remain.
  void Skip(int n);
  // Read the int32 count (when 4 bytes remain) and skip that many bytes when they remain.
  void SkipString();
  void SkipBytes() { SkipString(); }
  // True when n more bytes can be read.
  bool Readable(int n) const { return n >= 0 && n <= Remaining(); }
  // Bytes left to read (the positions are public fields, so they are not trusted here).
  int Remaining() const {
    const int end = length < int(buffer.size()) ? length : int(buffer.size());
    return read_pos >= 0 && read_pos <= end ? end - read_pos : 0;
  }
  void ResetReader() { read_pos = offset; }
  // Gives the buffer back to the byte pool and drops it; reads then give their defaults.
  void Dispose();

 private:
  void CheckSize(int n);
  void Grow(int n);
  // CheckSize, then the write or std::out_of_range.
  void Put(const void* data, int n);
  // The common case in line: within the limit and the room there is.
  template <class T>
  void PutValue(T v) {
    if (unsigned(length) <= unsigned(MAX_WRITE_BYTES) && int(sizeof(T)) <= int(buffer.size()) - length) {
      std::memcpy(buffer.data() + length, &v, sizeof(T));
      length += int(sizeof(T));
    } else {
      Put(&v, int(sizeof(T)));
    }
  }
  template <class T>
  T TakeValue() {
    T v{};
    if (int(sizeof(T)) <= Remaining()) {
      std::memcpy(&v, buffer.data() + read_pos, sizeof(T));
      read_pos += int(sizeof(T));
    }
    return v;
  }
};
