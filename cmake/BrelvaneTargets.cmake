# Helpers that turn the folder layout into targets: one static library per layer folder, one test
# program per test folder, one benchmark program per benchmark source file.
include("${CMAKE_CURRENT_LIST_DIR}/BrelvaneUnity.cmake")

# brelvane_add_layer(<folder> <link dependencies...>)
# Builds every .cpp of the folder into the static library brelvane_<folder>.
function(brelvane_add_layer folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  # The program's entry point is built into the program, not into the app library.
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  set(target brelvane_${folder})
  set(deps)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "::")
      list(APPEND deps ${dep})
    else()
      list(APPEND deps brelvane_${dep})
    endif()
  endforeach()
  # In the sanitized build the layers of BRELVANE_UNOPTIMISED_LAYERS compile at -O0 with memory
  # checks as calls, except their files matching BRELVANE_OPTIMISED_SOURCES, which keep -O1 and
  # share batches only with each other.
  set(optimised "")
  if(BRELVANE_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND
     folder IN_LIST BRELVANE_UNOPTIMISED_LAYERS)
    set(optimised "${BRELVANE_OPTIMISED_SOURCES}")
    if(NOT optimised)
      set(optimised "^$")
    endif()
  endif()
  brelvane_unity_library(${folder} sources "${optimised}")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${deps})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(optimised)
    # After CMAKE_CXX_FLAGS_DEBUG on the command line, so this -O0 wins over its -O1; the files'
    # own options come after it (brelvane_unity_library).
    target_compile_options(${target} PRIVATE -O0 --param=asan-instrumentation-with-call-threshold=0)
  endif()
endfunction()

