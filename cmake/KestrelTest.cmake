# kc_add_test(<name> LABEL <unit|scene|e2e> [THREADS] SOURCES ... LIBS ...)
# One GoogleTest executable, each test registered with CTest on its own.
# THREADS labels the tests "<label>-threads" (one label: lists do not survive test discovery), so
# that `ctest -L threads` picks them for the ThreadSanitizer run and `-L <label>` still does too.
function(kc_add_test name)
  cmake_parse_arguments(T "THREADS" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest_main GTest::gmock)
  set(label ${T_LABEL})
  if(T_THREADS)
    set(label ${T_LABEL}-threads)
    set_property(GLOBAL APPEND PROPERTY KC_THREAD_TESTS ${name})
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (wine64) every start is costly: one run per suite. The tests themselves
    # build quicker unoptimised; the code they test is built as it ships.
    target_compile_options(${name} PRIVATE -O0)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 300 ENVIRONMENT SDL_VIDEODRIVER=dummy)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 120 ENVIRONMENT SDL_VIDEODRIVER=dummy)
endfunction()
