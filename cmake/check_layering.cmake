# Fails when a file includes a folder that lies above its own in the layer order, or when two
# subfolders of engine/ include each other and their pair is not one of those allowed below.
# Run as: cmake -DROOT=<source dir> -DLAYERS=base,image,... -P check_layering.cmake

# The engine subfolders that may include each other, as "a<->b" in alphabetical order, each
# with the reason it needs both directions. A pair listed here that no longer includes each
# other fails the check too, so that the list says what the code does.
set(engine_mutual_allowed
    # The document holds its animation, whose frames are the document's top-level layers.
    "anime<->document"
    # The document holds its layers; a layer reads its document (size, resolution, settings).
    "document<->layer"
    # The document owns its display tile cache and merges through the compositor, which reads
    # the document's layers and settings.
    "document<->render")

string(REPLACE "," ";" layers "${LAYERS}")
set(failures "")
set(engine_edges "")
foreach(owner IN LISTS layers)
  list(FIND layers ${owner} owner_rank)
  foreach(dir "${ROOT}/${owner}" "${ROOT}/tests/${owner}")
    if(NOT IS_DIRECTORY "${dir}")
      continue()
    endif()
    file(GLOB_RECURSE files "${dir}/*.h" "${dir}/*.cpp")
    foreach(f IN LISTS files)
      file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
      file(RELATIVE_PATH rel "${ROOT}" "${f}")
      # The engine subfolder a source of engine/ lies in, for the check between subfolders.
      set(from_sub "")
      if(rel MATCHES "^engine/([^/]+)/")
        set(from_sub "${CMAKE_MATCH_1}")
      endif()
      foreach(line IN LISTS lines)
        string(REGEX MATCH "\"([^\"/]+)/" _ "${line}")
        set(target_folder "${CMAKE_MATCH_1}")
        list(FIND layers "${target_folder}" target_rank)
        if(target_rank GREATER owner_rank)
          string(APPEND failures "  ${rel}: ${line} (${owner} may not include ${target_folder})\n")
        endif()
        if(from_sub AND line MATCHES "\"engine/([^\"/]+)/")
          set(to_sub "${CMAKE_MATCH_1}")
          if(NOT to_sub STREQUAL from_sub AND NOT DEFINED edge.${from_sub}.${to_sub})
            # The first file of each direction names it in the report.
            set(edge.${from_sub}.${to_sub} "${rel}")
            list(APPEND engine_edges "${from_sub}.${to_sub}")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

set(mutual "")
foreach(edge IN LISTS engine_edges)
  string(REPLACE "." ";" ends "${edge}")
  list(GET ends 0 a)
  list(GET ends 1 b)
  if(a STRLESS b AND DEFINED edge.${b}.${a})
    list(APPEND mutual "${a}<->${b}")
    list(FIND engine_mutual_allowed "${a}<->${b}" allowed)
    if(allowed EQUAL -1)
      string(APPEND failures "  engine/${a} and engine/${b} include each other "
                             "(${edge.${a}.${b}} and ${edge.${b}.${a}})\n")
    endif()
  endif()
endforeach()
foreach(pair IN LISTS engine_mutual_allowed)
  list(FIND mutual "${pair}" found)
  if(found EQUAL -1)
    string(REPLACE "<->" ";" ends "${pair}")
    list(GET ends 0 a)
    list(GET ends 1 b)
    string(APPEND failures "  engine/${a} and engine/${b} may include each other but no longer "
                           "do: take ${pair} off the list in cmake/check_layering.cmake\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that go up the layer order or round between engine "
                      "subfolders:\n${failures}")
endif()
message(STATUS "layering: every include goes down the layer order, and only the engine "
               "subfolders allowed include each other")
