/*
 * Keeps battle message values as raw bytes in one array, with length marking the end of the
 * written data and read_pos the next byte to read. A write that misses the inline path in PutValue
 * goes through Put, which has CheckSize and Grow look for room before it copies. Reads test
 * Readable or Remaining first and move the cursor when the value fits. Arrays come from
 * Base::MemoryPool and go back to it from Grow and Dispose. The end of the code registers the
 * class for reflection.
 */
#include "net/battle/mm_stream.h"

#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/pools/memory_pool.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

MMStream::MMStream() : buffer(Base::MemoryPool::Alloc(DefaultBufferSize)) {}

// The length is set in the body, once the array has been moved in, because it is clamped to the
// array's size: a len of 200 over 128 bytes gives 128, a negative one 0.
MMStream::MMStream(Bytes bytes, int len) : buffer(std::move(bytes)) { length = Clamp(len, 0, int(buffer.size())); }

MMStream::MMStream(Bytes bytes, int len, int offset_) : buffer(std::move(bytes)) {
  length = Clamp(len, 0, int(buffer.size()));
  // The start is held within the array, not within the length. An offset of 100 with a length of
  // 40 is kept, and Remaining then gives 0.
  offset = read_pos = Clamp(offset_, 0, int(buffer.size()));
}

MMStream::MMStream(MMStream&& o) noexcept
    : buffer(std::move(o.buffer)), length(o.length), read_pos(o.read_pos), offset(o.offset) {
  // The source's destructor still runs Dispose, so it must be left holding no array.
  o.buffer.clear();
  o.length = o.read_pos = o.offset = 0;
}

MMStream& MMStream::operator=(MMStream&& o) noexcept {
  if (this != &o) {
    // The old array goes back to the pool before its replacement arrives; without the test above,
    // a self-assignment would recycle its own data.
    Dispose();
    buffer = std::move(o.buffer);
    length = o.length;
    read_pos = o.read_pos;
    offset = o.offset;
    o.buffer.clear();
    o.length = o.read_pos = o.offset = 0;
  }
  return *this;
}

// A negative n takes bytes back, down to 0. With 120 bytes written in a 128-byte buffer, n = 20
// gives 128.
void MMStream::WriteDone(int n) { length = Clamp(length + n, 0, int(buffer.size())); }

void MMStream::Dispose() {
  // Every array the stream holds goes back, not only the 128-byte start array: messages that
  // outgrow it (a statistics message of four fighters does) then cost no allocation either.
  Base::MemoryPool::Recycle(buffer);
  // Leaves nothing for a second call to recycle, such as the destructor's after an explicit
  // Dispose.
  buffer.clear();
  length = read_pos = offset = 0;
}

// ---- writes ----

void MMStream::CheckSize(int n) {
  // The limit is tested on the length before the write, so a stream at exactly 20480 bytes can
  // still grow for one more write.
  if (n <= MAX_WRITE_BYTES && length <= MAX_WRITE_BYTES) {
    if (int(buffer.size()) - length < n) Grow(n);
  } else {
    rt::Debug::LogError(fmt::format("MMStream.CheckSize size error size={}  length={}", n, length));
  }
}

void MMStream::Grow(int n) {
  // From 128 bytes, a 4-byte write grows the buffer to 256 and a 300-byte write to 428, so one
  // step makes enough room for n.
  const int size = int(buffer.size()) + std::max(DefaultBufferSize, n);
  Bytes grown = Base::MemoryPool::Alloc(size);
  grown.resize(size_t(size));  // the pool may round up; the capacity grows by exact steps
  if (!buffer.empty()) std::memcpy(grown.data(), buffer.data(), buffer.size());
  Base::MemoryPool::Recycle(buffer);
  buffer = std::move(grown);
}

