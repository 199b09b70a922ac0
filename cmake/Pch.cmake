# Precompiled headers. Nearly every file includes the same standard headers and, above the engine
# library, the engine's core headers; parsing them took a fifth to a third of a typical file's
# compile. Each library and test suite of a few files compiles them once instead of once per file.
# The sanitizer and fuzz presets build without them: one full build without them shows a file that
# leans on them instead of including what it uses.
#
# gcc 12 loses the system-header mark of libstdc++ code it reads from a precompiled header, so its
# false -Warray-bounds on `std::string(a) + b` (a temporary grown past its inline buffer) reaches
# -Werror there: build such a text with += instead.
option(RT_PCH "Precompile the headers nearly every file includes" ON)

set(RT_PCH_STD <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional>
  <span> <string> <string_view> <unordered_map> <utility> <vector>)
# Quoted, not absolute: the generated header must read the same in every clone for ccache to hit.
set(RT_PCH_ENGINE [["runtime/engine/log.h"]] [["runtime/engine/statics.h"]] [["runtime/engine/time.h"]]
  [["runtime/engine/type_registry.h"]] [["runtime/engine/component.h"]] [["runtime/engine/game_object.h"]]
  [["runtime/engine/transform.h"]])
# Below this many files the header costs more than it saves.
set(RT_PCH_MIN_SOURCES 4)

# rt_precompile(<target> [ENGINE] [HEADERS ...]): the standard set, the engine's core headers with
# ENGINE (the target must link rt_engine), and any further headers the target's files share.
function(rt_precompile target)
  cmake_parse_arguments(A "ENGINE" "" "HEADERS" ${ARGN})
  if(NOT RT_PCH)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS RT_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${RT_PCH_STD})
  if(A_ENGINE)
    list(APPEND headers <fmt/format.h> ${RT_PCH_ENGINE})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} ${A_HEADERS})
endfunction()

# ccache reuses objects built with a precompiled header only when it may ignore the time macros and
# the defines the header holds; gcc must also leave a marker of the header in preprocessed output,
# and clang must not stamp the header's time into it.
if(RT_PCH)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endif()
