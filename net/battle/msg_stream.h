#pragma once
// One battle message: a header naming its type (marker 1, MsgType, the custom type after
// CUSTOM_CMD, the game-logic number after _game_logic_root_), then untagged little-endian body
// fields that sender and receiver agree on per type. Reads past the end give 0, false or "".
#include <cstdint>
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

// A message object that writes and reads itself.
class CustomMsgObject {
 public:
  virtual ~CustomMsgObject() = default;
  virtual void Encode(MsgStream& msg) = 0;
  virtual void Decode(MsgStream& msg) = 0;
  virtual void CustomEncode(MsgStream& msg) = 0;
  virtual void CustomDecode(MsgStream& msg) = 0;
};

class MsgStream {
 public:
  MsgStream() = default;

  // A new message: marker 1 and `type`; for CUSTOM_CMD also `custom`.
  static std::shared_ptr<MsgStream> Create(MsgType type, CustomMsgType custom);
  // CUSTOM_CMD / _game_logic_root_ followed by `msg` as int16.
  static std::shared_ptr<MsgStream> Create(MsgTypeGameLogic msg);
  // The parse of a received message over exactly `len` bytes; the cursor ends after the header
  // (the game-logic number, if any, is left as the first body field).
  static std::shared_ptr<MsgStream> Create(MMStream::Bytes bytes, int len);
  // Marker 1, then the object's Encode and CustomEncode.
  static std::shared_ptr<MsgStream> Create(CustomMsgObject& obj);

  template <class T>
  T Decode() {
    static_assert(std::is_base_of_v<CustomMsgObject, T>);
    T obj{};
    obj.Decode(*this);
    obj.CustomDecode(*this);
    return obj;
  }

  std::unique_ptr<MMStream> stream;
  MsgType mType = MsgType::NONE;
  CustomMsgType mcType = CustomMsgType::none;
  // Only for a parsed message of type CUSTOM_CMD.
  bool IsCustomCmd = false;

  MsgType Type() const { return mType; }
  CustomMsgType CustomType() const { return mcType; }
  // The written bytes: the header and the body.
  const uint8_t* data() const { return stream ? stream->buffer.data() : nullptr; }
  int length() const { return stream ? stream->length : 0; }

  // ---- writes; each returns the message so that writes chain ----
  MsgStream& WriteByte(uint8_t v);
  MsgStream& WriteBool(bool v);
  MsgStream& WriteInt16(int16_t v);
  MsgStream& WriteInt32(int32_t v);
  MsgStream& WriteInt64(int64_t v);
  MsgStream& WriteFloat(float v);
  MsgStream& WriteDouble(double v);
  // An int16 of the value times 100, truncated toward zero (two decimals within +-327.67).
  MsgStream& WriteShortFloat(float v);
  // y then z as floats; x is not sent.
  MsgStream& WriteVector3(float x, float y, float z);
  // y then z as short floats.
  MsgStream& WriteShortVector3(const rt::Vector3& v);
  MsgStream& WriteQuaternion(float x, float y, float z, float w);
  MsgStream& WriteShortQuaternion(const rt::Quaternion& q);
  MsgStream& Write(uint8_t v) { return WriteByte(v); }
  MsgStream& Write(bool v) { return WriteBool(v); }
  MsgStream& Write(int16_t v) { return WriteInt16(v); }
  MsgStream& Write(int32_t v) { return WriteInt32(v); }
  MsgStream& Write(int64_t v) { return WriteInt64(v); }
  MsgStream& Write(float v) { return WriteFloat(v); }
  MsgStream& Write(double v) { return WriteDouble(v); }
  MsgStream& Write(std::string_view text);
  MsgStream& Write(const char* text) { return Write(std::string_view(text)); }
  MsgStream& Write(const std::string& text) { return Write(std::string_view(text)); }
  MsgStream& Write(const rt::Vector3& v) { return WriteVector3(v.x, v.y, v.z); }
  MsgStream& Write(const rt::Quaternion& q) { return WriteQuaternion(q.x, q.y, q.z, q.w); }
  // Other kinds have no encoding.
  template <class T>
  MsgStream& Write(const T&) = delete;

  // ---- reads; each consumes its bytes ----
  uint8_t Byte();
  // True only for the byte 1.
  bool Bool();
  int16_t Short();
  int32_t Int();
  int64_t Long();
  float Float();
  double Double();
  float ShortFloat();
  // The text with the writer's final 0 byte kept as a last character; "" when it does not fit.
  std::string String();
  rt::Vector3 Vector3();
  rt::Vector3 Position() { return Vector3(); }
  rt::Vector3 ShortVector3();
  rt::Quaternion Quaternion();
  rt::Quaternion Rotation() { return Quaternion(); }
  MsgStream& MsgDataObject() { return *this; }
  // Skips n body bytes when that many remain.
  void Skip(int n);

  void Dispose();

  // The short-float encoding of a value (exposed for the message builders and tests).
  static int16_t ToShortFloat(float v);

 private:
  MMStream& S();
};

namespace Msgs {

// Test message object: writes only its type.
class MsgExample0 : public CustomMsgObject {
 public:
  MsgType type = MsgType::MMSTREAM_TEST_MSG;
  void Encode(MsgStream& msg) override;
  // These write and read nothing.
  void Decode(MsgStream&) override {}
  void CustomEncode(MsgStream&) override {}
  void CustomDecode(MsgStream&) override {}
};

// Player status as a message object; only its type travels, the fields are neither written nor read.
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
  // These write and read nothing.
  void Decode(MsgStream&) override {}
  void CustomEncode(MsgStream&) override {}
  void CustomDecode(MsgStream&) override {}
};

}  // namespace Msgs
