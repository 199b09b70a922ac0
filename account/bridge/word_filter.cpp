/*
 * Masks banned words with a trie keyed by UTF-16 code units. InitLoadWord feeds it one word per
 * line, and GetFilterWord converts a name to UTF-16, masks it and converts it back. Both sides are
 * folded by CharConver::GetSimp, so either script matches. Words accumulate in one process-wide
 * filter; names filtered before loading pass unmasked.
 */
#include "account/bridge/word_filter.h"

#include <utf8.h>

#include "account/bridge/char_conver.h"
#include "foundation/config/config_loader.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace Tovel::Util {

using Tovel::Extensions::CharConver;

TrieNode* TrieNode::Add(char16_t c) {
  std::unique_ptr<TrieNode>& child = m_values[c];
  if (!child) child = std::make_unique<TrieNode>();
  return child.get();
}

bool TrieNode::TryGetValue(char16_t c, TrieNode*& node) const {
  // Uses find, not the index operator, so that looking up a name never adds nodes to the trie.
  auto it = m_values.find(c);
  node = it == m_values.end() ? nullptr : it->second.get();
  return node != nullptr;
}

void TrieFilter::AddKey(const std::u16string& key) {
  if (key.empty()) return;
  TrieNode* node = this;
  for (char16_t c : key) node = node->Add(CharConver::GetSimp(c));
  node->m_end = true;
}

std::u16string TrieFilter::Replace(const std::u16string& text, char16_t mask) {
  std::u16string out;
  bool matched = false;
  size_t i = 0;
  while (i < text.size()) {
    const TrieNode* node = this;
    size_t last = i;
    for (size_t j = i; j < text.size(); ++j) {
      TrieNode* next = nullptr;
      if (!node->TryGetValue(CharConver::GetSimp(text[j]), next)) break;
      node = next;
      if (node->m_end) {
        // The text is copied at the first match only. Folding is unit by unit, so indexes agree
        // and unmasked characters keep their original form.
        if (!matched) out = text, matched = true;
        for (size_t k = last; k <= j; ++k) out[k] = mask;
        last = j;
      }
    }
    // With words "ab" and "abcd", "abcde" is masked to 1, then to 3, and the search resumes at 4.
    // Without a match, last is still i and the start moves by one.
    i = last + 1;
  }
  return matched ? out : text;
}

}  // namespace Tovel::Util

namespace {

// The words stay for the process, as the filter's own static does; tests start from none.
std::unique_ptr<Tovel::Util::TrieFilter>& Filter() {
  static std::unique_ptr<Tovel::Util::TrieFilter> tf = std::make_unique<Tovel::Util::TrieFilter>();
  return tf;
}

// Outside text may hold bytes that are not UTF-8: they count as replacement characters.
std::u16string Utf16(const std::string& s) {
  const std::string valid = utf8::replace_invalid(s);
  std::u16string out;
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

}  // namespace

RT_STATIC_RESET(WordFilter, { Filter() = std::make_unique<Tovel::Util::TrieFilter>(); });

Tovel::Util::TrieFilter& WordFilter::tf() { return *Filter(); }

void WordFilter::InitLoadWord(const std::string& path, const std::string& name) {
  ConfigLoader* loader = ConfigLoader::ins();
  rt::TextAsset* words = loader ? loader->Load<rt::TextAsset>(path, name) : nullptr;
  if (!words) return;
  const std::string text(words->text());
  size_t start = 0;
  // The "<=" lets the last line through without a newline: "ab\ncd" starts at 0 and 3, then 6 ends
  // the loop. A trailing newline yields an empty word, which AddKey drops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    tf().AddKey(Utf16(text.substr(start, end - start)));
    start = end + 1;
  }
}

std::string WordFilter::GetFilterWord(const std::string& originword) {
  const std::u16string text = Utf16(originword);
  const std::u16string masked = tf().Replace(text, u'*');
  // Returning the original keeps its bytes exactly, including invalid ones that Utf16 replaced.
  if (masked == text) return originword;
  std::string out;
  utf8::utf16to8(masked.begin(), masked.end(), std::back_inserter(out));
  return out;
}
