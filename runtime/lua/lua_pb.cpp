// "pb": protobuf messages by name over a loaded descriptor set, as tables and bytes.
//
//   pb.load(descriptorSetBytes) -> true | false, error    (a serialized FileDescriptorSet)
//   pb.encode(messageName, table) -> bytes                (raises on a field of the wrong type)
//   pb.decode(messageName, bytes) -> table | nil, error
//
// Tables use field names; repeated fields are sequences, map fields tables, nested messages
// tables. Enums encode from a number or a value name and decode to their number. Decoding lists
// the fields present (proto3 scalars at their default are absent). 64-bit unsigned values above
// INT64_MAX read as negative Lua integers (same bits).
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <lua.hpp>

#include "runtime/lua/lua_guard.h"
#include "runtime/lua/lua_modules.h"

namespace rt::lua::detail {

namespace {

namespace gp = google::protobuf;

// Deepest nesting accepted, with the outermost message at depth 0. It also ends the recursion for
// a Lua table that contains itself. A plain submessage adds one and a map value adds two, so
// nesting purely through maps allows 51 levels instead of 101.
constexpr int kMaxDepth = 100;

// What one opened module has loaded. The factory is declared after the pool so that it is
// destroyed first, because its prototypes refer to the pool's descriptors. The raw files are kept
// because each load builds a whole new pool from them.
struct PbState {
  std::vector<gp::FileDescriptorProto> files;
  std::unique_ptr<gp::SimpleDescriptorDatabase> db;
  std::unique_ptr<gp::DescriptorPool> pool;
  std::unique_ptr<gp::DynamicMessageFactory> factory;
};

// Works only inside the functions registered by OpenPb, which carry the userdata as upvalue 1.
// GuardedC calls them directly in the same Lua C call, so the upvalue is still reachable.
PbState* State(lua_State* L) { return static_cast<PbState*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Runs the destructor only, because Lua owns and frees the userdata's memory.
int PbGc(lua_State* L) {
  static_cast<PbState*>(lua_touserdata(L, 1))->~PbState();
  return 0;
}

// Keeps the first error of a build, since later ones are often consequences of it, so that PbLoad
// can return it to the script.
class QuietErrors : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& file, const std::string& element, const gp::Message*, ErrorLocation,
                const std::string& message) override {
    if (first.empty()) first = file + ": " + element + ": " + message;
  }
  std::string first;
};

// Builds a pool from `files` in dependency order; null with `err` when a file does not build.
std::unique_ptr<gp::DescriptorPool> BuildPool(const std::vector<gp::FileDescriptorProto>& files, std::string* err) {
  // This pool has no fallback to the descriptors compiled into the host, so every import,
  // including the google/protobuf ones, has to be among the files.
  auto pool = std::make_unique<gp::DescriptorPool>();
  std::vector<bool> built(files.size(), false);
  size_t done = 0;
  bool progress = true;
  // Repeats passes until all files are built or a pass builds none. With a importing b and the
  // order [a, b], the first pass skips a and builds b, and the second builds a. A missing or
  // circular import ends in a pass without progress.
  while (done < files.size() && progress) {
    progress = false;
    for (size_t i = 0; i < files.size(); ++i) {
      if (built[i]) continue;
      bool ready = true;
      for (const std::string& dep : files[i].dependency())
        if (!pool->FindFileByName(dep)) ready = false;
      if (!ready) continue;
      QuietErrors errors;
      if (!pool->BuildFileCollectingErrors(files[i], &errors)) {
        *err = errors.first.empty() ? "invalid file " + files[i].name() : errors.first;
        return nullptr;
      }
      built[i] = true;
      ++done;
      progress = true;
    }
  }
  if (done < files.size()) {
    *err = "missing dependency of a descriptor file";
    return nullptr;
  }
  return pool;
}

int PbLoad(lua_State* L) {
  PbState* s = State(L);
  size_t n = 0;
  const char* data = luaL_checklstring(L, 1, &n);
  gp::FileDescriptorSet set;
  // The size is checked first because the parser takes an int length, which a larger string would
  // overflow.
  if (n > size_t(std::numeric_limits<int>::max()) || !set.ParseFromArray(data, int(n))) {
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "pb.load: invalid descriptor set");
    return 2;
  }
  // Works on a copy, so a failed load leaves the earlier descriptors usable.
  std::vector<gp::FileDescriptorProto> files = s->files;
  for (const auto& f : set.file()) {
    // Files are matched by name and the one already held wins: loading a changed file under the
    // same name again has no effect and reports no error.
    bool known = false;
    for (const auto& k : files) known = known || k.name() == f.name();
    if (!known) files.push_back(f);
  }
  std::string err;
  auto pool = BuildPool(files, &err);
  if (!pool) {
    lua_pushboolean(L, 0);
    lua_pushstring(L, ("pb.load: " + err).c_str());
    return 2;
  }
  // The old factory has to go before the pool it refers to, and the new one is created only once
  // the new pool is in place.
  s->factory.reset();
  s->pool = std::move(pool);
  s->factory = std::make_unique<gp::DynamicMessageFactory>(s->pool.get());
  s->files = std::move(files);
  lua_pushboolean(L, 1);
  return 1;
}

