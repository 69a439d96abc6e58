# Fails when a source file differs from what clang-format makes of it.
# Run as: cmake -DROOT=<source dir> -DCLANG_FORMAT=<program> -DLAYERS=base,... -P check_format.cmake
string(REPLACE "," ";" layers "${LAYERS}")
set(globs "")
foreach(folder IN LISTS layers ITEMS tests bench fuzz)
  list(APPEND globs "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE files ${globs})
if(NOT files)
  message(STATUS "clang-format: no sources")
  return()
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang-format finds unformatted code (run scripts/format):\n${errors}")
endif()
message(STATUS "clang-format: all sources formatted")
