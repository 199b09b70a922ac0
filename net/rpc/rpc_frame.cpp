/*
 * Turns an encoded package into a wire frame and received bytes back into packages. Encode
 * compresses, then enciphers, then prefixes the header; RpcFrameReader::Next undoes these steps in
 * reverse. The reader keeps its place between calls, so a frame may arrive in any number of
 * pieces, and Next should be called until it stops returning Package.
 */
#include "net/rpc/rpc_frame.h"

#include <lz4.h>

#include <cstring>

#include "rpc.pb.h"
#include "runtime/engine/xxtea.h"

namespace RpcFrame {

std::optional<std::vector<uint8_t>> Encode(const std::vector<uint8_t>& package, std::string_view key,
                                           int compressAbove) {
  if (package.size() >= size_t(MAX_RPC_PACKAGE_LEN)) return std::nullopt;
  uint8_t flag = 0;
  std::vector<uint8_t> plain;
  if (int(package.size()) > compressAbove) {
    plain.resize(size_t(LZ4_compressBound(int(package.size()))));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(package.data()),
                                       reinterpret_cast<char*>(plain.data()), int(package.size()), int(plain.size()));
    if (n <= 0) return std::nullopt;
    plain.resize(size_t(n));
    flag = 1;
  }
  const std::vector<uint8_t>& source = flag ? plain : package;
  std::vector<uint8_t> body = rt::Xxtea::Encrypt(source, key);
  // The length is that of the enciphered body, not of the package. A compressed body of 300 bytes
  // gives 300 * 256 + 1 = 76801, sent as the bytes 0, 1, 44, 1.
  const uint32_t header = (uint32_t(body.size()) << 8) | flag;
  std::vector<uint8_t> frame(4 + body.size());
  frame[0] = uint8_t(header >> 24);
  frame[1] = uint8_t(header >> 16);
  frame[2] = uint8_t(header >> 8);
  frame[3] = uint8_t(header);
  if (!body.empty()) std::memcpy(frame.data() + 4, body.data(), body.size());
  return frame;
}

}  // namespace RpcFrame

RpcFrameReader::RpcFrameReader() : buffer_(RpcFrame::MAX_RPC_PACKAGE_LEN) {}

void RpcFrameReader::Reset() {
  recv_len_ = 0;
  recv_head_len_ = -1;
  mask_len_ = 0;
}

RpcFrameReader::Result RpcFrameReader::Next(std::string_view key, rpc::RpcPackage& out) {
  if (recv_len_ < 4) return Result::NeedMore;
  // The header is parsed once per frame; -1 means not yet, and the value survives NeedMore
  // returns.
  if (recv_head_len_ == -1) {
    const uint32_t h = uint32_t(buffer_[0]) << 24 | uint32_t(buffer_[1]) << 16 | uint32_t(buffer_[2]) << 8 | buffer_[3];
    mask_len_ = int(h & 255);
    recv_head_len_ = int(h >> 8);
    // L = 0, or the top bit set.
    if (int32_t(h) <= 255) return Result::Bad;
  }
  // The largest accepted length is 524283, a frame of 524287 bytes. It fits the buffer, so
  // NeedMore never waits on a full one.
  if (recv_head_len_ >= RpcFrame::MAX_RPC_PACKAGE_LEN - 4 || recv_head_len_ < 1) return Result::Bad;
  if (recv_len_ < recv_head_len_ + 4) return Result::NeedMore;

  const int len = recv_head_len_;
  auto plain = rt::Xxtea::Decrypt(std::span<const uint8_t>(buffer_.data() + 4, size_t(len)), key);
  if (!plain) return Result::Bad;
  const uint8_t* data = plain->data();
  int size = int(plain->size());
  if (mask_len_ == 1) {
    // Allocated at the first compressed frame and then reused.
    if (decompressed_.empty()) decompressed_.resize(RpcFrame::MAX_DECOMPRESSED_LEN);
    // Bounded by the output buffer: a block that would decode past it fails.
    size =
        LZ4_decompress_safe(reinterpret_cast<const char*>(plain->data()), reinterpret_cast<char*>(decompressed_.data()),
                            int(plain->size()), int(decompressed_.size()));
    if (size < 0) return Result::Bad;
    data = decompressed_.data();
  }
  out.Clear();
  if (!out.ParseFromArray(data, size)) return Result::Bad;
  last_flag_ = mask_len_;

  const int frame = len + 4;
  // Moves the bytes of following frames to the front; the ranges may overlap, hence memmove. With
  // 30 bytes held and a length of 16, the frame takes 20 and 10 remain. A pointer taken from
  // space() earlier is out of date after this.
  std::memmove(buffer_.data(), buffer_.data() + frame, size_t(recv_len_ - frame));
  recv_len_ -= frame;
  recv_head_len_ = -1;
  mask_len_ = 0;
  return Result::Package;
}