void MMStream::Put(const void* data, int n) {
  CheckSize(n);
  // CheckSize merely logs when it refuses to grow, so the room is tested again before the copy.
  if (length < 0 || int(buffer.size()) - length < n)
    throw std::out_of_range(fmt::format("MMStream: no room for {} bytes at {} of {}", n, length, buffer.size()));
  if (n > 0) std::memcpy(buffer.data() + length, data, size_t(n));
  length += n;
}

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
  if (text.size() > size_t(MAX_WRITE_BYTES)) return;
  const int n = int(text.size());
  // The count includes the final 0 byte: "ab" takes 4 + 2 + 1 = 7 bytes with a count of 3, and an
  // empty text has a count of 1.
  WriteInt32(n + 1);
  Put(text.data(), n);
  WriteByte(0);
}

// ---- reads ----

std::optional<MMStream::Bytes> MMStream::ReadBytes(int size) {
  if (size < 0 || size >= MAX_READ_BYTES || !Readable(size)) return std::nullopt;
  const auto first = buffer.begin() + read_pos;
  read_pos += size;
  return Bytes(first, first + size);
}

std::optional<MMStream::Bytes> MMStream::ReadBytes() {
  if (!Readable(4)) return std::nullopt;
  return ReadBytes(ReadInt32());
}

std::string MMStream::ReadString() {
  if (!Readable(4)) return {};
  const int count = ReadInt32();
  if (count < 0 || count >= MAX_READ_BYTES || !Readable(count)) return {};
  const char* first = reinterpret_cast<const char*>(buffer.data()) + read_pos;
  // The cursor moves by the count on the wire, whatever length the repaired text ends up with.
  read_pos += count;
  if (utf8::is_valid(first, first + count)) return std::string(first, size_t(count));
  std::string text;
  utf8::replace_invalid(first, first + count, std::back_inserter(text));
  return text;
}

void MMStream::Skip(int n) {
  // Readable refuses a negative n, so a bad count cannot move the cursor backwards.
  if (Readable(n)) read_pos += n;
}

void MMStream::SkipString() {
  if (!Readable(4)) return;
  // The count covers the final 0 byte of a text, so this lands on the next field; blocks from
  // WriteBytesWithHead have the same layout.
  Skip(ReadInt32());
}

RT_TYPE(MMStream) {
  using S = MMStream;
  using Bytes = S::Bytes;
  t.Plain();
  t.Constructor<>();
  t.Constant("DefaultBufferSize", S::DefaultBufferSize);
  t.Constant("MAX_WRITE_BYTES", S::MAX_WRITE_BYTES);
  t.Constant("MAX_READ_BYTES", S::MAX_READ_BYTES);
  t.Field("length", &S::length);
  t.Field("read_pos", &S::read_pos);
  t.Field("offset", &S::offset);
  t.Method("Length", &S::Length);
  t.Method("WriteDone", &S::WriteDone);
  t.Method("WriteByte", &S::WriteByte);
  t.Method("WriteBool", &S::WriteBool);
  t.Method("WriteInt16", &S::WriteInt16);
  t.Method("WriteInt32", &S::WriteInt32);
  t.Method("WriteInt64", &S::WriteInt64);
  t.Method("WriteFloat", &S::WriteFloat);
  t.Method("WriteDouble", &S::WriteDouble);
  // The cast picks the vector overload, which carries its own size.
  t.Method("WriteBytes", static_cast<void (S::*)(const Bytes&)>(&S::WriteBytes));
  t.Method("WriteBytesWithHead", static_cast<void (S::*)(const Bytes&)>(&S::WriteBytesWithHead));
  t.Method("WriteString", &S::WriteString);
  t.Method("ReadByte", &S::ReadByte);
  t.Method("ReadBool", &S::ReadBool);
  t.Method("ReadInt16", &S::ReadInt16);
  t.Method("ReadInt32", &S::ReadInt32);
  t.Method("ReadInt64", &S::ReadInt64);
  t.Method("ReadFloat", &S::ReadFloat);
  t.Method("ReadDouble", &S::ReadDouble);
  t.Method("ReadString", &S::ReadString);
  t.Method("Skip", &S::Skip);
  t.Method("SkipString", &S::SkipString);
  t.Method("SkipBytes", &S::SkipBytes);
  t.Method("Readable", &S::Readable);
  t.Method("ResetReader", &S::ResetReader);
  t.Method("Dispose", &S::Dispose);
}
