#pragma once
// The RPC socket's frame: a big-endian 32-bit header (L << 8 | flag) and L bytes of an XXTEA-
// enciphered rpc.RpcPackage, LZ4-compressed (raw block) before enciphering when flag is 1.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rpc {
class RpcPackage;
}

namespace RpcFrame {
inline constexpr int MAX_RPC_PACKAGE_LEN = 524288;
// The largest package a compressed frame may carry.
inline constexpr int MAX_DECOMPRESSED_LEN = 1048576;

// The frame of an encoded package, compressed when it is longer than `compressAbove` bytes;
// nullopt when the package is MAX_RPC_PACKAGE_LEN bytes or more (or does not compress).
std::optional<std::vector<uint8_t>> Encode(const std::vector<uint8_t>& package, std::string_view key,
                                           int compressAbove);
}  // namespace RpcFrame

// Reassembles frames from received bytes in one fixed buffer of MAX_RPC_PACKAGE_LEN bytes: a
// receive goes to space() for at most spaceSize() bytes, then Received(n); Next gives the frames
// it holds one by one. Anything malformed is Bad, after which the reader must be Reset.
class RpcFrameReader {
 public:
  enum class Result { NeedMore, Package, Bad };
  RpcFrameReader();
  uint8_t* space() { return buffer_.data() + recv_len_; }
  size_t spaceSize() const { return buffer_.size() - size_t(recv_len_); }
  void Received(size_t n) { recv_len_ += int(n); }
  // The next whole frame, deciphered with `key`, decompressed and parsed into `out`.
  Result Next(std::string_view key, rpc::RpcPackage& out);
  void Reset();
  int held() const { return recv_len_; }
  // The flag byte of the last frame read.
  int lastFlag() const { return last_flag_; }

 private:
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> decompressed_;
  int recv_len_ = 0;
  int recv_head_len_ = -1;
  int mask_len_ = 0;
  int last_flag_ = 0;
};
