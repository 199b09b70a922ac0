// Received bytes of the request channel's socket: fed to the frame reader in pieces of varying
// size, they give whole packages, wait for more, or are refused; nothing reads outside the
// buffer. The same bytes sent as one package come back whole when they parse as a package.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/rpc/rpc_frame.h"
#include "rpc.pb.h"

namespace {
constexpr char kKey[] = "k7m2q9x4v8b3n6p1r5t0wz";

void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static RpcFrameReader reader;
  reader.Reset();
  rpc::RpcPackage out;
  const size_t step = size_t(data[0] % 31) + 1;
  for (size_t at = 1; at < size;) {
    const size_t n = std::min({step, size - at, reader.spaceSize()});
    if (n == 0) break;
    std::memcpy(reader.space(), data + at, n);
    reader.Received(n);
    at += n;
    for (;;) {
      const auto r = reader.Next(kKey, out);
      Check(reader.held() >= 0 && size_t(reader.held()) <= size_t(RpcFrame::MAX_RPC_PACKAGE_LEN));
      if (r == RpcFrameReader::Result::NeedMore) break;
      if (r == RpcFrameReader::Result::Bad) {
        reader.Reset();
        break;
      }
    }
  }

  // Round trip: the input as a package, framed (compressed when long) and read back.
  std::vector<uint8_t> package(data + 1, data + size);
  rpc::RpcPackage parsed;
  const bool parses = parsed.ParseFromArray(package.data(), int(package.size()));
  auto frame = RpcFrame::Encode(package, kKey, 64);
  if (!frame) return 0;
  reader.Reset();
  std::memcpy(reader.space(), frame->data(), frame->size());
  reader.Received(frame->size());
  const auto r = reader.Next(kKey, out);
  if (package.empty()) return 0;  // an empty body frames as L = 0, which is refused
  Check(r == (parses ? RpcFrameReader::Result::Package : RpcFrameReader::Result::Bad));
  if (parses) Check(out.SerializeAsString() == parsed.SerializeAsString());
  return 0;
}
