#pragma once
// Script events that code running at every knock-out fires, without allocating in steady play:
// the group, name and values go through buffers kept for the next event, and texts that come
// back at every knock-out (names, ids) share one copy each. Game thread only.
#include <initializer_list>
#include <span>
#include <string>

#include "runtime/engine/variant.h"

namespace Base {

// Events::FireLua through the kept buffers (the scripts take the values before a nested event
// could reuse them).
void FireLuaKept(const char* group, const char* name, std::span<const rt::Variant> params);
void FireLuaKept(const char* group, const char* name, std::initializer_list<rt::Variant> params = {});

// A text value sharing one copy per distinct text; the cache starts over once it holds many texts
// (rooms come and go).
rt::Variant SharedText(const std::string& text);

}  // namespace Base
