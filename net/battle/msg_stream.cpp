#include "net/battle/msg_stream.h"

#include <cmath>
#include <limits>
#include <stdexcept>

std::shared_ptr<MsgStream> MsgStream::Create(MsgType type, CustomMsgType custom) {
  auto msg = std::make_shared<MsgStream>();
  msg->stream = std::make_unique<MMStream>();
  msg->stream->WriteByte(1);
  msg->stream->WriteByte(uint8_t(type));
  if (type == MsgType::CUSTOM_CMD) {
    msg->stream->WriteByte(uint8_t(custom));
    msg->mcType = custom;
  }
  msg->mType = type;
  return msg;
}

std::shared_ptr<MsgStream> MsgStream::Create(MsgTypeGameLogic logic) {
  auto msg = Create(MsgType::CUSTOM_CMD, CustomMsgType::_game_logic_root_);
  msg->WriteInt16(int16_t(logic));
  return msg;
}

std::shared_ptr<MsgStream> MsgStream::Create(MMStream::Bytes bytes, int len) {
  auto msg = std::make_shared<MsgStream>();
  msg->stream = std::make_unique<MMStream>(std::move(bytes), len);
  msg->stream->ReadByte();  // the marker is not checked
  msg->mType = MsgType(msg->stream->ReadByte());
  if (msg->mType == MsgType::CUSTOM_CMD) {
    msg->mcType = CustomMsgType(msg->stream->ReadByte());
    msg->IsCustomCmd = true;
  }
  return msg;
}

std::shared_ptr<MsgStream> MsgStream::Create(CustomMsgObject& obj) {
  auto msg = std::make_shared<MsgStream>();
  msg->stream = std::make_unique<MMStream>();
  msg->stream->WriteByte(1);
  obj.Encode(*msg);
  obj.CustomEncode(*msg);
  return msg;
}

MMStream& MsgStream::S() {
  if (!stream) throw std::logic_error("MsgStream: write to a disposed message");
  return *stream;
}

int16_t MsgStream::ToShortFloat(float v) {
  const double scaled = double(v) * 100.0;
  int32_t whole = 0;
  if (std::isnan(scaled)) {
    whole = 0;
  } else if (scaled >= 2147483648.0 || scaled < -2147483648.0) {
    // Out of range (infinities included) becomes the most negative value, as the sender's
    // platform converts it.
    whole = std::numeric_limits<int32_t>::min();
  } else {
    whole = int32_t(scaled);
  }
  return int16_t(uint16_t(uint32_t(whole) & 0xFFFFu));
}

MsgStream& MsgStream::WriteByte(uint8_t v) {
  S().WriteByte(v);
  return *this;
}
MsgStream& MsgStream::WriteBool(bool v) {
  S().WriteBool(v);
  return *this;
}
MsgStream& MsgStream::WriteInt16(int16_t v) {
  S().WriteInt16(v);
  return *this;
}
MsgStream& MsgStream::WriteInt32(int32_t v) {
  S().WriteInt32(v);
  return *this;
}
MsgStream& MsgStream::WriteInt64(int64_t v) {
  S().WriteInt64(v);
  return *this;
}
MsgStream& MsgStream::WriteFloat(float v) {
  S().WriteFloat(v);
  return *this;
}
MsgStream& MsgStream::WriteDouble(double v) {
  S().WriteDouble(v);
  return *this;
}
MsgStream& MsgStream::WriteShortFloat(float v) { return WriteInt16(ToShortFloat(v)); }
MsgStream& MsgStream::WriteVector3(float /*x*/, float y, float z) { return WriteFloat(y).WriteFloat(z); }
MsgStream& MsgStream::WriteShortVector3(const rt::Vector3& v) { return WriteShortFloat(v.y).WriteShortFloat(v.z); }
MsgStream& MsgStream::WriteQuaternion(float x, float y, float z, float w) {
  return WriteFloat(x).WriteFloat(y).WriteFloat(z).WriteFloat(w);
}
MsgStream& MsgStream::WriteShortQuaternion(const rt::Quaternion& q) {
  return WriteShortFloat(q.x).WriteShortFloat(q.y).WriteShortFloat(q.z).WriteShortFloat(q.w);
}
MsgStream& MsgStream::Write(std::string_view text) {
  S().WriteString(text);
  return *this;
}

// Reads on a disposed message find no bytes and give their defaults.
uint8_t MsgStream::Byte() { return stream ? stream->ReadByte() : 0; }
bool MsgStream::Bool() { return stream && stream->ReadBool(); }
int16_t MsgStream::Short() { return stream ? stream->ReadInt16() : 0; }
int32_t MsgStream::Int() { return stream ? stream->ReadInt32() : 0; }
int64_t MsgStream::Long() { return stream ? stream->ReadInt64() : 0; }
float MsgStream::Float() { return stream ? stream->ReadFloat() : 0.0f; }
double MsgStream::Double() { return stream ? stream->ReadDouble() : 0.0; }
float MsgStream::ShortFloat() { return float(Short()) / 100.0f; }
std::string MsgStream::String() { return stream ? stream->ReadString() : std::string(); }

rt::Vector3 MsgStream::Vector3() {
  const float y = Float();
  const float z = Float();
  return {0, y, z};
}

rt::Vector3 MsgStream::ShortVector3() {
  const float y = ShortFloat();
  const float z = ShortFloat();
  return {0, y, z};
}

rt::Quaternion MsgStream::Quaternion() {
  const float x = Float();
  const float y = Float();
  const float z = Float();
  const float w = Float();
  return {x, y, z, w};
}

void MsgStream::Skip(int n) {
  if (stream) stream->Skip(n);
}

void MsgStream::Dispose() {
  if (!stream) return;
  stream->Dispose();
  stream.reset();
}

namespace Msgs {

void MsgExample0::Encode(MsgStream& msg) {
  msg.WriteByte(uint8_t(type));
  msg.mType = type;
}

void MsgPlayerStatus::Encode(MsgStream& msg) {
  msg.WriteByte(uint8_t(type));
  msg.mType = type;
}

}  // namespace Msgs
