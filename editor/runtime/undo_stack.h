#pragma once
// A stack of fixed capacity kept in a ring, with a redo tail: popped elements stay in their slots
// until a push overwrites them, so they can be restored; a push into a full ring hands back the
// oldest element.
#include <cstdint>
#include <stdexcept>
#include <vector>

template <class T>
class UndoStack {
 public:
  explicit UndoStack(int32_t size) {
    if (size <= 0) throw std::invalid_argument("size should be greater than 0 (size)");
    m_buffer.resize(size_t(size));
  }

  int32_t Count() const { return m_count; }
  bool CanPop() const { return m_count > 0; }
  bool CanRestore() const { return m_count < m_totalCount; }
  int32_t Capacity() const { return int32_t(m_buffer.size()); }

  // The new top; every restorable element is dropped. Answers the element that fell out of a
  // full ring, else the empty value.
  T Push(T item) {
    const int32_t n = Capacity();
    T old = std::move(m_buffer[size_t(m_tosIndex)]);
    m_buffer[size_t(m_tosIndex)] = std::move(item);
    m_tosIndex = (m_tosIndex + 1) % n;
    if (m_count < n) {
      ++m_count;
      m_totalCount = m_count;
      return T{};
    }
    m_totalCount = m_count;
    return old;
  }

  T Pop() {
    if (m_count <= 0) throw std::logic_error("Stack is empty");
    --m_count;
    if (--m_tosIndex < 0) m_tosIndex = Capacity() - 1;
    return m_buffer[size_t(m_tosIndex)];
  }

  T Restore() {
    if (!CanRestore()) throw std::logic_error("nothing to restore");
    m_tosIndex = (m_tosIndex + 1) % Capacity();
    ++m_count;
    return Peek();
  }

  T Peek() const {
    if (m_count <= 0) throw std::logic_error("Stack is empty");
    return m_buffer[size_t(m_tosIndex == 0 ? Capacity() - 1 : m_tosIndex - 1)];
  }

  void Clear() {
    m_tosIndex = m_count = m_totalCount = 0;
    for (T& slot : m_buffer) slot = T{};
  }

  // The whole ring in slot order: empty slots and abandoned elements too.
  auto begin() const { return m_buffer.begin(); }
  auto end() const { return m_buffer.end(); }

 private:
  int32_t m_tosIndex = 0;
  std::vector<T> m_buffer;
  int32_t m_count = 0;
  int32_t m_totalCount = 0;
};
