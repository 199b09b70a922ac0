#pragma once
// String-keyed tables: HashTable holds strings and has a flat text form (Json); HashTableT<T>
// holds any value. Both keep keys in insertion order, so the text form is stable.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Insertion-ordered string map shared by both tables.
template <class V>
class OrderedStringMap {
 public:
  using Entry = std::pair<std::string, V>;
  const V* Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V* Find(const std::string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V& operator[](const std::string& key) {
    auto it = index_.find(key);
    if (it != index_.end()) return entries_[it->second].second;
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, V{});
    return entries_.back().second;
  }
  void Set(const std::string& key, V value) { (*this)[key] = std::move(value); }
  bool Contains(const std::string& key) const { return index_.count(key) != 0; }
  int Count() const { return int(entries_.size()); }
  const std::vector<Entry>& entries() const { return entries_; }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

class HashTable {
 public:
  OrderedStringMap<std::string> kv;

  static std::shared_ptr<HashTable> Create() { return std::make_shared<HashTable>(); }
  // Decoded from the flat text form; never null.
  static std::shared_ptr<HashTable> CreateWithJson(const std::string& json);

  // "" when absent.
  const std::string& Get(const std::string& key) const;
  // 0 when absent or not a number of that type.
  int32_t GetInt(const std::string& key) const;
  int64_t GetLong(const std::string& key) const;
  uint64_t GetUlong(const std::string& key) const;
  float GetFloat(const std::string& key) const;
  void Set(const std::string& key, std::string value) { kv.Set(key, std::move(value)); }
  std::string& operator[](const std::string& key) { return kv[key]; }
  int Count() const { return kv.Count(); }
  OrderedStringMap<std::string>& GetHashtable() { return kv; }
  const OrderedStringMap<std::string>& GetHashtable() const { return kv; }
  std::string ToJson() const;
};

// Values of any type. (The string table above owns the plain name.)
template <class T = std::any>
class HashTableT {
 public:
  OrderedStringMap<T> kv;

  static std::shared_ptr<HashTableT> Create() { return std::make_shared<HashTableT>(); }
  static std::shared_ptr<HashTableT> CreateWithJson(const std::string&) { return nullptr; }
  void Set(const std::string& key, T value) { kv.Set(key, std::move(value)); }
  T& operator[](const std::string& key) { return kv[key]; }
  // The stored value, or null (T{}) when absent.
  T Get(const std::string& key) const {
    const T* v = kv.Find(key);
    return v ? *v : T{};
  }
  // The stored value as U; U{} when absent. A stored value of another type throws (programming error).
  template <class U>
  U Get(const std::string& key) const {
    const T* v = kv.Find(key);
    if (!v) return U{};
    if constexpr (std::is_same_v<T, std::any>)
      return std::any_cast<U>(*v);
    else
      return U(*v);
  }
  int Count() const { return kv.Count(); }
  OrderedStringMap<T>& GetHashtable() { return kv; }
  std::string ToJson() const { return ""; }
};
