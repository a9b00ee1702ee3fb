# Shared build helpers: warning flags for our own code and one CTest entry per test program.

# ovantis_add_subfolders(): every sub-folder of the current folder that has a CMakeLists.txt joins
# the build, in name order.
macro(ovantis_add_subfolders)
  file(GLOB _ovantis_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _ovantis_children)
  foreach(_ovantis_dir IN LISTS _ovantis_children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_ovantis_dir}/CMakeLists.txt)
      add_subdirectory(${_ovantis_dir})
    endif()
  endforeach()
endmacro()

# ovantis_warnings(target): our code builds with -Wall -Wextra, and -Werror if OVANTIS_WERROR.
function(ovantis_warnings target)
  # init(args...) beside the virtual init() is the create() convention, not an accident: no
  # overloaded-virtual warnings.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter
                         -Wno-overloaded-virtual
                         # rapidjson's iterators compare ambiguously under C++20 rules (clang only)
                         $<$<CXX_COMPILER_ID:Clang>:-Wno-ambiguous-reversed-operator>)
  if(OVANTIS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ovantis_rapidjson_sources(target source...): rapidjson's internal stack adds to its still-null
# pointer on its first push, which is harmless, but the undefined-behaviour sanitizer stops on it:
# the target's sources that use rapidjson leave out that one check (and only under that sanitizer).
function(ovantis_rapidjson_sources target)
  if(CMAKE_CXX_FLAGS MATCHES "fsanitize=[^ ]*undefined")
    get_target_property(dir ${target} SOURCE_DIR)
    set_property(SOURCE ${ARGN} DIRECTORY ${dir} APPEND PROPERTY COMPILE_OPTIONS
                 -fno-sanitize=pointer-overflow)
  endif()
endfunction()

# ovantis_test(NAME name SOURCES ... LIBS ... LABELS unit|scene|net|postgres|e2e|tsan [TIMEOUT s]
#              [ASSETS] [SERVER] [NO_SETTINGS] [ENV VAR=value ...] [DEPENDS target ...])
# Builds one GoogleTest program and registers it with CTest, labelled by the fixture it needs.
# ASSETS: the generated asset folder is built first and OVANTIS_ASSETS_DIR names it.
# SERVER: ovantis-server is built first and OVANTIS_SERVER_BIN names it.
# NO_SETTINGS: OVANTIS_SETTINGS names a file that is not there, so no settings file of the
# machine's reaches the test (see ovantis_settings_env()).
# DEPENDS names other programs the test runs, so building the test builds them.
# Programs labelled tsan also join the target tsan_tests, which is all the tsan preset builds.
function(ovantis_test)
  cmake_parse_arguments(T "ASSETS;SERVER;NO_SETTINGS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV;DEPENDS"
                        ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(OVANTIS_BUILD_TESTS)
    add_executable(${T_NAME} ${T_SOURCES})
  else()
    # The target still exists (callers may add to it) but is neither built nor registered.
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  if(T_ASSETS)
    ovantis_use_assets(${T_NAME})
  endif()
  if(T_SERVER)
    target_compile_definitions(${T_NAME} PRIVATE OVANTIS_SERVER_BIN="$<TARGET_FILE:ovantis-server>")
    list(APPEND T_DEPENDS ovantis-server)
  endif()
  if(NOT OVANTIS_BUILD_TESTS)
    return()
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  ovantis_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_NO_SETTINGS)
    ovantis_settings_env(settings)
    list(PREPEND T_ENV ${settings})
  endif()
  if(T_ENV)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  if("tsan" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY OVANTIS_TSAN_TESTS ${T_NAME})
  endif()
endfunction()

# ovantis_use_assets(target): the program reads the generated asset folder, which is built first
# and named by OVANTIS_ASSETS_DIR.
function(ovantis_use_assets target)
  target_compile_definitions(${target} PRIVATE OVANTIS_ASSETS_DIR="${CMAKE_BINARY_DIR}/assets")
  add_dependencies(${target} ovantis-assets)
endfunction()

# ovantis_settings_env(var): sets var to the environment entry that points OVANTIS_SETTINGS at a
# file in the current build folder that is not there: a test or a program run by one reads
# no settings file of the machine's and takes every default.
function(ovantis_settings_env var)
  set(${var} "OVANTIS_SETTINGS=${CMAKE_CURRENT_BINARY_DIR}/no-such-settings.ini" PARENT_SCOPE)
endfunction()

# ovantis_program_test(NAME name COMMAND program args... LABELS label TIMEOUT s [SILENT]
#                      [NO_SETTINGS] [ENV VAR=value ...] [FAIL_REGULAR_EXPRESSION re])
# A CTest entry that runs a program (a screenshot program, a script) rather than a GoogleTest
# one. SILENT: SDL's audio goes to its dummy driver (no sound device on a test machine);
# NO_SETTINGS as for ovantis_test.
function(ovantis_program_test)
  cmake_parse_arguments(T "SILENT;NO_SETTINGS" "NAME;TIMEOUT;FAIL_REGULAR_EXPRESSION"
                        "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT OR NOT T_LABELS)
    message(FATAL_ERROR "ovantis_program_test(${T_NAME}): LABELS and TIMEOUT are required")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_FAIL_REGULAR_EXPRESSION)
    set_tests_properties(${T_NAME} PROPERTIES FAIL_REGULAR_EXPRESSION "${T_FAIL_REGULAR_EXPRESSION}")
  endif()
  set(env "")
  if(T_SILENT)
    list(APPEND env SDL_AUDIODRIVER=dummy)
  endif()
  if(T_NO_SETTINGS)
    ovantis_settings_env(settings)
    list(APPEND env ${settings})
  endif()
  list(APPEND env ${T_ENV})
  if(env)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# A smoke test runs a program and passes on what it says. CTest's PASS_REGULAR_EXPRESSION alone
# ignores the exit status (a crash after the last line passes), so the command goes through
# smoke-run.sh, which needs both: add_test(NAME n COMMAND ${OVANTIS_SMOKE_RUN} "pattern"
# $<TARGET_FILE:program> args...). FAIL_REGULAR_EXPRESSION may still be set beside it.
set(OVANTIS_SMOKE_RUN ${CMAKE_CURRENT_LIST_DIR}/smoke-run.sh)

# ovantis_bench(NAME name SOURCES ... LIBS ...): one Google Benchmark program (not a CTest test;
# run it from the build folder, e.g. build/release/bench/engine/engine_bench).
function(ovantis_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  ovantis_warnings(${B_NAME})
endfunction()

# ovantis_fuzzer(NAME name SOURCES ... LIBS ... [CORPUS dir]): one libFuzzer target, run by CTest
# (label fuzz) for OVANTIS_FUZZ_SECONDS seconds (default 20); any crash fails the test.
function(ovantis_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  ovantis_warnings(${F_NAME})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  set(seeds "")
  if(F_CORPUS)
    set(seeds ${F_CORPUS})
  endif()
  add_test(NAME ${F_NAME}
    COMMAND sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${F_NAME}>' -max_total_time=\${OVANTIS_FUZZ_SECONDS:-20} -print_final_stats=1 '${work}' ${seeds}")
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600)
  set_property(GLOBAL APPEND PROPERTY OVANTIS_FUZZERS ${F_NAME})
endfunction()
