# Helpers that keep the build files small: every area is one folder whose sources are
# picked up by glob, so adding a file never means editing a CMakeLists.

# qm_precompile(TARGET [headers...])
# With QM_PCH, the C++ sources of TARGET share one precompiled header holding the standard
# library and the JSON library (parsed by nearly every file) plus the given headers.
function(qm_precompile target)
  if(NOT QM_PCH)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 3)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <set>
    <string> <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp> ${ARGN})
endfunction()

# qm_add_area(NAME DIRS dir... [DEPENDS targets...])
# A static library qm_NAME from DIRS/*.cpp (recursively). Headers are included from the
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
    add_library(qm_${name} STATIC ${sources})
    target_include_directories(qm_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(qm_${name} PUBLIC ${ARG_DEPENDS})
    qm_precompile(qm_${name})
  else()
    add_library(qm_${name} INTERFACE)
    target_include_directories(qm_${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(qm_${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# qm_add_tests(NAME DIR LIBS...)
# One GoogleTest program qm_test_NAME from DIR/*.cpp, registered with CTest as NAME.
function(qm_add_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(qm_test_${name} ${sources})
  target_link_libraries(qm_test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(qm_test_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  qm_precompile(qm_test_${name} <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_definitions(qm_test_${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QM_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples")
  # One CTest entry per program: starting a sanitized process per test case costs more than
  # most cases take. Run single cases with the program's --gtest_filter.
  qm_register_test(${name})
endfunction()

# Programs whose tests need a display (OpenGL): make test runs them under xvfb-run.
set(QM_DISPLAY_TESTS render app_canvas)

function(qm_register_test name)
  set(labels ${name})
  if(name IN_LIST QM_DISPLAY_TESTS)
    list(APPEND labels display)
  endif()
  add_test(NAME ${name} COMMAND qm_test_${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${labels}"
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()

# qm_add_app_tests(NAME DIR)
# One GoogleTest program qm_test_app_NAME from tests/App/DIR (recursively) with the shared
# QApplication main, linked with the application's models and views.
function(qm_add_app_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(qm_test_app_${name} ${sources} "${CMAKE_CURRENT_SOURCE_DIR}/App/AppTestMain.cpp"
                 "${CMAKE_CURRENT_SOURCE_DIR}/App/AppLeakSuppressions.cpp")
  set_target_properties(qm_test_app_${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(qm_test_app_${name} PRIVATE qm_app_views Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(qm_test_app_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  qm_precompile(qm_test_app_${name} <gtest/gtest.h> <gmock/gmock.h> <QObject> <QString>)
  target_compile_definitions(qm_test_app_${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QM_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples")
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
  target_compile_definitions(qm_bench_${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples")
endfunction()