// Gives null before the first successful load and for unknown names. The name is the full one with
// its package, such as "game.Player". The prototype belongs to the factory and lasts until the
// next load.
const gp::Message* Prototype(lua_State* L, PbState* s, const char* name) {
  const gp::Descriptor* d = s->pool ? s->pool->FindMessageTypeByName(name) : nullptr;
  return d ? s->factory->GetPrototype(d) : nullptr;
}

// Reports the type of the value at the stack top, so callers must have the offending value there.
// luaL_error does not return; the abort only satisfies noreturn.
[[noreturn]] void FieldError(lua_State* L, const gp::FieldDescriptor* f, const char* expected) {
  luaL_error(L, "pb.encode: field %s: %s expected, got %s", f->full_name().c_str(), expected, luaL_typename(L, -1));
  std::abort();
}

// Accepts floats with an integral value, so 3.0 gives 3 while 3.5 is refused. The type test is
// needed as well because lua_tointegerx also converts strings such as "12". Both bounds are
// inclusive.
lua_Integer CheckInteger(lua_State* L, int idx, const gp::FieldDescriptor* f, lua_Integer lo, lua_Integer hi) {
  int isnum = 0;
  lua_Integer v = lua_tointegerx(L, idx, &isnum);
  if (lua_type(L, idx) != LUA_TNUMBER || !isnum) FieldError(L, f, "integer");
  if (v < lo || v > hi) luaL_error(L, "pb.encode: field %s: value out of range", f->full_name().c_str());
  return v;
}

void FillMessage(lua_State* L, int idx, gp::Message* msg, int depth);

// The value at the stack top into field f (appended when repeated).
void SetField(lua_State* L, gp::Message* msg, const gp::FieldDescriptor* f, bool add, int depth) {
  const gp::Reflection* r = msg->GetReflection();
  using C = gp::FieldDescriptor;
  switch (f->cpp_type()) {
    case C::CPPTYPE_INT32: {
      auto v = int32_t(CheckInteger(L, -1, f, INT32_MIN, INT32_MAX));
      add ? r->AddInt32(msg, f, v) : r->SetInt32(msg, f, v);
      break;
    }
    case C::CPPTYPE_UINT32: {
      auto v = uint32_t(CheckInteger(L, -1, f, 0, UINT32_MAX));
      add ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
      break;
    }
    case C::CPPTYPE_INT64: {
      auto v = int64_t(CheckInteger(L, -1, f, LUA_MININTEGER, LUA_MAXINTEGER));
      add ? r->AddInt64(msg, f, v) : r->SetInt64(msg, f, v);
      break;
    }
    case C::CPPTYPE_UINT64: {
      // Takes the full signed range and keeps the bits, so -1 encodes as 18446744073709551615 and
      // a decoded value encodes back unchanged.
      auto v = uint64_t(CheckInteger(L, -1, f, LUA_MININTEGER, LUA_MAXINTEGER));
      add ? r->AddUInt64(msg, f, v) : r->SetUInt64(msg, f, v);
      break;
    }
    case C::CPPTYPE_DOUBLE:
    case C::CPPTYPE_FLOAT: {
      if (lua_type(L, -1) != LUA_TNUMBER) FieldError(L, f, "number");
      double v = lua_tonumber(L, -1);
      if (f->cpp_type() == C::CPPTYPE_DOUBLE)
        add ? r->AddDouble(msg, f, v) : r->SetDouble(msg, f, v);
      else
        add ? r->AddFloat(msg, f, float(v)) : r->SetFloat(msg, f, float(v));
      break;
    }
    case C::CPPTYPE_BOOL: {
      if (lua_type(L, -1) != LUA_TBOOLEAN) FieldError(L, f, "boolean");
      bool v = lua_toboolean(L, -1);
      add ? r->AddBool(msg, f, v) : r->SetBool(msg, f, v);
      break;
    }
    case C::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* ev = nullptr;
      // Tests the exact type because lua_isstring is also true for numbers, which would then be
      // looked up as names.
      if (lua_type(L, -1) == LUA_TSTRING) {
        ev = f->enum_type()->FindValueByName(lua_tostring(L, -1));
      } else if (lua_type(L, -1) == LUA_TNUMBER) {
        ev = f->enum_type()->FindValueByNumber(int(CheckInteger(L, -1, f, INT32_MIN, INT32_MAX)));
      } else {
        FieldError(L, f, "enum name or number");
      }
      if (!ev) luaL_error(L, "pb.encode: field %s: unknown enum value", f->full_name().c_str());
      add ? r->AddEnum(msg, f, ev) : r->SetEnum(msg, f, ev);
      break;
    }
    case C::CPPTYPE_STRING: {
      if (lua_type(L, -1) != LUA_TSTRING) FieldError(L, f, "string");
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      // Also serves bytes fields; the explicit length keeps embedded zero bytes.
      add ? r->AddString(msg, f, std::string(s, n)) : r->SetString(msg, f, std::string(s, n));
      break;
    }
    case C::CPPTYPE_MESSAGE: {
      if (!lua_istable(L, -1)) FieldError(L, f, "table");
      // MutableMessage marks the field as present, so even an empty table encodes an empty
      // submessage.
      gp::Message* sub = add ? r->AddMessage(msg, f) : r->MutableMessage(msg, f);
      FillMessage(L, -1, sub, depth + 1);
      break;
    }
  }
}

