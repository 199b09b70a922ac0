#pragma once
// One battle message: a header that names its kind (marker byte 1, the MsgType, the CustomMsgType
// after CUSTOM_CMD, the int16 game-logic number after _game_logic_root_), then untagged
// little-endian body fields that sender and receiver agree on per type. The message ends where its
// bytes end. Reads past the end give 0, false or "" and leave the cursor where it was, so a
// truncated or garbled message yields defaults for its missing fields.
//
// Messages are handled through shared pointers (the scripts hold them too); making one costs no
// allocation once the pools are warm. Game thread only, apart from parsing on a socket thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "net/battle/mm_stream.h"
#include "net/battle/msg_types.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

class MsgStream;

// A message that writes and reads itself.
class CustomMsgObject {
 public:
  virtual ~CustomMsgObject() = default;
  virtual void Encode(MsgStream& msg) = 0;
  virtual void Decode(MsgStream& msg) = 0;
  virtual void CustomEncode(MsgStream& msg) = 0;
  virtual void CustomDecode(MsgStream& msg) = 0;
};

class MsgStream : public std::enable_shared_from_this<MsgStream> {
 public:
  // An empty message without a stream (what the message pool hands out).
  MsgStream() = default;
  MsgStream(const MsgStream&) = delete;
  MsgStream& operator=(const MsgStream&) = delete;

  // A new message: marker 1 and `type`; for CUSTOM_CMD also `custom` (ignored for other types).
  static std::shared_ptr<MsgStream> Create(MsgType type, CustomMsgType custom);
  // CUSTOM_CMD, _game_logic_root_, then `msg` as int16.
  static std::shared_ptr<MsgStream> Create(MsgTypeGameLogic msg);
  // The parse of a received message of `len` bytes held in `bytes` (which may be longer): reads
  // the marker (not checked) and the type, and the custom type after CUSTOM_CMD. The cursor ends
  // after the header; a game-logic number is left as the first body field.
  static std::shared_ptr<MsgStream> Create(MMStream::Bytes bytes, int len);
  // The same over a copy of received bytes (in an array from the byte pool).
  static std::shared_ptr<MsgStream> Parse(const uint8_t* data, int len);
  // Makes room for `count` messages alive at once, so that a burst of that many takes none.
  static void Prime(int count);
  // Marker 1, then the object's Encode and CustomEncode.
  static std::shared_ptr<MsgStream> Create(CustomMsgObject& obj);

  // A new T filled by its Decode and then its CustomDecode.
  template <class T>
  T Decode() {
    static_assert(std::is_base_of_v<CustomMsgObject, T>);
    T obj{};
    obj.Decode(*this);
    obj.CustomDecode(*this);
    return obj;
  }

  // Header and body bytes; none once disposed.
  std::optional<MMStream> stream;
  // NONE until set.
  MsgType mType = MsgType::NONE;
  // none until set.
  CustomMsgType mcType = CustomMsgType::none;
  // Only for a parsed message of type CUSTOM_CMD.
  bool IsCustomCmd = false;

  MsgType Type() const { return mType; }
  CustomMsgType CustomType() const { return mcType; }
  // The written bytes (header and body) and their count.
  const uint8_t* data() const { return stream ? stream->buffer.data() : nullptr; }
  int length() const { return stream ? stream->length : 0; }

  // ---- writes; each returns the message, so that writes chain; std::logic_error once disposed ----
  MsgStream& WriteByte(uint8_t v) { return S().WriteByte(v), *this; }
  MsgStream& WriteBool(bool v) { return S().WriteBool(v), *this; }
  MsgStream& WriteInt16(int16_t v) { return S().WriteInt16(v), *this; }
  MsgStream& WriteInt32(int32_t v) { return S().WriteInt32(v), *this; }
  MsgStream& WriteInt64(int64_t v) { return S().WriteInt64(v), *this; }
  MsgStream& WriteFloat(float v) { return S().WriteFloat(v), *this; }
  MsgStream& WriteDouble(double v) { return S().WriteDouble(v), *this; }
  // An int16 of the value times 100, truncated toward zero: two decimals within +-327.67, wrapped
  // outside it.
  MsgStream& WriteShortFloat(float v);
  // y then z as floats; x is not sent.
  MsgStream& WriteVector3(float x, float y, float z);
  // y then z as short floats.
  MsgStream& WriteShortVector3(const rt::Vector3& v);
  MsgStream& WriteQuaternion(float x, float y, float z, float w);
  // x, y, z, w as short floats.
  MsgStream& WriteShortQuaternion(const rt::Quaternion& q);
  MsgStream& Write(uint8_t v) { return WriteByte(v); }
  MsgStream& Write(bool v) { return WriteBool(v); }
  MsgStream& Write(int16_t v) { return WriteInt16(v); }
  MsgStream& Write(int32_t v) { return WriteInt32(v); }
  MsgStream& Write(int64_t v) { return WriteInt64(v); }
  MsgStream& Write(float v) { return WriteFloat(v); }
  MsgStream& Write(double v) { return WriteDouble(v); }
  // int32 (UTF-8 length + 1), the bytes, a 0 byte; nothing for texts above 20480 bytes.
  MsgStream& Write(std::string_view text);
  MsgStream& Write(const char* text) { return Write(std::string_view(text)); }
  MsgStream& Write(const std::string& text) { return Write(std::string_view(text)); }
  MsgStream& Write(const rt::Vector3& v) { return WriteVector3(v.x, v.y, v.z); }
  MsgStream& Write(const rt::Quaternion& q) { return WriteQuaternion(q.x, q.y, q.z, q.w); }
  // Other kinds have no encoding.
  template <class T>
  MsgStream& Write(const T&) = delete;

