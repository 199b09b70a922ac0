# Shared compile settings for every target of the project.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
if(RT_WERROR)
  target_compile_options(project_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR})

# Debug information. Linking a dozen programs that each carry the whole client used to dominate an
# incremental build, so full debug information goes to .dwo files beside the objects (the linker
# never reads it). Sanitizer presets only need file and line in their reports: line tables compile
# about twice as fast as full information. The fifty-odd programs each carry the whole client, so
# what stays in them is compressed and gdb builds its index when it loads one: with an index and
# uncompressed tables a build took nearly 5 GB in programs alone.
set(RT_DEBUG_INFO "split" CACHE STRING "Debug information: split (full, in .dwo files) or lines (line tables only)")
set_property(CACHE RT_DEBUG_INFO PROPERTY STRINGS split lines)
find_program(RT_LLD ld.lld)
if(RT_LLD)
  add_link_options(-fuse-ld=lld)
endif()
if(RT_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(RT_DEBUG_INFO STREQUAL "split")
  add_compile_options(-gsplit-dwarf -ggnu-pubnames)
endif()
if(RT_LLD)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

if(RT_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # A position-independent program with ASan's global metadata carries about 200 MB of relocations
  # per test program; fixed addresses need none.
  target_link_options(project_options INTERFACE -fsanitize=address,undefined -no-pie)
endif()
if(RT_TSAN)
  target_compile_options(project_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=thread)
endif()
if(RT_BUILD_FUZZ)
  # clang 14 cannot assemble the function-type check's prologue data next to coverage
  # instrumentation in some files ("Cannot represent a difference across sections"): that one
  # check stays off, the rest of UBSan stays on.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Archives are thin: they list their objects instead of copying them, so a one-file change does not
# rewrite the whole client's archive (hundreds of MB) before every link.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# rt_add_library(<name> SOURCES ... DEPS ...): one runtime or client library.
# Types register themselves from static initialisers (reflection, asset kinds), and a type may be
# reached only by name, so every object file is linked in: the archive goes in whole.
function(rt_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name}_archive STATIC ${A_SOURCES})
  target_link_libraries(${name}_archive PUBLIC project_options ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if("rt_engine" IN_LIST A_DEPS)
    rt_precompile(${name}_archive ENGINE)
  else()
    rt_precompile(${name}_archive)
  endif()
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
endfunction()

# rt_add_test(<name> SOURCES ... DEPS ... [LABELS ...]): one GoogleTest executable, tests registered with CTest.
function(rt_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE project_options test_support ${A_DEPS} GTest::gmock)
  # Every suite links the engine through the test support, and they all share one precompiled
  # header: one compile, and one large file on disk, instead of one per suite.
  if(RT_PCH)
    target_precompile_headers(${name} REUSE_FROM test_pch)
  endif()
  include(GoogleTest)
  # Tests load the packed content through RT_PACKAGE_DIR.
  add_dependencies(${name} package_content)
  set(props ENVIRONMENT "RT_PACKAGE_DIR=${RT_PACKAGE_DIR}")
  # Each label gets a target building its suites: the tsan preset builds `tests_threaded` only.
  foreach(label ${A_LABELS})
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${name})
  endforeach()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    TEST_LIST ${name}_TESTS
    PROPERTIES ${props})
  # Labels go on after discovery: the discovery splits a property's list, so a second label would
  # read as the next property's name.
  if(A_LABELS)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file} "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${A_LABELS}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# rt_add_bench(<name> SOURCES ... DEPS ...)
function(rt_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${A_DEPS} benchmark::benchmark)
endfunction()

# rt_add_fuzz(<name> SOURCES ... DEPS ... CORPUS <dir> [MAX_LEN <bytes>]): a libFuzzer target and
# its seed corpus. MAX_LEN lets inputs grow that long (JSON readers need room to reach their depth limit).
function(rt_add_fuzz name)
  cmake_parse_arguments(A "" "CORPUS;MAX_LEN" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY RT_FUZZ_TARGETS "${name}|${A_CORPUS}|${A_MAX_LEN}")
  # The fuzz preset builds this target only.
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
endfunction()

# Adds every immediate sub-folder of the current directory that has a CMakeLists.txt, in name order.
function(rt_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
