// Banned words in player names: longest-match masking per start, traditional and simplified
// Chinese folded together, and the list read from the configuration bundle.
#include "account/bridge/char_conver.h"
#include "account/bridge/word_filter.h"
#include "foundation/config/config_loader.h"
#include "runtime/engine/log.h"
#include <utf8.h>
#include "tests/runtime/engine/engine_fixture.h"

namespace {

class WordFilterTest : public enginetest::EngineTest {};

TEST_F(WordFilterTest, BannedWordsAreMaskedFromEachStartToTheLongestMatch) {
  struct Row {
    std::vector<std::string> words;
    std::string text, masked;
  };
  const std::vector<Row> rows = {
      {{"ab"}, "xaby", "x**y"},
      {{"ab"}, "abab", "****"},
      {{"ab", "abcd"}, "abcd", "****"},
      {{"ab", "abcd"}, "abcx", "**cx"},
      {{"ab", "bc"}, "abc", "**c"},
      {{"ab"}, "AB", "AB"},    // letter case is not folded
      {{"ab\r"}, "ab", "ab"},  // a carriage return is part of the word
      {{"abc"}, "ab", "ab"},   // shorter than every word
      {{"ab"}, "", ""},
      {{"國語"}, "说国语", "说**"},  // traditional word, simplified text
      {{"国语"}, "說國語", "說**"},  // and the other way round
      {{"寧"}, "甯宁", "*宁"},       // a doubled character folds to its later partner
      {{"墊"}, "埝垫", "*垫"},
      {{"皚"}, "白皑皑", "白**"},
      {{"😀"}, "a😀b", "a**b"},  // one mask per UTF-16 unit
  };
  for (const Row& r : rows) {
    rt::Statics::ResetAll();
    for (const std::string& w : r.words) {
      std::u16string key;
      utf8::utf8to16(w.begin(), w.end(), std::back_inserter(key));
      WordFilter::tf().AddKey(key);
    }
    EXPECT_EQ(WordFilter::GetFilterWord(r.text), r.masked) << r.text;
  }
  EXPECT_EQ(Tovel::Extensions::CharConver::GetSimp(u'寧'), u'甯');
  EXPECT_EQ(Tovel::Extensions::CharConver::GetSimp(u'宁'), u'宁') << "folding is applied once";
  EXPECT_EQ(Tovel::Extensions::CharConver::GetSimp(u'x'), u'x');
}

TEST_F(WordFilterTest, TheListComesFromTheConfigurationBundleAndLoadingAgainAddsNothingNew) {
  EXPECT_EQ(WordFilter::GetFilterWord("the admin"), "the admin") << "no list, no masking";
  rt::GameObject::Create("Config")->AddComponent<ConfigLoader>();
  WordFilter::InitLoadWord("config", "Config/BannedWords.txt");
  EXPECT_EQ(WordFilter::GetFilterWord("the admin"), "the *****");
  EXPECT_EQ(WordFilter::GetFilterWord("gm系统"), "****") << "traditional in the list, simplified in the name";
  WordFilter::InitLoadWord("config", "Config/BannedWords.txt");
  EXPECT_EQ(WordFilter::GetFilterWord("gmx"), "**x");

  int errors = 0;
  int token = rt::LogEvents::AddGameThread(
      [&](const std::string&, const std::string&, rt::LogType t) { errors += t == rt::LogType::Error; });
  WordFilter::InitLoadWord("config", "Config/Missing.txt");
  rt::LogEvents::Remove(token);
  EXPECT_GE(errors, 1) << "the loader says what is missing";
  EXPECT_EQ(WordFilter::GetFilterWord("Missing"), "Missing");
  EXPECT_EQ(WordFilter::GetFilterWord(std::string("ad\xff"
                                                  "min")),
            std::string("ad\xff"
                        "min"))
      << "bad bytes pass";
}

}  // namespace
