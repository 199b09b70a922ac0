/*
 * Enciphers byte strings by packing them into 32-bit words, running a word cipher over the whole
 * array in place and unpacking the result. EncryptWords and DecryptWords take the same steps in
 * opposite order through Mx, so a change to the rounds, the sum or the key choice has to be made
 * in both. Nothing is kept between calls.
 */
#include "runtime/engine/xxtea.h"

namespace rt {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

inline uint32_t Mx(uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e, const uint32_t k[4]) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void KeyWords(std::string_view key, uint32_t k[4]) {
  uint8_t bytes[16] = {};
  for (size_t i = 0; i < 16 && i < key.size(); ++i) bytes[i] = uint8_t(key[i]);
  for (int i = 0; i < 4; ++i)
    k[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
           uint32_t(bytes[4 * i + 3]) << 24;
}

}  // namespace

void Xxtea::EncryptWords(uint32_t* v, size_t n, const uint32_t k[4]) {
  if (n < 2) return;
  // Short blocks get more rounds: 2 words give 6 + 26 = 32, 53 words or more give 6.
  uint32_t rounds = uint32_t(6 + 52 / n);
  uint32_t sum = 0;
  uint32_t z = v[n - 1];
  while (rounds-- > 0) {
    sum += kDelta;
    uint32_t e = (sum >> 2) & 3;
    size_t p = 0;
    for (; p < n - 1; ++p) {
      uint32_t y = v[p + 1];
      z = v[p] += Mx(y, z, sum, p, e, k);
    }
    // p is n - 1 here, and the last word wraps round to v[0] as its neighbour.
    uint32_t y = v[0];
    z = v[n - 1] += Mx(y, z, sum, p, e, k);
  }
}

void Xxtea::DecryptWords(uint32_t* v, size_t n, const uint32_t k[4]) {
  if (n < 2) return;
  uint32_t rounds = uint32_t(6 + 52 / n);
  // Starts at the sum encryption ended with, modulo 2^32, and counts back down.
  uint32_t sum = rounds * kDelta;
  uint32_t y = v[0];
  while (rounds-- > 0) {
    uint32_t e = (sum >> 2) & 3;
    size_t p = n - 1;
    for (; p > 0; --p) {
      uint32_t z = v[p - 1];
      y = v[p] -= Mx(y, z, sum, p, e, k);
    }
    uint32_t z = v[n - 1];
    y = v[0] -= Mx(y, z, sum, p, e, k);
    sum -= kDelta;
  }
}

std::vector<uint8_t> Xxtea::Encrypt(std::span<const uint8_t> data, std::string_view key) {
  if (data.empty() || data.size() > 0xFFFFFFFFu) return {};
  uint32_t k[4];
  KeyWords(key, k);
  // 5 bytes take 2 data words and the length word, 3 in all; even 1 byte gives the 2 words the
  // cipher needs.
  const size_t words = (data.size() + 3) / 4 + 1;
  std::vector<uint32_t> v(words, 0);
  for (size_t i = 0; i < data.size(); ++i) v[i >> 2] |= uint32_t(data[i]) << ((i & 3) * 8);
  v[words - 1] = uint32_t(data.size());
  EncryptWords(v.data(), words, k);
  std::vector<uint8_t> out(words * 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(v[i >> 2] >> ((i & 3) * 8));
  return out;
}

std::optional<std::vector<uint8_t>> Xxtea::Decrypt(std::span<const uint8_t> data, std::string_view key) {
  if (data.empty()) return std::vector<uint8_t>();
  if (data.size() % 4 != 0 || data.size() < 8) return std::nullopt;
  uint32_t k[4];
  KeyWords(key, k);
  const size_t words = data.size() / 4;
  std::vector<uint32_t> v(words, 0);
  for (size_t i = 0; i < data.size(); ++i) v[i >> 2] |= uint32_t(data[i]) << ((i & 3) * 8);
  DecryptWords(v.data(), words, k);
  // The length word must name a length whose padding fills exactly the words before it.
  const size_t room = (words - 1) * 4;
  const size_t n = v[words - 1];
  // With 3 words room is 8, so only lengths 5 to 8 pass; this also keeps the copy below inside v.
  if (n > room || n + 4 <= room) return std::nullopt;
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(v[i >> 2] >> ((i & 3) * 8));
  return out;
}

}  // namespace rt
