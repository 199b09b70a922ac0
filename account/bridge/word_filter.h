#pragma once
// Masking of banned words in the player names shown over characters: every UTF-16 code unit of a
// banned word found in a name becomes the mask. Words and names are folded from traditional to
// simplified Chinese first.
#include <map>
#include <memory>
#include <string>

namespace Tovel::Util {

class TrieNode {
 public:
  // The child for `c`, made when missing.
  TrieNode* Add(char16_t c);
  bool TryGetValue(char16_t c, TrieNode*& node) const;

  bool m_end = false;
  std::map<char16_t, std::unique_ptr<TrieNode>> m_values;
};

class IWordFilter {
 public:
  virtual ~IWordFilter() = default;
  virtual void AddKey(const std::u16string& key) = 0;
  virtual std::u16string Replace(const std::u16string& text, char16_t mask) = 0;
};

class TrieFilter : public TrieNode, public IWordFilter {
 public:
  // Adds one banned word; an empty one is ignored.
  void AddKey(const std::u16string& key) override;
  // At each start the walk follows the trie as far as it can and masks up to the end of the longest
  // word found on the way; the next start is right after the last masked unit.
  std::u16string Replace(const std::u16string& text, char16_t mask) override;
};

}  // namespace Tovel::Util

class WordFilter {
 public:
  // Adds the words of the text asset `name` of bundle `path` (one a line, nothing trimmed).
  static void InitLoadWord(const std::string& path, const std::string& name);
  // The text with every banned word masked by "*".
  static std::string GetFilterWord(const std::string& originword);

  static Tovel::Util::TrieFilter& tf();
};
