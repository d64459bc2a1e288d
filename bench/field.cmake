# The field editor: a chain of 10 cards dragged across a field with 300 cards, frame by frame.
if(TARGET engine_sdl AND TARGET field)
  kc_add_benchmark(field_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/field_bench.cpp LIBS field engine_sdl)
endif()
