#pragma once
// Script values held from the host by registry reference number.
//
// A reference is valid while its number is 1 or more and its state is open. Dropping a reference
// (destructor or Release) never touches the state: the number goes to a locked queue that the game
// thread drains once per frame (LuaState::Collect), so references may die on worker threads and
// after the state itself.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace rt::lua {

class LuaValue;

namespace detail {
struct StateCore {
  lua_State* L = nullptr;  // null once the state is closed
  std::mutex mutex;
  std::vector<int> dropped;  // guarded by mutex
  int liveRefs = 0;          // game thread only
};
}  // namespace detail

class LuaRef {
 public:
  LuaRef() = default;
  LuaRef(LuaRef&& o) noexcept : core_(std::move(o.core_)), ref_(o.ref_) { o.ref_ = 0; }
  LuaRef& operator=(LuaRef&& o) noexcept;
  LuaRef(const LuaRef&) = delete;
  LuaRef& operator=(const LuaRef&) = delete;
  ~LuaRef() { Release(); }

  // Registry reference number: 1 or more while held, 0 or less otherwise.
  int ref() const { return ref_; }
  bool valid() const;
  // Queues the release and invalidates this handle. Any thread.
  void Release();
  // A second reference to the same value (game thread).
  LuaRef Clone() const;
  // Pushes the value, or nil when invalid.
  void Push(lua_State* L) const;
  // The state's main thread, or null when closed.
  lua_State* state() const { return core_ ? core_->L : nullptr; }
  // References the value at `idx` (nil gives an invalid reference). Game thread.
  static LuaRef FromStack(lua_State* L, int idx);

 protected:
  std::shared_ptr<detail::StateCore> core_;
  int ref_ = 0;
};

// A script function (or any callable value). Calls are protected unless named Raising:
//   Call        runs it; an error is logged with its traceback and false returned;
//   CallR<R>    the same, reading the first result (nullopt on error or when it does not convert);
//   CallMulti   all results as values;
//   CallRaising the error is thrown to the host caller as LuaError.
// Calls on an invalid reference do nothing (false / nullopt).
class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  explicit LuaFunction(LuaRef&& r) : LuaRef(std::move(r)) {}
  template <class... A>
  bool Call(const A&... a) const;
  template <class R, class... A>
  std::optional<R> CallR(const A&... a) const;
  template <class... A>
  std::optional<std::vector<LuaValue>> CallMulti(const A&... a) const;
  bool CallList(const std::vector<LuaValue>& args) const;
  template <class... A>
  void CallRaising(const A&... a) const;
  template <class R, class... A>
  R CallRaisingR(const A&... a) const;
  LuaFunction Clone() const { return LuaFunction(LuaRef::Clone()); }

 private:
  // Pushes the traceback handler (its index to `handler`) and the function; null when invalid.
  lua_State* PushForCall(int* handler) const;
};

// A script table.
class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  explicit LuaTable(LuaRef&& r) : LuaRef(std::move(r)) {}
  // Raw field access (no metamethods). Missing or non-converting fields give nullopt.
  template <class T>
  std::optional<T> Get(const std::string& key) const;
  template <class T>
  std::optional<T> Get(int64_t index) const;
  template <class T>
  void Set(const std::string& key, const T& value) const;
  // The raw length of the array part.
  int64_t Length() const;
  // Every raw entry, as converted values (the key-value view of the table).
  std::vector<std::pair<LuaValue, LuaValue>> Entries() const;
  LuaTable Clone() const { return LuaTable(LuaRef::Clone()); }
};

}  // namespace rt::lua
