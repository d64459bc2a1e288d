# The board on screen: ten 1-second waits on the real main loop (wall time, CPU while waiting),
# and the frames of a loop without waits.
if(TARGET engine_sdl AND TARGET field)
  kc_add_benchmark(simulator_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/simulator_bench.cpp LIBS field engine_sdl)
endif()
