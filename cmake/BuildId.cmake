# Writes OUTPUT, a header defining the build the program names in its feedback mail, diagnostic
# reports and crash files:
#   QM_BUILD_NUMBER  the number of commits up to the one built from (digits, as reports take a
#                    build), or VERSION where SOURCE is no git checkout or git is missing;
#   QM_BUILD_COMMIT  that commit (`git describe --always --dirty`: a tag where there is one,
#                    "-modified" when the tree has changes beside it), or empty.
# The file is rewritten only when either changes, so an unchanged commit rebuilds nothing.
# usage: cmake -DSOURCE=dir -DOUTPUT=file -DVERSION=x.y.z -P BuildId.cmake
set(number "")
set(commit "")
find_program(qm_git git)
if(qm_git AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${qm_git}" -C "${SOURCE}" rev-list --count HEAD
                  OUTPUT_VARIABLE number OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${qm_git}" -C "${SOURCE}" describe --always --abbrev=12 --dirty=-modified
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT number MATCHES "^[0-9]+$" OR NOT commit MATCHES "^[A-Za-z0-9._+-]+$")
  set(number "${VERSION}")
  set(commit "")
endif()
set(text "// Written by cmake/BuildId.cmake at build time.\n#pragma once\n#define QM_BUILD_NUMBER \"${number}\"\n#define QM_BUILD_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
