# kc_add_test(<name> LABEL <unit|scene|e2e> [THREADS] SOURCES ... LIBS ...)
# One GoogleTest executable, each test registered with CTest on its own.
# THREADS adds the "threads" label: those tests also run under ThreadSanitizer.
function(kc_add_test name)
  cmake_parse_arguments(T "THREADS" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest_main GTest::gmock)
  set(labels ${T_LABEL})
  if(T_THREADS)
    list(APPEND labels threads)
    set_property(GLOBAL APPEND PROPERTY KC_THREAD_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 120
               ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
