// The scripts' text helpers: UTF-16 counts over UTF-8 texts, names, passwords, spaces and formats,
// Base64, binary digits, translations and the ranking split.
#include <gmock/gmock.h>

#include "foundation/config/static_data.h"
#include "runtime/render/font.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/localization.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// Texts written as UTF-8 bytes: "𝄞" is one code point of two UTF-16 units.
constexpr const char* kClef = "\xF0\x9D\x84\x9E";
// The bytes of U+FFFD, which the expected results hold wherever a function had to return half of a
// pair or a byte that is not UTF-8.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Texts go to the script as a global instead of being written into its source, so quotes, control
// bytes and broken UTF-8 reach the bridge functions unchanged.
class TextFacadeTest : public ScriptFacadeTest {
 protected:
  // Passes `text` to the script as the global `s` (any bytes).
  void Set(const std::string& text) { host->state()->SetGlobal("s", text); }
};

TEST_F(TextFacadeTest, CountsAndCutsAreInUtf16UnitsAndNeverBreakUtf8) {
  // The text with the byte FF is written as two literals because b is a hex digit and would
  // otherwise be read as part of the escape.
  struct Case {
    std::string text;
    int length, nameLength;
  } cases[] = {
      {"", 0, 0},
      {"ab", 2, 2},
      {"ab玩", 3, 4},                    // a CJK character counts 2 in a name
      {std::string("a") + kClef, 3, 5},  // a pair is two units of 128 or above
      {"a\xFF"
       "b",
       3, 4},  // a byte that is no UTF-8 reads as one U+FFFD
  };
  for (const Case& c : cases) {
    Set(c.text);
    EXPECT_EQ(Number("LuaCodeBridge.GetStringLength(s)"), c.length) << c.text;
    EXPECT_EQ(Number("LuaCodeBridge.GetStringLengthIgnoreCode(s)"), c.length) << c.text;
    EXPECT_EQ(Number("LuaCodeBridge.GetNameStringLength(s)"), c.nameLength) << c.text;
  }
  Set(std::string("a") + kClef + "b");  // units: a, high, low, b
  // The arguments are a start and a length in units; without a length the cut runs to the end.
  // Cutting through the pair gives U+FFFD for the half that is taken. A range that does not fit
  // gives an empty text, not a shortened one: start 2 with length 10 passes the 4 units.
  struct Cut {
    const char* call;
    std::string result;
  } cuts[] = {
      {"LuaCodeBridge.GetSubString(s, 1, 2)", kClef},
      {"LuaCodeBridge.GetSubString(s, 0, 2)", std::string("a") + kReplacement},
      {"LuaCodeBridge.GetSubString(s, 2)", std::string(kReplacement) + "b"},
      {"LuaCodeBridge.GetSubString(s, 0, 4)", std::string("a") + kClef + "b"},
      {"LuaCodeBridge.GetSubString(s, 4)", ""},
      {"LuaCodeBridge.GetSubString(s, 5)", ""},
      {"LuaCodeBridge.GetSubString(s, -1)", ""},
      {"LuaCodeBridge.GetSubString(s, 2, 10)", ""},
      {"LuaCodeBridge.GetSubString(s, -1, 2)", ""},
      {"LuaCodeBridge.GetSubString(s, 1, -1)", ""},
      {"LuaCodeBridge.GetCharFromString(s, 0)", "a"},
      {"LuaCodeBridge.GetCharFromString(s, 1)", kReplacement},
      {"LuaCodeBridge.GetCharFromString(s, 3)", "b"},
  };
  for (const Cut& c : cuts) EXPECT_EQ(Text(c.call), c.result) << c.call;
  EXPECT_EQ(Text("LuaCodeBridge.GetSubString('abcde', 2, 10)"), "");
  // Reading one character is stricter than cutting: a bad index raises an error. The message
  // counts 4 units, though the text has only 3 code points.
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GetCharFromString(s, 4)"),
            "GetCharFromString: index 4 is outside the text of 4 units");
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GetCharFromString(s, -1)"),
            "GetCharFromString: index -1 is outside the text of 4 units");
}

