// Received battle messages: any bytes parse, and every reader (fields, texts, blocks, skips,
// message objects, the statistics record) stays inside the written bytes in any order. The first
// byte gives how many of the following bytes are the order of reads; the rest is the message.
// Values written and read back come out unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "characters/combat/player_info.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/rt_engine.h"

namespace {

PlayerInfo* g_info = nullptr;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckBounds(const MsgStream& m) {
  if (!m.stream) return;
  const MMStream& s = *m.stream;
  Check(s.read_pos >= 0 && s.read_pos <= s.length && s.length <= int(s.buffer.size()));
}

void ReadOne(MsgStream& m, uint8_t op) {
  MMStream& s = *m.stream;
  const int arg = int(op >> 5) * 7 - 8;  // small sizes, some negative
  switch (op % 24) {
    case 0:
      m.Byte();
      break;
    case 1:
      m.Bool();
      break;
    case 2:
      m.Short();
      break;
    case 3:
      m.Int();
      break;
    case 4:
      m.Long();
      break;
    case 5:
      m.Float();
      break;
    case 6:
      m.Double();
      break;
    case 7:
      m.ShortFloat();
      break;
    case 8:
      m.String();
      break;
    case 9:
      m.Vector3();
      break;
    case 10:
      m.ShortVector3();
      break;
    case 11:
      m.Quaternion();
      break;
    case 12:
      m.Skip(arg);
      break;
    case 13: {
      auto b = s.ReadBytes(arg);
      Check(!b || int(b->size()) == arg);
      break;
    }
    case 14:
      s.ReadBytes();
      break;
    case 15:
      s.SkipString();
      break;
    case 16:
      s.SkipBytes();
      break;
    case 17:
      s.ResetReader();
      break;
    case 18:
      Check(s.Readable(arg) == (arg >= 0 && arg <= s.Remaining()));
      break;
    case 19:
      m.Decode<Msgs::MsgExample0>();
      break;
    case 20:
      m.Decode<Msgs::MsgPlayerStatus>();
      break;
    case 21: {
      const int before = s.read_pos;
      g_info->ReadStatistics(m);
      Check(s.read_pos == before || s.read_pos == before + PlayerInfo::STATISTICS_PACK_TOTAL_SIZE);
      break;
    }
    case 22:
      s.ReadString();
      break;
    default:
      m.Skip(1);
      break;
  }
  CheckBounds(m);
}

// Writes values taken from the input and checks they read back as they were.
void RoundTrip(const uint8_t* data, size_t size) {
  int32_t i = 0;
  int64_t l = 0;
  float f = 0;
  std::memcpy(&i, data, std::min(size, sizeof i));
  std::memcpy(&l, data, std::min(size, sizeof l));
  std::memcpy(&f, data, std::min(size, sizeof f));
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  auto out = MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::none);
  out->Write(i).Write(l).Write(f).WriteShortFloat(f).Write(text);
  auto in = MsgStream::Parse(out->data(), out->length());
  Check(in->Type() == MsgType::LUA_MSG);
  Check(in->Int() == i);
  Check(in->Long() == l);
  const float g = in->Float();
  Check(std::memcmp(&g, &f, sizeof f) == 0);
  Check(in->Short() == MsgStream::ToShortFloat(f));
  const std::string back = in->String();
  // Valid UTF-8 comes back with its 0 byte; other text comes back repaired.
  Check(!back.empty() && back.back() == '\0');
  Check(in->stream->Remaining() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rt::Debug::SetConsoleOutput(false);
  rt::Engine::Init();
  g_info = rt::GameObject::Create("Fighter")->AddComponent<PlayerInfo>();
  g_info->SetLuuid(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t ops = std::min<size_t>(data[0] % 64, size - 1);
  const uint8_t* body = data + 1 + ops;
  const int len = int(size - 1 - ops);

  auto m = MsgStream::Parse(body, len);
  CheckBounds(*m);
  for (size_t k = 0; k < ops; ++k) ReadOne(*m, data[1 + k]);
  // Past the end everything reads as its default.
  while (m->stream->Remaining() > 0) m->Byte();
  Check(m->Int() == 0 && m->String().empty() && !m->stream->ReadBytes().has_value());
  m->Dispose();

  // A stream over part of an array, with a length and an offset from the input.
  MMStream part(MMStream::Bytes(body, body + len), len > 0 ? body[0] : 0, len > 1 ? body[1] : 0);
  for (size_t k = 0; k < ops; ++k) {
    part.ReadInt32();
    part.ReadString();
    Check(part.read_pos >= 0 && part.read_pos <= int(part.buffer.size()));
  }

  RoundTrip(data, size);
  return 0;
}