  // ---- reads; each consumes its bytes ----
  uint8_t Byte() { return stream ? stream->ReadByte() : 0; }
  // True only for the byte 1.
  bool Bool() { return stream && stream->ReadBool(); }
  int16_t Short() { return stream ? stream->ReadInt16() : 0; }
  int32_t Int() { return stream ? stream->ReadInt32() : 0; }
  int64_t Long() { return stream ? stream->ReadInt64() : 0; }
  float Float() { return stream ? stream->ReadFloat() : 0.0f; }
  double Double() { return stream ? stream->ReadDouble() : 0.0; }
  // The int16 divided by 100.
  float ShortFloat() { return float(Short()) / 100.0f; }
  // The text with the writer's final 0 byte kept as a last character; "" when it does not fit.
  std::string String();
  // (0, y, z); a missing component reads 0.
  rt::Vector3 Vector3();
  rt::Vector3 Position() { return Vector3(); }
  rt::Vector3 ShortVector3();
  rt::Quaternion Quaternion();
  rt::Quaternion Rotation() { return Quaternion(); }
  MsgStream& MsgDataObject() { return *this; }
  // Skips n body bytes when that many remain.
  void Skip(int n);

  // Disposes the stream (its buffer goes back to the byte pool) and drops it.
  void Dispose();

  // The short-float encoding of a value.
  static int16_t ToShortFloat(float v);

 private:
  MMStream& S() {
    if (!stream) NoStream();
    return *stream;
  }
  [[noreturn]] static void NoStream();
};

namespace Msgs {

// Test message: only its type travels.
class MsgExample0 : public CustomMsgObject {
 public:
  MsgType type = MsgType::MMSTREAM_TEST_MSG;
  // Writes the type byte and makes it the message's type.
  void Encode(MsgStream& msg) override;
  void Decode(MsgStream&) override {}
  void CustomEncode(MsgStream&) override {}
  void CustomDecode(MsgStream&) override {}
};

// Player status as a message object: only its type travels; the other fields are neither written
// nor read.
class MsgPlayerStatus : public CustomMsgObject {
 public:
  MsgType type = MsgType::UPDATE_PLAYER_STATUS;
  int32_t id = 0;
  rt::Vector3 position;
  float yValue = 0;
  float move = 0;
  rt::Vector3 rotationAim;
  int32_t fightstate = 0;
  void Encode(MsgStream& msg) override;
  void Decode(MsgStream&) override {}
  void CustomEncode(MsgStream&) override {}
  void CustomDecode(MsgStream&) override {}
};

}  // namespace Msgs

// A queue of reusable empty messages. Nothing in the client draws from it.
class MsgStreamPool {
 public:
  // Adds 30 new empty messages (without a stream).
  static void PreAlloc();
  // One from the queue, or a new empty one.
  static std::shared_ptr<MsgStream> Alloc();
  // Puts a message back as it is.
  static void DeAlloc(std::shared_ptr<MsgStream> msg);
  // Empties the queue, disposing each message's stream.
  static void Relase();

  static inline std::deque<std::shared_ptr<MsgStream>> _queue;
};

// How a message passes through reflection and the scripts: as the message itself (a write hands
// the same message back). Declaring members or methods of this type to the registry needs
// net/battle/msg_stream_reflect.h, which defines it.
namespace rt {
template <class T, class>
struct ValueTraits;
template <>
struct ValueTraits<MsgStream, void>;
}  // namespace rt
