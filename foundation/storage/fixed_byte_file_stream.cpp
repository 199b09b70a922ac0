/*
 * Keeps typed values in numbered slots of one file, with separate descriptors and positions for
 * writing and reading. A caller fills a FixedByteFile through Set and passes it to Write, which
 * checks the head, puts the value right behind the previous slot's and records type and offset
 * last. A slot read goes through LocateValue, which checks the record and moves readPos_ to the
 * value for the plain read methods to pick up. Slots are first filled in ascending order without
 * gaps. On a closed stream writes do nothing and reads give defaults.
 */
#include "foundation/storage/fixed_byte_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <utf8.h>

#include "runtime/engine/log.h"

namespace {

// One past the furthest byte a value can reach, if all 204 slots held strings: 1024 + 204 * 1024 =
// 209920. Offsets below this fit the int32 in a slot record.
constexpr int64_t kMaxValueEnd =
    FixedByteFileStream::HEAD_BYTE_CAPACITY +
    int64_t(FixedByteFileStream::HEAD_MAX_INDEX + 1) * FixedByteFileStream::IO_BUFFER_CAPACITY;

// Each byte is widened to uint32_t before its shift, since a top byte of 0x80 or more shifted as a
// signed int would overflow. Bytes 05 04 00 00 give 0x0405 = 1029 on any host byte order.
int32_t LoadI32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
void StoreI32(uint8_t* p, int32_t v) {
  const uint32_t u = uint32_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

}  // namespace

void FixedByteFile::Set(const std::string& name, int pos) {
  chunkName = name;
  chunkPos = pos;
}
void FixedByteFile::Set(const std::string& name, int pos, bool value) {
  Set(name, pos);
  head.type = GetFixedType(value);
  content.cBool = value;
}
void FixedByteFile::Set(const std::string& name, int pos, int32_t value) {
  Set(name, pos);
  head.type = GetFixedType(value);
  content.cInt = value;
}
void FixedByteFile::Set(const std::string& name, int pos, float value) {
  Set(name, pos);
  head.type = GetFixedType(value);
  content.cFloat = value;
}
// The argument has to be a std::string already: a bare literal converts to bool before it converts
// to a class type and would pick the bool overload.
void FixedByteFile::Set(const std::string& name, int pos, const std::string& value) {
  Set(name, pos);
  head.type = GetFixedType(value);
  content.cString = value;
}
void FixedByteFile::SetNone(const std::string& name, int pos) {
  Set(name, pos);
  head.type = GetFixedType(nullptr);
  content.cString.clear();
}

int FixedByteFileStream::SizeOf(FixedFileType type) {
  switch (type) {
    case FixedFileType::Bool:
      return 1;
    case FixedFileType::Int:
    case FixedFileType::Float:
      return 4;
    case FixedFileType::String:
      return IO_BUFFER_CAPACITY;
    default:
      return 0;
  }
}

// A stream that is already open is kept even when filePath names another file, so Close has to
// come first to switch files. Opening also clears writeFailed_.
bool FixedByteFileStream::OpenWrite(const std::string& filePath, FixedFileMode mode) {
  if (IsValidWriteStream()) return true;
  // Reading is needed too, because Write loads the head back through this descriptor. O_TRUNC is
  // left out so that existing slots survive.
  int flags = O_RDWR | O_CLOEXEC | (mode == FixedFileMode::OpenOrCreate ? O_CREAT : 0);
  fsWrite = ::open(filePath.c_str(), flags, 0644);
  writePos_ = 0;
  writeFailed_ = false;
  return fsWrite >= 0;
}

bool FixedByteFileStream::OpenRead(const std::string& filePath) {
  if (IsValidReadStream()) return true;
  fsRead = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  readPos_ = 0;
  return fsRead >= 0;
}

void FixedByteFileStream::CloseWritetream() {
  if (fsWrite >= 0) ::close(fsWrite);
  fsWrite = -1;
}
void FixedByteFileStream::CloseReadStream() {
  if (fsRead >= 0) ::close(fsRead);
  fsRead = -1;
}
void FixedByteFileStream::Close() {
  CloseWritetream();
  CloseReadStream();
}

int64_t FixedByteFileStream::Length(int fd) const {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// pread may return fewer bytes than asked or be interrupted, so the loop continues behind what it
// has. End of file or an error stops it; got then tells how much arrived, while the result is true
// only for the full n.
bool FixedByteFileStream::ReadAt(int fd, int64_t at, void* out, size_t n, size_t* got) const {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(out);
  while (fd >= 0 && at >= 0 && done < n) {
    ssize_t r = ::pread(fd, p + done, n - done, off_t(at + int64_t(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  if (got) *got = done;
  return done == n;
}

bool FixedByteFileStream::WriteAt(int64_t at, const void* data, size_t n) {
  size_t done = 0;
  const auto* p = static_cast<const uint8_t*>(data);
  while (fsWrite >= 0 && done < n) {
    ssize_t w = ::pwrite(fsWrite, p + done, n - done, off_t(at + int64_t(done)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  // Stays set until OpenWrite opens a new descriptor, so after one failed write, slot writes stop
  // before their record.
  if (done != n) writeFailed_ = true;
  return done == n;
}

void FixedByteFileStream::Seek(int64_t offset, FixedSeekOrigin origin) {
  if (!IsValidWriteStream()) return;
  int64_t base = origin == FixedSeekOrigin::Begin     ? 0
                 : origin == FixedSeekOrigin::Current ? writePos_
                                                      : Length(fsWrite);
  writePos_ = std::max<int64_t>(0, base + offset);
}
void FixedByteFileStream::SeekRead(int64_t offset, FixedSeekOrigin origin) {
  if (!IsValidReadStream()) return;
  int64_t base = origin == FixedSeekOrigin::Begin ? 0 : origin == FixedSeekOrigin::Current ? readPos_ : Length(fsRead);
  readPos_ = std::max<int64_t>(0, base + offset);
}

void FixedByteFileStream::Flush() {
  if (IsValidWriteStream()) ::fdatasync(fsWrite);
}

void FixedByteFileStream::Write(uint8_t value) {
  if (!IsValidWriteStream()) return;
  if (WriteAt(writePos_, &value, 1)) writePos_ += 1;
}
void FixedByteFileStream::Write(int32_t value) {
  if (!IsValidWriteStream()) return;
  StoreI32(buffBytes4, value);
  if (WriteAt(writePos_, buffBytes4, 4)) writePos_ += 4;
}
// The cast selects the one-byte overload; the plain int from the conditional would go to the
// int32_t one and take four bytes.
void FixedByteFileStream::Write(bool value) { Write(uint8_t(value ? 1 : 0)); }
void FixedByteFileStream::Write(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, 4);
  Write(bits);
}

bool FixedByteFileStream::WriteString(const std::string& value) {
  if (!IsValidWriteStream()) return false;
  if (value.size() > size_t(IO_BUFFER_CAPACITY)) {
    rt::Debug::LogError("string buffer length is more then io buffer length. max length = " +
                        std::to_string(IO_BUFFER_CAPACITY));
    return false;
  }
  // The whole block is cleared first, otherwise the tail of a longer text from the previous call
  // would land on disk behind this one. A text of exactly 1024 bytes has no zero after it.
  std::fill(_ioBuffer.begin(), _ioBuffer.end(), 0);
  std::copy(value.begin(), value.end(), _ioBuffer.begin());
  if (!WriteAt(writePos_, _ioBuffer.data(), _ioBuffer.size())) return false;
  writePos_ += IO_BUFFER_CAPACITY;
  return true;
}

void FixedByteFileStream::Write(const FixedByteFile& file) {
  if (!IsValidWriteStream()) return;
  const std::string& ns = file.chunkName;
  const int pos = file.chunkPos;
  const int64_t len = Length(fsWrite);
  if (len < 0 || len > MAX_SIZE_CHUNK) {
    rt::Debug::LogError(fmt::format("chunk [{0}] size is max ", ns));
    return;
  }
  if (pos > HEAD_MAX_INDEX || pos < 0) {
    rt::Debug::LogError(fmt::format("chunk [{0}] write local key={1} is out of range ", ns, pos));
    return;
  }
  const auto typeError = [&] {
    rt::Debug::LogError(fmt::format("chunk [{0}] key={1} current write type is not match last write type", ns, pos));
  };
  const auto corrupt = [&](const char* why) {
    rt::Debug::LogError(fmt::format("chunk [{0}] key={1} not written: the file is damaged ({2})", ns, pos, why));
  };

  // Everything is checked against the head before any byte is written.
  uint8_t head[HEAD_BYTE_CAPACITY] = {};
  size_t got = 0;
  // Bytes the file does not have stay zero in head and so read as type None. An empty file
  // therefore accepts slot 0, whereas slot 3 needs 3 * 5 + 5 = 20 head bytes and is refused below.
  ReadAt(fsWrite, 0, head, size_t(std::min<int64_t>(len, HEAD_BYTE_CAPACITY)), &got);
  const int64_t record = int64_t(pos) * HEAD_STRUCT_LENGTH;
  if (pos != 0 && int64_t(got) < record + HEAD_STRUCT_LENGTH) return typeError();
  const FixedFileType type = file.head.type;
  const uint8_t stored = head[record];
  if (stored > uint8_t(FixedFileType::String)) return corrupt("unknown slot type");
  // The type of a filled slot is fixed, because the next slot's offset was derived from its size.
  // Int to Float is refused as well, although both take four bytes.
  if (stored != 0 && stored != uint8_t(type)) return typeError();

  // Slot 0 starts right behind the head. With an Int in slot 0 at 1024 and a Bool in slot 1 at
  // 1028, slot 2 starts at 1028 + 1 = 1029.
  int64_t at = HEAD_BYTE_CAPACITY;
  if (pos > 0) {
    const uint8_t before = head[record - HEAD_STRUCT_LENGTH];
    const int64_t beforeAt = LoadI32(head + record - HEAD_STRUCT_LENGTH + 1);
    if (before == 0) {
      rt::Debug::LogError(fmt::format("chunk [{0}] key={1} not written: key={2} has no value yet", ns, pos, pos - 1));
      return;
    }
    if (before > uint8_t(FixedFileType::String)) return corrupt("unknown slot type");
    if (beforeAt < HEAD_BYTE_CAPACITY) return corrupt("value inside the head");
    at = beforeAt + SizeOf(FixedFileType(before));
  }
  const int64_t end = at + SizeOf(type);
  if (end > kMaxValueEnd) return corrupt("value past the last slot");
  // An overwrite goes in place, so the stored offset has to equal the computed one and the next
  // slot has to begin exactly at end; otherwise the new bytes could run into a neighbour.
  if (stored != 0) {
    if (LoadI32(head + record + 1) != at) return corrupt("slot out of place");
    if (pos < HEAD_MAX_INDEX && head[record + HEAD_STRUCT_LENGTH] != 0 &&
        LoadI32(head + record + HEAD_STRUCT_LENGTH + 1) != end)
      return corrupt("next slot out of place");
  } else {
    // A slot is first written after all earlier ones, so no later slot may exist yet.
    for (int64_t j = record + HEAD_STRUCT_LENGTH; j + HEAD_STRUCT_LENGTH <= HEAD_BYTE_CAPACITY - 4;
         j += HEAD_STRUCT_LENGTH)
      if (head[j] != 0) return corrupt("later slot written before this one");
  }

  // The value first, on disk, then the record that points at it.
  writePos_ = at;
  bool valueWritten = true;
  switch (type) {
    case FixedFileType::Bool:
      Write(file.content.cBool);
      break;
    case FixedFileType::Int:
      Write(file.content.cInt);
      break;
    case FixedFileType::Float:
      Write(file.content.cFloat);
      break;
    case FixedFileType::String:
      valueWritten = WriteString(file.content.cString);
      break;
    case FixedFileType::None:
      break;
  }
  if (writeFailed_) {
    rt::Debug::LogError(fmt::format("chunk [{0}] key={1} write failed: {2}", ns, pos, std::strerror(errno)));
    return;
  }
  (void)valueWritten;  // a refused string still gets its record, its earlier block untouched
  Flush();
  uint8_t rec[HEAD_STRUCT_LENGTH];
  rec[0] = uint8_t(type);
  StoreI32(rec + 1, int32_t(at));
  if (!WriteAt(record, rec, sizeof rec)) {
    rt::Debug::LogError(fmt::format("chunk [{0}] key={1} write failed: {2}", ns, pos, std::strerror(errno)));
    return;
  }
  Flush();
}

uint8_t FixedByteFileStream::ReadByte() {
  uint8_t b = 0;
  if (ReadAt(fsRead, readPos_, &b, 1))
    readPos_ += 1;
  else
    b = 0;
  return b;
}
int32_t FixedByteFileStream::ReadInt32() {
  uint8_t b[4];
  if (!ReadAt(fsRead, readPos_, b, 4)) return 0;
  readPos_ += 4;
  return LoadI32(b);
}
bool FixedByteFileStream::ReadBool() { return ReadByte() == 1; }
float FixedByteFileStream::ReadFloat() {
  uint8_t b[4];
  if (!ReadAt(fsRead, readPos_, b, 4)) return 0;
  readPos_ += 4;
  int32_t bits = LoadI32(b);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
std::string FixedByteFileStream::ReadString() {
  if (!IsValidReadStream()) return "";
  std::fill(_ioBuffer.begin(), _ioBuffer.end(), 0);
  size_t got = 0;
  ReadAt(fsRead, readPos_, _ioBuffer.data(), _ioBuffer.size(), &got);  // a short read leaves zeros
  readPos_ += int64_t(got);
  // The text ends at the first zero byte, so an embedded zero cuts it short; a full block without
  // one is taken whole.
  auto zero = std::find(_ioBuffer.begin(), _ioBuffer.end(), uint8_t(0));
  std::string raw(_ioBuffer.begin(), zero);
  // Bytes from the disk are decoded as UTF-8: damaged sequences become U+FFFD.
  std::string text;
  utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(text));
  return text;
}

// Besides returning the offset, it sets readPos_, which the four slot reads below rely on: they
// test only the result and then read at the current position.
std::optional<int64_t> FixedByteFileStream::LocateValue(const FixedByteFile& file, FixedFileType kind) {
  if (!IsValidReadStream() || file.chunkPos < 0 || file.chunkPos > HEAD_MAX_INDEX) return std::nullopt;
  uint8_t rec[HEAD_STRUCT_LENGTH];
  if (!ReadAt(fsRead, int64_t(file.chunkPos) * HEAD_STRUCT_LENGTH, rec, sizeof rec)) return std::nullopt;
  if (rec[0] != uint8_t(kind)) return std::nullopt;
  const int64_t at = LoadI32(rec + 1);
  const int64_t len = Length(fsRead);
  if (at < HEAD_BYTE_CAPACITY) return std::nullopt;
  // A string may be cut off by the end of the file, since ReadString fills the rest with zeros.
  // Other types must fit whole: an Int at 1028 needs a length of at least 1032.
  if (kind == FixedFileType::String ? at >= len : at + SizeOf(kind) > len) return std::nullopt;
  readPos_ = at;
  return at;
}

bool FixedByteFileStream::ReadBool(const FixedByteFile& file) {
  return LocateValue(file, FixedFileType::Bool) ? ReadBool() : false;
}
int32_t FixedByteFileStream::ReadInt32(const FixedByteFile& file) {
  return LocateValue(file, FixedFileType::Int) ? ReadInt32() : 0;
}
float FixedByteFileStream::ReadFloat(const FixedByteFile& file) {
  return LocateValue(file, FixedFileType::Float) ? ReadFloat() : 0.0f;
}
std::string FixedByteFileStream::ReadString(const FixedByteFile& file) {
  return LocateValue(file, FixedFileType::String) ? ReadString() : std::string();
}
