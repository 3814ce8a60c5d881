# Writes OUTPUT, a header defining QM_BUILD_ID: the commit the sources were built from
# (`git describe --always --dirty`, so a tag where there is one, "-modified" when the tree has
# changes beside it), or VERSION where SOURCE is no git checkout or git is missing. The file is
# rewritten only when the identifier changes, so an unchanged commit rebuilds nothing.
# usage: cmake -DSOURCE=dir -DOUTPUT=file -DVERSION=x.y.z -P BuildId.cmake
set(id "")
find_program(qm_git git)
if(qm_git AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${qm_git}" -C "${SOURCE}" describe --always --abbrev=12 --dirty=-modified
                  OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(id "")
  endif()
endif()
if(NOT id MATCHES "^[A-Za-z0-9._+-]+$")
  set(id "${VERSION}")
endif()
set(text "// Written by cmake/BuildId.cmake at build time.\n#pragma once\n#define QM_BUILD_ID \"${id}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
