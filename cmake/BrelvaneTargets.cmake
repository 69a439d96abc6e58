# Helpers that turn the folder layout into targets: one static library per layer folder,
# one test program per test source file, one benchmark program per benchmark source file.

# brelvane_add_layer(<folder> <link dependencies...>)
# Builds every .cpp of the folder into the static library brelvane_<folder>.
function(brelvane_add_layer folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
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
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${deps})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# brelvane_add_tests(<folder>)
# Every tests/<folder>/*_test.cpp becomes its own GoogleTest program linked to brelvane_<folder>,
# so one broken test file never stops the others from building.
function(brelvane_add_tests folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    set(target test_${folder}_${name})
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE brelvane_${folder} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      BRELVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
    # One CTest entry per program: a process per test case would cost more in sanitizer and Qt
    # start-up than the cases themselves; the GoogleTest output names any failing case.
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# brelvane_add_benchmarks(<folder> <libraries...>)
# Every bench/<name>_bench.cpp becomes a Google Benchmark program; built, never run by the tests.
function(brelvane_add_benchmarks)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    add_executable(bench_${name} "${src}")
    target_link_libraries(bench_${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
