// XXTEA over byte strings: round trips, the length word, the key rule and whole-block diffusion.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/engine/xxtea.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kKey = "Key0123456789abcdefXYZ";  // 22 characters, as the script chunks use

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& c : b) c = uint8_t(gen());
  return b;
}

TEST(XxteaTest, EveryLengthRoundTripsInAWholeNumberOfWordsPlusTheLengthWord) {
  for (size_t n = 1; n <= 70; ++n) {
    SCOPED_TRACE(n);
    Bytes plain = Random(n, uint32_t(n));
    Bytes sealed = rt::Xxtea::Encrypt(plain, kKey);
    EXPECT_EQ(sealed.size(), ((n + 3) / 4 + 1) * 4);
    EXPECT_NE(sealed, plain);
    auto back = rt::Xxtea::Decrypt(sealed, kKey);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
  }
  EXPECT_TRUE(rt::Xxtea::Encrypt({}, kKey).empty());
  EXPECT_EQ(rt::Xxtea::Decrypt({}, kKey), Bytes());
}

TEST(XxteaTest, OneChangedByteChangesEveryWordOfTheBlock) {
  // The corrected block TEA mixes the whole block: no word of the output survives a change in
  // the first byte or in the last (a per-word or per-pair cipher would leave most words alike).
  Bytes plain = Random(64, 7);
  Bytes a = rt::Xxtea::Encrypt(plain, kKey);
  for (size_t at : {size_t(0), plain.size() - 1}) {
    Bytes changed = plain;
    changed[at] ^= 1;
    Bytes b = rt::Xxtea::Encrypt(changed, kKey);
    ASSERT_EQ(a.size(), b.size());
    for (size_t w = 0; w < a.size() / 4; ++w)
      EXPECT_FALSE(std::equal(a.begin() + 4 * w, a.begin() + 4 * w + 4, b.begin() + 4 * w)) << "word " << w;
  }
}

TEST(XxteaTest, TheKeyIsItsFirstSixteenBytesZeroPadded) {
  Bytes plain = Random(20, 3);
  Bytes a = rt::Xxtea::Encrypt(plain, "0123456789abcdefGHIJKL");
  // Bytes past the sixteenth do not enter; a short key reads as zero-padded.
  EXPECT_EQ(a, rt::Xxtea::Encrypt(plain, "0123456789abcdefZZZZZZ"));
  EXPECT_EQ(rt::Xxtea::Encrypt(plain, "abc"), rt::Xxtea::Encrypt(plain, std::string("abc\0\0\0\0\0", 8)));
  EXPECT_NE(a, rt::Xxtea::Encrypt(plain, "0123456789abcdeF"));
}

TEST(XxteaTest, BlocksOfAnotherKeyOrOfTheWrongShapeAreRefused) {
  Bytes plain = Random(33, 11);
  Bytes sealed = rt::Xxtea::Encrypt(plain, kKey);
  EXPECT_FALSE(rt::Xxtea::Decrypt(sealed, "another key, same size"));
  EXPECT_FALSE(rt::Xxtea::Decrypt(Bytes(sealed.begin(), sealed.end() - 1), kKey));  // not whole words
  EXPECT_FALSE(rt::Xxtea::Decrypt(Bytes(4, 0), kKey));                              // one word
  Bytes damaged = sealed;
  damaged[5] ^= 0x40;
  EXPECT_FALSE(rt::Xxtea::Decrypt(damaged, kKey));
  // Plain text is not a block either.
  std::string text = "print('hello')  ";
  EXPECT_FALSE(rt::Xxtea::Decrypt(Bytes(text.begin(), text.end()), kKey));
}

TEST(XxteaTest, TheWordCipherInvertsForEveryBlockSize) {
  const uint32_t k[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
  for (size_t n = 2; n <= 60; n += 3) {
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint32_t(i * 2654435761u);
    auto orig = v;
    rt::Xxtea::EncryptWords(v.data(), n, k);
    EXPECT_NE(v, orig);
    rt::Xxtea::DecryptWords(v.data(), n, k);
    EXPECT_EQ(v, orig) << n;
  }
}

}  // namespace