// Walks the descriptor's fields rather than the table's keys, so keys that name no field are
// ignored. If the table sets several members of one oneof, the last declared one wins. Each round
// leaves the stack as it found it.
void FillMessage(lua_State* L, int idx, gp::Message* msg, int depth) {
  if (depth > kMaxDepth) luaL_error(L, "pb.encode: message nesting too deep");
  // A map entry needs four slots: the map, the key, the value and a copy of the key. Each nested
  // level reserves its own, as recursion would outgrow the default C stack space.
  luaL_checkstack(L, 6, "pb.encode");
  // A relative index such as -1 would point at another value after the first push.
  idx = lua_absindex(L, idx);
  const gp::Descriptor* d = msg->GetDescriptor();
  const gp::Reflection* r = msg->GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const gp::FieldDescriptor* f = d->field(i);
    lua_getfield(L, idx, f->name().c_str());
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    // Must come before the repeated test, because protobuf also reports map fields as repeated,
    // with one entry message per pair.
    if (f->is_map()) {
      if (!lua_istable(L, -1)) FieldError(L, f, "table");
      int t = lua_gettop(L);
      lua_pushnil(L);
      while (lua_next(L, t)) {
        gp::Message* entry = r->AddMessage(msg, f);
        const gp::Descriptor* ed = entry->GetDescriptor();
        // SetField reads the stack top, so the key is copied above the value. Popping the copy
        // exposes the value, and popping that leaves the original key for lua_next.
        lua_pushvalue(L, -2);
        SetField(L, entry, ed->field(0), false, depth + 1);
        lua_pop(L, 1);
        SetField(L, entry, ed->field(1), false, depth + 1);
        lua_pop(L, 1);
      }
    } else if (f->is_repeated()) {
      if (!lua_istable(L, -1)) FieldError(L, f, "table");
      // A nil inside this length is not skipped: it reaches SetField and fails the type check
      // there.
      lua_Integer n = lua_Integer(lua_rawlen(L, -1));
      for (lua_Integer k = 1; k <= n; ++k) {
        lua_rawgeti(L, -1, k);
        SetField(L, msg, f, true, depth);
        lua_pop(L, 1);
      }
    } else {
      SetField(L, msg, f, false, depth);
    }
    lua_pop(L, 1);
  }
}

void PushMessage(lua_State* L, const gp::Message& msg, int depth);

// Pushes exactly one value. The index i is read only for repeated fields; singular ones and the
// two fields of a map entry pass 0.
void PushField(lua_State* L, const gp::Message& msg, const gp::FieldDescriptor* f, int i, int depth) {
  const gp::Reflection* r = msg.GetReflection();
  bool rep = f->is_repeated();
  using C = gp::FieldDescriptor;
  switch (f->cpp_type()) {
    case C::CPPTYPE_INT32:
      lua_pushinteger(L, rep ? r->GetRepeatedInt32(msg, f, i) : r->GetInt32(msg, f));
      break;
    case C::CPPTYPE_UINT32:
      lua_pushinteger(L, rep ? r->GetRepeatedUInt32(msg, f, i) : r->GetUInt32(msg, f));
      break;
    case C::CPPTYPE_INT64:
      lua_pushinteger(L, rep ? r->GetRepeatedInt64(msg, f, i) : r->GetInt64(msg, f));
      break;
    case C::CPPTYPE_UINT64:
      // The cast keeps the bits, so 2^64 - 1 arrives as -1.
      lua_pushinteger(L, lua_Integer(rep ? r->GetRepeatedUInt64(msg, f, i) : r->GetUInt64(msg, f)));
      break;
    case C::CPPTYPE_DOUBLE:
      lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, i) : r->GetDouble(msg, f));
      break;
    case C::CPPTYPE_FLOAT:
      lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, i) : r->GetFloat(msg, f));
      break;
    case C::CPPTYPE_BOOL:
      lua_pushboolean(L, rep ? r->GetRepeatedBool(msg, f, i) : r->GetBool(msg, f));
      break;
    case C::CPPTYPE_ENUM:
      // Reads the plain number, which also works for a value the enum does not declare.
      lua_pushinteger(L, rep ? r->GetRepeatedEnumValue(msg, f, i) : r->GetEnumValue(msg, f));
      break;
    case C::CPPTYPE_STRING: {
      std::string s = rep ? r->GetRepeatedString(msg, f, i) : r->GetString(msg, f);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case C::CPPTYPE_MESSAGE:
      PushMessage(L, rep ? r->GetRepeatedMessage(msg, f, i) : r->GetMessage(msg, f), depth + 1);
      break;
  }
}

