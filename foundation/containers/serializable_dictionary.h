#pragma once
// Lookup tables stored as key/value lists in data assets; the map is built on first lookup.
#include <memory>
#include <unordered_map>
#include <vector>

template <class TKey, class TValue>
class SerializableKVP {
 public:
  TKey m_Key{};
  TValue m_Value{};
  SerializableKVP() = default;
  SerializableKVP(TKey k, TValue v) : m_Key(std::move(k)), m_Value(std::move(v)) {}
  virtual ~SerializableKVP() = default;
  const TKey& Key() const { return m_Key; }
  const TValue& Value() const { return m_Value; }
};

// TKVP derives from SerializableKVP<TKey, TValue>. List entries are shared pointers; a null one is skipped.
template <class TKey, class TValue, class TKVP>
class SerializableDictionary {
 public:
  std::shared_ptr<std::vector<std::shared_ptr<TKVP>>> m_KVList;

  // Built once from the list (first pair of a key wins); later list changes are not seen.
  const std::unordered_map<TKey, TValue>* KVDic() {
    if (!m_KVDic && m_KVList) {
      m_KVDic = std::make_unique<std::unordered_map<TKey, TValue>>();
      for (const auto& kvp : *m_KVList)
        if (kvp) m_KVDic->emplace(kvp->Key(), kvp->Value());
    }
    return m_KVDic.get();
  }
  // The value of a key, or the type's empty value.
  TValue operator[](const TKey& key) {
    const auto* dic = KVDic();
    if (!dic) return TValue{};
    auto it = dic->find(key);
    return it == dic->end() ? TValue{} : it->second;
  }

 private:
  std::unique_ptr<std::unordered_map<TKey, TValue>> m_KVDic;
};

// A dictionary's stored form is its list of pairs, by value (null entries left out).
template <class TKVP, class Dict>
std::vector<TKVP> PairsOf(const Dict& d) {
  std::vector<TKVP> pairs;
  if (d.m_KVList)
    for (const auto& kvp : *d.m_KVList)
      if (kvp) pairs.push_back(*kvp);
  return pairs;
}
// A new dictionary from stored pairs; its lookup map is rebuilt from them.
template <class Dict, class TKVP>
Dict DictionaryOf(const std::vector<TKVP>& pairs) {
  Dict d;
  d.m_KVList = std::make_shared<std::vector<std::shared_ptr<TKVP>>>();
  for (const TKVP& kvp : pairs) d.m_KVList->push_back(std::make_shared<TKVP>(kvp));
  return d;
}
