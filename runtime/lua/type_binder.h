#pragma once
// Binding of registered types (type_registry.h) into a script state, through the same classes,
// handles, dispatch and error texts as ClassBinder.
//
//   rt::lua::BindType(state, *rt::TypeOf<Fighter>());   // "Fighter" (or its dotted full name)
//   rt::lua::BindTypeByName(state, "Fighter");
//   rt::lua::BindAllTypes(state, [](const rt::TypeInfo& t) { return !t.isRuntime(); });
//
// A class gets its public static functions and constructors ("New") on the class table, its
// public methods on the instances, its public fields and properties as readable (and, unless
// constant or without a public setter, writable) keys, static ones on the class table; a
// parameterless ToString method gives tostring(obj). Bases are bound first and their members are
// reachable from the derived class. Forms of one name are chosen by argument count and by the
// binder's conversion rules (lua_variant.h); among several that fit, the best MethodInfo::Match
// wins. An enum becomes a table of name -> value.
#include <functional>
#include <string>
#include <string_view>

#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_state.h"

namespace rt::lua {

// The global path a type is bound under by default: its full name without the runtime's "rt.".
std::string ScriptName(const TypeInfo& type);

// Binds `type` under `name` (default ScriptName). Binding a bound class again does nothing; false
// with one log line when it cannot be bound (builtins, interfaces, a name taken by another class).
bool BindType(LuaState& state, const TypeInfo& type, std::string name = {});
// By registry name (simple or qualified); false with one log line when no such type exists. A
// simple name is first the name a class is bound under by default (a class of the global
// namespace, else the runtime's), then any class of that simple name.
bool BindTypeByName(LuaState& state, std::string_view name);
// Every declared class and enum that passes `filter` (all when empty); returns how many were bound.
int BindAllTypes(LuaState& state, const std::function<bool(const TypeInfo&)>& filter = {});

}  // namespace rt::lua
