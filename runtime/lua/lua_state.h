#pragma once
// The script state: a sandboxed Lua 5.4 state with the libraries the scripts require.
//
// Offered to the scripts: the standard libraries without process and file access (no os.execute,
// os.exit, os.remove, os.rename, os.tmpname, os.getenv, no io, loadfile, dofile, package.loadlib,
// package.searchpath, no C module searchers; debug keeps traceback and getinfo), `load` only for
// text chunks, `require` through preloads and the host's chunk reader, the preloaded modules
// "cjson", "cjson.safe", "lpeg", "socket.core", "mime.core", "struct" and "pb", and `IsNull(v)`
// (true for nil and for a destroyed engine object).
//
// Game thread only, except dropping references (see lua_ref.h).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "runtime/lua/lua_stack.h"

namespace rt::lua {

namespace detail {
struct ClassInfo;
}

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return L_; }
  // The state that owns L (also from a coroutine of it).
  static LuaState* From(lua_State* L);
  // Shared with references and loopers, which must not outlive the state's memory.
  const std::shared_ptr<detail::StateCore>& core() const { return core_; }

  // Serves chunks by name: the file name of a chunk run by DoFile, or the module path of a
  // require ("a.b" asks for "a/b"). Returns the chunk text, or nullopt when it does not exist.
  using ChunkReader = std::function<std::optional<std::string>(const std::string& name)>;
  void SetChunkReader(ChunkReader reader) { reader_ = std::move(reader); }

  // Protected: an error (compile or run time) is logged with its traceback and false returned.
  bool DoString(std::string_view text, std::string_view chunkName = "LuaState");
  bool DoFile(const std::string& name);
  // Raising: the error is thrown as LuaError.
  void DoStringRaising(std::string_view text, std::string_view chunkName = "LuaState");
  void DoFileRaising(const std::string& name);
  // Compiles a chunk as every run does (text only: binary chunks are refused) without running
  // it; false with the compiler's message in `error`.
  bool Compile(std::string_view text, const std::string& chunkName, std::string& error);
  // Runs a chunk and returns its results (nullopt and a log line on error).
  std::optional<std::vector<LuaValue>> Eval(std::string_view text, std::string_view chunkName = "LuaState");

  // Globals by dotted path ("A.b.c"); lookups run protected, so metamethods may take part.
  // GetFunction logs one line when the path does not name a function; GetTable when it names no
  // table (unless `logMiss` is false). Misses give invalid references.
  LuaFunction GetFunction(std::string_view path, bool logMiss = true);
  LuaTable GetTable(std::string_view path, bool logMiss = true);
  LuaValue GetGlobal(std::string_view path);
  // Sets the value at the dotted path, creating the missing tables on the way.
  template <class T>
  void SetGlobal(std::string_view path, const T& value) {
    detail::StackGuard g(L_);
    detail::PushValue(L_, value);
    SetGlobalFromTop(path);
  }
  // Pops the top value into the dotted path.
  void SetGlobalFromTop(std::string_view path);
  // A new empty table (held by the caller).
  LuaTable NewTable();

  // Releases the references dropped since the last call (the per-frame release). Returns how many.
  int Collect();
  // References currently held from the host (dropped ones count until Collect releases them).
  int refCount() const { return core_->liveRefs; }

  // Garbage collection and memory.
  void FullGC();
  // One incremental step of `kb` kilobytes of work; true when a cycle finished.
  bool StepGC(int kb = 0);
  // Bytes in use by the state.
  size_t memoryInUse() const;
  // Logs and clears values left on the main stack between host calls; returns how many there were.
  int CheckStack();

  // Classes bound into this state (see class_binder.h).
  detail::ClassInfo* AddClass(std::string name, std::type_index type, bool engineObject);
  const detail::ClassInfo* FindClass(std::type_index type) const;
  const detail::ClassInfo* FindClass(std::string_view name) const;
  // The class and every class bound on it (directly or through other bases).
  std::vector<detail::ClassInfo*> ClassesDerivedFrom(const detail::ClassInfo* base) const;

 private:
  friend struct StateAccess;
  lua_State* L_ = nullptr;
  std::shared_ptr<detail::StateCore> core_;
  ChunkReader reader_;
  std::vector<std::unique_ptr<detail::ClassInfo>> classes_;
  std::unordered_map<std::type_index, detail::ClassInfo*> byType_;
  std::unordered_map<std::string, detail::ClassInfo*> byName_;
};

}  // namespace rt::lua
