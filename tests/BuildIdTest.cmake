# The build identifier script (cmake/BuildId.cmake): the version outside a git checkout, the
# commit count and the commit in one, and an unchanged identifier leaves the header untouched.
# usage: cmake -DSOURCE=checkout -DWORK=scratch-folder -P BuildIdTest.cmake
set(script "${CMAKE_CURRENT_LIST_DIR}/../cmake/BuildId.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/plain")

function(expect_id source header number commit)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${source} -DOUTPUT=${header} -DVERSION=9.8.7 -P "${script}"
                  RESULT_VARIABLE failed)
  file(READ "${header}" text)
  if(failed OR NOT text MATCHES "#define QM_BUILD_NUMBER \"${number}\"\n#define QM_BUILD_COMMIT \"${commit}\"\n")
    message(FATAL_ERROR "expected build ${number} ${commit} from ${source}, got: ${text}")
  endif()
endfunction()

expect_id("${WORK}/plain" "${WORK}/plain.h" "9\\.8\\.7" "")

find_program(git git)
if(git AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${git}" -C "${SOURCE}" describe --always --abbrev=12 --dirty=-modified
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  execute_process(COMMAND "${git}" -C "${SOURCE}" rev-list --count HEAD
                  OUTPUT_VARIABLE number OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    expect_id("${SOURCE}" "${WORK}/commit.h" "${number}" "${commit}")
  endif()
endif()

# Written again with the same identifier: the file keeps its time, so nothing recompiles.
file(TIMESTAMP "${WORK}/plain.h" before "%s" UTC)
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
expect_id("${WORK}/plain" "${WORK}/plain.h" "9\\.8\\.7" "")
file(TIMESTAMP "${WORK}/plain.h" after "%s" UTC)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "an unchanged build identifier rewrote the header")
endif()
file(REMOVE_RECURSE "${WORK}")
