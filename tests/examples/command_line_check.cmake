# make_sample_game's command line: help and unknown options print the usage
# and never become a game folder of that name.
#   cmake -DPROGRAM=<make_sample_game> -DWORK=<empty folder> -P command_line_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(case "--help;0" "-h;0" "--version;2" "-;2")
  list(GET case 0 arg)
  list(GET case 1 want)
  execute_process(COMMAND "${PROGRAM}" "${arg}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL want)
    message(FATAL_ERROR "make_sample_game ${arg}: status ${rc}, expected ${want}\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "usage: ")
    message(FATAL_ERROR "make_sample_game ${arg} printed no usage:\n${out}${err}")
  endif()
  file(GLOB made "${WORK}/*")
  if(made)
    message(FATAL_ERROR "make_sample_game ${arg} wrote ${made}")
  endif()
endforeach()
# A folder whose name starts with '-' is still reachable as ./-name.
execute_process(COMMAND "${PROGRAM}" "./-game" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/-game/scene.scn")
  message(FATAL_ERROR "make_sample_game ./-game: status ${rc}\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
