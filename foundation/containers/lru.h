#pragma once
// A recency list for least-recently-used eviction. The owner evicts: it calls DeleteTail whenever
// Use reports more keys than its reserve.
#include <memory>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "runtime/engine/log.h"

namespace Base {

template <class Key>
class LRU {
 public:
  struct delist_node {
    delist_node* pre = nullptr;   // towards the head
    delist_node* next = nullptr;  // towards the tail
    Key data;
  };

  int ReserveSize = 128;

  LRU() = default;
  LRU(const LRU&) = delete;
  LRU& operator=(const LRU&) = delete;
  ~LRU() {
    while (DeleteTail() > 0) {
    }
  }

  // Makes key the most recently used and returns the number of keys.
  int Use(const Key& key) {
    auto it = lru.find(key);
    if (it != lru.end()) {
      delist_node* n = it->second.get();
      if (n == head) return Size();
      Unlink(n);
      LinkFront(n);
      return Size();
    }
    auto node = std::make_unique<delist_node>();
    node->data = key;
    delist_node* n = node.get();
    lru.emplace(key, std::move(node));
    LinkFront(n);
    return Size();
  }

  void Delete(const Key& key) {
    auto it = lru.find(key);
    if (it == lru.end()) return;
    Unlink(it->second.get());
    lru.erase(it);
  }

  // Removes the least recently used key; returns the number left.
  int DeleteTail() {
    if (tail) Delete(tail->data);
    return Size();
  }

  int Size() const { return int(lru.size()); }
  const delist_node* Head() const { return head; }
  const delist_node* Tail() const { return tail; }

  // Reserve 3, keys 1 2 3 4 2 1 2 10: logs 10, 2, 1 (most to least recent) as error lines.
  static void AutoTest() {
    LRU<int> l;
    l.ReserveSize = 3;
    for (int k : {1, 2, 3, 4, 2, 1, 2, 10})
      if (l.Use(k) > l.ReserveSize) l.DeleteTail();
    for (const auto* n = l.head; n; n = n->next) rt::Debug::LogError(fmt::format("{}", n->data));
  }

 private:
  void LinkFront(delist_node* n) {
    n->pre = nullptr;
    n->next = head;
    if (head) head->pre = n;
    head = n;
    if (!tail) tail = n;
  }
  void Unlink(delist_node* n) {
    if (n->pre)
      n->pre->next = n->next;
    else
      head = n->next;
    if (n->next)
      n->next->pre = n->pre;
    else
      tail = n->pre;
    n->pre = n->next = nullptr;
  }

  std::unordered_map<Key, std::unique_ptr<delist_node>> lru;
  delist_node* head = nullptr;
  delist_node* tail = nullptr;
};

}  // namespace Base
