#pragma once
// XXTEA, the corrected block TEA of Wheeler and Needham, over byte strings.
//
// Byte form: the data is read as little-endian 32-bit words after zero padding to a whole word,
// followed by one word holding the data's length in bytes, and the whole block is enciphered at
// once. The key is 128 bits: the first 16 bytes of `key`, zero-padded when shorter.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rt {

class Xxtea {
 public:
  // Empty data gives an empty result.
  static std::vector<uint8_t> Encrypt(std::span<const uint8_t> data, std::string_view key);
  // The plain bytes, or nullopt when `data` is not a block of this form (length not a whole
  // number of at least two words, or a length word that does not fit the block, as a wrong key
  // or damaged bytes give). Empty data gives an empty result.
  static std::optional<std::vector<uint8_t>> Decrypt(std::span<const uint8_t> data, std::string_view key);

  // The cipher on words in place (n >= 2).
  static void EncryptWords(uint32_t* v, size_t n, const uint32_t k[4]);
  static void DecryptWords(uint32_t* v, size_t n, const uint32_t k[4]);
};

}  // namespace rt
