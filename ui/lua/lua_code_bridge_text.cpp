// The scripts' text helpers. Script texts are UTF-8; the counts and indices here are UTF-16 units,
// as the host's texts count them. Bytes that are not UTF-8 read as U+FFFD, and a cut through a
// surrogate pair leaves U+FFFD for the half, so the results are always UTF-8.
#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "account/bridge/word_filter.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/font.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/composite_format.h"
#include "runtime/ui/localization.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Above 0x7F, so the name length below counts an unreadable byte as 2.
constexpr char32_t kReplacement = 0xFFFD;

// The code point at s[i], advancing i; a byte that starts no valid sequence reads as U+FFFD
// and is skipped alone.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // Reads through unsigned char, since a plain char may be signed and a byte such as 0xE4 would
  // then compare as negative. The caller must keep i below s.size().
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  char32_t cp = 0, min = 0;
  // The lead byte gives the number of continuation bytes, the first payload bits and the smallest
  // code point that needs this length. E4 BD A0, for example, starts with 4 and grows through
  // 0x13D to 0x4F60.
  if ((c & 0xE0) == 0xC0)
    extra = 1, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0)
    extra = 2, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0)
    extra = 3, cp = c & 0x07, min = 0x10000;
  else {
    ++i;
    return kReplacement;
  }
  // The sequence would run past the end of the text. Only its lead byte is skipped, so the bytes
  // left over are read again, one by one.
  if (i + size_t(extra) >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((b(i + size_t(k)) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b(i + size_t(k)) & 0x3F);
  }
  // Refuses overlong forms, values above Unicode's range and encoded surrogates. C0 80 decodes to
  // 0, below its minimum of 0x80, and so reads as two U+FFFD, one for each byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += size_t(extra) + 1;
  return cp;
}

