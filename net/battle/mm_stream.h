#pragma once
// The byte stream under one battle message: a growable buffer with a written length, a read
// cursor and a size limit. Values are little-endian; a read that does not fit returns its default
// and leaves the cursor where it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MMStream {
 public:
  using Bytes = std::vector<uint8_t>;

  static constexpr int DefaultBufferSize = 128;
  static constexpr int MAX_WRITE_BYTES = 20480;
  static constexpr int MAX_READ_BYTES = 20480;

  // Empty, over a 128-byte array from the byte pool.
  MMStream();
  // Over received bytes: written length `len` (at most the array's size), cursor 0.
  MMStream(Bytes bytes, int len);
  // Over part of an array: cursor and offset at `offset`, written length 0; reads reach the
  // array's end.
  MMStream(Bytes bytes, int len, int offset);

  Bytes buffer;
  int length = 0;
  int read_pos = 0;
  int offset = 0;

  int Length() const { return length; }
  void WriteDone(int n) { length += n; }

  // Each write checks the size first (CheckSize); past the limit the write goes into what room is
  // left and throws std::out_of_range when there is none, storing nothing.
  void WriteByte(uint8_t v);
  void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
  void WriteInt16(int16_t v);
  void WriteInt32(int32_t v);
  void WriteInt64(int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  // Blocks over MAX_WRITE_BYTES store nothing.
  void WriteBytes(const uint8_t* data, int size);
  void WriteBytes(const Bytes& data) { WriteBytes(data.data(), int(data.size())); }
  // int32 count, then the block; nothing at all for blocks over MAX_WRITE_BYTES.
  void WriteBytesWithHead(const uint8_t* data, int size);
  void WriteBytesWithHead(const Bytes& data) { WriteBytesWithHead(data.data(), int(data.size())); }
  // int32 (UTF-8 length + 1), the bytes, a 0 byte; nothing for texts over MAX_WRITE_BYTES.
  void WriteString(std::string_view text);

  uint8_t ReadByte();
  bool ReadBool() { return ReadByte() == 1; }
  int16_t ReadInt16();
  int32_t ReadInt32();
  int64_t ReadInt64();
  float ReadFloat();
  double ReadDouble();
  // A copy of `size` bytes, or none for a size below 0, of MAX_READ_BYTES or more, or past the end.
  std::optional<Bytes> ReadBytes(int size);
  // A counted block (int32 count first).
  std::optional<Bytes> ReadBytes();
  // The counted text with the writer's final 0 byte kept; "" when it does not fit.
  std::string ReadString();

  void Skip(int n);
  void SkipString();
  void SkipBytes() { SkipString(); }
  // True when n more bytes can be read.
  bool Readable(int n) const;
  void ResetReader() { read_pos = offset; }
  // Gives a 128-byte buffer back to the byte pool and drops the buffer.
  void Dispose();

 private:
  void CheckSize(int n);
  void Put(const void* data, int n);
  bool Take(void* out, int n);
  // A value at the cursor, or 0 when it does not fit.
  template <class T>
  T Read() {
    T v{};
    Take(&v, int(sizeof(T)));
    return v;
  }
  // Reads stop at the written length, except over part of an array, where the array ends them.
  int ReadEnd() const { return read_to_array_end_ ? int(buffer.size()) : length; }

  bool read_to_array_end_ = false;
};
