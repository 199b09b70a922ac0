#pragma once
// The fixed-slot key/value file: up to 204 typed values in numbered slots.
//
// Layout (little-endian): a 1024-byte head of 5-byte slot records (type byte, int32 absolute
// offset of the value) for slots 0-203 (bytes 1020-1023 unused), then the values packed in slot
// order from 1024: bool 1 byte, int32 4, float32 4, string a 1024-byte zero-padded UTF-8 block.
// Slot i's value follows slot i-1's. No magic, version or checksum.
//
// Writes validate the head before touching it, write the value before its record (flushed to
// disk in between) and never overlap another slot, so a write cut short leaves every earlier slot
// readable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class FixedFileType : uint8_t { None = 0, Bool = 1, Int = 2, Float = 3, String = 4 };

struct FixedByteHead {
  FixedFileType type = FixedFileType::None;
};

struct FixedByteContent {
  bool cBool = false;
  int32_t cInt = 0;
  float cFloat = 0;
  std::string cString;
};

// One slot request: namespace (for messages), slot index, type and value.
class FixedByteFile {
 public:
  void Set(const std::string& chunkName, int chunkPos);
  void Set(const std::string& chunkName, int chunkPos, bool value);
  void Set(const std::string& chunkName, int chunkPos, int32_t value);
  void Set(const std::string& chunkName, int chunkPos, float value);
  void Set(const std::string& chunkName, int chunkPos, const std::string& value);
  // A null string: type None, only the slot record is written.
  void SetNone(const std::string& chunkName, int chunkPos);

  static FixedFileType GetFixedType(bool) { return FixedFileType::Bool; }
  static FixedFileType GetFixedType(int32_t) { return FixedFileType::Int; }
  static FixedFileType GetFixedType(float) { return FixedFileType::Float; }
  static FixedFileType GetFixedType(const std::string&) { return FixedFileType::String; }
  static FixedFileType GetFixedType(std::nullptr_t) { return FixedFileType::None; }

  std::string chunkName;
  int chunkPos = 0;
  FixedByteHead head;
  FixedByteContent content;
};

enum class FixedFileMode { Open, OpenOrCreate };
enum class FixedSeekOrigin { Begin, Current, End };

class FixedByteFileStream {
 public:
  static constexpr int64_t MAX_SIZE_CHUNK = 10485760;
  static constexpr int HEAD_BYTE_CAPACITY = 1024;
  static constexpr int HEAD_STRUCT_LENGTH = 5;
  static constexpr int HEAD_MAX_INDEX = HEAD_BYTE_CAPACITY / HEAD_STRUCT_LENGTH - 1;  // 203
  static constexpr int IO_BUFFER_CAPACITY = 1024;

  FixedByteFileStream() = default;
  ~FixedByteFileStream() { Close(); }
  FixedByteFileStream(const FixedByteFileStream&) = delete;
  FixedByteFileStream& operator=(const FixedByteFileStream&) = delete;

  void Init() {}
  // True at once when a write stream is open; otherwise opens (read/write) with the mode.
  bool OpenWrite(const std::string& filePath, FixedFileMode mode);
  bool OpenRead(const std::string& filePath);
  bool IsValidWriteStream() const { return fsWrite >= 0; }
  bool IsValidReadStream() const { return fsRead >= 0; }
  void CloseWritetream();
  void CloseReadStream();
  void Close();

  // Writes one slot through the open write stream (error lines name file.chunkName).
  void Write(const FixedByteFile& file);
  // One 1024-byte block at the current position; a text over 1024 UTF-8 bytes is refused.
  bool WriteString(const std::string& value);
  void Write(uint8_t value);
  void Write(int32_t value);
  void Write(bool value);
  void Write(float value);
  void Seek(int64_t offset, FixedSeekOrigin origin);
  void SeekRead(int64_t offset, FixedSeekOrigin origin);
  // Flushes written bytes to the disk.
  void Flush();

  uint8_t ReadByte();
  int32_t ReadInt32();
  bool ReadBool();
  float ReadFloat();
  std::string ReadString();

  // Slot reads through the open read stream: the default unless the slot holds that type.
  bool ReadBool(const FixedByteFile& file);
  int32_t ReadInt32(const FixedByteFile& file);
  float ReadFloat(const FixedByteFile& file);
  std::string ReadString(const FixedByteFile& file);

  // Bytes of the value of a type (0 for None).
  static int SizeOf(FixedFileType type);

 private:
  // The slot's value position and type when its record and value lie in the file.
  std::optional<int64_t> LocateValue(const FixedByteFile& file, FixedFileType kind);
  bool ReadAt(int fd, int64_t at, void* out, size_t n, size_t* got = nullptr) const;
  bool WriteAt(int64_t at, const void* data, size_t n);
  int64_t Length(int fd) const;

  uint8_t buffBytes4[4] = {};
  std::vector<uint8_t> _ioBuffer = std::vector<uint8_t>(IO_BUFFER_CAPACITY);
  int fsWrite = -1;
  int fsRead = -1;
  int64_t writePos_ = 0;
  int64_t readPos_ = 0;
  bool writeFailed_ = false;
};
