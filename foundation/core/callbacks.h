/*
 * Names the std::function signatures used for callbacks. One that was never assigned is empty, and
 * calling it throws std::bad_function_call, so test it before the call.
 */
#pragma once
// The callback types shared across the client: callable values that may be absent.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/fwd.h"

using VoidFuncVoid = std::function<void()>;
using VoidFuncObject = std::function<void(std::shared_ptr<void>)>;
using VoidFuncString = std::function<void(const std::string&)>;
using VoidFuncBytes = std::function<void(const std::vector<uint8_t>&)>;
using ObjectFuncVoid = std::function<std::shared_ptr<void>()>;
template <class T0>
using VoidFunc1 = std::function<void(T0)>;
template <class T0, class T1>
using VoidFunc2 = std::function<void(T0, T1)>;
template <class T0, class T1, class T2>
using VoidFunc3 = std::function<void(T0, T1, T2)>;
// Takes any number of arguments; with none it is the same type as VoidFuncVoid.
template <class... T>
using VoidFuncN = std::function<void(T...)>;
using BoolFuncVoid = std::function<bool()>;
// Takes exactly one argument, unlike VoidFuncN.
template <class T0>
using BoolFuncN = std::function<bool(T0)>;
