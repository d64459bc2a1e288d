# Trying one card: its effect on the board on screen, and the first character on a board on a
# pseudo-terminal.
if(TARGET field AND NOT WIN32)
  kc_add_benchmark(stepping_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/stepping_bench.cpp LIBS field)
endif()
