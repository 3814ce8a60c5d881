# Helpers that keep the build files small: every area is one folder whose sources are
# picked up by glob, so adding a file never means editing a CMakeLists.

# Precompiled headers: a few shared ones, one per layer, each made once by a small target of its
# own (qm_pch_<name>) and reused by every library, test and benchmark of that layer. A compiler
# uses a precompiled header only when the options that shape code (-fPIC, sanitizers, -O, -g,
# the standard) are the same, so every target is compiled position-independent (what Qt asks of
# everything that links it anyway). A user may add -D definitions the headers inside do not
# test, but must have every definition the header was made with, so each is made with the
# fewest. With -Winvalid-pch (added by CMake) a mismatch shows up as a warning.

# qm_add_pch(NAME DEPENDS targets... HEADERS headers...)
# The precompiled header qm_pch_NAME of HEADERS, compiled with the options of DEPENDS.
function(qm_add_pch name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;HEADERS" ${ARGN})
  if(NOT QM_PCH)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/pch/qm_pch_${name}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// The ${name} precompiled header is built beside this file.\n")
  add_library(qm_pch_${name} STATIC "${source}")
  target_link_libraries(qm_pch_${name} PRIVATE ${ARG_DEPENDS})
  target_precompile_headers(qm_pch_${name} PRIVATE ${ARG_HEADERS})
endfunction()

# qm_use_pch(TARGET NAME): TARGET's sources start from the shared precompiled header NAME.
function(qm_use_pch target name)
  if(QM_PCH AND TARGET qm_pch_${name})
    target_precompile_headers(${target} REUSE_FROM qm_pch_${name})
  endif()
endfunction()

# What nearly every file of the engine and the layers above it parses: the standard containers
# and algorithms, and the JSON library the model records are coded with.
set(QM_PCH_BASE_HEADERS
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <set>
  <string> <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)

# qm_add_area(NAME DIRS dir... [DEPENDS targets...])
# A library qm_NAME (of QM_LIBRARY_KIND) from DIRS/*.cpp (recursively). Headers are included from the
# repository root: #include "Engine/Model/Design.h".
function(qm_add_area name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(qm_${name} ${QM_LIBRARY_KIND} ${sources})
    target_include_directories(qm_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(qm_${name} PUBLIC ${ARG_DEPENDS})
    qm_use_pch(qm_${name} engine)
  else()
    add_library(qm_${name} INTERFACE)
    target_include_directories(qm_${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(qm_${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# The paths the test programs find their data by: the project's own designs (written by the
# build before the program runs) and the optional real files of other programs.
function(qm_test_paths target)
  target_compile_definitions(${target} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QM_DESIGNS_DIR="${QM_DESIGNS_DIR}"
    QM_SAMPLES_DIR="${QM_SAMPLES_DIR}")
  if(TARGET qm_sample_designs)
    add_dependencies(${target} qm_sample_designs)
  endif()
endfunction()

# qm_glob_sources(VAR dir...): every .cpp under the given folders of the current source folder.
function(qm_glob_sources var)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# qm_add_tests(NAME DIRS dir... LIBS libs... [SHARDS n])
# One GoogleTest program qm_test_NAME from the .cpp files under DIRS, registered with CTest as
# NAME. A program covers one area of several folders: each program links a large sanitized
# binary, so fewer, larger ones cost less to build. A program whose cases take minutes is
# registered as n entries NAME_1of<n>.. that each run every n-th case (GoogleTest's sharding),
# so a parallel ctest spreads it over several cores; all carry the label NAME.
function(qm_add_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "DIRS;LIBS" ${ARGN})
  qm_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(qm_test_${name} ${sources})
  target_link_libraries(qm_test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(qm_test_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  qm_use_pch(qm_test_${name} engine_tests)
  qm_test_paths(qm_test_${name})
  # One CTest entry per program: starting a sanitized process per test case costs more than
  # most cases take. Run single cases with the program's --gtest_filter.
  qm_register_test(${name} ${ARG_SHARDS})
endfunction()

# Programs whose tests need a display (OpenGL): make test runs them under xvfb-run.
set(QM_DISPLAY_TESTS render app_canvas)

function(qm_register_test name)
  set(labels ${name})
  if(name IN_LIST QM_DISPLAY_TESTS)
    list(APPEND labels display)
  endif()
  set(environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  # ARGV1 is read only when given: an unset ARGVn would be the caller's own.
  set(shards 1)
  if(ARGC GREATER 1 AND ARGV1)
    set(shards "${ARGV1}")
  endif()
  if(shards LESS 2)
    add_test(NAME ${name} COMMAND qm_test_${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name}_${number}of${shards})
    add_test(NAME ${test} COMMAND qm_test_${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES LABELS "${labels}" ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# qm_add_app_tests(NAME DIRS dir...)
# One GoogleTest program qm_test_app_NAME from the given folders of tests/App (recursively) with
# the shared QApplication main, linked with the application's models and views.
function(qm_add_app_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  qm_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(qm_test_app_${name} ${sources} "${CMAKE_CURRENT_SOURCE_DIR}/App/AppTestMain.cpp"
                 "${CMAKE_CURRENT_SOURCE_DIR}/App/AppLeakSuppressions.cpp")
  set_target_properties(qm_test_app_${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(qm_test_app_${name} PRIVATE qm_app_views Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(qm_test_app_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  qm_use_pch(qm_test_app_${name} app_tests)
  qm_test_paths(qm_test_app_${name})
  qm_register_test(app_${name})
endfunction()

# qm_add_bench(NAME DIR LIBS...)
function(qm_add_bench name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(qm_bench_${name} ${sources})
  target_link_libraries(qm_bench_${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
  if(name MATCHES "^app_")
    qm_use_pch(qm_bench_${name} app)
  else()
    qm_use_pch(qm_bench_${name} engine)
  endif()
  target_compile_definitions(qm_bench_${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_DESIGNS_DIR="${QM_DESIGNS_DIR}"
    QM_SAMPLES_DIR="${QM_SAMPLES_DIR}")
  if(TARGET qm_sample_designs)
    add_dependencies(qm_bench_${name} qm_sample_designs)
  endif()
endfunction()

# With QM_WERROR, the code moc generates is not the project's own: the file that compiles a
# target's generated moc sources keeps its warnings as warnings. (A source that includes its
# moc_X.cpp compiles that code under its own options.)
function(qm_moc_warnings_stay_warnings)
  qm_all_targets(targets "${PROJECT_SOURCE_DIR}")
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(binary_dir ${target} BINARY_DIR)
    if(automoc)
      set(mocs "${binary_dir}/${target}_autogen/mocs_compilation.cpp")
      set_source_files_properties("${mocs}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-error)
    endif()
  endforeach()
endfunction()

# qm_all_targets(VAR dir): the build system targets of dir and every folder below it.
function(qm_all_targets var dir)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qm_all_targets(below "${subdir}")
    list(APPEND found ${below})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
