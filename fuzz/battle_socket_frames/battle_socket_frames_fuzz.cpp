// Bytes the older battle sockets receive. Over TCP the stream is cut into frames (a little-endian
// int32 length, then the scrambled message): messages come out until the stream ends or a frame
// is refused, and no read goes past the received bytes. Over UDP each datagram gives a message
// or is passed over.
//
// The first byte picks the form of the rest: as received (any bytes), or message bodies that the
// target frames and scrambles as a server would (each a length byte and that many bytes), so
// that the readers also see well-formed traffic and the count of messages can be checked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "net/battle/msg_stream.h"
#include "net/sockets/socket_client.h"
#include "net/sockets/tcp_socket.h"
#include "net/sockets/udp_socket.h"

namespace {

using fuzzsetup::Check;

// Scrambles as the server does: the client's receive key turned into the send side's.
void Scramble(uint8_t* data, int n) {
  const auto saved = XOREncrypt::key_encode;
  XOREncrypt::key_encode = XOREncrypt::key_decode;
  XOREncrypt::Encrypt(data, n, 0);
  XOREncrypt::key_encode = saved;
}

void Inspect(const std::shared_ptr<MsgStream>& m) {
  Check(m && m->stream);
  const MMStream& s = *m->stream;
  Check(s.read_pos >= 0 && s.read_pos <= s.length && s.length <= int(s.buffer.size()));
  // Whatever the message holds reads as values or defaults.
  m->String();
  while (m->stream->Remaining() > 0) m->Byte();
  m->Dispose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  if (size == 0) return 0;
  const bool framed = data[0] & 1;
  std::vector<uint8_t> stream;
  int expected = -1;  // messages a well-formed stream gives
  if (!framed) {
    stream.assign(data + 1, data + size);
  } else {
    expected = 0;
    bool refused = false;
    for (size_t at = 1; at < size;) {
      const size_t n = std::min<size_t>(data[at], size - at - 1);
      const uint8_t* body = data + at + 1;
      at += 1 + n;
      const uint8_t head[4] = {uint8_t(n), 0, 0, 0};
      stream.insert(stream.end(), head, head + 4);
      const size_t start = stream.size();
      stream.insert(stream.end(), body, body + n);
      Scramble(stream.data() + start, int(n));
      if (n > 0 && !refused) {
        if (body[0] == 1)
          ++expected;
        else
          refused = true;
      }
    }
  }

  // TCP: the stream as one connection's bytes.
  size_t pos = 0;
  const TcpSocket::ReadExactly read = [&](uint8_t* out, size_t n) -> ssize_t {
    if (stream.size() - pos < n) {
      pos = stream.size();
      return 0;  // closed before the whole read
    }
    std::memcpy(out, stream.data() + pos, n);
    pos += n;
    return ssize_t(n);
  };
  std::vector<uint8_t> body(TcpSocket::MAX_VALID_BUFFER_LEN, 0);
  int messages = 0;
  while (auto m = TcpSocket::ReadFrame(read, body)) {
    Check(messages < int(stream.size() / 5) + 1);
    Inspect(m);
    ++messages;
  }
  if (expected >= 0) Check(messages == expected);

  // UDP: the same bytes as one datagram (framed: each frame as its own datagram).
  std::vector<uint8_t> datagram(stream);
  auto m = UdpSocket::DecodeDatagram(datagram.data(), datagram.size());
  Check((m != nullptr) == (datagram.size() >= 5));
  if (m) Inspect(m);
  return 0;
}