// Leaves one new table on the stack. ListFields supplies only fields that are set or non-empty, so
// absent fields stay nil in the table.
void PushMessage(lua_State* L, const gp::Message& msg, int depth) {
  if (depth > kMaxDepth) luaL_error(L, "pb.decode: message nesting too deep");
  luaL_checkstack(L, 6, "pb.decode");
  const gp::Reflection* r = msg.GetReflection();
  std::vector<const gp::FieldDescriptor*> fields;
  r->ListFields(msg, &fields);
  lua_createtable(L, 0, int(fields.size()));
  for (const gp::FieldDescriptor* f : fields) {
    if (f->is_map()) {
      lua_newtable(L);
      for (int i = 0; i < r->FieldSize(msg, f); ++i) {
        const gp::Message& entry = r->GetRepeatedMessage(msg, f, i);
        const gp::Descriptor* ed = entry.GetDescriptor();
        // Key and value are read with plain getters, not through ListFields, so an entry whose
        // value is 0 still appears in the table.
        PushField(L, entry, ed->field(0), 0, depth + 1);
        PushField(L, entry, ed->field(1), 0, depth + 1);
        lua_rawset(L, -3);
      }
    } else if (f->is_repeated()) {
      int n = r->FieldSize(msg, f);
      lua_createtable(L, n, 0);
      for (int i = 0; i < n; ++i) {
        PushField(L, msg, f, i, depth);
        // Protobuf counts elements from 0, Lua sequences from 1.
        lua_rawseti(L, -2, i + 1);
      }
    } else {
      PushField(L, msg, f, 0, depth);
    }
    lua_setfield(L, -2, f->name().c_str());
  }
}

int PbEncode(lua_State* L) {
  PbState* s = State(L);
  const char* name = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  const gp::Message* proto = Prototype(L, s, name);
  if (!proto) return luaL_error(L, "pb.encode: unknown message %s", name);
  // The prototype is shared and must stay unchanged, so a fresh message is filled instead.
  std::unique_ptr<gp::Message> msg(proto->New());
  FillMessage(L, 2, msg.get(), 0);
  std::string out;
  if (!msg->SerializeToString(&out)) return luaL_error(L, "pb.encode: %s does not serialize", name);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int PbDecode(lua_State* L) {
  PbState* s = State(L);
  const char* name = luaL_checkstring(L, 1);
  size_t n = 0;
  const char* data = luaL_checklstring(L, 2, &n);
  const gp::Message* proto = Prototype(L, s, name);
  // Unlike pb.encode, an unknown name is returned as nil and a message; only arguments of the
  // wrong type raise.
  if (!proto) {
    lua_pushnil(L);
    lua_pushfstring(L, "pb.decode: unknown message %s", name);
    return 2;
  }
  std::unique_ptr<gp::Message> msg(proto->New());
  // Truncated or malformed bytes fail here, as does a message lacking a proto2 required field.
  if (n > size_t(std::numeric_limits<int>::max()) || !msg->ParseFromArray(data, int(n))) {
    lua_pushnil(L);
    lua_pushfstring(L, "pb.decode: invalid bytes for %s", name);
    return 2;
  }
  PushMessage(L, *msg, 0);
  return 1;
}

}  // namespace

int OpenPb(lua_State* L) {
  lua_createtable(L, 0, 3);
  void* mem = lua_newuserdatauv(L, sizeof(PbState), 0);
  // Constructed before the metatable is attached, so the finalizer cannot run on raw memory.
  new (mem) PbState();
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, PbGc);
  // Lua marks an object for finalization when its metatable is set, so __gc has to be in the table
  // by then.
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  const luaL_Reg fns[] = {
      {"load", GuardedC<PbLoad>}, {"encode", GuardedC<PbEncode>}, {"decode", GuardedC<PbDecode>}, {nullptr, nullptr}};
  // Pops the userdata and makes it the shared upvalue of all three functions, which keeps it alive
  // as long as any of them; the module table is left on top.
  luaL_setfuncs(L, fns, 1);
  return 1;
}

}  // namespace rt::lua::detail
