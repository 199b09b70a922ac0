#include "net/battle/mm_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "foundation/pools/memory_pool.h"
#include "runtime/engine/log.h"

// The wire is little-endian and values are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

MMStream::MMStream() : buffer(Base::MemoryPool::Alloc(DefaultBufferSize)) {}

MMStream::MMStream(Bytes bytes, int len) : buffer(std::move(bytes)) {
  length = std::clamp(len, 0, int(buffer.size()));
}

MMStream::MMStream(Bytes bytes, int /*len*/, int offset_) : buffer(std::move(bytes)), read_to_array_end_(true) {
  offset = std::clamp(offset_, 0, int(buffer.size()));
  read_pos = offset;
}

void MMStream::CheckSize(int n) {
  if (n <= MAX_WRITE_BYTES && length <= MAX_WRITE_BYTES) {
    if (int(buffer.size()) < length + n) {
      const size_t old = buffer.size();
      Bytes grown(old + size_t(std::max(DefaultBufferSize, n)));
      if (old > 0) std::memcpy(grown.data(), buffer.data(), old);
      if (buffer.size() == size_t(DefaultBufferSize)) Base::MemoryPool::Recycle(buffer);
      buffer = std::move(grown);
    }
    return;
  }
  rt::Debug::LogError("MMStream.CheckSize size error size=" + std::to_string(n) + "  length=" + std::to_string(length));
}

void MMStream::Put(const void* data, int n) {
  CheckSize(n);
  if (length < 0 || int(buffer.size()) - length < n) throw std::out_of_range("MMStream: no room left for the write");
  if (n > 0) std::memcpy(buffer.data() + length, data, size_t(n));
  length += n;
}

bool MMStream::Take(void* out, int n) {
  if (!Readable(n)) return false;
  std::memcpy(out, buffer.data() + read_pos, size_t(n));
  read_pos += n;
  return true;
}

bool MMStream::Readable(int n) const { return n >= 0 && read_pos >= 0 && ReadEnd() - read_pos >= n; }

void MMStream::WriteByte(uint8_t v) { Put(&v, 1); }
void MMStream::WriteInt16(int16_t v) { Put(&v, 2); }
void MMStream::WriteInt32(int32_t v) { Put(&v, 4); }
void MMStream::WriteInt64(int64_t v) { Put(&v, 8); }
void MMStream::WriteFloat(float v) { Put(&v, 4); }
void MMStream::WriteDouble(double v) { Put(&v, 8); }

void MMStream::WriteBytes(const uint8_t* data, int size) {
  if (size < 0 || size > MAX_WRITE_BYTES) return;
  Put(data, size);
}

void MMStream::WriteBytesWithHead(const uint8_t* data, int size) {
  if (size < 0 || size > MAX_WRITE_BYTES) return;
  WriteInt32(size);
  Put(data, size);
}

void MMStream::WriteString(std::string_view text) {
  const int n = int(text.size());
  if (text.size() > size_t(MAX_WRITE_BYTES)) return;
  WriteInt32(n + 1);
  Put(text.data(), n);
  WriteByte(0);
}

uint8_t MMStream::ReadByte() { return Read<uint8_t>(); }
int16_t MMStream::ReadInt16() { return Read<int16_t>(); }
int32_t MMStream::ReadInt32() { return Read<int32_t>(); }
int64_t MMStream::ReadInt64() { return Read<int64_t>(); }
float MMStream::ReadFloat() { return Read<float>(); }
double MMStream::ReadDouble() { return Read<double>(); }

std::optional<MMStream::Bytes> MMStream::ReadBytes(int size) {
  if (size < 0 || size >= MAX_READ_BYTES || !Readable(size)) return std::nullopt;
  Bytes out(buffer.begin() + read_pos, buffer.begin() + read_pos + size);
  read_pos += size;
  return out;
}

std::optional<MMStream::Bytes> MMStream::ReadBytes() {
  if (!Readable(4)) return std::nullopt;
  return ReadBytes(ReadInt32());
}

std::string MMStream::ReadString() {
  if (!Readable(4)) return {};
  auto bytes = ReadBytes(ReadInt32());
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}

void MMStream::Skip(int n) {
  if (Readable(n)) read_pos += n;
}

void MMStream::SkipString() {
  if (!Readable(4)) return;
  Skip(ReadInt32());
}

void MMStream::Dispose() {
  if (buffer.size() == size_t(DefaultBufferSize)) Base::MemoryPool::Recycle(buffer);
  buffer = {};
}
