// Composite format texts and the translated terms behind them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/engine/application.h"
#include "runtime/engine/statics.h"
#include "runtime/ui/composite_format.h"
#include "runtime/ui/localization.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(CompositeFormatTest, PlaceholdersWidthsAndBraces) {
  const std::vector<std::string> args = {"a", "玩家", "ccc"};
  // A positive width pads on the left, a negative one on the right, and a text longer than its
  // width is kept whole. The D2 format has no effect on a text argument.
  const std::pair<const char*, const char*> cases[] = {
      {"{0}-{1}-{2}", "a-玩家-ccc"},
      {"{2}{2}{0}", "cccccca"},
      {"[{0,3}]", "[  a]"},
      {"[{1,-4}]", "[玩家  ]"},  // widths count characters
      {"[{2,2}]", "[ccc]"},
      {"{0:D2}", "a"},
      {"{{0}} {{", "{0} {"},
      {"}}", "}"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& [format, out] : cases) EXPECT_EQ(rt::FormatComposite(format, args), out) << format;
  // Index 3 is just past the three arguments. The huge width must be refused as well, not padded
  // out.
  const char* bad[] = {"{3}", "{-1}", "{", "}", "{a}", "{0,x}", "{0,99999999}", "{ }", "x{0"};
  for (const char* format : bad) EXPECT_THROW(rt::FormatComposite(format, args), rt::FormatError) << format;
}

class LocalizationTest : public ::testing::Test {
 protected:
  // The language and the terms are static, so they are reset on both sides of a test to keep them
  // from reaching the next one.
  void SetUp() override { rt::Statics::ResetAll(); }
  void TearDown() override { rt::Statics::ResetAll(); }
};

TEST_F(LocalizationTest, TermsComeFromThePackageFileInTheCurrentLanguage) {
  testsupport::TempDir dir{"loc"};
  std::filesystem::create_directories(dir.path() / "Localization");
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // anything reads it.
  std::ofstream(dir.path() / "Localization" / "terms.json")
      << R"({"languages": {"English": {"Hi": "Hello"}, "Hebrew": {"Hi": "שלום"}}, "rightToLeft": ["Hebrew"]})";
  rt::Application::SetPackagePath(dir.path().string());
  // Nothing loads the file explicitly: setting the package path before the first query is enough.
  EXPECT_EQ(rt::Localization::CurrentLanguage(), "English");
  EXPECT_EQ(rt::Localization::GetTranslation("Hi").value_or("-"), "Hello");
  EXPECT_FALSE(rt::Localization::GetTranslation("Bye"));
  rt::Localization::SetCurrentLanguage("Hebrew");
  EXPECT_TRUE(rt::Localization::IsRightToLeft("Hebrew"));
  // The expected text is the file's text with its characters in reverse order, as GetTranslation
  // returns it for a right-to-left language.
  EXPECT_EQ(rt::Localization::GetTranslation("Hi").value_or("-"), "םולש");
  rt::Localization::SetCurrentLanguage("German");
  // A language without terms gives no value; there is no fallback to English.
  EXPECT_FALSE(rt::Localization::GetTranslation("Hi"));
}

TEST_F(LocalizationTest, ABadDocumentKeepsTheTermsLoaded) {
  ASSERT_TRUE(rt::Localization::LoadFromText(R"({"languages": {"English": {"Hi": "Hello"}}})"));
  const std::pair<const char*, const char*> bad[] = {
      {"[]", "not a JSON object"},
      {"{", "not a JSON object"},
      {R"({"languages": []})", "\"languages\" is not an object"},
      {R"({"languages": {"English": {"Hi": 1}}})", "a translation is not a text"},
      {R"({"rightToLeft": "Arabic"})", "\"rightToLeft\" is not a list"},
  };
  for (const auto& [text, why] : bad) {
    std::string error;
    EXPECT_FALSE(rt::Localization::LoadFromText(text, &error)) << text;
    EXPECT_EQ(error, why) << text;
  }
  // The fourth document also has an English "Hi", so storing terms before the whole document has
  // been checked would have lost this one.
  EXPECT_EQ(rt::Localization::GetTranslation("Hi").value_or("-"), "Hello");
}

}  // namespace