TEST_F(TextFacadeTest, NamesPasswordsAgesAndForbiddenCharacters) {
  // ProcessPlayerName reduces each run of spaces to one. FromatUserName replaces pairs in a single
  // pass, so three spaces become two and four also become two. Both drop the spaces at the ends.
  struct Name {
    const char* in;
    const char* processed;  // ProcessPlayerName
    const char* formatted;  // FromatUserName
  } names[] = {
      {"   a   b ", "a b", "a  b"},
      {"a   b", "a b", "a  b"},  // one pass: three spaces leave two
      {"a    b", "a b", "a  b"},
      {"", "", ""},
      {"   ", "", ""},
      {"玩 家", "玩 家", "玩 家"},
  };
  for (const Name& n : names) {
    Set(n.in);
    EXPECT_EQ(Text("LuaCodeBridge.ProcessPlayerName(s)"), n.processed) << '"' << n.in << '"';
    EXPECT_EQ(Text("LuaCodeBridge.FromatUserName(s)"), n.formatted) << '"' << n.in << '"';
  }
  // The codes as the rows show them: 0 is accepted, 1 is too short, 2 has a character other than
  // an ASCII letter or digit, and 3 has only letters or only digits. Eight characters are enough,
  // six are not, and the empty text gives 1.
  const std::pair<const char*, int> passwords[] = {{"abc12345", 0}, {"abcdefgh", 3}, {"12345678", 3},
                                                   {"abc_1234", 2}, {"abc123", 1},   {"", 1},
                                                   {"ABCdef12", 0}, {"abcd123é", 2}, {"密码密码密码12", 2}};
  for (const auto& [pwd, code] : passwords) {
    Set(pwd);
    EXPECT_EQ(Number("LuaCodeBridge.CheckPassword(s)"), code) << pwd;
  }
  // Only the ASCII digits count, so the full-width digit and the minus sign are refused. An empty
  // age is accepted, so a caller that needs one must test for that itself.
  const std::pair<const char*, bool> ages[] = {{"", true}, {"18", true}, {"1a", false}, {"-1", false}, {"１", false}};
  for (const auto& [age, ok] : ages) {
    Set(age);
    EXPECT_EQ(Global("LuaCodeBridge.CheckAge(s)").as<bool>(), ok) << age;
  }
  // Here true means the text is bad, the reverse of CheckAge. The underscore is allowed in these
  // texts, although CheckPassword refuses it.
  const std::pair<const char*, bool> invalid[] = {{"", false},   {"name", false},  {"玩家", false}, {"a b", true},
                                                  {"a-b", true}, {"《名》", true}, {"（x）", true}, {"a·b", true},
                                                  {"￥", true},  {"a_b", false}};
  for (const auto& [text, bad] : invalid) {
    Set(text);
    EXPECT_EQ(Global("LuaCodeBridge.CheckInvalidChar(s)").as<bool>(), bad) << text;
  }
}

TEST_F(TextFacadeTest, SpacesAndFormatsAreBoundedAndPlaceholdersChecked) {
  EXPECT_EQ(Text("LuaCodeBridge.GetSpace(2)"), "\u3000\u3000");
  EXPECT_EQ(Text("LuaCodeBridge.GetSpace(0)"), "");
  EXPECT_EQ(Text("LuaCodeBridge.GetSpace(-3)"), "");
  // The number is how many arguments the format gets, each of them one space. With 2, {0} and {1}
  // are valid and each becomes a single full-width space, not two.
  EXPECT_EQ(Text("LuaCodeBridge.StringInsertSpace('a{0}b{1}c', 2)"), "a\u3000b\u3000c");
  // Placeholders may stand in any order, and doubled braces give a literal brace, so "{{0}}" comes
  // out as "{0}" and takes no argument.
  EXPECT_EQ(Text("LuaCodeBridge.StringInsertNoBreakingSpace('{1}{0}|{{0}}', 2)"), "\u00A0\u00A0|{0}");
  // An empty format is answered before the limit is tested; the same kind of count with a real
  // format raises an error below.
  EXPECT_EQ(Text("LuaCodeBridge.StringInsertSpace('', 9999999)"), "");
  EXPECT_EQ(Text("LuaCodeBridge.StringInsertSpace('plain', 0)"), "plain");
  const std::pair<const char*, const char*> errors[] = {
      {"LuaCodeBridge.GetSpace(100000000)", "GetSpace: 100000000 is above the limit of 4096"},
      {"LuaCodeBridge.StringInsertSpace('{0}', 100000000)", "StringInsertSpace: 100000000 is above the limit of 4096"},
      {"LuaCodeBridge.StringInsertSpace('{2}', 2)", "StringInsertSpace: format placeholder {2} beyond its 2 arguments"},
      {"LuaCodeBridge.StringInsertNoBreakingSpace('{0}', 0)",
       "StringInsertNoBreakingSpace: format placeholder {0} beyond its 0 arguments"},
      {"LuaCodeBridge.StringInsertSpace('{x}', 1)", "StringInsertSpace: format text has a bad placeholder"},
  };
  // Placeholders count from 0, so {2} is already beyond 2 arguments, and with 0 arguments even {0}
  // is.
  for (const auto& [call, error] : errors) EXPECT_EQ(ErrorOf(call), error) << call;
}

