# A lesson's Check: a 30-second program typed into the simulated board and run on its virtual clock.
if(TARGET lessons)
  kc_add_benchmark(lessons_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lessons_bench.cpp LIBS lessons)
endif()
