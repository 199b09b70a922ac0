// Received older-form messages: any bytes either make a message or end with the end-of-stream
// error, and every read in any order either gives its value or ends with one of the stream's own
// errors, taking nothing beyond the bytes. The first byte gives how many of the following bytes are
// the order of reads; the rest is the message. Values written and read back come out unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <utf8.h>

#include "net/battle/m_stream.h"
#include "runtime/engine/log.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// One read; false once the stream ended with its error.
bool ReadOne(MStream& m, uint8_t op) {
  try {
    switch (op % 10) {
      case 0:
        m.Byte();
        break;
      case 1:
        m.Bool();
        break;
      case 2:
        m.Int();
        break;
      case 3:
        m.Long();
        break;
      case 4:
        m.Float();
        break;
      case 5: {
        const size_t left = m.GetBytes().size();
        Check(m.String().size() <= 3 * left);  // a repaired byte grows to three at most
        break;
      }
      case 6:
        m.Vector3();
        break;
      case 7:
        m.Quaternion();
        break;
      case 8:
        m.Readable();
        break;
      default:
        Check(!m.ToArray() || m.ToArray()->size() < MStream::kMaxArrayBytes);
        break;
    }
  } catch (const MStreamEndOfStream&) {
    return false;
  } catch (const MStreamFormatError&) {
    return false;
  }
  return true;
}

void RoundTrip(const uint8_t* data, size_t size) {
  int32_t i = 0;
  int64_t l = 0;
  float f = 0;
  std::memcpy(&i, data, std::min(size, sizeof i));
  std::memcpy(&l, data, std::min(size, sizeof l));
  std::memcpy(&f, data, std::min(size, sizeof f));
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300));
  MStream out(MsgType::GAME_SPAWN_OBJECT);
  out.Write(i).Write(l).Write(f).Write(text).Write(size % 2 == 0);
  MStream in(out.GetBytes());
  Check(in.Type == MsgType::GAME_SPAWN_OBJECT);
  Check(in.Int() == i);
  Check(in.Long() == l);
  const float g = in.Float();
  Check(std::memcmp(&g, &f, sizeof f) == 0);
  const std::string back = in.String();
  // Valid UTF-8 comes back as it was, other text repaired.
  Check(utf8::is_valid(text.begin(), text.end()) ? back == text : utf8::is_valid(back.begin(), back.end()));
  Check(in.Bool() == (size % 2 == 0));
  Check(!in.Readable());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rt::Debug::SetConsoleOutput(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t ops = std::min<size_t>(data[0] % 64, size - 1);
  const uint8_t* body = data + 1 + ops;
  const size_t len = size - 1 - ops;
  try {
    MStream m(std::vector<uint8_t>(body, body + len));
    Check(len >= 2 && m.Type == MsgType(body[1]));
    for (size_t k = 0; k < ops; ++k)
      if (!ReadOne(m, data[1 + k])) break;
    m.Release();
    Check(!m.Readable());
  } catch (const MStreamEndOfStream&) {
    Check(len < 2);
  }
  RoundTrip(data, size);
  return 0;
}
