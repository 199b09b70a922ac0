/*
 * Converts a preference map to the file's bytes and back. Encode appends header, entries and then
 * a checksum over everything before it. Decode works from the outside in: size, checksum, magic,
 * version and entry count are checked before a Reader walks the entries. Rejections go through
 * Fail, which discards whatever was decoded so far, so callers see either a complete map or an
 * empty one.
 */
#include "runtime/prefs/prefs_file.h"

#include "runtime/engine/crc32.h"

#include <array>
#include <cstring>
#include <string_view>

namespace rt {
namespace {

// These numbers are stored in files, and Encode derives them from the variant index, so reordering
// PrefValue's alternatives would break existing files.
enum Tag : uint8_t { kTagInt = 1, kTagFloat = 2, kTagString = 3 };

// tag + key length + the smallest value (4 bytes): lets a declared count be checked against the input.
constexpr size_t kMinEntrySize = 1 + 4 + 4;

// Shifting makes the byte order independent of the host: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, std::string_view s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// memcpy copies the bit pattern without breaking aliasing rules, and keeps NaN payloads and the
// sign of zero.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Cursor over the entry area; every read checks the remaining length first.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // Cannot wrap, since pos_ advances only after a check against this value and so never passes n_.
  size_t remaining() const { return n_ - pos_; }
  bool U8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = p_[pos_++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (remaining() < 4) return false;
    // Each byte is widened before shifting; a plain uint8_t promotes to int, where a top byte of
    // 0x80 or more would not fit.
    v = static_cast<uint32_t>(p_[pos_]) | static_cast<uint32_t>(p_[pos_ + 1]) << 8 |
        static_cast<uint32_t>(p_[pos_ + 2]) << 16 | static_cast<uint32_t>(p_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  // Length is checked before the string is built, so a huge declared length allocates nothing.
  bool Bytes(std::string& s) {
    uint32_t len;
    // Comparing with what remains avoids computing pos_ + len, which could overflow where size_t
    // is 32 bits.
    if (!U32(len) || len > remaining()) return false;
    s.assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }

 private:
  // Borrowed: the input buffer must outlive the reader.
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

bool Fail(PrefsMap& out, std::string* error, const char* why) {
  out.clear();
  if (error) *error = why;
  return false;
}

}  // namespace

// The rt:: qualifier is needed, as the bare name would find this member first and not the free
// function.
uint32_t PrefsFile::Crc32(const uint8_t* data, size_t size, uint32_t crc) { return rt::Crc32(data, size, crc); }

std::vector<uint8_t> PrefsFile::Encode(const PrefsMap& prefs) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  PutU32(out, kVersion);
  PutU32(out, static_cast<uint32_t>(prefs.size()));
  for (const auto& [key, value] : prefs) {
    // A string has variant index 2 and so gets tag 3.
    out.push_back(static_cast<uint8_t>(value.index() + 1));
    PutBytes(out, key);
    if (auto* i = std::get_if<int32_t>(&value))
      PutU32(out, static_cast<uint32_t>(*i));
    else if (auto* f = std::get_if<float>(&value))
      PutU32(out, FloatBits(*f));
    else
      PutBytes(out, std::get<std::string>(value));
  }
  // The checksum is computed before PutU32 appends anything, so it does not cover itself. An empty
  // map gives 16 bytes: 12 of header and 4 of checksum.
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

bool PrefsFile::Decode(const uint8_t* data, size_t size, PrefsMap& out, std::string* error, Checksum checksum) {
  out.clear();
  if (size == 0) return Fail(out, error, "file is empty");
  // Also keeps the subtraction below from wrapping.
  if (size < kHeaderSize + kTrailerSize) return Fail(out, error, "file is shorter than its header");
  const size_t body = size - kTrailerSize;
  Reader trailer(data + body, kTrailerSize);
  uint32_t stored = 0;
  trailer.U32(stored);
  // Checksum first: a damaged file is reported as such rather than as whichever field broke.
  if (checksum == Checksum::Verify && Crc32(data, body) != stored) return Fail(out, error, "checksum mismatch");
  if (std::memcmp(data, kMagic, 4) != 0) return Fail(out, error, "bad magic");

  // Ends before the trailer, so no entry can consume checksum bytes. At least 8 bytes are left
  // here, so the next two reads cannot fail.
  Reader r(data + 4, body - 4);
  uint32_t version = 0, count = 0;
  r.U32(version);
  r.U32(count);
  if (version != kVersion) return Fail(out, error, "unsupported version");
  // For a 100-byte file 84 bytes remain, and 84 / 9 = 9, so a count of 10 is refused before the
  // loop starts.
  if (count > r.remaining() / kMinEntrySize) return Fail(out, error, "entry count exceeds file size");

  for (uint32_t n = 0; n < count; ++n) {
    uint8_t tag;
    std::string key;
    if (!r.U8(tag)) return Fail(out, error, "truncated entry");
    if (tag != kTagInt && tag != kTagFloat && tag != kTagString) return Fail(out, error, "unknown value type");
    if (!r.Bytes(key)) return Fail(out, error, "key length out of bounds");
    PrefValue value;
    if (tag == kTagString) {
      std::string s;
      if (!r.Bytes(s)) return Fail(out, error, "string length out of bounds");
      value = std::move(s);
    } else {
      uint32_t bits;
      if (!r.U32(bits)) return Fail(out, error, "truncated value");
      if (tag == kTagInt) {
        value = static_cast<int32_t>(bits);
      } else {
        float f;
        std::memcpy(&f, &bits, 4);
        value = f;
      }
    }
    // The encoder never writes a key twice; a repeat means the file was not written by us.
    if (!out.emplace(std::move(key), std::move(value)).second) return Fail(out, error, "duplicate key");
  }
  // Catches a count lower than the number of entries present.
  if (r.remaining() != 0) return Fail(out, error, "trailing bytes after entries");
  return true;
}

bool PrefsFile::SameContents(const PrefsMap& a, const PrefsMap& b) {
  if (a.size() != b.size()) return false;
  // Both maps iterate in key order and have equal sizes, so ib needs no end check of its own.
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
    if (auto* f = std::get_if<float>(&ia->second)) {
      if (FloatBits(*f) != FloatBits(std::get<float>(ib->second))) return false;
    } else if (ia->second != ib->second) {
      return false;
    }
  }
  return true;
}

}  // namespace rt