// The result never has more units than s has bytes, since only a four-byte sequence gives two
// units; the reserve is therefore enough.
std::u16string ToUnits(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    if (cp >= 0x10000) {
      // Above 0xFFFF the code point splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
      // whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

// Does not test for surrogates, so callers must pass none; FromUnits replaces unpaired halves
// before it gets here. As an example, 0x3000 becomes the three bytes E3 80 80.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-8 of a run of units; a surrogate half without its partner becomes U+FFFD.
std::string FromUnits(std::u16string_view u) {
  std::string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size(); ++i) {
    const char16_t c = u[i];
    if (IsHigh(c) && i + 1 < u.size() && IsLow(u[i + 1])) {
      // Reverses the split made in ToUnits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which
      // is 0x1F600. The extra step of i then passes over the low half, which would otherwise be
      // read again as unpaired.
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Counts that size a result come from downloaded scripts.
void CheckCount(const char* function, int n) {
  // Only the upper bound is tested. A negative count passes, and the callers treat it as zero.
  if (n > LuaCodeBridge::kMaxSpaces)
    throw std::length_error(std::string(function) + ": " + std::to_string(n) + " is above the limit of " +
                            std::to_string(LuaCodeBridge::kMaxSpaces));
}

std::string Repeat(char32_t cp, int n) {
  std::string one, out;
  AppendUtf8(one, cp);
  for (int i = 0; i < n; ++i) out += one;
  return out;
}

// The source is a composite format, and its arguments are spaceNum copies of the same space. An
// empty source returns before the count is checked, so even a count above the limit raises nothing
// then.
std::string InsertSpaces(const char* function, std::string_view source, int spaceNum, char32_t space) {
  if (source.empty()) return {};
  CheckCount(function, spaceNum);
  std::string one;
  AppendUtf8(one, space);
  // The floor at 0 matters: a negative count turned into size_t would ask for an enormous vector.
  const std::vector<std::string> args(size_t(std::max(spaceNum, 0)), one);
  try {
    return rt::FormatComposite(source, args);
  } catch (const rt::FormatError& e) {
    // The error is raised again with the script function's name in front, because two functions
    // share this helper.
    throw std::runtime_error(std::string(function) + ": " + e.what());
  }
}

// Compared with single UTF-16 units, so an entry has to fit in one. When adding a value, raise the
// size as well; a size larger than the list would fill up with zeros and make U+0000 count as
// invalid.
constexpr std::array<char16_t, 49> kInvalidChars = {
    0xFF08, 0xFF09, 0x3010, 0x3011, 0x2018, 0x201C, 0xFF1B, 0xFF1A, 0x0020, 0x005B, 0x005D, 0x002E, 0x0027,
    0x0022, 0x007E, 0x0060, 0x0021, 0x0040, 0x0023, 0x0024, 0x0025, 0x005E, 0x0026, 0x002A, 0x0028, 0x0029,
    0x002B, 0x003D, 0x003E, 0x003C, 0x007C, 0x007B, 0x007D, 0x002F, 0x005C, 0x003A, 0x003B, 0x002C, 0x003F,
    0xFF0C, 0x3002, 0x3001, 0xFF1F, 0xFF01, 0xFFE5, 0x002D, 0x00B7, 0x300A, 0x300B};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Trims U+0020 alone, not tabs or wide spaces. The result is a view into s and lives no longer
// than the text behind it.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Empty fields are kept, so positions stay fixed: "a,,b" gives three fields, a trailing comma adds
// an empty last one, and an empty text gives one empty field. The fields are views into s.
std::vector<std::string_view> SplitComma(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t at; (at = s.find(',', start)) != std::string_view::npos; start = at + 1)
    out.push_back(s.substr(start, at - start));
  out.push_back(s.substr(start));
  return out;
}

}  // namespace

std::string LuaCodeBridge::EncodeStringToBase64(std::string_view str) {
  return rt::Base64Encode(std::vector<uint8_t>(str.begin(), str.end()));
}

std::string LuaCodeBridge::DecodeBase64ToString(std::string_view str) {
  std::vector<uint8_t> bytes;
  if (!rt::Base64Decode(str, bytes)) throw std::invalid_argument("DecodeBase64ToString: the text is not Base64");
  const std::string raw(bytes.begin(), bytes.end());
  // The round trip through units replaces decoded bytes that aren't UTF-8 with U+FFFD. Binary data
  // therefore does not come back unchanged; this is for text.
  return FromUnits(ToUnits(raw));
}

int LuaCodeBridge::EncodeCRC32(const std::vector<uint8_t>&) { return 0; }
int LuaCodeBridge::EncodeCRC32Text(std::string_view) { return 0; }

// Raises for an index outside the text, whereas the GetSubString functions return an empty text.
// An index that lands on half of a surrogate pair gives U+FFFD.
std::string LuaCodeBridge::GetCharFromString(std::string_view str, int i) {
  const std::u16string units = ToUnits(str);
  if (i < 0 || size_t(i) >= units.size())
    throw std::out_of_range("GetCharFromString: index " + std::to_string(i) + " is outside the text of " +
                            std::to_string(units.size()) + " units");
  return FromUnits(std::u16string_view(units).substr(size_t(i), 1));
}

// Counts units without building them, and must agree with ToUnits: a code point from 0x10000 up is
// 2, any other is 1.
int LuaCodeBridge::GetStringLength(std::string_view str) {
  int n = 0;
  for (size_t i = 0; i < str.size();) n += NextCodePoint(str, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::string LuaCodeBridge::GetSubString(std::string_view str, int start, int length) {
  const std::u16string units = ToUnits(str);
  // The sum is made in 64 bits so that two large ints can't overflow. A range that passes the end
  // is not shortened: start 1 and length 5 on "abc" gives an empty text, not "bc".
  if (start < 0 || length < 0 || int64_t(start) + length > int64_t(units.size())) return {};
  return FromUnits(std::u16string_view(units).substr(size_t(start), size_t(length)));
}

std::string LuaCodeBridge::GetSubStringToEnd(std::string_view str, int start) {
  const std::u16string units = ToUnits(str);
  // A start equal to the length is allowed and gives an empty text.
  if (start < 0 || size_t(start) > units.size()) return {};
  return FromUnits(std::u16string_view(units).substr(size_t(start)));
}

// Measures a name by width: code points below 128 count 1 and others at least 2, so "ab" followed
// by U+4F60 measures 4.
int LuaCodeBridge::GetNameStringLength(std::string_view str) {
  int n = 0;
  for (size_t i = 0; i < str.size();) {
    const char32_t cp = NextCodePoint(str, i);
    n += cp >= 0x10000 ? 4 : cp >= 128 ? 2 : 1;  // a pair is two units of 128 or above
  }
  return n;
}

int LuaCodeBridge::GetStringLengthIgnoreCode(std::string_view str) { return GetStringLength(str); }

std::string LuaCodeBridge::FromatUserName(std::string_view str) {
  if (str.empty()) return {};
  std::string once;
  // Halves runs of spaces in one pass instead of collapsing them: after a space that follows, the
  // loop skips one byte, so four spaces become two and three also become two. Going byte by byte
  // is sound since 0x20 never occurs inside a longer UTF-8 sequence.
  for (size_t i = 0; i < str.size(); ++i) {
    once += str[i];
    if (str[i] == ' ' && i + 1 < str.size() && str[i + 1] == ' ') ++i;
  }
  return std::string(TrimSpaces(once));
}

// Unlike FromatUserName, this reduces a whole run of spaces to one, since a space is dropped
// whenever the last character kept is a space.
std::string LuaCodeBridge::ProcessPlayerName(std::string_view name) {
  std::string out;
  for (char c : TrimSpaces(name))
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// Tests only that the characters are ASCII digits. There is no limit on the number's size, and an
// empty text passes.
bool LuaCodeBridge::CheckAge(std::string_view str) {
  return std::all_of(str.begin(), str.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True means that a listed character was found, so the name is to be refused.
bool LuaCodeBridge::CheckInvalidChar(std::string_view str) {
  for (char16_t c : ToUnits(str))
    if (std::find(kInvalidChars.begin(), kInvalidChars.end(), c) != kInvalidChars.end()) return true;
  return false;
}

// Answers 0 for an accepted password, 1 for fewer than 8 units, 2 for a character other than an
// ASCII letter or digit, and 3 when letters or digits are missing. Length is tested first: "ab!"
// gives 1, "abcdefgh" gives 3 and "abcd1234" gives 0.
int LuaCodeBridge::CheckPassword(std::string_view pwd) {
  const std::u16string units = ToUnits(pwd);
  if (units.size() < 8) return 1;
  bool digit = false, letter = false;
  for (char16_t c : units) {
    if (IsDigit(c))
      digit = true;
    else if (IsLetter(c))
      letter = true;
    else
      return 2;
  }
  return digit && letter ? 0 : 3;
}

std::string LuaCodeBridge::CheckUnsupportCharacter(rt::Text* textText, std::string_view txt) {
  if (!textText) return std::string(txt);
  rt::Font* font = textText->font();
  if (!font) return std::string(txt);
  // Has to come before the metrics are read below: a dynamic font has metrics only for characters
  // it was asked to prepare.
  font->RequestCharactersInTexture(txt);
  std::u16string units = ToUnits(txt);
  // Works on single units, so both halves of a surrogate pair fall outside the ranges and a code
  // point above 0xFFFF turns into two U+25A1 squares.
  for (char16_t& c : units) {
    const bool drawable =
        c == 0x0 || c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    if (!drawable) {
      c = 0x25A1;
      continue;
    }
    rt::CharacterInfo info;
    // The font's metrics stand for its glyph box: without them it has no real glyph.
    if (!font->GetCharacterInfo(c, info) && c != 0x20 && c != 0x3000) c = 0x25A1;
  }
  return FromUnits(units);
}

// The count is in characters, not bytes: GetSpace(2) gives two U+3000, which take six bytes. Zero
// or less gives an empty text.
std::string LuaCodeBridge::GetSpace(int num) {
  CheckCount("GetSpace", num);
  return Repeat(0x3000, num);
}

std::string LuaCodeBridge::StringInsertSpace(std::string_view source, int spaceNum) {
  return InsertSpaces("StringInsertSpace", source, spaceNum, 0x3000);
}

std::string LuaCodeBridge::StringInsertNoBreakingSpace(std::string_view source, int spaceNum) {
  return InsertSpaces("StringInsertNoBreakingSpace", source, spaceNum, 0x00A0);
}

std::string LuaCodeBridge::Int2BinaryString(int val) {
  // Unsigned, so that the shift brings in zeros and the loop ends for negative values too: -1
  // gives 32 ones. For 6 the loop collects 0, 1, 1 and the reversal makes "110". Zero is answered
  // apart because the loop would add no digit.
  uint32_t v = uint32_t(val);
  if (v == 0) return "0";
  std::string out;
  for (; v; v >>= 1) out += char('0' + (v & 1));
  std::reverse(out.begin(), out.end());
  return out;
}

// The bit number wraps at 32, which keeps the shift defined: 33 tests bit 1. With val 5, bit 2 is
// set and bit 1 is not.
bool LuaCodeBridge::ValidBinaryFlag(int val, int power) { return ((uint32_t(val) >> (power & 31)) & 1u) != 0; }

std::string LuaCodeBridge::GetI2LocTeam(std::string_view teamName, const std::vector<rt::Variant>& args) {
  std::string text = rt::Localization::GetTranslation(teamName).value_or(std::string());
  // Without arguments the translation is returned as it stands, so its placeholders stay visible
  // and a malformed format raises nothing.
  if (args.empty()) return text;
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const rt::Variant& a : args) texts.push_back(a.ToString());
  try {
    return rt::FormatComposite(text, texts);
  } catch (const rt::FormatError& e) {
    throw std::runtime_error(std::string("GetI2LocTeam: ") + e.what());
  }
}

void LuaCodeBridge::InitSensitiveWord(const std::string& path, const std::string& name) {
  WordFilter::InitLoadWord(path, name);
}

void LuaCodeBridge::SensitiveWordsCheck(std::string_view, std::function<void(bool)> cb) {
  if (cb) cb(true);
}

// The first two fields are the player's own rank and value; after them come pairs of id and value,
// and the last field is not read as an id. Pairs are reported from the end, so the last one gets
// rank 1. With "5,90,a,30,b,40," the callback gets b, 40, 1 and then a, 30, 2.
void LuaCodeBridge::UIPanelSpringFestival2018ListXXXSplit(std::string_view json,
                                                          std::function<void(std::string, std::string, int, bool)> cb) {
  const std::vector<std::string_view> field = SplitComma(json);
  const int n = int(field.size());
  if (n < 2 || !cb) return;
  // Null until the session has an account: no field equals it then.
  const std::string own = StaticData::uuid ? *StaticData::uuid : std::string();
  // Kept apart from the text because own is empty without an account, and an empty field would
  // otherwise match it.
  const bool hasOwn = StaticData::uuid != nullptr;
  bool sawOwn = false;
  if (n >= 5) {
    int rank = 1;
    for (int i = n - 3;; i -= 2, ++rank) {
      const bool isOwn = hasOwn && field[size_t(i)] == own;
      sawOwn = sawOwn || isOwn;
      cb(std::string(field[size_t(i)]), std::string(field[size_t(i) + 1]), rank, isOwn);
      // Tested after the callback, so i never falls below 2 and the two leading fields are not
      // taken for a pair.
      if (i < 4) break;
    }
  }
  // The player was already reported inside the list; without this return there would be a second
  // row.
  if (sawOwn) return;
  int r = 0;
  const std::string_view first = field[0];
  // The whole field must be a number that fits an int. Something like "5x" leaves characters over
  // and gives rank 0.
  if (auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), r);
      ec != std::errc() || end != first.data() + first.size())
    r = 0;
  cb(own, std::string(field[1]), r, true);
}

// GetSubString and EncodeCRC32 are each registered twice under one script name. Their C++ methods
// have distinct names, so the member pointers need no cast to choose an overload.
void LuaCodeBridge::DescribeText(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("EncodeStringToBase64", &B::EncodeStringToBase64);
  t.Method("DecodeBase64ToString", &B::DecodeBase64ToString);
  t.Method("EncodeCRC32", &B::EncodeCRC32);
  t.Method("EncodeCRC32", &B::EncodeCRC32Text);
  t.Method("GetCharFromString", &B::GetCharFromString);
  t.Method("GetStringLength", &B::GetStringLength);
  t.Method("GetSubString", &B::GetSubString);
  t.Method("GetSubString", &B::GetSubStringToEnd);
  t.Method("GetNameStringLength", &B::GetNameStringLength);
  t.Method("GetStringLengthIgnoreCode", &B::GetStringLengthIgnoreCode);
  t.Method("FromatUserName", &B::FromatUserName);
  t.Method("ProcessPlayerName", &B::ProcessPlayerName);
  t.Method("CheckAge", &B::CheckAge);
  t.Method("CheckInvalidChar", &B::CheckInvalidChar);
  t.Method("CheckPassword", &B::CheckPassword);
  t.Method("CheckUnsupportCharacter", &B::CheckUnsupportCharacter);
  t.Method("GetSpace", &B::GetSpace);
  t.Method("StringInsertSpace", &B::StringInsertSpace);
  t.Method("StringInsertNoBreakingSpace", &B::StringInsertNoBreakingSpace);
  t.Method("Int2BinaryString", &B::Int2BinaryString);
  t.Method("ValidBinaryFlag", &B::ValidBinaryFlag);
  t.Method("GetI2LocTeam", &B::GetI2LocTeam);
  t.Method("InitSensitiveWord", &B::InitSensitiveWord);
  t.Method("SensitiveWordsCheck", &B::SensitiveWordsCheck);
  t.Method("UIPanelSpringFestival2018ListXXXSplit", &B::UIPanelSpringFestival2018ListXXXSplit);
}
