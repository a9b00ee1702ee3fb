# Shared build helpers: warning flags for our own code and one CTest entry per test program.

# ovantis_warnings(target): our code builds with -Wall -Wextra and, by default, -Werror.
function(ovantis_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(OVANTIS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ovantis_test(NAME name SOURCES ... LIBS ... LABELS unit|scene|net|postgres|e2e [TIMEOUT s])
# Builds one GoogleTest program and registers it with CTest, labelled by the fixture it needs.
function(ovantis_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  ovantis_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()
