#pragma once
// Battle message bytes as the relay reads and writes them: the header (1, type; custom commands
// 1, 7, custom; game-logic messages 1, 7, 2, int16 number) and little-endian untagged fields.
// Reads past the end give 0, as the clients' reader does.
#include <algorithm>
#include <bit>
#include <type_traits>
#include <vector>
#include <cstdint>
#include <cstring>
#include <string>

namespace peers {

namespace battle_msg {
inline constexpr uint8_t kCustomCmd = 7;
inline constexpr uint8_t kGameLogicRoot = 2;
}  // namespace battle_msg

class BattleWriter {
 public:
  // A message of MsgType `type`.
  static BattleWriter Message(uint8_t type) { return BattleWriter().Byte(1).Byte(type); }
  static BattleWriter Custom(uint8_t custom) { return Message(battle_msg::kCustomCmd).Byte(custom); }
  static BattleWriter GameLogic(int16_t number) { return Custom(battle_msg::kGameLogicRoot).Int16(number); }

  BattleWriter& Byte(uint8_t v) { return Put(v); }
  BattleWriter& Bool(bool v) { return Put(uint8_t(v ? 1 : 0)); }
  BattleWriter& Int16(int16_t v) { return Put(v); }
  BattleWriter& Int32(int32_t v) { return Put(v); }
  BattleWriter& Int64(int64_t v) { return Put(v); }
  BattleWriter& Float(float v) { return Put(v); }
  BattleWriter& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  template <class T>
  BattleWriter& Put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // the peers run little-endian, as the wire is
    bytes_.append(b, sizeof(T));
    return *this;
  }
  std::string bytes_;
};

class BattleReader {
 public:
  // Keeps its own copy: readers are made from temporaries.
  explicit BattleReader(const std::string& bytes, size_t at = 0) : bytes_(bytes.begin(), bytes.end()), pos_(at) {}
  uint8_t Byte() { return Get<uint8_t>(); }
  bool Bool() { return Get<uint8_t>() == 1; }
  int16_t Int16() { return Get<int16_t>(); }
  int32_t Int32() { return Get<int32_t>(); }
  int64_t Int64() { return Get<int64_t>(); }
  float Float() { return Get<float>(); }
  // `n` raw bytes (fewer at the end).
  std::string Take(size_t n) {
    const size_t from = std::min(pos_, bytes_.size());
    const size_t k = std::min(n, bytes_.size() - from);
    std::string out(bytes_.begin() + std::ptrdiff_t(from), bytes_.begin() + std::ptrdiff_t(from + k));
    pos_ += n;
    return out;
  }
  // Exactly `n` bytes, zero-filled past the end.
  std::string TakePadded(size_t n) {
    std::string out = Take(n);
    out.resize(n, '\0');
    return out;
  }
  size_t left() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
  size_t pos() const { return pos_; }

 private:
  template <class T>
  T Get() {
    using U = std::conditional_t<
        sizeof(T) == 8, uint64_t,
        std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;
    U u = 0;
    if (pos_ + sizeof(T) <= bytes_.size())
      for (size_t i = 0; i < sizeof(T); ++i) u |= U(bytes_[pos_ + i]) << (8 * i);
    pos_ += sizeof(T);
    return std::bit_cast<T>(u);
  }
  std::vector<uint8_t> bytes_;
  size_t pos_;
};

}  // namespace peers
