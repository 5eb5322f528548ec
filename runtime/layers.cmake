# The runtime's layers, bottom first: runtime/state, runtime/platform,
# runtime/script and the engine (runtime/core). Each is its own static
# library linked to the ones below it, so a routine a layer calls must be
# defined in it or below it; what a lower layer needs from the engine is
# handed down at start-up (runtime/platform/engine_hooks.h,
# runtime/script/engine_calls.h).
include_guard(GLOBAL)

# velk_layer_links_alone(<layer library> [NAME <target>] [SOURCES <files...>]
#                        [EXCLUDE_FROM_ALL])
# A program that links every object of the layer's library, whether anything
# uses it or not, with only the libraries below it: a call up a layer leaves
# its routine undefined and the link fails. NAME defaults to
# <layer>_links_alone; SOURCES are linked in beside the layer.
function(velk_layer_links_alone layer)
  cmake_parse_arguments(A "EXCLUDE_FROM_ALL" "NAME" "SOURCES" ${ARGN})
  if(NOT A_NAME)
    set(A_NAME ${layer}_links_alone)
  endif()
  set(main ${CMAKE_BINARY_DIR}/runtime_layer_main.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "// A program that only links its libraries.\nint main() { return 0; }\n")
  endif()
  if(A_EXCLUDE_FROM_ALL)
    add_executable(${A_NAME} EXCLUDE_FROM_ALL ${main} ${A_SOURCES})
  else()
    add_executable(${A_NAME} ${main} ${A_SOURCES})
  endif()
  target_link_libraries(${A_NAME} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