TEST_F(TextFacadeTest, Base64BinaryDigitsAndTheQuietHelpers) {
  Set("玩家 ok");
  // The text is 9 bytes long: three for each of the two characters and three for " ok". That gives
  // 12 Base64 digits and no padding.
  EXPECT_EQ(Text("LuaCodeBridge.EncodeStringToBase64(s)"), "546p5a62IG9r");
  EXPECT_EQ(Text("LuaCodeBridge.DecodeBase64ToString('546p5a62IG9r')"), "玩家 ok");
  // Decoded bytes that are not UTF-8 are replaced, so this result cannot be encoded back into the
  // original Base64 text.
  EXPECT_EQ(Text("LuaCodeBridge.DecodeBase64ToString('/w==')"), kReplacement);  // one byte 0xFF
  EXPECT_EQ(ErrorOf("LuaCodeBridge.DecodeBase64ToString('not base64!')"),
            "DecodeBase64ToString: the text is not Base64");
  // Negative numbers show all 32 bits of their two's complement, others have no leading zeros, and
  // zero is a single digit.
  const std::pair<int, const char*> binary[] = {{5, "101"},
                                                {0, "0"},
                                                {1, "1"},
                                                {-1, "11111111111111111111111111111111"},
                                                {INT32_MIN, "10000000000000000000000000000000"}};
  for (const auto& [v, digits] : binary)
    EXPECT_EQ(Text("LuaCodeBridge.Int2BinaryString(" + std::to_string(v) + ")"), digits) << v;
  // The bit number is taken modulo 32: 34 means bit 2, which is set in 5 (binary 101), while bit 1
  // is not. For -1, bit 31 is the sign bit.
  const std::tuple<int, int, bool> flags[] = {
      {5, 34, true}, {5, 1, false}, {5, 0, true}, {-1, 31, true}, {4, -30, true}};  // -30 is bit 2 modulo 32
  for (const auto& [v, power, set] : flags)
    EXPECT_EQ(
        Global("LuaCodeBridge.ValidBinaryFlag(" + std::to_string(v) + ", " + std::to_string(power) + ")").as<bool>(),
        set)
        << v << " bit " << power;
  // The callback gets true before the next check, with no frame run in between. The second call
  // shows that a nil callback is accepted, and the single entry that it adds nothing.
  Run("LuaCodeBridge.SensitiveWordsCheck('anything', function(ok) heard[#heard + 1] = tostring(ok) end)");
  Run("LuaCodeBridge.SensitiveWordsCheck('anything', nil)");
  EXPECT_EQ(Text("table.concat(heard, ',')"), "true");
}

