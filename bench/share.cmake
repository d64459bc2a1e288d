# Handing programs on: export and import of a full program, and the print of a 40-row one.
if(TARGET engine_sdl AND TARGET print)
  kc_add_benchmark(share_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/share_bench.cpp LIBS print save engine_sdl)
endif()
