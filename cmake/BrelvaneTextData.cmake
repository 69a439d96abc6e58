# The interface texts are data: every folder text/data/<table>/ (en.txt, one file per language,
# coverage.txt) becomes generated/text/<table>_rows.inc and <table>_coverage.inc, which the
# table's source includes. scripts/text-rows writes them and stops the build on malformed data
# with "file:line: reason"; an edited data file regenerates its table.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(brelvane_text_data target)
  set(script "${PROJECT_SOURCE_DIR}/scripts/text-rows")
  set(out_dir "${PROJECT_BINARY_DIR}/generated/text")
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/text/data/*")
  set(outputs)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${folder}")
      continue()
    endif()
    get_filename_component(table "${folder}" NAME)
    file(GLOB data CONFIGURE_DEPENDS "${folder}/*.txt")
    set(rows "${out_dir}/${table}_rows.inc")
    set(coverage "${out_dir}/${table}_coverage.inc")
    add_custom_command(OUTPUT "${rows}" "${coverage}"
                       COMMAND Python3::Interpreter "${script}" generate "${folder}" "${rows}" "${coverage}"
                       DEPENDS "${script}" ${data}
                       COMMENT "Text rows of ${table}"
                       VERBATIM)
    list(APPEND outputs "${rows}" "${coverage}")
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PRIVATE "${PROJECT_BINARY_DIR}/generated")
endfunction()

if(TARGET brelvane_text)
  brelvane_text_data(brelvane_text)
endif()