TEST_F(TextFacadeTest, CharactersTheFontLacksBecomeWhiteSquares) {
  auto* font = rt::Object::New<rt::Font>("Narrow", 16);
  // Only these three characters are in the font. The plain and the full-width space are missing
  // from it too, yet the result keeps them; the other missing characters, the control byte
  // included, become squares.
  for (char32_t c : {U'a', U'b', U'玩'}) font->SetAdvance(c, 8);
  auto* text = rt::GameObject::Create("Label")->AddComponent<rt::Text>();
  text->SetFont(font);
  lua_State* L = host->state()->L();
  rt::lua::detail::PushObject(L, text, typeid(rt::Text));
  lua_setglobal(L, "label");
  Set(std::string("ab玩家 \u3000\x01") + kClef);
  EXPECT_EQ(Text("LuaCodeBridge.CheckUnsupportCharacter(label, s)"),
            "ab玩\u25A1 \u3000\u25A1\u25A1\u25A1");  // the pair's halves are two squares
  // Without a label there is no font to ask, so the text comes back unchanged.
  EXPECT_EQ(Text("LuaCodeBridge.CheckUnsupportCharacter(nil, 'x')"), "x");
}

TEST_F(TextFacadeTest, TranslationsInTheCurrentLanguageWithArguments) {
  // Fatal on failure, because all the checks below depend on these translations.
  ASSERT_TRUE(rt::Localization::LoadFromText(R"({
    "languages": {"English": {"Team_Red": "Red team", "Team_N": "Team {0} of {1}"},
                  "Arabic": {"Team_Red": "abc"}},
    "rightToLeft": ["Arabic"]})"));
  EXPECT_EQ(Text("LuaCodeBridge.GetI2LocTeam('Team_Red', {})"), "Red team");
  // The first entry of the Lua list fills {0} and the second {1}. Numbers and texts may be mixed.
  EXPECT_EQ(Text("LuaCodeBridge.GetI2LocTeam('Team_N', {3, 'four'})"), "Team 3 of four");
  // An unknown key gives an empty text and no error, unlike a format with too few arguments.
  EXPECT_EQ(Text("LuaCodeBridge.GetI2LocTeam('Team_Gone', {})"), "");
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GetI2LocTeam('Team_N', {3})"),
            "GetI2LocTeam: format placeholder {1} beyond its 1 arguments");
  // The new language applies from the next call. Arabic is listed as right to left, so its text
  // comes back with the characters in reverse order.
  rt::Localization::SetCurrentLanguage("Arabic");
  EXPECT_EQ(Text("LuaCodeBridge.GetI2LocTeam('Team_Red', {})"), "cba");
}

TEST_F(TextFacadeTest, TheRankingSplitReportsPairsFromTheBackThenTheOwnRow) {
  Run(R"(
    function Row(uuid, value, rank, own) heard[#heard + 1] = uuid .. ":" .. value .. ":" .. rank .. ":" .. tostring(own) end
  )");
  // Runs one split and returns the reported rows in order. `heard` is emptied first, so rows of an
  // earlier split cannot mix in.
  auto split = [&](const std::string& text) {
    Run("heard = {}");
    Set(text);
    Run("LuaCodeBridge.UIPanelSpringFestival2018ListXXXSplit(s, Row)");
    std::vector<std::string> rows;
    for (int i = 1; i <= int(Number("#heard")); ++i) rows.push_back(Text("heard[" + std::to_string(i) + "]"));
    return rows;
  };
  // The text starts with the player's own rank and value, followed by pairs of uuid and value. The
  // last pair ranks first, so u1 with 30 gets rank 1 and u3 gets 3. The own row comes at the end
  // with its rank 7 and value 90, under the uuid set here.
  StaticData::uuid = std::make_shared<std::string>("me");
  EXPECT_THAT(split("7,90,u3,10,u2,20,u1,30,"),
              ElementsAre("u1:30:1:false", "u2:20:2:false", "u3:10:3:false", "me:90:7:true"));
  // When the own uuid is among the pairs, its row is marked true there with the rank of its place,
  // and no separate own row follows, so the leading 7 and 90 are not reported.
  EXPECT_THAT(split("7,90,u2,20,me,30,"), ElementsAre("me:30:1:true", "u2:20:2:false"));
  EXPECT_THAT(split("x,90,u1,5"), ElementsAre("me:90:0:true"));  // 4 fields: no pairs, rank not a number
  // A rank without a value reports nothing at all; the next text has both and no pairs, which is
  // enough for the own row.
  EXPECT_THAT(split("7"), ElementsAre());
  EXPECT_THAT(split("3,9,"), ElementsAre("me:9:3:true"));
}

}  // namespace
}  // namespace uitest
