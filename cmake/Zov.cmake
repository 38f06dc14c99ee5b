# Project-wide helpers: one static library per subsystem folder, tests beside
# it, every target built with the same warnings and sanitizer flags.

add_library(zov_options INTERFACE)
target_compile_options(zov_options INTERFACE
  -Wall -Wextra
  $<$<BOOL:${ZOV_WERROR}>:-Werror>)
target_include_directories(zov_options INTERFACE ${PROJECT_SOURCE_DIR})
# Debug and the sanitizer builds check the lock order (core/LockRanks.h).
target_compile_definitions(zov_options INTERFACE
  $<$<OR:$<CONFIG:Debug>,$<BOOL:${ZOV_SANITIZE}>>:ZOV_CHECK_LOCK_ORDER>)

if(ZOV_SANITIZE STREQUAL "address")
  target_compile_options(zov_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(zov_options INTERFACE -fsanitize=address,undefined)
elseif(ZOV_SANITIZE STREQUAL "thread")
  target_compile_options(zov_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zov_options INTERFACE -fsanitize=thread)
elseif(NOT ZOV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZOV_SANITIZE must be empty, 'address' or 'thread'")
endif()

find_package(PkgConfig REQUIRED)

# zov_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(zov_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC zov_options ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# The test home guard: every test runs with $HOME and the XDG folders
# pointing into an empty, read-only folder of the build, and a check after
# the tests fails when anything appeared there (testing/HomeGuard.cmake).
# Test programs (their main, testing/TestMain.cpp) and zov-test-home move
# them to a temporary home of their own first, so a test that writes into
# the home it was given shows up there, not in the user's home.
set(ZOV_GUARDED_HOME ${CMAKE_BINARY_DIR}/guarded-home)
set(ZOV_GUARDED_HOME_ENVIRONMENT
  "HOME=${ZOV_GUARDED_HOME}"
  "XDG_CONFIG_HOME=${ZOV_GUARDED_HOME}/.config"
  "XDG_DATA_HOME=${ZOV_GUARDED_HOME}/.local/share"
  "XDG_CACHE_HOME=${ZOV_GUARDED_HOME}/.cache"
  "XDG_STATE_HOME=${ZOV_GUARDED_HOME}/.local/state")

# zov_guard_home(<test> ...): tests added with add_test run in the guard too.
function(zov_guard_home)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "${ZOV_GUARDED_HOME_ENVIRONMENT}"
    FIXTURES_REQUIRED zov_home_guard)
endfunction()

# zov_add_test(<name> SOURCES ... [DEPS ...] [THREADED] [X_INPUT])
# THREADED marks tests that exercise several threads; the ThreadSanitizer
# build runs those. X_INPUT marks tests that move the X server's one pointer
# or press its keys: no two of them run at the same time.
function(zov_add_test name)
  if(NOT ZOV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "THREADED;X_INPUT" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE zov_options zov_testing ${A_DEPS} zov_test_main GTest::gtest GTest::gmock)
  # One label per test: a list would be split into separate properties on
  # its way into the discovery script, and the label would be lost.
  set(labels unit)
  if(A_THREADED)
    set(labels threaded)
  endif()
  set(lock "")
  if(A_X_INPUT)
    set(lock RESOURCE_LOCK x_input)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${labels}" ${lock}
    DISCOVERY_TIMEOUT 60)
  # The guard, once the discovered tests are known (their list is set by
  # the file gtest_discover_tests has CTest include just before this one).
  set(guard ${CMAKE_CURRENT_BINARY_DIR}/${name}_home_guard.cmake)
  file(WRITE ${guard}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT \"${ZOV_GUARDED_HOME_ENVIRONMENT}\" FIXTURES_REQUIRED zov_home_guard)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${guard})
endfunction()

# zov_add_bench(<name> SOURCES ... [DEPS ...])
# Google Benchmark is found by the top level when ZOV_BUILD_BENCH is on.
function(zov_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE zov_options zov_testing ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