# brelvane_unity_library(<folder> <list variable> [<regex of files kept at -O1>])
# With BRELVANE_UNITY_SOURCES at n > 0, replaces the library's .cpp files by generated files that
# each include up to n of them, grouped so that no file's local names reach another file of its
# batch (BrelvaneUnity.cmake); the unity_batches test re-checks the batches against the sources
# as they are now. Files matching BRELVANE_UNITY_ALONE stay on their own. Paths are relative to
# the checkout, as for the tests' batches, so that the compiler cache works across clones. Files
# matching the third argument (in a layer compiled at -O0) are batched apart and compile at -O1.
function(brelvane_unity_library folder var)
  set(optimised "${ARGV2}")
  if(optimised)
    foreach(src IN LISTS ${var})
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
      if(rel MATCHES "${optimised}" AND rel MATCHES "\\.cpp$")
        set_source_files_properties("${src}" PROPERTIES COMPILE_OPTIONS
          "-O1;--param=asan-instrumentation-with-call-threshold=7000")
      endif()
    endforeach()
  endif()
  set(batch ${BRELVANE_UNITY_SOURCES})
  # Batches of an earlier grouping would otherwise stay behind for the unity_batches test.
  file(GLOB earlier "${PROJECT_BINARY_DIR}/unity/brelvane_${folder}_*.cpp")
  if(NOT batch GREATER 0)
    if(earlier)
      file(REMOVE ${earlier})
    endif()
    return()
  endif()
  set(kept)
  set(grouped)
  foreach(src IN LISTS ${var})
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    if(NOT rel MATCHES "\\.cpp$" OR BRELVANE_UNITY_ALONE AND rel MATCHES "${BRELVANE_UNITY_ALONE}")
      list(APPEND kept "${src}")
    else()
      list(APPEND grouped "${rel}")
    endif()
  endforeach()
  list(SORT grouped)
  set(at_o1)
  if(optimised)
    set(at_o0)
    foreach(rel IN LISTS grouped)
      if(rel MATCHES "${optimised}")
        list(APPEND at_o1 "${rel}")
      else()
        list(APPEND at_o0 "${rel}")
      endif()
    endforeach()
    set(grouped ${at_o0})
  endif()
  set(BRELVANE_UNITY_ROOT "${PROJECT_SOURCE_DIR}")
  set(index 0)
  foreach(group grouped at_o1)
    brelvane_unity_batches(batches ${batch} ${${group}})
    foreach(entry IN LISTS batches)
      string(REPLACE "|" ";" files "${entry}")
      list(LENGTH files n)
      if(n EQUAL 1)
        list(APPEND kept "${PROJECT_SOURCE_DIR}/${files}")
        continue()
      endif()
      set(content)
      foreach(file IN LISTS files)
        string(APPEND content "#include \"${file}\"\n")
      endforeach()
      set(unit "${PROJECT_BINARY_DIR}/unity/brelvane_${folder}_${index}.cpp")
      # Written only when it changes, so that a configure run rebuilds nothing by itself.
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
      list(APPEND kept "${unit}")
      if(group STREQUAL "at_o1")
        set_source_files_properties("${unit}" PROPERTIES COMPILE_OPTIONS
          "-O1;--param=asan-instrumentation-with-call-threshold=7000")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  foreach(unit IN LISTS earlier)
    if(NOT unit IN_LIST kept)
      file(REMOVE "${unit}")
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# brelvane_add_tests(<folder> [OWN_PROCESS <files...>] [SHARDS <program>=<n>...] [ALONE <regex>])
# Every folder under tests/<folder>/ that holds *_test.cpp files becomes one GoogleTest program,
# test_<folder path with _>, linked to brelvane_<folder>: a sanitized link per file costs more than
# the file. OWN_PROCESS files (relative to tests/) get a program of their own, for tests that need
# a fresh process (Qt allows one application object per process). SHARDS splits a long program
# into n CTest entries that run side by side through GoogleTest's sharding. Files whose path under
# tests/ matches ALONE stay out of the unity batches (brelvane_unity_sources).
function(brelvane_add_tests folder)
  cmake_parse_arguments(arg "" "ALONE" "OWN_PROCESS;SHARDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  list(SORT sources)
  set(programs)
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${src}")
    get_filename_component(dir "${rel}" DIRECTORY)
    string(REPLACE "/" "_" program "test_${dir}")
    if(rel IN_LIST arg_OWN_PROCESS)
      get_filename_component(name "${src}" NAME_WE)
      string(APPEND program "_${name}")
    endif()
    if(NOT program IN_LIST programs)
      list(APPEND programs ${program})
      set(sources_${program})
    endif()
    list(APPEND sources_${program} "${src}")
    # Helpers beside the tests (fixtures, reference implementations) go into the same program;
    # those several programs share are compiled once (brelvane_add_test_support).
    file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
    foreach(helper IN LISTS helpers)
      file(RELATIVE_PATH helper_rel "${CMAKE_CURRENT_SOURCE_DIR}" "${helper}")
      if(helper_rel IN_LIST BRELVANE_TEST_SHARED_HELPERS)
        continue()
      endif()
      if(NOT helper IN_LIST sources_${program})
        list(APPEND sources_${program} "${helper}")
      endif()
    endforeach()
  endforeach()

  foreach(program IN LISTS programs)
    brelvane_unity_sources(${program} sources_${program} "${arg_ALONE}")
    add_executable(${program} ${sources_${program}})
    target_link_libraries(${program} PRIVATE brelvane_${folder} GTest::gtest GTest::gmock
                                             GTest::gtest_main)
    brelvane_test_options(${program} level)
    # The programs of a folder with BRELVANE_TEST_PCH_<folder> (but those listed in
    # BRELVANE_TEST_PCH_<folder>_EXCEPT) precompile those headers with GoogleTest's; QTest among
    # them, so each links Qt's.
    if(DEFINED BRELVANE_TEST_PCH_${folder} AND TARGET Qt5::Test AND
       NOT program IN_LIST BRELVANE_TEST_PCH_${folder}_EXCEPT)
      target_link_libraries(${program} PRIVATE Qt5::Test)
      brelvane_use_test_pch(${program} "${level}" ${folder})
    else()
      brelvane_use_test_pch(${program} "${level}")
    endif()

    # The pool's workers spin only a stroke's short time after a filter's pass before they sleep:
    # the tests' passes come seldom in a row, and each worker spinning a few milliseconds after
    # each pass was a twelfth of the filter tests' processor time. The pool's own tests keep the
    # program's spinning time.
    set(environment "QT_QPA_PLATFORM=offscreen")
    if(NOT program MATCHES "^test_base_system")
      list(APPEND environment "BRELVANE_PASS_SPIN_MICROSECONDS=0")
    endif()
    set(shards 1)
    foreach(entry IN LISTS arg_SHARDS)
      if(entry MATCHES "^${program}=([0-9]+)$")
        set(shards ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(shards LESS_EQUAL 1)
      add_test(NAME ${program} COMMAND ${program} --gtest_brief=1
               WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
      set_tests_properties(${program} PROPERTIES ENVIRONMENT "${environment}")
    else()
      math(EXPR last "${shards} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${program}_${i} COMMAND ${program} --gtest_brief=1
                 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        set_tests_properties(${program}_${i} PROPERTIES ENVIRONMENT
          "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
      endforeach()
    endif()
  endforeach()
endfunction()

# brelvane_test_options(<target> <level variable>)
# The compile options and definitions of the test programs' own sources; sets the variable to the
# optimisation level their precompiled header is shared at.
function(brelvane_test_options target out)
  # Relative to the tests' working directory, so that no absolute path of the checkout enters a
  # compile command and a fresh clone still hits the compiler cache.
  file(RELATIVE_PATH testdata "${CMAKE_CURRENT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_definitions(${target} PRIVATE BRELVANE_TESTDATA_DIR="${testdata}")
  set(level "")
  if(BRELVANE_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    # After CMAKE_CXX_FLAGS_DEBUG on the command line, so this -O0 wins over its -O1. Memory
    # accesses are checked by calls rather than inline code, another twelfth off the compile
    # time: these tests spend their run time in the libraries' code, not their own accesses.
    # The tests neither throw nor catch: without exception tables their unwinding paths (a
    # cleanup for every temporary of every assertion) are not compiled, a sixth off a batch.
    target_compile_options(${target} PRIVATE -O0
                           --param=asan-instrumentation-with-call-threshold=0 -fno-exceptions)
    set(level "O0")
  endif()
  set(${out} "${level}" PARENT_SCOPE)
endfunction()

# brelvane_add_test_support(<name> <files...> [PCH <folder>] LINK <libraries...>)
# Helper sources (relative to tests/) that several test programs use, compiled once into the
# object library <name> with the programs' own options; each program links <name>. The files must
# also be listed in BRELVANE_TEST_SHARED_HELPERS, so the program beside them does not compile them
# again. PCH: the folder whose precompiled headers they share.
function(brelvane_add_test_support name)
  cmake_parse_arguments(arg "" "PCH" "LINK" ${ARGN})
  list(TRANSFORM arg_UNPARSED_ARGUMENTS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  add_library(${name} OBJECT ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest GTest::gmock)
  brelvane_test_options(${name} level)
  brelvane_use_test_pch(${name} "${level}" ${arg_PCH})
endfunction()

# brelvane_unity_sources(<program> <list variable> <regex of files to leave alone>)
# With BRELVANE_UNITY_TESTS at n > 0, replaces the program's sources by generated files that each
# include n of them, so that the headers, and the inline and template code they bring, are
# compiled once per batch instead of once per file. The files are included by their path under
# the checkout (not CMake's own UNITY_BUILD, which writes absolute paths) so that a clone in
# another folder still hits the compiler cache. Each test file's helpers live in a namespace of
# their own, so files can share a translation unit in any grouping.
function(brelvane_unity_sources program var alone)
  set(batch ${BRELVANE_UNITY_TESTS})
  if(NOT batch GREATER 0)
    return()
  endif()
  set(units)
  set(grouped)
  foreach(src IN LISTS ${var})
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${src}")
    if(alone AND rel MATCHES "${alone}")
      list(APPEND units "${src}")
    else()
      list(APPEND grouped "${src}")
    endif()
  endforeach()
  set(content)
  set(count 0)
  set(index 0)
  list(LENGTH grouped total)
  foreach(src IN LISTS grouped)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL batch OR total EQUAL 0)
      set(unit "${CMAKE_CURRENT_BINARY_DIR}/unity/${program}_${index}.cpp")
      # Written only when it changes, so that a configure run rebuilds nothing by itself.
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
      list(APPEND units "${unit}")
      set(content)
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${var} ${units} PARENT_SCOPE)
endfunction()

# brelvane_use_test_pch(<target> <level> [<folder>])
# GoogleTest's headers precompiled once per optimisation level (the compiler refuses a header
# precompiled at another level) and shared by every test program of that level; turned off with
# -DBRELVANE_PCH=OFF. With a folder, its programs share one of their own that also holds the
# headers listed in BRELVANE_TEST_PCH_<folder>.
function(brelvane_use_test_pch target level)
  if(NOT BRELVANE_PCH)
    return()
  endif()
  set(folder "")
  if(ARGC GREATER 2)
    set(folder "${ARGV2}")
  endif()
  set(group "${level}${folder}")
  get_property(first GLOBAL PROPERTY brelvane_test_pch_owner${group})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
  else()
    set_property(GLOBAL PROPERTY brelvane_test_pch_owner${group} ${target})
    set(extra)
    if(folder)
      set(extra ${BRELVANE_TEST_PCH_${folder}})
    endif()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${extra})
  endif()
endfunction()

# brelvane_add_benchmarks(<libraries...>)
# Every bench/<name>_bench.cpp becomes a Google Benchmark program; built, never run by the tests.
function(brelvane_add_benchmarks)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    add_executable(bench_${name} "${src}")
    target_link_libraries(bench_${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
